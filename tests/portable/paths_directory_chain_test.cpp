#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "paths/dest_path_details.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "text/mbcs_search.h"

#ifndef _WIN32
#include "platform/posix/posix_platform.h"
#endif

namespace kest {

using test::CTempDir;

namespace {

// Directories in memory; records every probe and creation in order.
class CFakeDirectories : public IFileSystem {
  public:
    bool IsDirectory(const std::string& path) override {
        m_calls.push_back("probe " + path);
        return m_dirs.count(path) > 0;
    }
    bool MakeDirectory(const std::string& path) override {
        m_calls.push_back("create " + path);
        if (m_refused.count(path) || m_dirs.count(path)) return false;
        m_dirs.insert(path);
        return true;
    }
    bool SetNormalAttributes(const std::string&) override { return Unexpected(); }
    bool CopyOver(const std::string&, const std::string&, bool) override { return Unexpected(); }
    bool MoveReplace(const std::string&, const std::string&) override { return Unexpected(); }
    bool RemoveFile(const std::string&) override { return Unexpected(); }
    bool ReadWholeFile(const std::string&, std::string&) override { return Unexpected(); }
    bool QueryPath(const std::string&, CPathInfo&) override { return Unexpected(); }
    bool ProbeAccess(const std::string&, CAccessProbe) override { return Unexpected(); }

    std::set<std::string> m_dirs;
    std::set<std::string> m_refused;
    std::vector<std::string> m_calls;

  private:
    bool Unexpected() {
        ADD_FAILURE() << "unexpected file call";
        return false;
    }
};

class CreateDirectoryChainFake : public ::testing::Test {
  protected:
    CFakeDirectories m_files;
    CScopedPlatform m_use{&m_files, nullptr, nullptr};
};

}  // namespace

TEST_F(CreateDirectoryChainFake, CreatesEveryMissingLevelFromTheLeft) {
    m_files.m_dirs = {"D:\\", "D:\\a\\"};
    EXPECT_TRUE(CreateDirectoryChain("D:\\a\\b\\c\\"));
    const std::vector<std::string> expected = {"probe D:\\",          "probe D:\\a\\",
                                               "probe D:\\a\\b\\",    "create D:\\a\\b\\",
                                               "probe D:\\a\\b\\c\\", "create D:\\a\\b\\c\\"};
    EXPECT_EQ(m_files.m_calls, expected);
}

TEST_F(CreateDirectoryChainFake, TextAfterTheLastBackslashIsNoLevel) {
    m_files.m_dirs = {"D:\\"};
    EXPECT_TRUE(CreateDirectoryChain("D:\\a\\b\\c"));
    EXPECT_EQ(m_files.m_dirs, (std::set<std::string>{"D:\\", "D:\\a\\", "D:\\a\\b\\"}));
}

TEST_F(CreateDirectoryChainFake, PathsWithoutALevelTouchNothing) {
    for (const char* path : {"", "\\", "D:", "abc", "\\abc"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(CreateDirectoryChain(path));
    }
    EXPECT_TRUE(m_files.m_calls.empty());
}

TEST_F(CreateDirectoryChainFake, StopsAtTheFirstLevelItCannotCreateAndKeepsTheOthers) {
    m_files.m_dirs = {"D:\\"};
    m_files.m_refused = {"D:\\a\\b\\"};
    EXPECT_FALSE(CreateDirectoryChain("D:\\a\\b\\c\\"));
    EXPECT_EQ(m_files.m_dirs, (std::set<std::string>{"D:\\", "D:\\a\\"}));
    EXPECT_EQ(m_files.m_calls.back(), "probe D:\\a\\b\\");  // checked again, still missing
}

TEST_F(CreateDirectoryChainFake, EmptyDriveRootCountsAsExisting) {
    m_files.m_dirs = {"E:\\"};  // a directory with no entries at all
    EXPECT_TRUE(CreateDirectoryChain("E:\\New\\"));
    EXPECT_EQ(m_files.m_dirs.count("E:\\New\\"), 1u);
}

TEST_F(CreateDirectoryChainFake, NeverCreatesTheServerOrShareOfAUncPath) {
    EXPECT_TRUE(CreateDirectoryChain("\\\\server\\share\\dir\\sub\\"));
    const std::vector<std::string> expected = {
        "probe \\\\server\\share\\dir\\", "create \\\\server\\share\\dir\\",
        "probe \\\\server\\share\\dir\\sub\\", "create \\\\server\\share\\dir\\sub\\"};
    EXPECT_EQ(m_files.m_calls, expected);

    m_files.m_calls.clear();
    for (const char* path : {"\\\\server\\share\\", "\\\\server\\share", "\\\\server\\"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(CreateDirectoryChain(path));
    }
    EXPECT_TRUE(m_files.m_calls.empty());
}

TEST_F(CreateDirectoryChainFake, TrailBytesOfDoubleByteCharactersAreNoSeparators) {
    SetScriptCodePage(932);
    m_files.m_dirs = {"D:\\"};
    // "\x95\\" is one character in code page 932, also at the very start of a relative path.
    EXPECT_TRUE(CreateDirectoryChain("D:\\\x95\\x\\"));
    EXPECT_TRUE(CreateDirectoryChain("\x95\\y\\"));
    ClearScriptCodePage();
    EXPECT_EQ(m_files.m_dirs, (std::set<std::string>{"D:\\", "D:\\\x95\\x\\", "\x95\\y\\"}));
}

// The same on the real file system of the build.
class CreateDirectoryChainDisk : public ::testing::Test {
  protected:
    CTempDir m_dir;
};

TEST_F(CreateDirectoryChainDisk, CreatesTheLevelsWithOrWithoutTrailingBackslash) {
    EXPECT_TRUE(CreateDirectoryChain(m_dir.Win("a\\b\\c\\")));
    EXPECT_TRUE(m_dir.IsDirectory("a\\b\\c"));
    EXPECT_TRUE(CreateDirectoryChain(m_dir.Win("a\\b\\c\\")));  // all there already

    EXPECT_TRUE(CreateDirectoryChain(m_dir.Win("x\\y\\z")));
    EXPECT_TRUE(m_dir.IsDirectory("x\\y"));
    EXPECT_FALSE(m_dir.IsDirectory("x\\y\\z"));
}

TEST_F(CreateDirectoryChainDisk, AFileInTheWayFailsTheChain) {
    ASSERT_TRUE(m_dir.WriteFile("a\\b", "not a folder"));
    EXPECT_FALSE(CreateDirectoryChain(m_dir.Win("a\\b\\c\\")));
    EXPECT_TRUE(m_dir.IsFile("a\\b"));
    EXPECT_NE(System().LastError(), 0u);
}

#ifndef _WIN32
TEST_F(CreateDirectoryChainDisk, EmptyDriveRootCountsAsExisting) {
    ASSERT_TRUE(m_dir.MakeDirectory("drive"));
    SetPosixDriveRoot('Q', m_dir.Native("drive"));
    EXPECT_TRUE(CreateDirectoryChain("Q:\\Fresh\\Install\\"));
    SetPosixDriveRoot('Q', "");
    EXPECT_TRUE(m_dir.IsDirectory("drive\\Fresh\\Install"));
}
#endif

}  // namespace kest
