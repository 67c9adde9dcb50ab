#include "script/script_scanning.h"

#include <gtest/gtest.h>

#include <string>

#include "script_test_texts.h"
#include "text/mbcs_search.h"

namespace kest {

using script_test::CScopedCodePage;

namespace {

// The scanning steps of the reader, in the western code page unless a test says otherwise.
const CMbcsSearch kWestern(1252);

}  // namespace

TEST(ScriptScanning, NextLineSplitsAtCrLfOnly) {
    struct Row {
        const char* text;
        int cursor;
        const char* line;
        int next;
    };
    const Row rows[] = {
        {"ab\r\ncd", 0, "ab", 4},
        {"ab\r\ncd", 4, "cd", -1},
        {"\r\n", 0, "", 2},
        {"\r\n", 2, "", -1},               // a search from the very end finds nothing
        {"a\rb\nc\r\n", 0, "a\rb\nc", 7},  // lone CR and lone LF are ordinary characters
        {"a\n\rb", 0, "a\n\rb", -1},
        {"x\r\r\ny", 0, "x\r", 4},
        {"", 0, "", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "text \"" << row.text << "\" at " << row.cursor);
        int cursor = row.cursor;
        EXPECT_EQ(script_scan::NextLine(row.text, cursor, kWestern), row.line);
        EXPECT_EQ(cursor, row.next);
    }
}

TEST(ScriptScanning, NextUnindentedLineDropsLeadingTabsOnly) {
    struct Row {
        const char* text;
        int cursor;
        const char* line;
        int next;
    };
    const Row rows[] = {
        {"\t\tx\r\n", 0, "x", 5},
        {"\t \tx\r\n", 0, " \tx", 6},
        {"\t\t\r\n", 0, "", 4},
        {" x\t\r\n", 0, " x\t", 5},
        {"ab\r\ncd", 4, "", -1},  // an unterminated last line is never
                                  // seen
        {"ab\r\n", 4, "", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "text \"" << row.text << "\" at " << row.cursor);
        int cursor = row.cursor;
        EXPECT_EQ(script_scan::NextUnindentedLine(row.text, cursor, kWestern), row.line);
        EXPECT_EQ(cursor, row.next);
    }
}

TEST(ScriptScanning, FindBracketedValue) {
    struct Row {
        const char* line;
        const char* keyword;
        const char* value;  // null: the line does not have the form
    };
    const Row rows[] = {
        {"SUB_DIR = [D:\\a b ]", "SUB_DIR = ", "D:\\a b "},
        {"SUB_DIR = []", "SUB_DIR = ", ""},
        {"SUB_DIR = [a][b]", "SUB_DIR = ", nullptr},  // second "["
        {"SUB_DIR = [a]]", "SUB_DIR = ", nullptr},    // second "]"
        {"SUB_DIR = [a] x]", "SUB_DIR = ", nullptr},
        {"SUB_DIR = ", "SUB_DIR = ", nullptr},
        {"SUB_DIR =[a]", "SUB_DIR = ", nullptr},     // keyword less its trailing blank
        {"SUB_DIR", "SUB_DIR = ", nullptr},          // shorter than the keyword
        {"SUB_DIR = ]x[a]", "SUB_DIR = ", "a"},      // a stray "]" before the "[" is skipped
        {"SUB_DIR = x]y[a", "SUB_DIR = ", nullptr},  // "]" only before the "["
        {"SUB_DIR = ] [a", "SUB_DIR = ", nullptr},
        {"SUB_DIR = [a", "SUB_DIR = ", nullptr},
        {"sub_dir = [a]", "SUB_DIR = ", nullptr},
        {"REG_KEY = [k]", "REG_KEY", "k"},
        {"REG_KEY[k] tail", "REG_KEY", "k"},
        {"junk [name.dll] more", "", "name.dll"},
        {"[ERROR]", "", "ERROR"},  // a genuine value, told apart from a failure
        {"no brackets", "", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "line \"" << row.line << "\" keyword \"" << row.keyword << "\"");
        std::string_view value;
        const bool found = script_scan::FindBracketedValue(row.line, row.keyword, kWestern, value);
        EXPECT_EQ(found, row.value != nullptr);
        if (found && row.value) {
            EXPECT_EQ(value, row.value);
        }
    }
}

TEST(ScriptScanning, NextKeywordValue) {
    struct Row {
        const char* text;
        const char* value;
        int next;
    };
    const Row rows[] = {
        {"\t\tSUB_DIR = [Viewer]\r\nrest", "Viewer", 22},
        {"SUB_DIR = [ERROR]\r\n", "ERROR", -1},  // the reserved value fails
        {"SUB_DIR=[a]\r\n", "ERROR", -1},        // a malformed line moves the cursor to -1
        {"SUB_DIR = [a]", "ERROR", -1},          // no CR LF
        {" SUB_DIR = [a]\r\n", "ERROR", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "text \"" << row.text << "\"");
        int cursor = 0;
        EXPECT_EQ(script_scan::NextKeywordValue(row.text, "SUB_DIR = ", cursor, kWestern),
                  row.value);
        EXPECT_EQ(cursor, row.next);
    }
}

TEST(ScriptScanning, NextBrace) {
    struct Row {
        bool open;
        const char* text;
        bool result;
        int next;
    };
    const Row rows[] = {
        {true, "\t{\r\nx", true, 4}, {false, "}\r\n", true, 3},
        {true, "{ \r\nx", false, 4},                           // past the offending line
        {true, "}\r\n", false, 3},   {false, "}", false, -1},  // unterminated last line
        {true, " {\r\n", false, 4},  {true, "", false, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "open " << row.open << " text \"" << row.text << "\"");
        int cursor = 0;
        EXPECT_EQ(script_scan::NextBrace(row.open, row.text, cursor, kWestern), row.result);
        EXPECT_EQ(cursor, row.next);
    }
}

// In a double-byte code page the trail byte of a character never matches "[", "]", "\" or CR.
TEST(ScriptScanning, DoubleByteCharactersAreOneUnit) {
    struct Row {
        unsigned codePage;
        const char* line;
        const char* value;  // null: no bracketed value
    };
    const Row rows[] = {
        // 0x81 0x5D is one character in code page 932, so its "]" does not close the value.
        {932, "[a\x81]b]", "a\x81]b"},
        {1252, "[a\x81]b]", nullptr},
        {932, "[\x81[]", "\x81["},
        {1252, "[\x81[]", nullptr},
        // 0xA1 leads in 936/949/950 but not in 932 (a single-byte katakana there).
        {936, "[\xA1]]", "\xA1]"},
        {949, "[\xA1]]", "\xA1]"},
        {950, "[\xA1]]", "\xA1]"},
        {932, "[\xA1]]", nullptr},
        // A lead byte at the very end stands alone.
        {932, "[a]\x81", "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "code page " << row.codePage << " line \"" << row.line << "\"");
        std::string_view value;
        const bool found =
            script_scan::FindBracketedValue(row.line, "", CMbcsSearch(row.codePage), value);
        EXPECT_EQ(found, row.value != nullptr);
        if (found && row.value) {
            EXPECT_EQ(value, row.value);
        }
    }
}

TEST(ScriptScanning, DoubleByteLineEnds) {
    int cursor = 0;
    // The lead byte takes the CR as its trail byte: the first line ends at the second pair.
    EXPECT_EQ(script_scan::NextLine("a\x81\r\nb\r\nc", cursor, CMbcsSearch(932)), "a\x81\r\nb");
    EXPECT_EQ(cursor, 7);
    cursor = 0;
    EXPECT_EQ(script_scan::NextLine("a\x81\r\nb\r\nc", cursor, kWestern), "a\x81");
    EXPECT_EQ(cursor, 4);
}

TEST(ScriptScanning, MbcsSearchFindsFromACharacterBoundary) {
    const CMbcsSearch sjis(932);
    const std::string text = "\x95\\x\\\x95\\";  // two characters 0x95 0x5C around a real "\"
    EXPECT_TRUE(sjis.IsDoubleByte());
    EXPECT_EQ(sjis.Find(text, 0, '\\'), 3u);
    EXPECT_EQ(sjis.FindLast(text, '\\'), 3u);
    EXPECT_EQ(sjis.Find(text, 4, '\\'), CMbcsSearch::npos);
    EXPECT_EQ(sjis.Find(text, 99, '\\'), CMbcsSearch::npos);
    const CMbcsSearch western(1252);
    EXPECT_FALSE(western.IsDoubleByte());
    EXPECT_EQ(western.Find(text, 0, '\\'), 1u);
    EXPECT_EQ(western.FindLast(text, '\\'), 5u);
    EXPECT_EQ(western.CountCrLf("a\r\nb\r\n\r\nc", 8), 3u);
    EXPECT_EQ(western.CountCrLf("a\r\nb\r\n\r\nc", 7), 2u);
}

TEST(ScriptScanning, CodePageOverride) {
    {
        CScopedCodePage codePage(950);
        EXPECT_EQ(ScriptCodePage(), 950u);
        EXPECT_TRUE(CMbcsSearch::Active().IsDoubleByte());
    }
    EXPECT_NE(ScriptCodePage(), 0u);  // back to the system's
    for (unsigned page : {932u, 936u, 949u, 950u}) EXPECT_TRUE(IsDoubleByteCodePage(page));
    for (unsigned page : {1252u, 1250u, 874u, 65001u}) EXPECT_FALSE(IsDoubleByteCodePage(page));
}

}  // namespace kest
