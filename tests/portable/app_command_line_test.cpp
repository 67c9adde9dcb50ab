#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace kest {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, QuotesGroupAndBackslashesAreLiteral) {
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
        // The form deployment tools write: the last backslash stays, the quote ends the value.
        {"k /DIR=\"C:\\Apps\\Dest\\\" /SILENT", {"k", "/DIR=C:\\Apps\\Dest\\", "/SILENT"}},
        {"k /DIR=\"\\\\server\\share\\\"", {"k", "/DIR=\\\\server\\share\\"}},
        {"k a\\\\b \\\\\\\"c d\"", {"k", "a\\\\b", "\\\\\\c d"}},
        {"k \"a\\\\\" b", {"k", "a\\\\", "b"}},
        {"k \"say \"\"hi\"\"\"", {"k", "say hi"}},  // quotes only toggle
        {"k \"\"", {"k", ""}},
        {"k \"a b", {"k", "a b"}},  // an unclosed quote runs to the end
        {"\"C:\\a\\\" /X", {"C:\\a\\", "/X"}},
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
        bool logToTemp;
        const char* dir;  // null: no /DIR
    };
    const Row rows[] = {
        {"k", CRunMode::Window, false, false, "", false, nullptr},
        {"k /silent", CRunMode::Silent, false, false, "", false, nullptr},
        {"k -VerySilent /SILENT", CRunMode::VerySilent, false, false, "", false, nullptr},
        {"k /SILENT /VERYSILENT", CRunMode::VerySilent, false, false, "", false, nullptr},
        {"k /VERYSILENT -suppressmsgboxes", CRunMode::VerySilent, true, false, "", false, nullptr},
        {"k /LOG=\"C:\\a b\\log.txt\"", CRunMode::Window, false, false, "C:\\a b\\log.txt", false,
         nullptr},
        {"k /LOG=log.txt", CRunMode::Window, false, false, "log.txt", false, nullptr},
        // /LOG alone writes to the temporary folder; the next switch is a switch.
        {"k /LOG /SUPPRESSMSGBOXES /SILENT", CRunMode::Silent, true, false, "", true, nullptr},
        {"k /silent -log", CRunMode::Silent, false, false, "", true, nullptr},
        {"k /LOG=a.txt /LOG", CRunMode::Window, false, false, "", true, nullptr},  // the last wins
        {"k /DIR=\"D:\\Target Dir\"", CRunMode::Window, false, false, "", false, "D:\\Target Dir"},
        {"k /DIR=\"C:\\Apps\\Dest\\\" /VERYSILENT", CRunMode::VerySilent, false, false, "", false,
         "C:\\Apps\\Dest\\"},
        {"k /DIR=\\\\server\\share", CRunMode::Window, false, false, "", false,
         "\\\\server\\share"},
        {"k /?", CRunMode::Window, false, true, "", false, nullptr},
        {"k -help", CRunMode::Window, false, true, "", false, nullptr},
        // What winget adds to every silent install of this kind of installer.
        {"k /SP- /VERYSILENT /SUPPRESSMSGBOXES /NORESTART", CRunMode::VerySilent, true, false, "",
         false, nullptr},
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
        EXPECT_EQ(options.logToTemp, row.logToTemp);
        EXPECT_EQ(options.WantsLog(), row.logToTemp || *row.log != '\0');
        EXPECT_EQ(options.dir.has_value(), row.dir != nullptr);
        if (row.dir) {
            EXPECT_EQ(*options.dir, row.dir);
        }
    }
}

