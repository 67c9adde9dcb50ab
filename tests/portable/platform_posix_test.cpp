// The native platform's own behaviour: Wine-style path mapping, error texts, settings.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kest_version.h"
#include "platform/platform.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_platform.h"
#include "support/temp_dir.h"

namespace {

// Checks what only the native platform does: it maps paths both ways through drive roots, answers
// with Windows error codes and texts, and stands in for a registry and a version record. Drive
// roots, code page and module name are set through free functions and seen by later calls in the
// process, so the fixture resets the platform as each test ends, even one stopped by a fatal
// assertion. SettingsForTests counts on this, as it expects code page 1252 before it sets its own.
class PosixPlatformTest : public ::testing::Test {
  protected:
    ~PosixPlatformTest() override { kest::ResetPosixPlatform(); }
};

}  // namespace

TEST_F(PosixPlatformTest, MapsWindowsPathsAsWineDoes) {
    kest::SetPosixDriveRoot('d', "/srv/d-drive/");
    struct Row {
        const char* windows;
        const char* native;  // null: no mapping
        std::uint32_t error;
    };
    // A closing separator is kept. C: has no root here and fails with 3, as the empty path does,
    // while paths that begin with two backslashes fail with 53.
    const Row rows[] = {
        {"Z:\\tmp\\x", "/tmp/x", 0},
        {"z:/tmp/x/", "/tmp/x/", 0},
        {"Z:\\", "/", 0},
        {"Z:", "/", 0},
        {"D:\\Apps\\Main\\", "/srv/d-drive/Apps/Main/", 0},
        {"d:\\", "/srv/d-drive/", 0},
        {"rel\\dir\\f.txt", "rel/dir/f.txt", 0},
        {"\\tmp\\x", "/tmp/x", 0},
        {"C:\\Windows", nullptr, 3},
        {"\\\\server\\share\\dir\\", nullptr, 53},
        {"\\\\?\\Z:\\tmp", nullptr, 53},
        {"", nullptr, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.windows);
        // Both start with values no row expects, so a refusal must empty the output and set the
        // error itself.
        std::string native = "stale";
        kest::SetPosixLastError(0xdeadbeef);
        EXPECT_EQ(kest::PosixPathFromWindows(row.windows, &native), row.native != nullptr);
        EXPECT_EQ(native, row.native ? row.native : "");
        if (!row.native) {
            EXPECT_EQ(kest::PosixLastError(), row.error);
        }
    }
}

TEST_F(PosixPlatformTest, NativePathsTakeTheLongestDriveRoot) {
    kest::SetPosixDriveRoot('D', "/srv/d");
    // This path lies under the roots of both D: and Z:, and the longer one, /srv/d, wins.
    EXPECT_EQ(kest::WindowsPathFromPosix("/srv/d/Apps/a.exe"), "D:\\Apps\\a.exe");
    EXPECT_EQ(kest::WindowsPathFromPosix("/srv/d"), "D:\\");
    // A root matches whole names only: /srv/d is a prefix of /srv/dx but not a folder above it, so
    // Z: takes the path.
    EXPECT_EQ(kest::WindowsPathFromPosix("/srv/dx/a"), "Z:\\srv\\dx\\a");
    EXPECT_EQ(kest::WindowsPathFromPosix("relative"), "");
    // An empty root takes the drive away; /tmp then lies under no root and has no Windows path.
    kest::SetPosixDriveRoot('Z', "");
    EXPECT_EQ(kest::WindowsPathFromPosix("/tmp"), "");
}

TEST_F(PosixPlatformTest, FileCallsOnUnmappedPathsFailCleanly) {
    kest::IFileSystem& files = kest::Files();
    std::string contents;
    EXPECT_EQ(files.MakeDirectory("\\\\server\\share\\dir").Code(), 53u);
    EXPECT_EQ(files.ReadWholeFile("Q:\\Setup.qsx", contents).Code(), 3u);
    // IsDirectory has no error to return, so an unmapped drive is simply not a directory.
    EXPECT_FALSE(files.IsDirectory("Q:\\"));
}

TEST_F(PosixPlatformTest, ErrorTextsAreWindowsOwn) {
    EXPECT_EQ(kest::System().ErrorText(2), "The system cannot find the file specified.\r\n");
    EXPECT_EQ(kest::System().ErrorText(5), "Access is denied.\r\n");
    EXPECT_EQ(kest::System().ErrorText(112), "There is not enough space on the disk.\r\n");
}

TEST_F(PosixPlatformTest, SettingsForTests) {
    EXPECT_EQ(kest::System().ActiveCodePage(), 1252u);
    kest::SetPosixActiveCodePage(932);
    EXPECT_EQ(kest::System().ActiveCodePage(), 932u);
    kest::SetPosixModuleFileName("C:\\Program Files\\Kest\\KestUnpack.exe");
    EXPECT_EQ(kest::System().ModuleFileName(), "C:\\Program Files\\Kest\\KestUnpack.exe");
}

// The native build has no version record; it must still report the build's version, field by
// field, as the Windows program reads it from its record.
TEST_F(PosixPlatformTest, ReportsTheBuildVersion) {
    // Nines show up in the text if the call leaves a field unwritten.
    std::uint16_t version[4] = {9, 9, 9, 9};
    ASSERT_TRUE(kest::System().ModuleProductVersion(version));
    // Room enough: four fields of at most 65535 take 20 digits, with three dots and the
    // terminating zero 24 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned{version[0]}, unsigned{version[1]},
                  unsigned{version[2]}, unsigned{version[3]});
    EXPECT_STREQ(text, KEST_VERSION_TEXT);
}

TEST_F(PosixPlatformTest, NoRegistryNatively) {
    // A made-up key, to show that a failed open overwrites it with kNoKey.
    kest::RegKey key = 77;
    EXPECT_EQ(kest::Registry().OpenKeyForRead(0x80000001u, "Software", &key),
              kest::kRegFileNotFound);
    EXPECT_EQ(key, kest::kNoKey);
    EXPECT_EQ(kest::Registry().CreateKey(0x80000001u, "Software\\X", &key), kest::kRegAccessDenied);
}

TEST_F(PosixPlatformTest, CopyOntoItselfKeepsTheFile) {
    kest::test::CTempDir dir;
    ASSERT_TRUE(dir.WriteFile("f", "keep me"));
    // A copy that emptied its target before reading would destroy the source here, so the call
    // must refuse, and the text is read back to prove it.
    const kest::CResult copied = kest::Files().CopyOver(dir.Win("f"), dir.Win("f"), false);
    EXPECT_FALSE(copied);
    EXPECT_EQ(copied.Code(), 32u);
    std::string text;
    ASSERT_TRUE(dir.ReadFile("f", &text));
    EXPECT_EQ(text, "keep me");
}
#endif
