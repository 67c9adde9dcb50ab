// format: the canonical form never changes what a script installs, and --fix repairs what has
// one right form.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "platform/platform.h"
#include "portable/script_test_texts.h"
#include "script/canonical_script.h"
#include "script/client_kest_script.h"
#include "script_commands.h"
#include "script_repair.h"
#include "support/temp_dir.h"

namespace kest {

namespace {

using script_test::CScopedCodePage;
using script_test::Replace;
using script_test::TwoGroupExample;

// Splits the `|`-separated list in KEST_FIXTURE_SCRIPTS into one path per fixture. An empty list
// gives no paths at all, which the fixture test catches with its minimum count.
std::vector<std::string> FixtureScripts() {
    std::vector<std::string> paths;
    std::stringstream list(KEST_FIXTURE_SCRIPTS);
    for (std::string path; std::getline(list, path, '|');) {
#ifdef _WIN32
        // Wine's drive Z: is the root of the Linux file system.
        for (char& c : path) c = c == '/' ? '\\' : c;
        path = "Z:" + path;
#endif
        paths.push_back(path);
    }
    return paths;
}

// Returns null when the script is rejected, which callers treat either as a reason to skip or as a
// failure. The creator comes back beside the records because WriteCanonicalScript needs both; the
// pointer is dereferenced unchecked, so it must not be null.
std::unique_ptr<CKestFilesRecordList> Read(const std::string& text, std::string* creator) {
    CClientKestScript script;
    std::unique_ptr<CKestFilesRecordList> records;
    if (!script.LoadScriptText(text, *creator, records)) return nullptr;
    return records;
}

// What one run of format left behind. The exit code starts at -1, which no test expects, so a run
// that never set it cannot pass for 0 or 1.
struct CRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::string written;  // the file afterwards
};

// Runs format on the text as the command line would: the text goes into a fresh folder, the
// arguments through the real parser, and the file is read back afterwards. The checks here are
// EXPECT and not ASSERT, because a gtest ASSERT can only stand in a function that returns void.
CRun Format(const std::string& text, const std::vector<std::string>& options) {
    test::CTempDir dir;
    EXPECT_TRUE(dir.WriteFile("Setup.qsx", text));
    // The order is the command, then its options, then the path. With no options this is the plain
    // form, which prints instead of writing.
    std::vector<std::string> args = {"format"};
    args.insert(args.end(), options.begin(), options.end());
    // Written back by the tool's own file calls, which take the system's paths.
    args.push_back(dir.Native("Setup.qsx"));
    CKestScriptArgs parsed;
    std::string error;
    EXPECT_TRUE(ParseKestScriptArgs(args, parsed, error)) << error;
    std::ostringstream out;
    std::ostringstream err;
    CRun run;
    run.exitCode = RunFormat(parsed, out, err);
    run.out = out.str();
    run.err = err.str();
    // Read back whatever the exit code was, so that a test can also prove that a refused script
    // was left untouched.
    dir.ReadFile("Setup.qsx", &run.written);
    return run;
}

// check's exit code for the text.
int CheckExitCode(const std::string& text) {
    test::CTempDir dir;
    EXPECT_TRUE(dir.WriteFile("Setup.qsx", text));
    CKestScriptArgs parsed;
    std::string error;
    EXPECT_TRUE(ParseKestScriptArgs({"check", dir.Native("Setup.qsx")}, parsed, error)) << error;
    std::ostringstream out;
    std::ostringstream err;
    return RunCheck(parsed, out, err);
}

// Puts the little-endian byte-order mark first and a zero byte after each character, so "A"
// becomes 41 00. This is right for ASCII only; a byte from 80 up would need a real conversion.
std::string Utf16Le(const std::string& ascii) {
    std::string text = "\xFF\xFE";
    // The braces append both characters by count. A string literal holding the zero would end at
    // it and lose the high byte.
    for (char c : ascii) text.append({c, '\0'});
    return text;
}

}  // namespace

