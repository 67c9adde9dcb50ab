/*
 * Checks the script writer against exact expected text and against the reader. Read parses script
 * text into records, and WriteAll or a direct call to WriteFilesRecord, WriteGroup or
 * WriteRelativePath turns records back into text, while WriteCanonicalScript puts the header in
 * front. RelativeRecord builds a record by hand, so a value reaches the writer without passing
 * through the reader. The code page is state outside the script object, held by CScopedCodePage
 * until its scope ends, so a test that depends on it sets it before it reads or writes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/canonical_script.h"
#include "script/client_kest_script.h"
#include "script_test_texts.h"

namespace kest {

using script_test::CScopedCodePage;
using script_test::ExampleGroups;
using script_test::Header;
using script_test::kSeparator;
using script_test::Replace;
using script_test::TwoGroupExample;

namespace {

// Gives nullptr when the parse fails, so callers assert on the result before they use it. A caller
// that does not ask for the creator has it put into a local string and dropped.
std::unique_ptr<CKestFilesRecordList> Read(const std::string& text,
                                           std::string* creator = nullptr) {
    CClientKestScript script;
    std::string ignored;
    std::unique_ptr<CKestFilesRecordList> records;
    if (!script.ParseScript(text.c_str(), 0, creator ? *creator : ignored, records)) return nullptr;
    return records;
}

// Passes one string through all the calls and relies on WriteFilesRecord appending to it. The
// header is not part of the result.
std::string WriteAll(const CKestFilesRecordList& records) {
    CClientKestScript script;
    std::string text;
    for (const auto& record : records) script.WriteFilesRecord(record.get(), text);
    return text;
}

// The record has no files, and its SUB_DIR value already ends in a backslash, so the expected text
// can show it as it is given here.
std::unique_ptr<CKestFilesRecord> RelativeRecord(const std::string& locRegKey) {
    auto record = std::make_unique<CKestFilesRecord>("G");
    record->AttachDetails(std::make_unique<CRelativePathDetails>(locRegKey, "E", "S\\"));
    record->SetRegKey("K");
    record->SetRegEntry("R");
    return record;
}

}  // namespace

TEST(ScriptWriter, WritesTheTwoGroupExampleBack) {
    const auto records = Read(TwoGroupExample());
    ASSERT_NE(records, nullptr);
    // Only the SUB_DIR values differ: they carry the backslash the reader added.
    EXPECT_EQ(WriteAll(*records), ExampleGroups("Viewer\\", "D:\\Shared\\"));
}

// The text starts out non-empty, so a writer that cleared or replaced its output would lose the
// "kept" line and fail.
TEST(ScriptWriter, AppendsAGroupAndItsSeparator) {
    CClientKestScript script;
    auto record = RelativeRecord("HKEY_CURRENT_USER\\A");
    std::string text = "kept\r\n";
    script.WriteFilesRecord(record.get(), text);
    EXPECT_EQ(text,
              "kept\r\n"
              "FILE_GROUP [G]\r\n{\r\n\tSUB_DIR = [S\\]\r\n"
              "\tRELATIVE_PATH\r\n\t{\r\n\t\tLOC_REG_KEY = [HKEY_CURRENT_USER\\A]\r\n"
              "\t\tLOC_REG_ENTRY = [E]\r\n\t}\r\n"
              "\tFILES\r\n\t{\r\n\t}\r\n"  // no files: the block is empty
              "\tLAST_UPDATE_ENTRY\r\n\t{\r\n\t\tREG_KEY[K]\r\n\t\tREG_ENTRY[R]\r\n\t}\r\n"
              "}\r\n" +
                  kSeparator + "\r\n");
}

TEST(ScriptWriter, AbsoluteKindWritesItsConfirmation) {
    // Both values are needed: a writer with a fixed answer would pass with one of them.
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        CClientKestScript script;
        CKestFilesRecord record("A");
        record.AttachDetails(std::make_unique<CAbsolutePathDetails>(confirm, "D:\\x\\"));
        std::string text;
        script.WriteGroup(&record, text);
        const std::string block =
            std::string("\tABSOLUTE_PATH\r\n\t{\r\n\t\tCLIENT_CONFIRM_PATH = [") +
            (confirm ? "TRUE" : "FALSE") + "]\r\n\t}\r\n";
        EXPECT_NE(text.find(block), std::string::npos) << text;
        // The kinds exclude each other in a group, so finding the right block is not enough; the
        // other kind's keyword must be absent too.
        EXPECT_EQ(text.find("RELATIVE_PATH"), std::string::npos);
    }
}

TEST(ScriptWriter, LocRegKeyLosesOneTrailingBackslash) {
    // One backslash at most is dropped: two leave one, a lone one leaves an empty value, and an
    // empty value must not be cut below zero length.
    const struct {
        const char* stored;
        const char* written;
    } rows[] = {
        {"HKEY_CURRENT_USER\\A\\", "HKEY_CURRENT_USER\\A"},
        {"HKEY_CURRENT_USER\\A\\\\", "HKEY_CURRENT_USER\\A\\"},
        {"HKEY_CURRENT_USER\\A", "HKEY_CURRENT_USER\\A"},
        {"\\", ""},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        CClientKestScript script;
        auto record = RelativeRecord(row.stored);
        std::string text;
        // The cast holds because RelativeRecord attaches a CRelativePathDetails. The indent passed
        // in is one tab and the entries sit one level deeper, hence the two tabs expected below.
        script.WriteRelativePath(static_cast<CRelativePathDetails*>(record->GetDetails()), "\t",
                                 text);
        EXPECT_NE(text.find(std::string("\t\tLOC_REG_KEY = [") + row.written + "]\r\n"),
                  std::string::npos)
            << text;
    }
}

TEST(ScriptWriter, FileNamesLoseTheirFolders) {
    // In code page 1252 the bytes 0x95 0x5C are two characters, so the last backslash of the
    // fourth path is a separator and nothing remains after it. The fifth row has the same bytes in
    // 932, where only the first backslash separates and the two-byte name remains.
    const struct {
        unsigned codePage;
        std::string path;
        std::string name;
    } rows[] = {
        {1252, "bin\\sub\\view.exe", "view.exe"},
        {1252, "view.exe", "view.exe"},
        {1252, "bin\\", ""},
        {1252, "a\\\x95\\", ""},
        // In code page 932, 0x95 0x5C is one character: its trail byte is no folder separator.
        {932, "a\\\x95\\", "\x95\\"},
        {932, "\x95\\b", "\x95\\b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.codePage << " " << row.path);
        CScopedCodePage codePage(row.codePage);
        CClientKestScript script;
        std::string path = row.path;
        script.StripToFileName(path);
        // StripToFileName changes its argument, which is why it gets a copy and the row's path
        // stays usable below.
        EXPECT_EQ(path, row.name);

        CKestFilesRecord record("G");
        record.AttachDetails(std::make_unique<CAbsolutePathDetails>(false, "D:\\"));
        record.GetFiles().push_back(row.path);
        std::string text;
        script.WriteGroup(&record, text);
        // The pattern runs from the opening to the closing brace, so it matches only if this name
        // is the block's single entry. An empty name still gives a line with empty brackets.
        EXPECT_NE(text.find("\t{\r\n\t\t[" + row.name + "]\r\n\t}\r\n"), std::string::npos);
        EXPECT_EQ(record.GetFiles().front(), row.path);  // the record keeps its own list
    }
}

TEST(ScriptWriter, DoubleByteLocRegKeyStaysWhole) {
    // The key ends in the character 0x95 0x5C: dropping its trail byte would leave a lone lead
    // byte that swallows the closing bracket when the script is read again.
    CScopedCodePage codePage(932);
    CClientKestScript script;
    auto record = RelativeRecord("HKEY_CURRENT_USER\\\x95\\");
    std::string text;
    // With an empty indent the entries have a single tab, as the next check expects.
    script.WriteRelativePath(static_cast<CRelativePathDetails*>(record->GetDetails()), "", text);
    EXPECT_NE(text.find("\tLOC_REG_KEY = [HKEY_CURRENT_USER\\\x95\\]\r\n"), std::string::npos);
}

// What the writer writes, the reader reads back, and writing that again gives the same text.
TEST(ScriptWriter, RoundTrip) {
    const std::string example = TwoGroupExample();
    // The column rereads says whether the written text parses again, and sameAgain whether a
    // second write equals the first. In the double-byte row the group name's second character ends
    // in the byte of a closing bracket, so the real bracket is the one after it. In the last row
    // the key ends in two backslashes: the first write leaves one, the second none, so the texts
    // differ.
    const struct {
        const char* name;
        unsigned codePage;
        std::string script;
        bool rereads;
        bool sameAgain;
    } rows[] = {
        {"two-group example", 1252, example, true, true},
        {"file with folders", 1252, Replace(example, "[view.exe]", "[a\\b\\view.exe]"), true, true},
        {"file named ERROR", 1252, Replace(example, "[view.exe]", "[ERROR]"), true, true},
        {"LOC_REG_KEY with one backslash", 1252, Replace(example, "Main]", "Main\\]"), true, true},
        {"loose layout", 1252,
         Replace(Replace(example, "REG_KEY[", "REG_KEY = ["), "\t\t[view.exe]", "x [view.exe] y"),
         true, true},
        {"double-byte values", 932,
         Replace(Replace(example, "[Viewer]", "[\x95\\\x81]]"), "Main]", "\x95\\]"), true, true},
        // The canonical form keeps file names whole, so even this one comes through.
        {"file name ending in a backslash", 1252, Replace(example, "[view.exe]", "[bin\\]"), true,
         true},
        // The case the writer cannot carry through:
        {"LOC_REG_KEY with two backslashes", 1252, Replace(example, "Main]", "Main\\\\]"), true,
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CScopedCodePage codePage(row.codePage);
        CClientKestScript script;
        std::string creator;
        const auto first = Read(row.script, &creator);
        ASSERT_NE(first, nullptr);
        const std::string written = WriteCanonicalScript(creator, *first);
        std::string creatorAgain;
        const auto second = Read(written, &creatorAgain);
        ASSERT_EQ(second != nullptr, row.rereads) << written;
        // A row that expects the second read to fail has nothing left to compare.
        if (!second) continue;
        EXPECT_EQ(creatorAgain, creator);
        EXPECT_EQ(second->front()->GetFiles(), first->front()->GetFiles());
        // The comparison must equal the column, so the two-backslash row fails as well if its
        // texts ever become the same.
        EXPECT_EQ(WriteCanonicalScript(creatorAgain, *second) == written, row.sameAgain);
    }
}

TEST(ScriptWriter, CanonicalScriptStartsWithHeaderAndSeparator) {
    CClientKestScript script;
    CKestFilesRecordList none;
    // An empty list still gives the header and its separator, with no group after them.
    EXPECT_EQ(WriteCanonicalScript("Packager", none), Header());
    const auto records = Read(TwoGroupExample());
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(WriteCanonicalScript("Packager", *records),
              Header() + ExampleGroups("Viewer\\", "D:\\Shared\\"));
}

}  // namespace kest
