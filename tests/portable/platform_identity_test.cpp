// File identity and exclusive creation of the build's platform (POSIX natively, Win32 under
// Wine), on real files.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace kest {

using test::CTempDir;

namespace {

// Checks on real files that an identity follows the file or folder itself, whatever the spelling
// of its path, and that creating a new file refuses a name in use. IdentityOf records a failed
// lookup as a non-fatal failure and still returns its id, so a comparison after it can run on an
// identity that was not filled; the path in the message tells which lookup failed. The tests work
// in temporary folders of their own, but for the one on the current directory, which uses relative
// paths.
CFileIdentity IdentityOf(const std::string& path) {
    CFileIdentity id;
    EXPECT_TRUE(Files().GetFileIdentity(path, id)) << path;
    return id;
}

}  // namespace

TEST(PlatformIdentity, EverySpellingOfAPathGivesTheSameIdentity) {
    CTempDir dir;
    ASSERT_TRUE(dir.WriteFile("Setup\\a.txt", "a"));
    ASSERT_TRUE(dir.WriteFile("Setup\\b.txt", "b"));
    // Needed by the rows that go through Sub\..: a POSIX lookup enters Sub before it steps back,
    // so without the folder they could fail natively.
    ASSERT_TRUE(dir.MakeDirectory("Setup\\Sub"));
    const CFileIdentity file = IdentityOf(dir.Win("Setup\\a.txt"));
    const CFileIdentity folder = IdentityOf(dir.Win("Setup"));
    struct Row {
        std::string path;
        CFileIdentity expected;
    };
    const Row rows[] = {
        {dir.Win("Setup\\.\\a.txt"), file},
        {dir.Win("Setup\\Sub\\..\\a.txt"), file},
        {dir.Win("Setup\\Sub\\..\\..\\Setup\\a.txt"), file},
        {dir.Win("Setup\\"), folder},
        {dir.Win("Setup\\."), folder},
        {dir.Win("Setup\\Sub\\.."), folder},
#ifdef _WIN32
        {dir.Win("SETUP\\A.TXT"), file},  // names are compared without case on Windows
        {dir.Win("setup"), folder},
#endif
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(IdentityOf(row.path), row.expected);
    }
    // Different objects must differ, or an identity that was the same for every path would pass
    // the rows above.
    EXPECT_NE(IdentityOf(dir.Win("Setup\\b.txt")), file);
    EXPECT_NE(IdentityOf(dir.Win("Setup\\Sub")), folder);
    EXPECT_NE(file, folder);
}

TEST(PlatformIdentity, MissingFilesHaveNone) {
    CTempDir dir;
    CFileIdentity id;
    // Only the last name is missing here; in the next call a folder on the way is, which has a
    // code of its own.
    EXPECT_EQ(Files().GetFileIdentity(dir.Win("missing.txt"), id).Code(), kFileNotFound);
    EXPECT_EQ(Files().GetFileIdentity(dir.Win("missing\\x.txt"), id).Code(), kFilePathNotFound);
}

TEST(PlatformIdentity, TheCurrentDirectoryHasOneUnderEverySpelling) {
    const CFileIdentity current = IdentityOf(".");
    EXPECT_EQ(IdentityOf(".\\"), current);
    EXPECT_EQ(IdentityOf(".\\."), current);
    // Holds only while the tests run below a root: the parent of a root is the root itself.
    EXPECT_NE(IdentityOf(".."), current);
}

TEST(PlatformIdentity, CreateNewFileNeverTakesAnExistingName) {
    CTempDir dir;
    const std::string path = dir.Win("new.log");
    EXPECT_TRUE(Files().CreateNewFile(path));
    // Starts non-empty, so that the empty text below must come from the read.
    std::string contents = "not read";
    EXPECT_TRUE(dir.ReadFile("new.log", &contents));
    EXPECT_EQ(contents, "");

    // With text in the file, a creation that emptied it before refusing would show in the read
    // below.
    ASSERT_TRUE(dir.WriteFile("new.log", "kept"));
    EXPECT_EQ(Files().CreateNewFile(path).Code(), kFileExists);
    EXPECT_TRUE(dir.ReadFile("new.log", &contents));
    EXPECT_EQ(contents, "kept");

    EXPECT_EQ(Files().CreateNewFile(dir.Win("missing\\new.log")).Code(), kFilePathNotFound);
}

}  // namespace kest