// Formatting then reading gives the same records, for every script fixture that reads; the one
// whose canonical form would install something else, and those that check refuses, are refused
// by format.
TEST(KestscriptFormat, EveryFixtureReadsBackAsTheSameRecords) {
    CScopedCodePage codePage(1252);
    int formatted = 0;
    for (const std::string& path : FixtureScripts()) {
        SCOPED_TRACE(path);
        std::string text;
        ASSERT_TRUE(Files().ReadWholeFile(path, text));
        std::string creator;
        const auto records = Read(text, &creator);
        // A rejected fixture is skipped before the counter, so it does not help to reach the
        // minimum at the end.
        if (!records) continue;  // a fixture of a rejected script
        const std::string canonical = WriteCanonicalScript(creator, *records);
        std::string creatorAgain;
        const auto again = Read(canonical, &creatorAgain);
        // This must stop the test, since the null pointer would be dereferenced below.
        ASSERT_NE(again, nullptr) << canonical;
        EXPECT_EQ(creatorAgain, creator);
        const std::string difference = RecordListDifference(*records, *again);
        // In this fixture the LOC_REG_KEY ends in a backslash, which the canonical form drops, so
        // the records read back differ. It is picked out by its path, so renaming the fixture
        // means changing this text too.
        const bool changesMeaning = path.find("loc_reg_key_ends_in_backslash") != std::string::npos;
        // Checks both directions: the marked fixture must show a difference, and every other one
        // must show none.
        EXPECT_EQ(difference.empty(), !changesMeaning) << difference;
        // Format has two grounds to refuse: the canonical form changes the meaning, or check
        // itself fails. The second is only asked when the first does not hold.
        const bool refused = changesMeaning || CheckExitCode(text) != 0;
        // What format prints is exactly this canonical form, or nothing.
        const CRun run = Format(text, {});
        EXPECT_EQ(run.exitCode, refused ? 1 : 0) << run.err;
        EXPECT_EQ(run.out, refused ? "" : canonical);
        ++formatted;
    }
    // Keeps the test from passing on nothing, as it would if the list were empty or every fixture
    // were rejected.
    EXPECT_GE(formatted, 5);
}

TEST(KestscriptFormat, KeepsFolderPartsAndRefusesAChangeOfMeaning) {
    CScopedCodePage codePage(1252);
    const std::string example = TwoGroupExample();
    std::string creator;
    // The name between the brackets now has a folder part, and the canonical line must carry it
    // whole, after two TABs and before CR LF.
    const auto records = Read(Replace(example, "[view.exe]", "[res\\shared.txt]"), &creator);
    ASSERT_NE(records, nullptr);
    EXPECT_NE(WriteCanonicalScript(creator, *records).find("\t\t[res\\shared.txt]\r\n"),
              std::string::npos);

    // The key now ends in "Main\". Its canonical form would end in "Main", another value, so
    // format must refuse and name the group, the keyword and both values.
    const CRun run = Format(Replace(example, "Main]", "Main\\]"), {});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("error: the canonical form would change what the script installs: "
                           "group \"Viewer\": LOC_REG_KEY "
                           "\"HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Main\\\" would become "
                           "\"HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Main\"; nothing written"),
              std::string::npos)
        << run.err;
}

