// /LOG's detail lines: time-stamped "! " lines beside the window's lines, for each group's start
// and end with its time, each file (size, target, what became of it), the stamp written, and the
// run's time and exit code. The window's lines stay exactly as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/log_details.h"
#include "run_fixture.h"
#include "support/console_only_shell.h"
#include "support/log_text.h"

namespace kest {

using Lines = std::vector<std::string>;

TEST(LogDetails, ElapsedTimeToTheMillisecond) {
    struct Row {
        long long milliseconds;
        const char* text;
    };
    const Row rows[] = {
        {0, "0.000 s"},
        {7, "0.007 s"},
        {1234, "1.234 s"},
        {61001, "61.001 s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ElapsedText(std::chrono::milliseconds(row.milliseconds)), row.text);
    }
}

namespace {

class AppLogDetailsTest : public run_test::RunTest {
  protected:
    int Run() {
        return KestUnpackMain(
            "KestUnpack.exe /VERYSILENT /SUPPRESSMSGBOXES /LOG=\"" + tmp.Native("log.txt") + "\"",
            shell);
    }
    std::string Log() const {
        std::string text;
        return tmp.ReadFile("log.txt", &text) ? text : "<missing>";
    }
    // The detail lines, each without its time stamp, whose shape is checked; elapsed times
    // become "N.NNN s", so that the lines compare whole.
    Lines Details() const {
        static const std::regex stamp(
            "^! (\\d{4})-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d{3}) ");
        static const std::regex elapsed("\\d+\\.\\d{3} s");
        Lines lines;
        const std::string log = Log();
        std::string previous;
        for (std::size_t start = 0; start < log.size();) {
            const std::size_t end = log.find("\r\n", start);
            const std::string line = log.substr(start, end - start);
            start = end == std::string::npos ? log.size() : end + 2;
            if (!test::IsDetailLine(line + "\r\n")) continue;
            std::smatch match;
            EXPECT_TRUE(std::regex_search(line, match, stamp)) << line;
            // Time goes forward from line to line (the stamp reads as it sorts).
            const std::string time = line.substr(2, 23);
            EXPECT_LE(previous, time) << line;
            previous = time;
            lines.push_back(std::regex_replace(line.substr(26), elapsed, "N.NNN s"));
        }
        return lines;
    }

    test::CConsoleOnlyShell shell;
};

}  // namespace

TEST_F(AppLogDetailsTest, EachFileTheStampAndTheTimes) {
    WriteSource("a.dll", "abc");
    WriteSource("b.dll", "new b");
    ASSERT_TRUE(tmp.MakeDirectory("dest\\Prog"));
    ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\b.dll", "old"));
    WriteScript({OneGroup(Dest("Prog"), {"a.dll", "b.dll"}, reg.KeyPath("Stamp"))});
    EXPECT_EQ(Run(), KEST_EXIT_SUCCESS);
    std::string stamp;
    ASSERT_TRUE(reg.GetValue("Stamp", "LastUpdate", nullptr, &stamp));
    stamp.resize(stamp.find('\0'));  // REG_SZ data end with their zero
    const std::string dest = Dest("Prog") + "\\";
    EXPECT_EQ(Details(), (Lines{
                             "group Main begins",
                             "file a.dll (3 bytes) to " + dest + "a.dll: new",
                             "file b.dll (5 bytes) to " + dest + "b.dll: replaced",
                             "stamp " + reg.KeyPath("Stamp") + " LastUpdate = " + stamp,
                             "group Main installed in N.NNN s",
                             "run ended in N.NNN s with exit code 0",
                         }));
}

TEST_F(AppLogDetailsTest, AFailedGroupHasNoStampAndSaysSo) {
    WriteSource("a.dll", "abc");
    WriteScript({OneGroup(Dest("Prog"), {"a.dll", "none.dll"}, reg.KeyPath("Stamp"))});
    EXPECT_EQ(Run(), KEST_EXIT_FAILURE);
    EXPECT_EQ(Details(), (Lines{
                             "group Main begins",
                             "group Main failed, its files as they were, after N.NNN s",
                             "run ended in N.NNN s with exit code 1603",
                         }));
}

}  // namespace kest
