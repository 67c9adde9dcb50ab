// kestscript check on scripts that the reader accepts or rejects: what it tells, where, and its
// exit code. Each row is the two-group example with one change.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "loaded_script.h"
#include "portable/script_test_texts.h"
#include "script_commands.h"
#include "support/temp_dir.h"

namespace kest {

namespace {

using script_test::Replace;
using script_test::TwoGroupExample;

// What one run of check left behind: its exit code and the text of its two streams. Standard error
// is stored with the temporary folder already taken out, so a test can compare it with fixed text.
struct CRun {
    // Stays -1 until RunCheck's result is stored. The tables below that spell out a code expect 0
    // or 1, so a leftover -1 cannot pass for either.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs check in this process on a script written to a temporary folder, going through the real
// argument parser, so a test covers parsing and command together. The text is written as given:
// line ends, control characters and a missing last line end are part of what the tests vary.
CRun Check(const std::string& text, const std::vector<std::string>& options = {}) {
    test::CTempDir dir;
    // The checks in this helper are EXPECT and not ASSERT, because GoogleTest's fatal assertions
    // return without a value and so do not compile in a function that returns CRun. A failed write
    // or parse is therefore recorded and the run still goes on.
    EXPECT_TRUE(dir.WriteFile("Setup.qsx", text));
    std::vector<std::string> args = {"check"};
    // Options go between the command word and the path, so the script stays the last argument.
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir.Win("Setup.qsx"));
    CKestScriptArgs parsed;
    std::string error;
    EXPECT_TRUE(ParseKestScriptArgs(args, parsed, error)) << error;
    // RunCheck takes its streams as parameters. Separate ones let the tests tell diagnostics from
    // normal output and demand that one of them is empty.
    std::ostringstream out;
    std::ostringstream err;
    CRun run;
    run.exitCode = RunCheck(parsed, out, err);
    run.out = out.str();
    run.err = err.str();
    // The file's name as given starts each diagnostic; the rows leave it out.
    for (std::size_t at = run.err.find(dir.Win("Setup.qsx")); at != std::string::npos;
         at = run.err.find(dir.Win("Setup.qsx"))) {
        // The search starts again at the beginning after each replacement. It ends because the
        // short name put in does not contain the longer path searched for; were the two equal, the
        // loop would never finish. Line and column numbers follow the name and are not touched.
        run.err.replace(at, dir.Win("Setup.qsx").size(), "Setup.qsx");
    }
    return run;
}

}  // namespace

// What the program would fail at, or do without a word, check says before the script ships.
TEST(KestscriptCheck, ScriptsThatReadButWouldNotInstallAsMeant) {
    const std::string example = TwoGroupExample();
    // Columns are 1-based and a TAB counts as one. In a line "TAB SUB_DIR = [Viewer]" the keyword
    // fills columns 2 to 8, the bracket is column 12 and the value starts at 13, hence 5:13 and
    // 25:13. A file line has two TABs and a bracket before the name, hence 13:4.
    const struct {
        const char* name;
        // The literal with the control character is split after \x01 because a hex escape takes in
        // as many hex digits as follow: joined to the "b", it would be the single character 0x1B,
        // and the row would test another name.
        std::string script;
        // 1 when check reports an error, 0 when it has only warnings or nothing to say. Pairs of
        // rows hold the border between the two: a name part of 256 characters is refused and one
        // of 255 passes in silence.
        int exitCode;
        // Pieces to search for, not whole messages, so a row can leave out a position or a long
        // path. An empty list is stricter than a filled one: it demands that standard error is
        // empty.
        std::vector<std::string> said;  // each must stand in standard error
    } rows[] = {
        {"absolute destination that is not a full path",
         Replace(example, "[D:\\Shared]", "[Kest Viewer\\]"),
         1,
         {"Setup.qsx:25:13: error: the destination \"Kest Viewer\\\" is not a full path"}},
        {"destination with a leading blank",
         Replace(example, "[D:\\Shared]", "[ D:\\Shared]"),
         1,
         {"Setup.qsx:25:13: error: the destination begins with a blank"}},
        {"destination naming a device",
         Replace(example, "[D:\\Shared]", "[D:\\Shared\\NUL]"),
         1,
         {"Setup.qsx:25:13: error: the destination cannot be created: NUL is the name of a "
          "device"}},
        {"destination level with a character that no name may hold",
         Replace(example, "[D:\\Shared]", "[D:\\Kest\\a*b]"),
         1,
         {"Setup.qsx:25:13: error: the destination cannot be created: the name \"a*b\" holds "
          "\"*\", which Windows does not allow in a name"}},
        {"destination level with a colon",
         Replace(example, "[D:\\Shared]", "[D:\\Kest\\a:b]"),
         1,
         {"Setup.qsx:25:13: error: the destination cannot be created: the name \"a:b\" holds "
          "\":\""}},
        {"destination level with a control character",
         Replace(example, "[D:\\Shared]",
                 "[D:\\Kest\\a\x01"
                 "b]"),
         1,
         {"holds a control character (code 1)"}},
        {"destination level ending in a blank",
         Replace(example, "[D:\\Shared]", "[D:\\Kest \\Shared]"),
         1,
         {"Setup.qsx:25:13: error: the destination cannot be created: the name \"Kest \" ends in "
          "a dot or a blank"}},
        {"folder below the location that names a drive",
         Replace(example, "= [Viewer]", "= [C:\\Data]"),
         1,
         {"Setup.qsx:5:13: error: the folder below the location cannot be created: SUB_DIR "
          "\"C:\\Data\\\" names a drive or holds a colon"}},
        {"folder below the location that names a drive-relative path",
         Replace(example, "= [Viewer]", "= [D:Data]"),
         1,
         {"Setup.qsx:5:13: error: the folder below the location cannot be created: SUB_DIR "
          "\"D:Data\\\" names a drive"}},
        {"folder below the location with a character that no name may hold",
         Replace(example, "= [Viewer]", "= [Data\\a?b]"),
         1,
         {"Setup.qsx:5:13: error: the folder below the location cannot be created: the name "
          "\"a?b\" holds \"?\""}},
        {"folder name ending in a dot",
         Replace(example, "= [Viewer]", "= [Viewer.]"),
         1,
         {"Setup.qsx:5:13: error: the folder below the location cannot be created: the name "
          "\"Viewer.\" ends in a dot or a blank"}},
        {"file name ending in a blank",
         Replace(example, "[view.exe]", "[view.exe ]"),
         1,
         {"Setup.qsx:13:4: error: the file \"view.exe \" cannot be installed: the name "
          "\"view.exe \" ends in a dot or a blank"}},
        {"file name with a doubled separator",
         Replace(example, "[view.exe]", "[res//view.exe]"),
         1,
         {"Setup.qsx:13:4: error: the file \"res//view.exe\" cannot be installed: the name "
          "\"res//view.exe\" has an empty part"}},
        {"file name with a folder part of 256 characters",
         Replace(example, "[view.exe]", "[" + std::string(256, 'd') + "\\view.exe]"),
         1,
         {"is longer than 255 characters"}},
        {"abbreviated stamp root",
         Replace(example, "REG_KEY[HKEY_CURRENT_USER", "REG_KEY[HKLM"),
         1,
         {"Setup.qsx:36:11: error: \"HKLM\" is not a registry root key", "writes no stamp",
          "Setup.qsx:36:11: note: did you mean \"HKEY_LOCAL_MACHINE\"?"}},
        {"empty stamp key",
         Replace(example, "REG_KEY[HKEY_CURRENT_USER\\Software\\Example\\Shared]", "REG_KEY[]"),
         1,
         {"Setup.qsx:36:11: error: the key is empty"}},
        {"stamp key with an empty level",
         Replace(example, "Example\\Shared]", "Example\\\\Shared]"),
         1,
         {"Setup.qsx:36:11: error: the key Software\\Example\\\\Shared has an empty level"}},
        {"location root in lower case",
         Replace(example, "LOC_REG_KEY = [HKEY_LOCAL_MACHINE", "LOC_REG_KEY = [hkey_local_machine"),
         1,
         {"Setup.qsx:8:18: error: \"hkey_local_machine\" is not a registry root key",
          "cannot find the location", "note: did you mean \"HKEY_LOCAL_MACHINE\"?"}},
        {"file with a device name",
         Replace(example, "[view.exe]", "[res\\CON.txt]"),
         1,
         {"Setup.qsx:13:4: error: the file \"res\\CON.txt\" cannot be installed: CON.txt is the "
          "name of a device"}},
        {"script cut off after a group's first line",
         example + "FILE_GROUP [Data]",
         1,
         {"Setup.qsx:41:1: error: the script ends inside a group", "41 | FILE_GROUP [Data]"}},
        // Warnings: the script installs, exit code 0.
        {"empty FILES block",
         Replace(example, "\t\t[common.dll]\r\n", ""),
         0,
         {"Setup.qsx:30:2: warning: group \"Shared\" lists no files"}},
        {"folder below the location that leaves it",
         Replace(example, "= [Viewer]", "= [..\\Windows\\KestEscape]"),
         0,
         {"Setup.qsx:5:13: warning: SUB_DIR leaves the registry location: below a location "
          "C:\\Program Files\\App\\ the files go to C:\\Program Files\\Windows\\KestEscape\\\n"}},
        {"folder below the location with a .. that stays in it",
         Replace(example, "= [Viewer]", "= [Data\\..\\Viewer]"),
         0,
         {}},
        {"file names with a slash, and of 255 characters",
         Replace(Replace(example, "[view.exe]", "[bin/view.exe]"), "[view.hlp]",
                 "[" + std::string(255, 'h') + "]"),
         0,
         {}},
        {"empty stamp value name",
         Replace(example, "REG_ENTRY[LastUpdate]\r\n\t}\r\n}\r\n///",
                 "REG_ENTRY[]\r\n\t}\r\n}\r\n///"),
         0,
         {"Setup.qsx:19:13: warning: REG_ENTRY is empty"}},
        {"other text after the last line end", example + "   ", 0, {}},
        {"text after the last line end",
         example + "// end",
         0,
         {"Setup.qsx:41:1: warning: the text after the last CR LF is ignored"}},
    };
    for (const auto& row : rows) {
        // Adds the row's name to any failure below. As the checks in this loop do not stop the
        // test, one run shows which rows fail.
        SCOPED_TRACE(row.name);
        const CRun run = Check(row.script);
        EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
        for (const std::string& said : row.said) {
            // Finds the piece anywhere in the text, so further diagnostics or the closing count do
            // not fail a row; the exact text is compared in the rejection test below.
            EXPECT_NE(run.err.find(said), std::string::npos) << "missing: " << said << "\n"
                                                             << run.err;
        }
        // Without this a row with nothing in `said` would pass whatever check printed, since the
        // loop above would have nothing to look for.
        if (row.said.empty()) {
            EXPECT_EQ(run.err, "");
        }
        // Standard output must hold something when the expected code is 0, even with warnings, and
        // nothing when it is 1.
        EXPECT_EQ(run.out.empty(), row.exitCode != 0) << run.out;
    }
}

// Every problem of a script that the reader accepts is told in one run, and a closing line counts
// them as compilers do.
TEST(KestscriptCheck, TellsEveryProblemInOneRunAndCountsThem) {
    const std::string script =
        Replace(Replace(Replace(TwoGroupExample(), "[D:\\Shared]", "[D:\\Shared\\NUL]"),
                        "REG_KEY[HKEY_CURRENT_USER", "REG_KEY[HKLM"),
                "\t\t[common.dll]\r\n", "");
    const CRun run = Check(script);
    EXPECT_EQ(run.exitCode, kExitRejected);
    // Looks for the three messages separately, so their order is not fixed here.
    for (const char* said : {"Setup.qsx:25:13: error: the destination cannot be created",
                             "Setup.qsx:30:2: warning: group \"Shared\" lists no files",
                             "Setup.qsx:35:11: error: \"HKLM\" is not a registry root key"}) {
        EXPECT_NE(run.err.find(said), std::string::npos) << said << "\n" << run.err;
    }
    // Two errors come from NUL and HKLM, one warning from the empty block. The singular "1
    // warning" and the final line end are part of the comparison.
    const std::string closing = "Setup.qsx: 2 errors, 1 warning\n";
    // Has to stop the test: with a shorter text the unsigned subtraction below would wrap around
    // and substr would throw std::out_of_range.
    ASSERT_GE(run.err.size(), closing.size());
    EXPECT_EQ(run.err.substr(run.err.size() - closing.size()), closing);
    // The unchanged example prints nothing at all to standard error, so there is no closing line
    // when there is nothing to count.
    EXPECT_EQ(Check(TwoGroupExample()).err, "");
}

// A rejected line is told as a compiler tells it: expected, found, the line, the found token
// underlined from its column (the invisible cause, or the value), and the likely spelling.
TEST(KestscriptCheck, RejectionsShowTheLineAndTheCause) {
    const std::string example = TwoGroupExample();
    std::string lfOnly = example;
    // Erasing one byte at the match removes the CR and leaves the LF, so that pair is not found
    // again and the loop ends when no CR LF is left.
    for (std::size_t at = lfOnly.find("\r\n"); at != std::string::npos; at = lfOnly.find("\r\n"))
        lfOnly.erase(at, 1);
    const struct {
        const char* name;
        std::string script;
        std::string err;
    } rows[] = {
        {"misspelt word", Replace(example, "\tFILES", "\tFIELS"),
         "Setup.qsx:11:2: error: expected \"FILES\", found \"FIELS\"\n"
         " 11 | \tFIELS\n"
         "    | \t^~~~~\n"
         "Setup.qsx:11:2: note: did you mean \"FILES\"?\n"},
        {"blank where a TAB goes", Replace(example, "\tFILES", "    FILES"),
         "Setup.qsx:11:1: error: expected \"FILES\", found \"    FILES\": a blank where a TAB is "
         "expected: indent with TABs only\n"
         " 11 |     FILES\n"
         "    | ^~~~\n"
         "Setup.qsx:11:1: note: \"kestscript format --fix\" repairs this\n"},
        {"trailing blank", Replace(example, "\tFILES\r\n", "\tFILES \r\n"),
         "Setup.qsx:11:7: error: expected \"FILES\", found \"FILES \": a trailing blank after "
         "\"FILES\"\n"
         " 11 | \tFILES \n"
         "    | \t     ^\n"},
        {"keyword without its blanks", Replace(example, "SUB_DIR = [Viewer]", "SUB_DIR=[Viewer]"),
         "Setup.qsx:5:2: error: expected \"SUB_DIR = [directory]\", found \"SUB_DIR=[Viewer]\": "
         "the "
         "blanks around \"=\" are part of the keyword: write \"SUB_DIR = [\"\n"
         " 5 | \tSUB_DIR=[Viewer]\n"
         "   | \t^~~~~~~~\n"},
        {"misspelt group keyword", Replace(example, "FILE_GROUP [Shared]", "FILE_GRUOP [Shared]"),
         "Setup.qsx:23:1: error: expected \"FILE_GROUP [group name]\", found \"FILE_GRUOP "
         "[Shared]\"\n"
         " 23 | FILE_GRUOP [Shared]\n"
         "    | ^~~~~~~~~~\n"
         "Setup.qsx:23:1: note: did you mean \"FILE_GROUP\"?\n"},
        {"a yes-or-no value in lower case", Replace(example, "[TRUE]", "[false]"),
         "Setup.qsx:28:26: error: expected \"CLIENT_CONFIRM_PATH = [TRUE]\" or "
         "\"CLIENT_CONFIRM_PATH = [FALSE]\", found \"CLIENT_CONFIRM_PATH = [false]\"\n"
         " 28 | \t\tCLIENT_CONFIRM_PATH = [false]\n"
         "    | \t\t                       ^~~~~\n"
         "Setup.qsx:28:26: note: did you mean \"[FALSE]\"?\n"},
        {"YES for TRUE", Replace(example, "[TRUE]", "[YES]"),
         "Setup.qsx:28:26: error: expected \"CLIENT_CONFIRM_PATH = [TRUE]\" or "
         "\"CLIENT_CONFIRM_PATH = [FALSE]\", found \"CLIENT_CONFIRM_PATH = [YES]\"\n"
         " 28 | \t\tCLIENT_CONFIRM_PATH = [YES]\n"
         "    | \t\t                       ^~~\n"
         "Setup.qsx:28:26: note: did you mean \"[TRUE]\"?\n"},
        {"LF line ends", lfOnly,
         "Setup.qsx:1:34: error: lines must end in CR LF, not LF alone\n"
         " 1 | CREATING_APPLICATION = [Packager]\n"
         "   |                                  ^\n"
         "Setup.qsx:1:34: note: \"kestscript format --fix\" repairs this\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CRun run = Check(row.script);
        EXPECT_EQ(run.exitCode, kExitRejected);
        // The reader's first error ends the reading: one error, counted at the end.
        EXPECT_EQ(run.err, row.err + "Setup.qsx: 1 error\n");
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace kest
