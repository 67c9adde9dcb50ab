#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

using Args = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheWindowsRules) {
    struct Row {
        const char* line;
        Args args;
    };
    const Row rows[] = {
        {"KestUnpack.exe", {"KestUnpack.exe"}},
        {"\"C:\\Program Files\\K\\KestUnpack.exe\" /SILENT",
         {"C:\\Program Files\\K\\KestUnpack.exe", "/SILENT"}},
        {"k  /a \t /b  ", {"k", "/a", "/b"}},
        {"k /LOG=\"C:\\my logs\\x.txt\"", {"k", "/LOG=C:\\my logs\\x.txt"}},
        {"k \"a b\"c d", {"k", "a bc", "d"}},
        {"k a\\\\b \\\\\\\"c", {"k", "a\\\\b", "\\\"c"}},  // backslashes only count before a quote
        {"k \"a\\\\\" b", {"k", "a\\", "b"}},              // 2n backslashes + quote: n, quote ends
        {"k \"say \"\"hi\"\"\"", {"k", "say \"hi\""}},     // "" inside quotes is a quote
        {"k \"\"", {"k", ""}},
        {"\"C:\\a\\\" /X", {"C:\\a\\", "/X"}},  // the program name has no escapes
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(SplitCommandLine(row.line), row.args);
    }
}

TEST(ParseCommandLine, ReadsTheSwitches) {
    struct Row {
        const char* line;
        CRunMode mode;
        bool suppress;
        bool help;
        const char* log;
        const char* dir;  // null: no /DIR
    };
    const Row rows[] = {
        {"k", CRunMode::Window, false, false, "", nullptr},
        {"k /silent", CRunMode::Silent, false, false, "", nullptr},
        {"k -VerySilent /SILENT", CRunMode::VerySilent, false, false, "", nullptr},
        {"k /SILENT /VERYSILENT", CRunMode::VerySilent, false, false, "", nullptr},
        {"k /VERYSILENT -suppressmsgboxes", CRunMode::VerySilent, true, false, "", nullptr},
        {"k /LOG=\"C:\\a b\\log.txt\"", CRunMode::Window, false, false, "C:\\a b\\log.txt",
         nullptr},
        {"k /log \"C:\\a b\\log.txt\" /silent", CRunMode::Silent, false, false, "C:\\a b\\log.txt",
         nullptr},
        {"k /DIR=\"D:\\Target Dir\"", CRunMode::Window, false, false, "", "D:\\Target Dir"},
        {"k /?", CRunMode::Window, false, true, "", nullptr},
        {"k -help", CRunMode::Window, false, true, "", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        CCommandLine options;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(row.line, options, error)) << error;
        EXPECT_EQ(options.mode, row.mode);
        EXPECT_EQ(options.suppressMsgBoxes, row.suppress);
        EXPECT_EQ(options.help, row.help);
        EXPECT_EQ(options.logFile, row.log);
        EXPECT_EQ(options.hasDir, row.dir != nullptr);
        if (row.dir) {
            EXPECT_EQ(options.dir, row.dir);
        }
    }
}

TEST(ParseCommandLine, NamesTheBadSwitch) {
    struct Row {
        const char* line;
        const char* named;
    };
    const Row rows[] = {
        {"k /QUIET", "/QUIET"},       {"k /SILENT=yes", "/SILENT=yes"},
        {"k Setup.qsx", "Setup.qsx"}, {"k /LOG", "/LOG"},
        {"k /LOG=", "/LOG="},         {"k /DIR", "/DIR"},
        {"k /DIR=\"\"", "/DIR="},     {"k /", "/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        CCommandLine options;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(row.line, options, error));
        EXPECT_NE(error.find(row.named), std::string::npos) << error;
    }
}

TEST(CommandLine, BoxesAreSuppressedOnlyInTheSilentModes) {
    CCommandLine options;
    options.suppressMsgBoxes = true;
    EXPECT_FALSE(options.BoxesSuppressed());
    options.mode = CRunMode::Silent;
    EXPECT_TRUE(options.BoxesSuppressed());
    options.mode = CRunMode::VerySilent;
    EXPECT_TRUE(options.BoxesSuppressed());
}