// --fix: each repair gives the canonical script; what it cannot repair it leaves alone.
TEST(KestscriptFormat, FixRepairsWhatHasOneRightForm) {
    const std::string example = TwoGroupExample();
    std::string creator;
    std::string canonical;
    {
        // This code page lasts only for the inner block, so it is gone before the rows below set
        // their own. The canonical text made here is what every repaired row is compared with,
        // after a Replace where the name differs.
        CScopedCodePage codePage(1252);
        const auto records = Read(example, &creator);
        ASSERT_NE(records, nullptr);
        canonical = WriteCanonicalScript(creator, *records);
    }
    std::string lf = example;
    // Erases only the CR of each pair, so the LF stays. The search starts over each time and ends
    // because every pass removes one pair.
    for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n"))
        lf.erase(at, 1);
    std::string blanks = example;
    // Changes only the first TAB of a line: "\n\t\t[" becomes "\n    \t[", which leaves blanks and
    // a TAB mixed. The loop ends because the new text no longer holds "\n\t".
    for (std::size_t at = blanks.find("\n\t"); at != std::string::npos; at = blanks.find("\n\t"))
        blanks.replace(at, 2, "\n    ");
    // Each row spoils the example in one or more ways. Exit code 0 goes with a rewritten file, 1
    // with an untouched one. The misspelt word starts from the LF text, so it also shows that a
    // repair which worked is not written when the script still fails to read.
    const struct {
        const char* name;
        // The same UTF-8 bytes can end differently by code page: C3 A9 becomes the single byte E9
        // in 1252, but 932 lacks the character, so that row is refused.
        unsigned codePage;
        std::string script;
        int exitCode;
        std::string written;  // empty: the file stays as it was
        // Looked for anywhere in standard error. An empty text is found in every string, so the
        // row that is already canonical only checks the exit code and the file.
        std::string said;
    } rows[] = {
        {"LF line ends", 1252, lf, 0, canonical, "repaired: line ends made CR LF"},
        {"byte-order mark", 1252, "\xEF\xBB\xBF" + example, 0, canonical,
         "repaired: byte-order mark removed"},
        {"UTF-16", 1252, Utf16Le(example), 0, canonical,
         "repaired: UTF-16 text converted into code page 1252"},
        {"blanks where TABs go", 1252, blanks, 0, canonical,
         "repaired: blanks before keywords removed"},
        {"UTF-8 with its mark, into 1252", 1252,
         "\xEF\xBB\xBF" + Replace(example, "[Viewer]", "[Caf\xC3\xA9]"), 0,
         Replace(canonical, "[Viewer]", "[Caf\xE9]"), "UTF-8 text converted into code page 1252"},
        {"UTF-8 with its mark, into 932", 932,
         "\xEF\xBB\xBF" + Replace(example, "[Viewer]", "[\xE6\x97\xA5\xE6\x9C\xAC]"), 0,
         Replace(canonical, "[Viewer]", "[\x93\xFA\x96\x7B]"), "into code page 932"},
        {"a character the code page lacks", 932,
         "\xEF\xBB\xBF" + Replace(example, "[Viewer]", "[Caf\xC3\xA9]"), 1, "",
         "the script holds \"\xC3\xA9\", which code page 932 lacks"},
        {"a misspelt word is for a person", 1252, Replace(lf, "FILES", "FIELS"), 1, "",
         "expected \"FILES\" (after the repairs; nothing written)"},
        {"no CR LF after the last line", 1252, example.substr(0, example.size() - 2), 0, canonical,
         "repaired: the CR LF missing after the last line added"},
        {"LF line ends and none after the last line", 1252, lf.substr(0, lf.size() - 1), 0,
         canonical, "repaired: line ends made CR LF"},
        {"mixed line ends", 1252,
         Replace(Replace(example, "\tFILES\r\n", "\tFILES\n"), "\t}\r\n}", "\t}\r}"), 0, canonical,
         "repaired: mixed line ends: 2 lone LFs or CRs made CR LF"},
        {"a lone LF between brackets among CR LF ends is not split", 1252,
         Replace(Replace(example, "[view.exe]", "[view\n.exe]"), "\tFILES\r\n", "\tFILES\n"), 1, "",
         "cannot repair: line 13 has a lone LF between the brackets of a value"},
        {"text after the last line end stays ignored", 1252, lf + "// end", 0, canonical,
         "warning: the text \"// end\" after the last CR LF is ignored"},
        {"already canonical", 1252, canonical, 0, canonical, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Set before the run, because the repair converts into the code page in force and names it
        // in its message.
        CScopedCodePage codePage(row.codePage);
        const CRun run = Format(row.script, {"--fix"});
        EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
        // For a refused script this compares byte for byte with the input, so even a partial
        // repair would show.
        EXPECT_EQ(run.written, row.written.empty() ? row.script : row.written);
        EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
    }
}

}  // namespace kest

