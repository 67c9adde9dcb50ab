/*
 * Tests the reader that turns a setup script into a creator name and a list of file-group records,
 * mostly by altering one spot of the two-group example and comparing the outcome. Parse sends a
 * text through ParseScript with a diagnostic attached; the tests of file forms, NUL bytes and
 * missing files go through LoadScriptText or LoadScript instead. A success hands over a list and
 * leaves the diagnostic's line at 0, while a fault in the text names its line, counted from 1.
 * Subclasses that count records or throw, and a file system that refuses reads, check what the
 * failure paths leave behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "script/client_kest_script.h"
#include "script/script_scanning.h"
#include "script_test_texts.h"

namespace kest {

using script_test::ExampleGroups;
using script_test::Header;
using script_test::kSeparator;
using script_test::Replace;
using script_test::TwoGroupExample;

namespace {

// What one parse gave. The records start out null, so a null list after a failure does not tell
// whether the parser had made one; EarlyFailureLeavesTheRecordListUntouched passes in a list of
// its own to see that difference.
struct ParseResult {
    bool ok = false;
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> records;
    CScriptDiagnostic diagnostic;
};

// Parses from the start of the text with a new reader. ParseScript takes a C string, so a NUL byte
// would end the text here; rows with such bytes go through LoadScriptText or LoadScript. The
// reader is given a pointer into the result, but it does not outlive this call.
ParseResult Parse(const std::string& text) {
    ParseResult result;
    CClientKestScript script;
    script.SetDiagnostic(&result.diagnostic);
    result.ok = script.ParseScript(text.c_str(), 0, result.creator, result.records);
    return result;
}

// Copies the names into a vector, in list order, so that they compare with a literal one. Begin
// and end come from two GetFiles calls, which therefore must refer to the same list.
std::vector<std::string> Files(const CKestFilesRecord& record) {
    return {record.GetFiles().begin(), record.GetFiles().end()};
}

// A script file in the current directory, removed again at the end of the test.
class CScriptFile {
  public:
    CScriptFile(const std::string& name, const std::string& contents) : m_name(name) {
        // Binary mode keeps CR LF and NUL bytes as given; text mode on Windows would write each LF
        // as CR LF and spoil the rows that depend on exact line ends. The stream closes at the end
        // of the constructor, so the contents are on file before a test reads them.
        std::ofstream out(name, std::ios::binary);
        out << contents;
    }
    ~CScriptFile() { std::remove(m_name.c_str()); }
    const std::string& Name() const { return m_name; }

  private:
    std::string m_name;
};

}  // namespace

TEST(ScriptReader, ReadsTheTwoGroupExample) {
    const ParseResult result = Parse(TwoGroupExample());
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.creator, "Packager");
    ASSERT_EQ(result.records->size(), 2u);

    // The records stand in the order of the groups in the script.
    const CKestFilesRecord& viewer = *(*result.records)[0];
    EXPECT_EQ(viewer.GetGroupName(), "Viewer");
    ASSERT_EQ(viewer.GetDetails()->Kind(), CDestKind::Relative);
    // The static_cast checks nothing at run time. The ASSERT on Kind before it ends the test when
    // the details are of another class, where the cast would be undefined behaviour.
    auto* relative = static_cast<CRelativePathDetails*>(viewer.GetDetails());
    // The script has "[Viewer]"; the reader adds the closing backslash.
    EXPECT_EQ(relative->GetSubDir(), "Viewer\\");
    EXPECT_EQ(relative->GetLocRegKey(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Main");
    EXPECT_EQ(relative->GetLocRegEntry(), "InstallPath");
    EXPECT_EQ(Files(viewer), (std::vector<std::string>{"view.exe", "view.hlp"}));
    EXPECT_EQ(viewer.GetRegKey(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Viewer");
    EXPECT_EQ(viewer.GetRegEntry(), "LastUpdate");

    const CKestFilesRecord& shared = *(*result.records)[1];
    EXPECT_EQ(shared.GetGroupName(), "Shared");
    ASSERT_EQ(shared.GetDetails()->Kind(), CDestKind::Absolute);
    auto* absolute = static_cast<CAbsolutePathDetails*>(shared.GetDetails());
    EXPECT_EQ(absolute->GetSubDir(), "D:\\Shared\\");
    EXPECT_TRUE(absolute->ConfirmPath());
    EXPECT_EQ(Files(shared), (std::vector<std::string>{"common.dll"}));
    EXPECT_EQ(shared.GetRegKey(), "HKEY_CURRENT_USER\\Software\\Example\\Shared");
    // Line numbers start at 1, so 0 means that no fault was noted.
    EXPECT_EQ(result.diagnostic.line, 0);
}

TEST(ScriptReader, AcceptedScripts) {
    const std::string example = TwoGroupExample();
    std::string untabbed = example;
    // Takes out each tab of the example, to show that the indentation is optional.
    untabbed.erase(std::remove(untabbed.begin(), untabbed.end(), '\t'), untabbed.end());
    struct Row {
        const char* name;
        std::string text;
        std::size_t groups;
    };
    // A line counts only once its CR LF is there: a tail "FILE_GROUP [x]" or "FILE_GROUP [x]\r" is
    // passed over and adds no group. Separators may hold anything, even nothing, but their line
    // must exist. Around a bracketed value other text is allowed, and so is a "]" before its "[";
    // a second "]" after it is not, as the table of rejected scripts shows.
    const Row rows[] = {
        {"header and separator only", Header(), 0},
        {"text after the last CR LF is ignored", Header() + "FILE_GROUP [x]", 0},
        {"two-group example", example, 2},
        {"two-group example and an unterminated tail", example + "FILE_GROUP [x]\r", 2},
        {"no indentation", untabbed, 2},
        {"three tabs", Replace(example, "\tSUB_DIR", "\t\t\tSUB_DIR"), 2},
        {"empty separators", Header() + ExampleGroups(), 2},
        {"any separator content", Replace(example, kSeparator, "\t } [x] {"), 2},
        {"empty header separator", "CREATING_APPLICATION = [P]\r\n\r\n" + ExampleGroups(), 2},
        {"REG_KEY with \" = \"", Replace(example, "REG_KEY[", "REG_KEY = ["), 2},
        {"REG_ENTRY with other text", Replace(example, "REG_ENTRY[", "REG_ENTRY junk] ["), 2},
        {"stray \"]\" before the value", Replace(example, "SUB_DIR = [", "SUB_DIR = x] ["), 2},
        {"text after the value", Replace(example, "[view.exe]", "[view.exe] tail"), 2},
        {"text before a file name", Replace(example, "[view.exe]", "junk [view.exe]"), 2},
        {"empty group name", Replace(example, "FILE_GROUP [Viewer]", "FILE_GROUP []"), 2},
        {"empty FILES block", Replace(example, "\t\t[common.dll]\r\n", ""), 2},
        {"absolute, FALSE", Replace(example, "[TRUE]", "[FALSE]"), 2},
        {"two groups with one name", Replace(example, "[Shared]", "[Viewer]"), 2},
        {"a file named ERROR", Replace(example, "[view.exe]", "[ERROR]"), 2},
        {"a file name with folders", Replace(example, "[view.exe]", "[bin\\view.exe]"), 2},
        {"empty values", Replace(Replace(example, "[LastUpdate]", "[]"), "[InstallPath]", "[]"), 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ParseResult result = Parse(row.text);
        // The text after << is printed only if the check fails; it then says where the reader
        // stopped.
        EXPECT_TRUE(result.ok) << "line " << result.diagnostic.line << ": expected "
                               << result.diagnostic.expected;
        // A script without groups still gives a list, an empty one, so null is wrong even for the
        // rows that expect 0. The ASSERT also guards the dereference in the next check.
        ASSERT_NE(result.records, nullptr);
        EXPECT_EQ(result.records->size(), row.groups);
        EXPECT_EQ(result.diagnostic.line, 0);
    }
}

TEST(ScriptReader, RejectedScriptsSayWhereAndWhat) {
    const std::string example = TwoGroupExample();
    std::string lfOnly = example;
    // Drops the CR of one CR LF pair per round. The pair is gone afterwards, so the search can
    // start from the front again and the loop ends when no pair is left.
    for (std::size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;) lfOnly.erase(at, 1);
    // The diagnostic's texts are compared in full, so a change of wording in the reader has to be
    // repeated here. Rows that add "with a value other than" expect a line of the right shape
    // whose value is refused.
    const std::string header = "\"CREATING_APPLICATION = [application]\"";
    const std::string group = "\"FILE_GROUP [group name]\"";
    const std::string separator = "a separator line ending in CR LF";
    const std::string kind = "\"RELATIVE_PATH\" or \"ABSOLUTE_PATH\"";
    const std::string fileLine = "a file line \"[name]\" or \"}\"";
    struct Row {
        const char* name;
        std::string text;
        int line;
        std::string expected;
        bool listCreated;  // failed after the record list existed
    };
    const Row rows[] = {
        {"empty text", "", 1, header, false},
        {"LF line ends", lfOnly, 1, header, false},
        {"header in lower case", Replace(example, "CREATING_APPLICATION", "creating_application"),
         1, header, false},
        {"creator ERROR", Replace(example, "[Packager]", "[ERROR]"), 1,
         header + " with a value other than \"ERROR\"", false},
        {"no separator after the header", "CREATING_APPLICATION = [P]\r\n", 2, separator, false},
        {"unterminated separator", "CREATING_APPLICATION = [P]\r\n///", 2, separator, false},
        {"group keyword without its blank", Replace(example, "FILE_GROUP [", "FILE_GROUP["), 3,
         group, true},
        {"group named ERROR", Replace(example, "[Viewer]", "[ERROR]"), 3,
         group + " with a value other than \"ERROR\"", true},
        {"blank before the group line", Replace(example, "FILE_GROUP [V", " FILE_GROUP [V"), 3,
         group, true},
        {"stray empty line after the last group", example + "\r\n", 41, group, true},
        {"missing opening brace", Replace(example, "{\r\n\tSUB_DIR", "\tSUB_DIR"), 4, "\"{\"",
         true},
        {"blank after a brace", Replace(example, "]\r\n{\r\n", "]\r\n{ \r\n"), 4, "\"{\"", true},
        {"SUB_DIR without blanks", Replace(example, "SUB_DIR = ", "SUB_DIR="), 5,
         "\"SUB_DIR = [directory]\"", true},
        {"blank before SUB_DIR", Replace(example, "\tSUB_DIR", " SUB_DIR"), 5,
         "\"SUB_DIR = [directory]\"", true},
        {"two values", Replace(example, "[Viewer]\r\n\tRELATIVE", "[Viewer][x]\r\n\tRELATIVE"), 5,
         "\"SUB_DIR = [directory]\"", true},
        {"second \"]\"", Replace(example, "[Viewer]\r\n\tRELATIVE", "[Viewer]]\r\n\tRELATIVE"), 5,
         "\"SUB_DIR = [directory]\"", true},
        {"SUB_DIR ERROR", Replace(example, "SUB_DIR = [Viewer]", "SUB_DIR = [ERROR]"), 5,
         "\"SUB_DIR = [directory]\" with a value other than \"ERROR\"", true},
        {"kind in lower case", Replace(example, "RELATIVE_PATH", "relative_path"), 6, kind, true},
        {"kind with a blank", Replace(example, "ABSOLUTE_PATH", "ABSOLUTE_PATH "), 26, kind, true},
        {"missing LOC_REG_KEY",
         Replace(example,
                 "\t\tLOC_REG_KEY = [HKEY_LOCAL_MACHINE\\SOFTWARE"
                 "\\Example\\Main]\r\n",
                 ""),
         8, "\"LOC_REG_KEY = [key]\"", true},
        {"missing relative block close", Replace(example, "[InstallPath]\r\n\t}", "[InstallPath]"),
         10, "\"}\"", true},
        {"CLIENT_CONFIRM_PATH yes", Replace(example, "[TRUE]", "[yes]"), 28,
         "\"CLIENT_CONFIRM_PATH = [TRUE]\" or \"CLIENT_CONFIRM_PATH = [FALSE]\"", true},
        {"CLIENT_CONFIRM_PATH true", Replace(example, "[TRUE]", "[true]"), 28,
         "\"CLIENT_CONFIRM_PATH = [TRUE]\" or \"CLIENT_CONFIRM_PATH = [FALSE]\"", true},
        {"FILES misspelt", Replace(example, "\tFILES", "\tFILE"), 11, "\"FILES\"", true},
        {"file line without brackets", Replace(example, "[view.exe]", "view.exe"), 13, fileLine,
         true},
        {"empty file name", Replace(example, "[view.exe]", "[]"), 13,
         "a file name between the brackets", true},
        {"file line with two names", Replace(example, "[view.exe]", "[a][b]"), 13, fileLine, true},
        {"\"} \" inside FILES", Replace(example, "[view.hlp]\r\n\t}", "[view.hlp]\r\n\t} "), 15,
         fileLine, true},
        {"FILES never closed", Replace(example, "[view.hlp]\r\n\t}\r\n", "[view.hlp]\r\n"), 15,
         fileLine, true},
        {"REG_ENTRY before REG_KEY",
         Replace(example,
                 "\t\tREG_KEY[HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Viewer]\r\n"
                 "\t\tREG_ENTRY[LastUpdate]\r\n",
                 "\t\tREG_ENTRY[LastUpdate]\r\n"
                 "\t\tREG_KEY[HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Viewer]\r\n"),
         18, "\"REG_KEY[key]\"", true},
        {"REG_KEY ERROR",
         Replace(example, "REG_KEY[HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Viewer]",
                 "REG_KEY[ERROR]"),
         18, "\"REG_KEY[key]\" with a value other than \"ERROR\"", true},
        {"missing LAST_UPDATE_ENTRY", Replace(example, "\tLAST_UPDATE_ENTRY\r\n", ""), 16,
         "\"LAST_UPDATE_ENTRY\"", true},
        {"missing group close", Replace(example, "\t}\r\n}\r\n", "\t}\r\n"), 21, "\"}\"", true},
        {"last separator unterminated", example.substr(0, example.size() - 2), 40, separator, true},
        {"last separator missing", example.substr(0, example.size() - 72), 40, separator, true},
        {"text ends inside a group", example.substr(0, example.find("\tFILES")), 11, "\"FILES\"",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ParseResult result = Parse(row.text);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.records, nullptr);
        EXPECT_EQ(result.diagnostic.line, row.line);
        EXPECT_EQ(result.diagnostic.expected, row.expected);
        // The text was there to be read, so the fault must be reported as one of content and not
        // of file access.
        EXPECT_FALSE(result.diagnostic.unreadable);
    }
}

// Files saved in another form fail on lines that look right; the note names the real mistake
// and points at it. What is accepted stays the same: every row is rejected either way.
TEST(ScriptReader, MistakesInTheFileFormAreNamed) {
    const std::string example = TwoGroupExample();
    std::string lfOnly = example;
    for (std::size_t at; (at = lfOnly.find("\r\n")) != std::string::npos;) lfOnly.erase(at, 1);
    std::string crOnly = example;
    // Erases the byte after the CR, so here the LF goes and the CR stays.
    for (std::size_t at; (at = crOnly.find("\r\n")) != std::string::npos;) crOnly.erase(at + 1, 1);
    // UTF-16 as Notepad (little-endian, with its mark) and PowerShell 5 write it.
    std::string utf16 = "\xFF\xFE";
    // For an ASCII character, the byte followed by a zero byte is its little-endian UTF-16 form;
    // the loop further down puts the zero first for big-endian.
    for (char c : example) utf16 += std::string(1, c) + '\0';
    std::string utf16NoMark;
    // The length 1 is needed: built from "\0" without it, the string would be empty and no zero
    // byte would be added.
    for (char c : example) utf16NoMark += std::string("\0", 1) + c;
    const std::string lf = "lines must end in CR LF, not LF alone";
    const std::string mark =
        "remove the byte-order mark: the script is text in the ANSI code page, without a UTF-8 "
        "mark at its start";
    const std::string utf16Text = "the file is UTF-16: save it in the ANSI code page";
    // Columns count from 1 and point at the offending byte. "CREATING_APPLICATION = [Packager]"
    // has 33 characters, so its wrong line end is at column 34; after a tab and "FILES" it is at
    // column 7. An empty problem means that no special cause is named. With both a mark and LF
    // line ends, the mark is named, as it comes first.
    struct Row {
        const char* name;
        std::string text;
        int line;
        int column;
        std::string problem;
    };
    const Row rows[] = {
        {"LF line ends", lfOnly, 1, 34, lf},
        {"CR line ends", crOnly, 1, 34, "lines must end in CR LF, not CR alone"},
        {"one line ends in LF", Replace(example, "\tFILES\r\n", "\tFILES\n"), 11, 7, lf},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" + example, 1, 1, mark},
        {"byte-order mark and LF line ends", "\xEF\xBB\xBF" + lfOnly, 1, 1, mark},
        {"UTF-16 with its mark", utf16, 1, 1, utf16Text},
        {"UTF-16 big-endian without a mark", utf16NoMark, 1, 1, utf16Text},
        // The other notes keep their place and point past the indentation.
        {"FILES misspelt", Replace(example, "\tFILES", "\tFILE"), 11, 2, ""},
        {"NUL byte", Replace(example, "\t\t[common.dll]", std::string("\t\t[common\0.dll]", 15)),
         32, 10, "NUL byte in the script"},
    };
    CClientKestScript script;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CScriptDiagnostic diagnostic;
        // The reader is shared by the rows but the diagnostic is not: it must be set anew in each
        // round, or the reader would write through a pointer to the last round's object.
        script.SetDiagnostic(&diagnostic);
        std::string creator;
        std::unique_ptr<CKestFilesRecordList> records;
        // LoadScriptText takes the whole string with its length, so the zero bytes of the UTF-16
        // and NUL rows reach the reader.
        EXPECT_FALSE(script.LoadScriptText(row.text, creator, records));
        EXPECT_EQ(records, nullptr);
        EXPECT_EQ(diagnostic.line, row.line);
        EXPECT_EQ(diagnostic.column, row.column);
        EXPECT_EQ(diagnostic.problem, row.problem);
    }
}

TEST(ScriptReader, FileNamesMustStayInsideTheSetupFolder) {
    // A name is judged part by part, with both "\" and "/" as separators. The table refuses a
    // leading separator, a colon anywhere, and a part such as "..", "...", ".. " or ". ." that
    // holds nothing but dots and blanks; a single "." passes, and so do dots beside other
    // characters, as in "a..\b.txt". "res\.." is refused too, although it would lead back to the
    // setup folder itself.
    struct Row {
        const char* name;
        unsigned codePage;
        bool accepted;
    };
    // In code page 932, "\x95\x5C" (表) and "\x83\x5C" (ソ) end in the byte of "\", and
    // "\x81\x46" is a full-width colon: none of them is a separator or a colon.
    const Row rows[] = {
        {"view.exe", 1252, true},
        {"res\\app.ico", 1252, true},
        {"res/app.ico", 1252, true},
        {"a\\b\\c\\d.txt", 1252, true},
        {".\\a.txt", 1252, true},
        {"..a.txt", 1252, true},
        {"a..\\b.txt", 1252, true},
        {"a.\\b.txt", 1252, true},
        {"...txt", 1252, true},
        {"\x95\x5C.txt", 932, true},
        {"\x83\x5C\\..a", 932, true},
        {"\x95\x5C\x81\x46x.txt", 932, true},
        {"\\dir\\root.txt", 1252, false},
        {"/dir/root.txt", 1252, false},
        {"\\\\server\\share\\f.txt", 1252, false},
        {"//server/share/f.txt", 1252, false},
        {"C:\\abs.txt", 1252, false},
        {"C:abs.txt", 1252, false},
        {"a.txt:stream", 1252, false},
        {"a.txt::$DATA", 1252, false},
        {"..\\outside\\secret.txt", 1252, false},
        {"../outside/secret.txt", 1252, false},
        {"..", 1252, false},
        {"res\\..", 1252, false},
        {"res\\..\\..\\x\\f.txt", 1252, false},
        {"res/../../f.txt", 1252, false},
        {"...\\f.txt", 1252, false},
        {".. \\f.txt", 1252, false},
        {"res\\. .\\f.txt", 1252, false},
        {"\x95\x5C\\..\\f.txt", 932, false},
        {"\x95\x5C:x", 932, false},
        {"\x95\x5C/../f.txt", 932, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Must be in place before the parse, because the code page decides which bytes are
        // separators. In "\x95\x5C\\..\\f.txt" under 932 the first 5C belongs to the character and
        // the next one is a real separator, so the ".." after it is found and the name refused.
        script_test::CScopedCodePage codePage(row.codePage);
        const ParseResult result =
            Parse(Replace(TwoGroupExample(), "[view.hlp]", std::string("[") + row.name + "]"));
        EXPECT_EQ(result.ok, row.accepted);
        if (row.accepted) {
            ASSERT_NE(result.records, nullptr);
            EXPECT_EQ(Files(*result.records->front())[1], row.name);
        } else {
            EXPECT_EQ(result.records, nullptr);
            EXPECT_EQ(result.diagnostic.line, 14);
            EXPECT_EQ(result.diagnostic.problem, "file name leaves the setup folder");
            // A named problem stands in the text by itself, without the word "expected" that other
            // faults get.
            EXPECT_EQ(ScriptDiagnosticText(result.diagnostic, "Setup.qsx"),
                      "Setup.qsx:14: file name leaves the setup folder");
        }
    }
}

TEST(ScriptReader, ValuesAreKeptAsWritten) {
    // Each Replace works on the result of the one before, so that one parse covers all the odd
    // values together.
    std::string text = Replace(TwoGroupExample(), "[Packager]", "[ My  Packager ]");
    text = Replace(text, "SUB_DIR = [Viewer]", "SUB_DIR = []");
    // One file line becomes three. The list must keep their order, the second "view.exe" and the
    // blank at the end of the last name.
    text = Replace(text, "[view.hlp]", "[ERROR]\r\n\t\t[view.exe]\r\n\t\t[sub\\dir\\a b.txt ]");
    text = Replace(text, "REG_KEY[HKEY_CURRENT_USER", "REG_KEY = [HKEY_CURRENT_USER");
    const ParseResult result = Parse(text);
    ASSERT_TRUE(result.ok) << result.diagnostic.line << " " << result.diagnostic.expected;
    EXPECT_EQ(result.creator, " My  Packager ");
    const CKestFilesRecord& viewer = *(*result.records)[0];
    // The backslash is added to an empty SUB_DIR as well, so the value is "\" and not an empty
    // string.
    EXPECT_EQ(viewer.GetDetails()->GetSubDir(), "\\");
    EXPECT_EQ(Files(viewer),
              (std::vector<std::string>{"view.exe", "ERROR", "view.exe", "sub\\dir\\a b.txt "}));
    EXPECT_EQ((*result.records)[1]->GetRegKey(), "HKEY_CURRENT_USER\\Software\\Example\\Shared");
}

// Takes one call after another through later points of failure: a bad header sets the creator to
// "ERROR", a cursor of -1 changes nothing, and a missing separator comes after the creator has
// been stored. In these three cases the caller's list stays; once the groups are being read, it is
// lost.
TEST(ScriptReader, EarlyFailureLeavesTheRecordListUntouched) {
    CClientKestScript script;
    std::string creator = "unchanged";
    auto records = std::make_unique<CKestFilesRecordList>();
    // Kept for comparing addresses only. After the last call below the list it pointed to is gone,
    // so it must not be dereferenced.
    CKestFilesRecordList* before = records.get();

    EXPECT_FALSE(script.ParseScript("", 0, creator, records));
    EXPECT_EQ(creator, "ERROR");
    EXPECT_EQ(records.get(), before);

    creator = "unchanged";
    EXPECT_FALSE(script.ParseScript("CREATING_APPLICATION = [P]\r\n", -1, creator, records));
    EXPECT_EQ(creator, "unchanged");
    EXPECT_EQ(records.get(), before);

    // The header is good and the separator after it is missing, so the creator is already "P"
    // although the call fails.
    EXPECT_FALSE(script.ParseScript("CREATING_APPLICATION = [P]\r\n", 0, creator, records));
    EXPECT_EQ(creator, "P");
    EXPECT_EQ(records.get(), before);

    // A failure inside the groups replaces the caller's pointer with null.
    EXPECT_FALSE(script.ParseScript((Header() + "x\r\n").c_str(), 0, creator, records));
    EXPECT_EQ(records, nullptr);
}

TEST(ScriptReader, ParseStartsAtTheGivenCursor) {
    const std::string text = "junk\r\n" + TwoGroupExample();
    CClientKestScript script;
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> records;
    // The cursor is a byte offset from 0: "junk" and its CR LF take bytes 0 to 5, so the header
    // starts at 6. Reading from 0 would fail on the first line.
    EXPECT_TRUE(script.ParseScript(text.c_str(), 6, creator, records));
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->size(), 2u);
}

namespace {

// Counts the records alive, to prove that every failure path destroys them.
class CCountedRecord : public CKestFilesRecord {
  public:
    // Adds to one counter for the whole program, so a test that uses it has to bring it back to 0
    // for the next one. The class adds no other constructor that counts.
    explicit CCountedRecord(std::string name) : CKestFilesRecord(std::move(name)) { ++s_alive; }
    ~CCountedRecord() override { --s_alive; }
    static int s_alive;
};
int CCountedRecord::s_alive = 0;

// Puts counted records into the parse by overriding the step that reads one group. The body is
// still read by the inherited ReadGroupBody, so faults arise in the same code as in the plain
// reader.
class CCountingScript : public CClientKestScript {
  public:
    std::unique_ptr<CKestFilesRecord> ReadFilesRecord(std::string_view text,
                                                      const std::string& groupName,
                                                      int& cursor) override {
        auto record = std::make_unique<CCountedRecord>(groupName);
        // On either failure the local unique_ptr destroys the unfinished record, which takes it
        // off the count again.
        if (!ReadGroupBody(text, cursor, *record)) return nullptr;
        script_scan::NextLine(text, cursor, CMbcsSearch::Active());
        // NextLine moves the cursor past one more line; -1 is its sign that no complete line was
        // found, as when the last CR LF is cut off.
        if (cursor == -1) return nullptr;
        return record;
    }
};

}  // namespace

TEST(ScriptReader, AFailingGroupDestroysEveryRecordReadBefore) {
    const std::string good = TwoGroupExample();
    // The rows fail at different depths: with one group finished and the second begun, with two
    // finished and a third begun, and at the very end, where the cut takes the CR LF off the last
    // separator.
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"bad CLIENT_CONFIRM_PATH in the second group", Replace(good, "[TRUE]", "[MAYBE]")},
        {"third group cut short", good + "FILE_GROUP [x]\r\n{\r\n"},
        {"no separator after the second group", good.substr(0, good.size() - 2)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CCountingScript script;
        std::string creator;
        std::unique_ptr<CKestFilesRecordList> records;
        EXPECT_FALSE(script.ParseScript(row.text.c_str(), 0, creator, records));
        EXPECT_EQ(records, nullptr);
        // Checked while the script and the pointer are still in scope, so a count of 0 shows that
        // the parser itself destroyed the records, not the end of this block.
        EXPECT_EQ(CCountedRecord::s_alive, 0);
    }

    // The counterpart to the rows above: a count of 2 after a success proves that the parser does
    // use the counted records. Without it, zeros would also result if the override were never
    // called.
    CCountingScript script;
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> records;
    ASSERT_TRUE(script.ParseScript(good.c_str(), 0, creator, records));
    EXPECT_EQ(CCountedRecord::s_alive, 2);
    records.reset();  // the list owns its records
    EXPECT_EQ(CCountedRecord::s_alive, 0);
}

TEST(ScriptReader, LoadScriptFromAFile) {
    CClientKestScript script;
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> records;
    {
        // The inner block removes the file as soon as the checks are done. The name differs from
        // those in the other file tests, so that one test cannot pick up another's file.
        CScriptFile file("script_reader_test_good.qsx", TwoGroupExample());
        ASSERT_TRUE(script.LoadScript(file.Name(), creator, records));
        EXPECT_EQ(creator, "Packager");
        ASSERT_NE(records, nullptr);
        EXPECT_EQ(records->size(), 2u);
    }
}

TEST(ScriptReader, ANulByteAnywhereFailsTheScript) {
    const std::string example = TwoGroupExample();
    const std::size_t lastSeparator = example.rfind(kSeparator);
    struct Row {
        const char* name;
        std::string text;
        int line;
        std::string problem;
    };
    // In the row "after the last line" a complete, valid script stands before the NUL byte; a
    // reader that stopped there would accept it. The explicit length 15 in the first row keeps the
    // literal from being cut at its NUL: two tabs, "[common", the NUL and ".dll]" are 2 + 7 + 1 +
    // 5.
    const Row rows[] = {
        {"in the second group",
         Replace(example, "\t\t[common.dll]", std::string("\t\t[common\0.dll]", 15)), 32,
         "NUL byte in the script"},
        {"in the last separator",
         example.substr(0, lastSeparator + 3) + '\0' + example.substr(lastSeparator + 3), 40,
         "NUL byte in the script"},
        {"after the last line", example + '\0' + "x\r\n", 41, "NUL byte in the script"},
        {"at the very start", '\0' + example, 1, "NUL byte in the script"},
        // A fault before the NUL byte is the one named.
        {"after a fault", Replace(example, "\tFILES", "\tFILE") + '\0', 11, ""},
    };
    CClientKestScript script;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CScriptFile file("script_reader_test_nul.qsx", row.text);
        // ReadFileToString gives the text only up to the first NUL byte, an empty string when the
        // file starts with one. LoadScript must therefore find the NUL in another way than from
        // this result.
        EXPECT_EQ(CKestScript::ReadFileToString(file.Name()),
                  row.text.substr(0, row.text.find('\0')));
        CScriptDiagnostic diagnostic;
        script.SetDiagnostic(&diagnostic);
        std::string creator;
        std::unique_ptr<CKestFilesRecordList> records;
        EXPECT_FALSE(script.LoadScript(file.Name(), creator, records));
        EXPECT_EQ(records, nullptr);
        EXPECT_EQ(diagnostic.line, row.line);
        EXPECT_EQ(diagnostic.problem, row.problem);
    }
}

TEST(ScriptReader, MissingFile) {
    CClientKestScript script;
    CScriptDiagnostic diagnostic;
    script.SetDiagnostic(&diagnostic);
    std::string creator;
    auto records = std::make_unique<CKestFilesRecordList>();
    CKestFilesRecordList* before = records.get();
    // Like a bad header, a file that cannot be read sets the creator to "ERROR" and leaves the
    // caller's list alone.
    EXPECT_FALSE(script.LoadScript("script_reader_test_missing.qsx", creator, records));
    EXPECT_EQ(creator, "ERROR");
    EXPECT_EQ(records.get(), before);
    EXPECT_TRUE(diagnostic.unreadable);
    // An empty file would give the same empty string, so the difference shows in the diagnostic's
    // unreadable flag and not here.
    EXPECT_EQ(CKestScript::ReadFileToString("script_reader_test_missing.qsx"), "");
    // The run's /LOG line: the file and the system's reason, on one line.
    const std::string text = ScriptDiagnosticText(diagnostic, "Setup.qsx");
    // rfind with position 0 looks at the start alone, so this tests for a prefix. The name in the
    // text is the one passed in, not that of the file that was tried.
    EXPECT_EQ(text.rfind("Setup.qsx: could not be read: ", 0), 0u) << text;
    // The prefix has 30 characters; more than 31 means that a reason of at least two follows it.
    EXPECT_GT(text.size(), 31u);
    // Windows ends its own error texts with CR LF, which would break the log line in two if it
    // were passed on.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

TEST(ScriptReader, DiagnosticTextNamesTheLineAndTheCause) {
    CScriptDiagnostic expected;
    // A diagnostic filled in by hand shows that the text is made from its fields alone; the parse
    // below then gives the same form with the real line, 11.
    expected.line = 14;
    expected.expected = "\"FILES\"";
    EXPECT_EQ(ScriptDiagnosticText(expected, "Setup.qsx"), "Setup.qsx:14: expected \"FILES\"");
    const ParseResult result = Parse(Replace(TwoGroupExample(), "\tFILES", "\tFILE"));
    EXPECT_EQ(ScriptDiagnosticText(result.diagnostic, "Setup.qsx"),
              "Setup.qsx:11: expected \"FILES\"");
}

namespace {

// A file system whose whole-file read fails, as when another process holds the file open or
// the read breaks off after the open.
class CFailingReads : public IFileSystem {
  public:
    const CResult kDenied = CResult::Failure(kFileSharingViolation, "fake");  // held elsewhere
    CResult SetNormalAttributes(const std::string&) override { return kDenied; }
    CResult CopyOver(const std::string&, const std::string&, bool) override { return kDenied; }
    CResult MoveReplace(const std::string&, const std::string&) override { return kDenied; }
    CResult RemoveFile(const std::string&) override { return kDenied; }
    bool IsDirectory(const std::string&) override { return false; }
    CResult MakeDirectory(const std::string&) override { return kDenied; }
    CResult ReadWholeFile(const std::string&, std::string& contents) override {
        // These 100 bytes are the beginning of a valid script, so a reader that looked at the
        // contents and not at the result would parse them and report a fault in the text.
        contents = TwoGroupExample().substr(0, 100);  // what a broken read may leave behind
        return kDenied;
    }
    CResult QueryPath(const std::string&, CPathInfo&) override { return kDenied; }
    CResult ProbeAccess(const std::string&, CAccessProbe) override { return kDenied; }
};

}  // namespace

TEST(ScriptReader, UnreadableFileFailsWithoutThrowing) {
    CFailingReads files;
    // Puts the failing file system in place for the calls below. It is declared after the object
    // it points to and so is destroyed first; the order of the two must stay.
    CScopedPlatform platform(&files, nullptr, nullptr);
    CClientKestScript script;
    CScriptDiagnostic diagnostic;
    script.SetDiagnostic(&diagnostic);
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> records;
    EXPECT_FALSE(script.LoadScript("Setup.qsx", creator, records));
    EXPECT_EQ(creator, "ERROR");
    EXPECT_EQ(records, nullptr);
    EXPECT_TRUE(diagnostic.unreadable);
    // The part that was read is dropped: the result is empty, not the 100 bytes.
    EXPECT_EQ(CKestScript::ReadFileToString("Setup.qsx"), "");
}

namespace {

// Runs out of memory in its second group.
class CThrowingScript : public CClientKestScript {
  public:
    std::unique_ptr<CKestFilesRecord> ReadFilesRecord(std::string_view text,
                                                      const std::string& groupName,
                                                      int& cursor) override {
        // The first call goes on to the inherited reader, so one finished record exists when the
        // second call throws. The count is not reset between parses, so an object serves for one
        // parse.
        if (++m_groups == 2) throw std::bad_alloc();
        return CClientKestScript::ReadFilesRecord(text, groupName, cursor);
    }

  private:
    int m_groups = 0;
};

}  // namespace

TEST(ScriptReader, AnErrorInsideTheGroupsEndsInTheSameCleanUp) {
    CThrowingScript script;
    CScriptDiagnostic diagnostic;
    script.SetDiagnostic(&diagnostic);
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> records;
    // The exception must not leave ParseScript. It ends as an ordinary failure inside the groups
    // does, with false and a null list, and the outOfMemory flag tells it from a fault in the
    // script.
    EXPECT_FALSE(script.ParseScript(TwoGroupExample().c_str(), 0, creator, records));
    EXPECT_EQ(records, nullptr);
    EXPECT_TRUE(diagnostic.outOfMemory);
}

}  // namespace kest
