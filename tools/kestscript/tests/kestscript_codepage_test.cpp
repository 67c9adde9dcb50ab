// Names in the script's code page: new converts each file name from the file system's encoding,
// and refuses, naming it, one that the code page cannot hold; check --files converts back.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "code_page_text.h"
#include "command_line.h"
#include "new_script.h"
#include "portable/script_test_texts.h"
#include "script_commands.h"
#include "support/temp_dir.h"

namespace kest {

namespace {

using script_test::CScopedCodePage;

const std::string kNihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt";  // 日本語.txt
const std::string kNihongo932 = "\x93\xFA\x96\x7B\x8C\xEA.txt";
const std::string kHyou = "\xE8\xA1\xA8.txt";  // 表.txt: its second byte in 932 is "\"
const std::string kHyou932 = "\x95\x5C.txt";
const std::string kCafe = "caf\xC3\xA9.txt";  // café.txt
const std::string kCafe1252 = "caf\xE9.txt";

}  // namespace

TEST(KestscriptCodePage, ConvertsNamesBothWays) {
    const struct {
        const char* name;
        std::string utf8;
        unsigned codePage;
        std::string converted;  // empty: the code page lacks a character
        std::string missing;
    } rows[] = {
        {"Japanese in 932", kNihongo, 932, kNihongo932, ""},
        {"trail byte of a backslash in 932", kHyou, 932, kHyou932, ""},
        {"accented in 1252", kCafe, 1252, kCafe1252, ""},
        {"accented in 932", kCafe, 932, "", "\xC3\xA9"},
        {"Japanese in 1252", kNihongo, 1252, "", "\xE6\x97\xA5"},
        {"ASCII in 936", "plain.txt", 936, "plain.txt", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text;
        std::string missing;
        EXPECT_EQ(Utf8ToCodePage(row.utf8, row.codePage, text, missing), !row.converted.empty());
        if (row.converted.empty()) {
            EXPECT_EQ(missing, row.missing);
            continue;
        }
        EXPECT_EQ(text, row.converted);
        std::string back;
        EXPECT_TRUE(CodePageToUtf8(text, row.codePage, back));
        EXPECT_EQ(back, row.utf8);
    }
}

#ifndef _WIN32
// The file system's own names (UTF-8 here); the Windows build is proven by the round trip under
// Wine (new_names_then_install.sh), where the names are UTF-16.
namespace {

int RunTool(const std::vector<std::string>& args, std::string& err) {
    CKestScriptArgs parsed;
    std::string error;
    EXPECT_TRUE(ParseKestScriptArgs(args, parsed, error)) << error;
    std::ostringstream out;
    std::ostringstream errors;
    const int exitCode = parsed.command == EKestScriptCommand::New ? RunNew(parsed, out, errors)
                                                                   : RunCheck(parsed, out, errors);
    err = errors.str();
    return exitCode;
}

}  // namespace

TEST(KestscriptCodePage, NewWritesNamesInTheCodePageAndCheckFindsThem) {
    const struct {
        const char* name;
        unsigned codePage;
        std::vector<std::string> files;
        std::vector<std::string> written;  // empty: new refuses
        std::string said;
    } rows[] = {
        {"932", 932, {kNihongo, kHyou, "plain.txt"}, {kNihongo932, kHyou932, "plain.txt"}, ""},
        {"1252", 1252, {kCafe, "plain.txt"}, {kCafe1252, "plain.txt"}, ""},
        {"accented name in 932",
         932,
         {kCafe, "plain.txt"},
         {},
         "error: the file \"" + kCafe + "\" cannot be listed: code page 932 has no \"\xC3\xA9\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CScopedCodePage codePage(row.codePage);
        test::CTempDir dir;
        for (const std::string& file : row.files) ASSERT_TRUE(dir.WriteFile(file, "x"));
        const std::string script = dir.NativePath() + "/Setup.qsx";
        std::string err;
        const int created =
            RunTool({"new", dir.NativePath(), "--group", "G", "--dest", "C:\\Kest", "--stamp",
                     "HKEY_CURRENT_USER\\Software\\Kest", "LastUpdate", "-o", script},
                    err);
        if (row.written.empty()) {
            EXPECT_EQ(created, 1);
            EXPECT_NE(err.find(row.said), std::string::npos) << err;
            EXPECT_FALSE(dir.IsFile("Setup.qsx"));
            continue;
        }
        ASSERT_EQ(created, 0) << err;
        std::string text;
        ASSERT_TRUE(dir.ReadFile("Setup.qsx", &text));
        for (const std::string& name : row.written) {
            EXPECT_NE(text.find("\t\t[" + name + "]\r\n"), std::string::npos) << name;
        }
        EXPECT_EQ(RunTool({"check", "--files", script}, err), 0) << err;
        // Read in another code page, the names are other files.
        CScopedCodePage other(row.codePage == 932 ? 1252 : 932);
        EXPECT_EQ(RunTool({"check", "--files", script}, err), 1) << err;
    }
}
#endif

}  // namespace kest