namespace kest {

// format (plain or --fix) never writes a script that check refuses, and names what the canonical
// form leaves out.
TEST(KestscriptFormat, NeverWritesWhatCheckRefusesNorDropsTextWithoutAWord) {
    CScopedCodePage codePage(1252);
    const std::string example = TwoGroupExample();
    std::string creator;
    const auto records = Read(example, &creator);
    ASSERT_NE(records, nullptr);
    const std::string canonical = WriteCanonicalScript(creator, *records);
    // Takes the separator together with the group line after it, so that the replacement below
    // lands on the separator before the second group and not on another one.
    const std::string secondSeparator = script_test::kSeparator + "\r\nFILE_GROUP [Shared]";
    // The positions are line and column, counted from 1. The example has 40 lines, so text added
    // at its end is at 41:1. In "\t\t[view.exe]" the two TABs and ten characters fill columns 1 to
    // 12, so the comment after the value starts at 13.
    const struct {
        const char* name;
        std::string script;
        int exitCode;
        // All rows that are written share one canonical text, because what they add to the example
        // carries no meaning and is left out.
        bool written;      // the canonical form is written; else the file stays as it was
        std::string said;  // in standard error; empty: no warning at all
    } rows[] = {
        {"a group after the last CR LF", example + "FILE_GROUP [Tail]", 1, false,
         ":41:1: error: the script ends inside a group"},
        {"a file that no name can be", Replace(example, "[view.exe]", "[CON.txt]"), 1, false,
         "error: check refuses this script, so it has no canonical form; nothing written"},
        {"a comment after a value", Replace(example, "[view.exe]", "[view.exe] ; the viewer"), 0,
         true,
         ":13:13: warning: the text \" ; the viewer\" after the \"]\" is ignored by KestUnpack "
         "and left out of the canonical form"},
        {"text before a value", Replace(example, "SUB_DIR = [Viewer]", "SUB_DIR = below [Viewer]"),
         0, true, ":5:12: warning: the text \"below \" before the \"[\""},
        {"text on a separator line",
         Replace(example, secondSeparator, "// Shared files\r\nFILE_GROUP [Shared]"), 0, true,
         ":22:1: warning: the text \"// Shared files\" on a separator line"},
        {"text after the last CR LF", example + "// end", 0, true,
         ":41:1: warning: the text \"// end\" after the last CR LF"},
        {"blanks and the other form of REG_KEY carry nothing",
         Replace(example + "  ", "REG_KEY[HKEY_CURRENT_USER", "REG_KEY = [HKEY_CURRENT_USER"), 0,
         true, ""},
    };
    for (const auto& row : rows) {
        // Every row runs both ways, as the refusals and warnings must be the same whether the
        // result goes to the file or to standard output.
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{"--fix"}, std::vector<std::string>{}}) {
            SCOPED_TRACE(std::string(row.name) + (options.empty() ? "" : " --fix"));
            const CRun run = Format(row.script, options);
            EXPECT_EQ(run.exitCode, row.exitCode) << run.err;
            if (!options.empty()) {
                EXPECT_EQ(run.written, row.written ? canonical : row.script);
            } else {
                // Without --fix the file must never change. A refused script must also print
                // nothing, so that redirected output cannot pass for a good script.
                EXPECT_EQ(run.written, row.script);
                EXPECT_EQ(run.out, row.written ? canonical : "");
            }
            // Here an empty text is a claim of its own: no warning may appear, since blanks and a
            // different spelling of the same keyword lose nothing.
            if (row.said.empty()) {
                EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
            } else {
                EXPECT_NE(run.err.find(row.said), std::string::npos) << run.err;
            }
        }
    }
}

}  // namespace kest
