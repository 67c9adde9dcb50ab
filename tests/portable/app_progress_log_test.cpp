#include <gtest/gtest.h>

#include <string>

#include "app/progress_log.h"
#include "run/setup_messages.h"

namespace kest {

namespace {

enum class Report { Count, Begin, End, Error, Finished };

// Feeds one step to the model as the window does for the report it stands for.
CFinishedOutcome Feed(CProgressLog& log, Report report, const std::string& line,
                      std::uintptr_t code) {
    switch (report) {
        case Report::Count:
            log.OnTaskCount(static_cast<std::uint32_t>(code));
            break;
        case Report::Begin:
            log.OnTaskBegin(line);
            break;
        case Report::End:
            log.OnTaskEnd(line);
            break;
        case Report::Error:
            log.OnTaskError(line);
            break;
        case Report::Finished:
            return log.OnFinished(static_cast<int>(code));
    }
    return CFinishedOutcome();
}

struct Step {
    Report report;
    std::string line;  // the buffer's text, or empty for COUNT/FINISHED
    std::uintptr_t code;
    std::uint32_t overallAfter;
};

}  // namespace

// The successful run of one group: every line appended in order, the overall bar moving only
// when the loading and the group end, the success outcome as box first and line after.
TEST(ProgressLog, SuccessfulRunOfOneGroup) {
    const Step steps[] = {
        {Report::Begin, "Finisher 1.0.0.1 - parsing setup file\r\n", 0, 0},
        {Report::End, "Finished parsing setup file - Script created by Builder\r\n", 0, 0},
        {Report::Count, "", 2, 1},
        {Report::Begin, "Processing Main\r\n", 0, 1},
        {Report::Begin, "Getting destination path \r\n", 0, 1},
        {Report::End, "Finished getting destination path \r\n", 0, 1},
        {Report::Begin, "Validating destination path\r\n", 0, 1},
        {Report::End, "Finished validating destination path\r\n", 0, 1},
        {Report::Begin, "Moving files into D:\\Prog\\\r\n", 0, 1},
        {Report::Begin, "Moving file a.dll\r\n", 0, 1},
        {Report::End, "Finished moving file a.dll\r\n", 0, 1},
        {Report::Begin, "Moving file b.dll\r\n", 0, 1},
        {Report::End, "Finished moving file b.dll\r\n", 0, 1},
        {Report::End, "Finished moving files into D:\\Prog\\\r\n", 0, 1},
        {Report::End, "Finished processing Main\r\n", 0, 2},
    };
    CProgressLog log;
    std::string expected;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        Feed(log, step.report, step.line, step.code);
        expected += step.line;
        EXPECT_EQ(log.TakeAppended(), step.line);
        EXPECT_EQ(log.StepPosition(), 0);
        // The loading's step shows once the count has given the range.
        EXPECT_EQ(log.OverallPosition(), step.overallAfter);
    }
    EXPECT_EQ(log.Text(), expected);
    EXPECT_EQ(log.OverallRange(), 2u);
    EXPECT_EQ(log.TakeStepSweeps(), 7u);
    EXPECT_EQ(log.TakeStepSweeps(), 0u);

    const CFinishedOutcome outcome = log.OnFinished(SETUP_RESULT_SUCCESS);
    EXPECT_EQ(outcome.boxText, "All tasks completed successfully");
    EXPECT_EQ(log.OverallPosition(), 0u);
    EXPECT_FALSE(log.HasAppended()) << "the line waits until the box is closed";
    log.AppendOutcomeLine(outcome);
    EXPECT_EQ(log.TakeAppended(), "All tasks completed successfully\r\n");
}

TEST(ProgressLog, OutcomeOfEachResultCode) {
    struct Row {
        int code;
        const char* box;
        const char* line;
    };
    const Row rows[] = {
        {SETUP_RESULT_SUCCESS, "All tasks completed successfully",
         "All tasks completed successfully"},
        {SETUP_RESULT_ERROR_REPORTED, "", ""},
        {SETUP_RESULT_GROUP_FAILED, "", ""},
        {SETUP_RESULT_CANCELLED, "", "User cancelled installation"},
        {7, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        CProgressLog log;
        CFinishedOutcome outcome = log.OnFinished(row.code);
        EXPECT_EQ(outcome.boxText, row.box);
        EXPECT_EQ(outcome.logLine, row.line);
        log.AppendOutcomeLine(outcome);
        EXPECT_EQ(log.Text(), row.line[0] ? std::string(row.line) + "\r\n" : std::string());
    }
}

// After an error inside a group the surrounding tasks never end; the next report resets the bar
// and the next run of tasks counts from the top level again.
TEST(ProgressLog, ErrorClosesOnlyTheInnermostTask) {
    CProgressLog log;
    log.OnTaskCount(3);
    log.OnTaskBegin("Processing A\r\n");
    log.OnTaskBegin("Moving file x\r\n");
    log.OnTaskError("Error moving file x : gone\r\n\r\n");
    EXPECT_EQ(log.OverallPosition(), 0u);
    log.OnFinished(SETUP_RESULT_ERROR_REPORTED);
    EXPECT_EQ(log.OverallPosition(), 0u);
    log.OnTaskBegin("Processing B\r\n");
    log.OnTaskEnd("Finished processing B\r\n");
    EXPECT_EQ(log.OverallPosition(), 1u);
    EXPECT_EQ(log.Text(),
              "Processing A\r\nMoving file x\r\nError moving file x : gone\r\n\r\n"
              "Processing B\r\nFinished processing B\r\n");
}

TEST(ProgressLog, OverallBarKeepsA32BitRangeAndStopsAtItsEnd) {
    CProgressLog log;
    log.OnTaskCount(70000);
    EXPECT_EQ(log.OverallRange(), 70000u);
    log.OnTaskCount(1);
    log.OnTaskEnd("Finished a\r\n");
    log.OnTaskEnd("Finished b\r\n");
    EXPECT_EQ(log.OverallPosition(), 1u);
}

}  // namespace kest
