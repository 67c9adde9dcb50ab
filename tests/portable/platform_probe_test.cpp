// The queries of the check before a run on real files (POSIX natively, Win32 under Wine): what a
// path names, and probing opens that fail as the run's own calls would, with the same errors.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/temp_dir.h"

using kest_test::CTempDir;

namespace {

constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;
constexpr std::uint32_t kAccessDenied = 5;

}  // namespace

TEST(PlatformProbe, QueryPathTellsFilesFoldersAndTheirSize) {
    CTempDir dir;
    ASSERT_TRUE(dir.WriteFile("f.bin", std::string(70000, 'x')));
    ASSERT_TRUE(dir.WriteFile("ro.bin", "r"));
    ASSERT_TRUE(dir.SetReadOnly("ro.bin", true));
    ASSERT_TRUE(dir.MakeDirectory("d"));
    struct Row {
        const char* name;
        bool isDirectory;
        bool isReadOnly;
        std::uint64_t size;
    };
    const Row rows[] = {
        {"f.bin", false, false, 70000},
        {"ro.bin", false, true, 1},
        {"d", true, false, 0},
        {"d\\", true, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kest::CPathInfo info;
        ASSERT_TRUE(kest::Files().QueryPath(dir.Win(row.name), info));
        EXPECT_EQ(info.isDirectory, row.isDirectory);
        EXPECT_EQ(info.isReadOnly, row.isReadOnly);
        EXPECT_EQ(info.size, row.size);
    }
    EXPECT_TRUE(dir.SetReadOnly("ro.bin", false));
}

TEST(PlatformProbe, FailuresLeaveTheRunsErrors) {
    CTempDir dir;
    ASSERT_TRUE(dir.WriteFile("f.bin", "x"));
    ASSERT_TRUE(dir.MakeDirectory("d"));
    struct Row {
        const char* what;
        const char* name;
        bool probe;  // ProbeAccess, else QueryPath
        kest::CAccessProbe access;
        std::uint32_t error;
    };
    const Row rows[] = {
        {"missing file", "none.bin", false, kest::CAccessProbe::ReadSource, kFileNotFound},
        {"missing folder on the way", "no\\f.bin", false, kest::CAccessProbe::ReadSource,
         kPathNotFound},
        {"probe of a missing file", "none.bin", true, kest::CAccessProbe::ReadSource,
         kFileNotFound},
        {"a folder read as a file", "d", true, kest::CAccessProbe::ReadSource, kAccessDenied},
        {"a folder replaced as a file", "d", true, kest::CAccessProbe::ReplaceTarget,
         kAccessDenied},
        {"a file taken for a folder", "f.bin", true, kest::CAccessProbe::CreateInFolder,
         kAccessDenied},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        kest::System().SetLastErrorCode(0xdeadbeef);
        kest::CPathInfo info;
        const bool ok = row.probe ? kest::Files().ProbeAccess(dir.Win(row.name), row.access)
                                  : kest::Files().QueryPath(dir.Win(row.name), info);
        EXPECT_FALSE(ok);
        EXPECT_EQ(kest::System().LastError(), row.error);
    }
    for (kest::CAccessProbe access :
         {kest::CAccessProbe::ReadSource, kest::CAccessProbe::ReplaceTarget}) {
        EXPECT_TRUE(kest::Files().ProbeAccess(dir.Win("f.bin"), access));
    }
    EXPECT_TRUE(kest::Files().ProbeAccess(dir.Win("d"), kest::CAccessProbe::CreateInFolder));
}
