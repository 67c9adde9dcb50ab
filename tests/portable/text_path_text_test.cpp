// Path text: trailing backslashes and base names, in single- and double-byte code pages.
#include <gtest/gtest.h>

#include "script_test_texts.h"
#include "text/directory_path.h"
#include "text/path_text.h"

namespace kest {

using script_test::CScopedCodePage;

namespace {

// "表" and "ソ" in code page 932: each ends in the byte of a backslash.
const std::string kHyou = "\x95\x5c";
const std::string kSo = "\x83\x5c";

}  // namespace

TEST(PathText, TrailingBackslashCountsCharactersNotBytes) {
    struct Row {
        unsigned codePage;
        std::string path;
        std::string expected;
    };
    const Row rows[] = {
        {1252, "", "\\"},
        {1252, "D:\\a", "D:\\a\\"},
        {1252, "D:\\a\\", "D:\\a\\"},
        {1252, "D:\\a\\\\", "D:\\a\\\\"},
        // In 1252 these bytes are two characters, the second a backslash.
        {1252, "D:\\" + kHyou, "D:\\" + kHyou},
        {932, "D:\\out" + kHyou, "D:\\out" + kHyou + "\\"},
        {932, "D:\\" + kSo, "D:\\" + kSo + "\\"},
        {932, "D:\\" + kHyou + "\\", "D:\\" + kHyou + "\\"},
        {932, "D:\\a\\", "D:\\a\\"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path + " in " + std::to_string(row.codePage));
        CScopedCodePage codePage(row.codePage);
        const CDirectoryPath folder(row.path);
        EXPECT_EQ(folder.Text(), row.expected);
        EXPECT_TRUE(EndsWithBackslash(folder.Text()));
        EXPECT_EQ(folder.Join("a.dll"), row.expected + "a.dll");
    }
}

TEST(PathText, BaseNameIsTheFileNameWithoutItsExtension) {
    struct Row {
        unsigned codePage;
        std::string path;
        std::string name;
    };
    const Row rows[] = {
        {1252, "D:\\Apps\\Finisher.exe", "Finisher"},
        {1252, "D:Finisher.exe", "Finisher"},
        {1252, "/usr/bin/finisher", "finisher"},
        {1252, "D:\\a.b\\Setup.tar.exe", "Setup.tar"},
        {1252, "D:\\dir.x\\noext", "noext"},
        {1252, "Finisher", "Finisher"},
        {1252, "", ""},
        {932, "D:\\" + kHyou + "\\x" + kSo + ".exe", "x" + kSo},
        {932, "D:\\x" + kHyou + ".exe", "x" + kHyou},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        CScopedCodePage codePage(row.codePage);
        EXPECT_EQ(BaseNameOfPath(row.path), row.name);
    }
}

TEST(PathText, FullyQualifiedMeansADriveRootOrAUncShare) {
    struct Row {
        unsigned codePage;
        std::string path;
        bool qualified;
    };
    const Row rows[] = {
        {1252, "C:\\", true},
        {1252, "c:\\Program Files\\App", true},
        {1252, "Z:\\tmp\\x\\", true},
        {1252, "\\\\server\\share", true},
        {1252, "\\\\server\\share\\", true},
        {1252, "\\\\server\\share\\App\\", true},
        {932, "\\\\" + kHyou + "\\share", true},  // the server's name ends in a trail byte
        {932, "D:\\" + kHyou, true},
        {1252, "", false},
        {1252, "\\", false},
        {1252, "\\dir", false},
        {1252, "dir\\sub", false},
        {1252, ".\\dir", false},
        {1252, "..\\dir", false},
        {1252, "C:", false},
        {1252, "C:dir", false},
        {1252, "C:/dir", false},
        {1252, "1:\\dir", false},
        {1252, "\\\\", false},
        {1252, "\\\\server", false},
        {1252, "\\\\server\\", false},
        {1252, "\\\\\\share", false},
        {1252, "\\\\?\\C:\\dir", false},
        {1252, "\\\\.\\C:\\dir", false},
        {1252, "//server/share", false},
        // In 1252 the trail byte is a backslash: the server is the lead byte, the share empty.
        {1252, "\\\\\x95\\", false},
        // In 932 "\\<表>" is a server without a share.
        {932, "\\\\" + kHyou, false},
        {932, "\\\\" + kHyou + "\\", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        CScopedCodePage codePage(row.codePage);
        EXPECT_EQ(IsFullyQualifiedPath(row.path), row.qualified);
    }
}

}  // namespace kest