TEST(ParseCommandLine, NamesTheBadSwitch) {
    struct Row {
        const char* line;
        const char* named;
    };
    const Row rows[] = {
        {"k /QUIET", "/QUIET"},
        {"k /SILENT=yes", "/SILENT=yes"},
        {"k /NORESTART=1", "/NORESTART=1"},
        {"k Setup.qsx", "Setup.qsx"},
        {"k /LOG log.txt", "log.txt"},  // the space form is gone: a stray argument
        {"k /LOG=", "/LOG="},
        {"k /LOG=\"\"", "/LOG="},
        {"k /DIR", "/DIR"},
        {"k /DIR=\"\"", "/DIR="},
        {"k /", "/"},
        // A /DIR that is not fully qualified would depend on the current drive and folder.
        {"k /DIR=Dest", "/DIR=Dest"},
        {"k /DIR=\\Dest", "/DIR=\\Dest"},
        {"k /DIR=C:Dest", "/DIR=C:Dest"},
        {"k /DIR=.", "/DIR=."},
        {"k /DIR=\\\\server", "/DIR=\\\\server"},
        {"k /DIR=\\\\server\\", "/DIR=\\\\server\\"},
        {"k /WHATIF=XML", "/WHATIF=XML"},
        {"k /WHATIF=", "/WHATIF="},
        // /RECOVER reports in lines only.
        {"k /RECOVER=C:\\Dest /WHATIF=JSON", "/RECOVER"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        CCommandLine options;
        std::string error;
        EXPECT_FALSE(ParseCommandLine(row.line, options, error));
        EXPECT_NE(error.find(row.named), std::string::npos) << error;
    }
}

// A switch that the parser takes is one that /? tells of: in a usage line (the ones accepted only
// for deployment tools need none) and before the TAB of a line that says what it does.
TEST(CommandLine, TheUsageTextNamesEverySwitch) {
    struct Row {
        const char* given;      // as a command line gives it; the parser must accept it
        const char* inUsage;    // as a usage line names it; null: no usage line needs it
        const char* described;  // as the line that says what it does names it
    };
    const Row rows[] = {
        {"/SILENT", "/SILENT", "/SILENT"},
        {"/VERYSILENT", "/VERYSILENT", "/VERYSILENT"},
        {"/SUPPRESSMSGBOXES", "/SUPPRESSMSGBOXES", "/SUPPRESSMSGBOXES"},
        {"/LOG=\"C:\\x.log\"", "/LOG[=\"file\"]", "/LOG=\"file\""},
        {"/LOG", "/LOG[=\"file\"]", "/LOG"},
        {"/DIR=\"C:\\Dest\"", "/DIR=\"path\"", "/DIR=\"path\""},
        {"/WHATIF", "/WHATIF", "/WHATIF"},
        {"/WHATIF=json", "/WHATIF[=JSON]", "/WHATIF=JSON"},
        {"/EXEFOLDER", "/EXEFOLDER", "/EXEFOLDER"},
        {"/RECOVER=\"C:\\Dest\"", "/RECOVER=\"path\"", "/RECOVER=\"path\""},
        {"/NORESTART", nullptr, "/NORESTART"},
        {"/SP-", nullptr, "/SP-"},
        {"/?", nullptr, "/?"},
        {"/HELP", nullptr, "/HELP"},
    };
    const std::string usage = kUsageText;
    const std::size_t usageStart = usage.find("Usage: ");
    ASSERT_NE(usageStart, std::string::npos);
    const std::string usageLines =
        usage.substr(usageStart, usage.find("\n\n", usageStart) - usageStart);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        CCommandLine options;
        std::string error;
        EXPECT_TRUE(ParseCommandLine(std::string("k ") + row.given, options, error)) << error;
        if (row.inUsage) {
            EXPECT_NE(usageLines.find(row.inUsage), std::string::npos) << usageLines;
        }
        bool described = false;
        std::size_t lineStart = 0;
        while (!described && lineStart < usage.size()) {
            std::size_t lineEnd = usage.find('\n', lineStart);
            if (lineEnd == std::string::npos) lineEnd = usage.size();
            const std::string line = usage.substr(lineStart, lineEnd - lineStart);
            const std::size_t tab = line.find('\t');
            described = tab != std::string::npos &&
                        line.substr(0, tab).find(row.described) != std::string::npos;
            lineStart = lineEnd + 1;
        }
        EXPECT_TRUE(described) << usage;
    }
}

TEST(ParseCommandLine, WhatIfInLinesOrAsJson) {
    struct Row {
        const char* line;
        bool whatIf;
        bool json;
    };
    const Row rows[] = {
        {"k", false, false},
        {"k /WHATIF", true, false},
        {"k /WHATIF=JSON", true, true},
        {"k -whatif=json /LOG=x.log", true, true},
        {"k /WHATIF=JSON /WHATIF", true, false},  // the last wins
        {"k /RECOVER=C:\\Dest /WHATIF", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        CCommandLine options;
        std::string error;
        ASSERT_TRUE(ParseCommandLine(row.line, options, error)) << error;
        EXPECT_EQ(options.whatIf, row.whatIf);
        EXPECT_EQ(options.whatIfJson, row.json);
    }
    // A refused value is still /WHATIF's: its error goes to the console, not to a box.
    CCommandLine options;
    std::string error;
    EXPECT_FALSE(ParseCommandLine("k /WHATIF=XML", options, error));
    EXPECT_TRUE(options.BoxesSuppressed());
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

}  // namespace kest
