// The probes of the check before a run against files another program holds, as only Windows
// (and Wine) share modes make them: a probe tells a file in use, and changes nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/platform.h"
#include "platform/win32/win32_handles.h"
#include "support/temp_dir.h"

namespace kest {

using test::CTempDir;

namespace {

// Holds a file open as another program would, with the sharing it allows.
CFileHandle HoldFile(const std::string& path, DWORD access, DWORD share) {
    // OPEN_EXISTING makes a wrong path fail instead of creating a file. The callers check
    // IsValid() before they rely on the hold.
    return CFileHandle(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
}

FILETIME LastWrite(const std::string& path) {
    // Asks by path, so the test keeps no handle of its own on the file that could get in the way
    // of a probe.
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

}  // namespace

TEST(Win32Probe, TellsATargetInUseByItsSharing) {
    CTempDir dir;
    ASSERT_TRUE(dir.WriteFile("t.dll", "old"));
    const std::string target = dir.Win("t.dll");
    struct Row {
        const char* holder;
        DWORD access;
        DWORD share;
        bool replaceable;
    };
    // Windows checks sharing both ways: the new open must fit what the holder shares, and the
    // holder's access must fit what the new open shares. In the last row the holder forbids
    // nothing, so the refusal comes from the probe's own share mode.
    const Row rows[] = {
        {"reads, shares reading only", GENERIC_READ, FILE_SHARE_READ, false},
        {"writes, shares nothing", GENERIC_WRITE, 0, false},
        {"reads, shares reading and writing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
         false},
        // A replacement needs the file to itself: a holder that shares everything still holds it.
        {"reads, shares everything", GENERIC_READ,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.holder);
        // Lives for one pass only; the next row could not open the file with its own sharing while
        // this one still held it.
        const CFileHandle held = HoldFile(target, row.access, row.share);
        ASSERT_TRUE(held.IsValid());
        const CResult probed = Files().ProbeAccess(target, CAccessProbe::ReplaceTarget);
        EXPECT_EQ(static_cast<bool>(probed), row.replaceable);
        if (!row.replaceable) {
            // The code is compared as well, so that a failure for another reason, such as a wrong
            // path, does not pass for a file in use.
            EXPECT_EQ(probed.Code(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        }
    }
}

TEST(Win32Probe, ASourceHeldWithoutSharingIsUnreadable) {
    CTempDir dir;
    ASSERT_TRUE(dir.WriteFile("s.dll", "new"));
    const std::string source = dir.Win("s.dll");
    {
        const CFileHandle held = HoldFile(source, GENERIC_READ | GENERIC_WRITE, 0);
        ASSERT_TRUE(held.IsValid());
        EXPECT_EQ(Files().ProbeAccess(source, CAccessProbe::ReadSource).Code(),
                  static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    // The first holder is gone with its block. A holder that only reads and shares reading does
    // not stand in the way of a source, though it would block a replacement.
    const CFileHandle reader = HoldFile(source, GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.IsValid());
    EXPECT_TRUE(Files().ProbeAccess(source, CAccessProbe::ReadSource));
}

TEST(Win32Probe, ProbingChangesNothing) {
    CTempDir dir;
    ASSERT_TRUE(dir.WriteFile("t.dll", "old contents"));
    ASSERT_TRUE(dir.WriteFile("r.dll", "read-only"));
    ASSERT_TRUE(dir.SetReadOnly("r.dll", true));
    const std::string target = dir.Win("t.dll");
    const FILETIME before = LastWrite(target);
    // Leaves time for the clock to move on, so that a write by a probe would show as a different
    // time stamp.
    Sleep(20);
    EXPECT_TRUE(Files().ProbeAccess(target, CAccessProbe::ReplaceTarget));
    // The read-only attribute does not make a target irreplaceable for the probe.
    EXPECT_TRUE(Files().ProbeAccess(dir.Win("r.dll"), CAccessProbe::ReplaceTarget));
    EXPECT_TRUE(Files().ProbeAccess(dir.WinPath(), CAccessProbe::CreateInFolder));
    const FILETIME after = LastWrite(target);
    EXPECT_EQ(CompareFileTime(&before, &after), 0);
    std::string contents;
    ASSERT_TRUE(dir.ReadFile("t.dll", &contents));
    EXPECT_EQ(contents, "old contents");
    CPathInfo info;
    // The probe of r.dll must not have got its answer by clearing the attribute.
    ASSERT_TRUE(Files().QueryPath(dir.Win("r.dll"), info));
    EXPECT_TRUE(info.isReadOnly);
    EXPECT_TRUE(dir.SetReadOnly("r.dll", false));
}

}  // namespace kest
