// The queries of the check before a run on real files (POSIX natively, Win32 under Wine): what a
// path names, and probing opens that fail as the run's own calls would, with the same errors.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace kest {

using test::CTempDir;

// Checks the two queries that look at a path without changing it: QueryPath, which tells a file
// from a folder with its size and read-only mark, and ProbeAccess, which tries one kind of use.
// Each test lays out real files and folders in its own temporary folder and runs a table of names
// over them. The failure table holds both calls to exact error codes, since a caller must see the
// same error that the real work would meet.
TEST(PlatformProbe, QueryPathTellsFilesFoldersAndTheirSize) {
    CTempDir dir;
    // 70000 is more than 16 bits hold: a size cut to them would come back as 4464.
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
    // A folder counts as size 0, and a closing backslash names the same folder.
    const Row rows[] = {
        {"f.bin", false, false, 70000},
        {"ro.bin", false, true, 1},
        {"d", true, false, 0},
        {"d\\", true, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CPathInfo info;
        ASSERT_TRUE(Files().QueryPath(dir.Win(row.name), info));
        EXPECT_EQ(info.isDirectory, row.isDirectory);
        EXPECT_EQ(info.isReadOnly, row.isReadOnly);
        EXPECT_EQ(info.size, row.size);
    }
    // The mark is taken off again because Windows refuses to delete a read-only file, which would
    // hinder the removal of the folder.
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
        CAccessProbe access;
        std::uint32_t error;
    };
    // In the rows with probe false the access is only a filler that QueryPath never sees. The last
    // three name things that exist but are of the wrong kind for the access, and get access denied
    // rather than not found.
    const Row rows[] = {
        {"missing file", "none.bin", false, CAccessProbe::ReadSource, kFileNotFound},
        {"missing folder on the way", "no\\f.bin", false, CAccessProbe::ReadSource,
         kFilePathNotFound},
        {"probe of a missing file", "none.bin", true, CAccessProbe::ReadSource, kFileNotFound},
        {"a folder read as a file", "d", true, CAccessProbe::ReadSource, kFileAccessDenied},
        {"a folder replaced as a file", "d", true, CAccessProbe::ReplaceTarget, kFileAccessDenied},
        {"a file taken for a folder", "f.bin", true, CAccessProbe::CreateInFolder,
         kFileAccessDenied},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CPathInfo info;
        const CResult result = row.probe ? Files().ProbeAccess(dir.Win(row.name), row.access)
                                         : Files().QueryPath(dir.Win(row.name), info);
        EXPECT_FALSE(result);
        EXPECT_EQ(result.Code(), row.error);
    }
    // The same file and folder pass when the access fits their kind, so the refusals above come
    // from the mismatch and not from the rights on the temporary folder.
    for (CAccessProbe access : {CAccessProbe::ReadSource, CAccessProbe::ReplaceTarget}) {
        EXPECT_TRUE(Files().ProbeAccess(dir.Win("f.bin"), access));
    }
    EXPECT_TRUE(Files().ProbeAccess(dir.Win("d"), CAccessProbe::CreateInFolder));
}

}  // namespace kest
