/*
 * Checks the lines and message boxes that reach the run's window, with a CRecorderWindow in its
 * place so that they can be read back afterwards. One table drives the three Post functions and
 * compares the kind and the text of the line; the second test follows ReportError through its
 * line, its result and its box.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/install_run.h"
#include "run/setup_messages.h"
#include "run/status_messages.h"
#include "support/recorder_window.h"

namespace kest {

using test::CRecorderWindow;
using test::CReport;

TEST(PostTask, FormatsEachKindOfLine) {
    using Post = void (*)(IInstallReports&, std::string);
    struct Row {
        Post post;
        CReport report;
        std::string text;
        std::string line;
    };
    // The begin line gets a capital first letter where it starts with a small one: "processing
    // Main" becomes "Processing Main", while "1abc" stays. The error text already ends in CR LF
    // and still gets its own, hence the doubled line end.
    const Row rows[] = {
        {PostTaskBegin, CReport::TaskBegun, "processing Main", "Processing Main\r\n"},
        {PostTaskBegin, CReport::TaskBegun, "Zeta", "Zeta\r\n"},
        {PostTaskBegin, CReport::TaskBegun, "", "\r\n"},
        {PostTaskBegin, CReport::TaskBegun, "\xE0x", "\xE0x\r\n"},  // no byte above 127 changes
        {PostTaskBegin, CReport::TaskBegun, "1abc", "1abc\r\n"},
        {PostTaskEnd, CReport::TaskEnded, "moving file a", "Finished moving file a\r\n"},
        {PostTaskError, CReport::TaskFailed, "moving file a : gone\r\n",
         "Error moving file a : gone\r\n\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // A new window for each row, so that the count of one post below covers this row alone.
        CRecorderWindow window;
        row.post(window, row.text);
        ASSERT_EQ(window.Posts().size(), 1u);
        EXPECT_EQ(window.Posts()[0].report, row.report);
        EXPECT_EQ(window.Posts()[0].line, row.line);
    }
}

// The error line and the result go out before the box, so that the log shows the error while the
// box is open; an empty message shows no box.
TEST(ReportError, PostsLineAndResultThenShowsTheBox) {
    CRecorderWindow window;
    ReportError(window, "validating destination path", "Box text");
    ASSERT_EQ(window.Posts().size(), 2u);
    EXPECT_EQ(window.Posts()[0].line, "Error validating destination path\r\n");
    EXPECT_EQ(window.Posts()[1].report, CReport::Finished);
    EXPECT_EQ(window.Posts()[1].code, static_cast<std::uintptr_t>(SETUP_RESULT_ERROR_REPORTED));
    EXPECT_EQ(window.Boxes(), std::vector<std::string>{"Box text"});

    CRecorderWindow quiet;
    ReportError(quiet, "x", "");
    EXPECT_EQ(quiet.Posts().size(), 2u);
    EXPECT_TRUE(quiet.Boxes().empty());
}

}  // namespace kest
