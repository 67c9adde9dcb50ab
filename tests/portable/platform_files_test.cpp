// The file services of the build's platform (POSIX natively, Win32 under Wine) on real files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace kest {

using test::CTempDir;

namespace {

// The calls under test get Windows paths from m_dir.Win, while files are prepared and checked
// mainly through m_dir's own helpers, so the file services are not left to confirm their own work.
class PlatformFilesTest : public ::testing::Test {
  protected:
    // Runs a call that must fail and returns the error it reported.
    template <typename Call>
    std::uint32_t ErrorOf(Call call) {
        // The code comes from the returned result. A call that succeeds by mistake fails the test
        // here, and its code is still handed back for the comparison.
        const CResult result = call();
        EXPECT_FALSE(result);
        return result.Code();
    }

    // Wine keeps the read-only mark as missing write permissions, which a test run as root
    // writes through; the native platform checks the mark itself.
    bool ReadOnlyIsEnforced(const std::string& relative) {
#ifdef _WIN32
        // Opening for append tries write access without changing the contents of the file.
        std::ofstream probe(m_dir.Native(relative), std::ios::binary | std::ios::app);
        if (probe) {
            std::cout << "[ NOTE     ] read-only files are writable here (Wine run as root)\n";
            return false;
        }
#else
        (void)relative;
#endif
        return true;
    }

    IFileSystem& m_files = Files();
    CTempDir m_dir;
};

}  // namespace

TEST_F(PlatformFilesTest, CopyOverReplacesAnExistingFileAndKeepsTheSource) {
    // The zero byte inside shows that the copy goes by size and not by text. The old target is
    // longer, so a copy that did not cut it off would leave a tail.
    ASSERT_TRUE(m_dir.WriteFile("src.bin", std::string("new\0data", 8)));
    ASSERT_TRUE(m_dir.WriteFile("dst.bin", "old contents, longer than the new"));
    EXPECT_TRUE(m_files.CopyOver(m_dir.Win("src.bin"), m_dir.Win("dst.bin"), false));
    std::string copied;
    ASSERT_TRUE(m_dir.ReadFile("dst.bin", &copied));
    EXPECT_EQ(copied, std::string("new\0data", 8));
    EXPECT_TRUE(m_dir.IsFile("src.bin"));
}

TEST_F(PlatformFilesTest, CopyOverCopiesLargeFilesWhole) {
    // 3 MiB and 17 bytes: the odd end makes the last block a partial one for any even block size.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // The pattern repeats every 251 bytes, a prime number, so a block left out or put in the wrong
    // place by a power of two does not match.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
    ASSERT_TRUE(m_dir.WriteFile("big", big));
    EXPECT_TRUE(m_files.CopyOver(m_dir.Win("big"), m_dir.Win("big.copy"), true));
    std::string copied;
    ASSERT_TRUE(m_dir.ReadFile("big.copy", &copied));
    EXPECT_TRUE(copied == big);
}

// A missing source and a missing target folder give different errors. With the last argument true
// an existing target is refused, and its contents must be unchanged.
TEST_F(PlatformFilesTest, CopyOverFailuresSetTheLastError) {
    ASSERT_TRUE(m_dir.WriteFile("src", "s"));
    ASSERT_TRUE(m_dir.WriteFile("there", "t"));
    EXPECT_EQ(ErrorOf([&] { return m_files.CopyOver(m_dir.Win("none"), m_dir.Win("x"), false); }),
              kFileNotFound);
    EXPECT_EQ(
        ErrorOf([&] { return m_files.CopyOver(m_dir.Win("src"), m_dir.Win("no\\dir\\x"), false); }),
        kFilePathNotFound);
    EXPECT_EQ(ErrorOf([&] { return m_files.CopyOver(m_dir.Win("src"), m_dir.Win("there"), true); }),
              kFileExists);
    std::string kept;
    ASSERT_TRUE(m_dir.ReadFile("there", &kept));
    EXPECT_EQ(kept, "t");
}

namespace {

// Records the progress of a copy, and stops it at the call `stopAt` (0: never).
struct CRecordedProgress : ICopyProgress {
    explicit CRecordedProgress(std::size_t stopAt = 0) : stopAt(stopAt) {}
    bool Continue(std::uint64_t bytes, std::uint64_t size) override {
        copied.push_back(bytes);
        total = size;
        // The call is recorded before the comparison, so stopAt 1 stops at the first report. The
        // count is at least 1 here, which is why 0 never stops.
        return copied.size() != stopAt;
    }
    std::size_t stopAt;
    std::vector<std::uint64_t> copied;
    std::uint64_t total = 0;
};

}  // namespace

// A copy to a new name, for every way the platform may copy it: small (the system's copy), large
// (chunks that report their progress) and larger still (past the file cache in whole sectors, an
// odd tail through it). Whole, with the source's last-write time and read-only mark; a stop
// leaves nothing; a name that is taken is left alone.
TEST_F(PlatformFilesTest, CopyNewCopiesWholeReportsProgressAndStopsWhenAsked) {
    // The sizes select the ways of copying. The small one may report once at most, the others must
    // report more than once.
    const struct {
        std::size_t size;
        bool reportsInside;  // progress comes before the end of the file
    } rows[] = {{1000, false},
                {8 * 1024 * 1024 + 3, true},
                {12 * 1024 * 1024, true},  // whole chunks: the end is an empty read
                {64 * 1024 * 1024 + 4097, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE("size " + std::to_string(row.size));
        const std::string copy = "copy" + std::to_string(row.size);
        std::string data(row.size, '\0');
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 % 251);
        ASSERT_TRUE(m_dir.WriteFile("src", data));
        // The time is set back by 400 days, so a copy that merely got the current time cannot
        // pass.
        const auto written =
            std::filesystem::last_write_time(m_dir.Native("src")) - std::chrono::hours(24 * 400);
        std::filesystem::last_write_time(m_dir.Native("src"), written);
        // The mark is set after the contents and the time, since it could block both changes.
        ASSERT_TRUE(m_dir.SetReadOnly("src", true));

        CRecordedProgress progress;
        ASSERT_TRUE(m_files.CopyNew(m_dir.Win("src"), m_dir.Win(copy), row.size, progress));
        std::string copied;
        ASSERT_TRUE(m_dir.ReadFile(copy, &copied));
        EXPECT_TRUE(copied == data) << "the copy differs from its source";
        EXPECT_EQ(std::filesystem::last_write_time(m_dir.Native(copy)), written);
        CPathInfo info;
        ASSERT_TRUE(m_files.QueryPath(m_dir.Win(copy), info));
        EXPECT_TRUE(info.isReadOnly);
        EXPECT_EQ(progress.copied.size() > 1, row.reportsInside);
        // The reports are running totals, so each must be greater than the one before; an empty
        // read at the end must not repeat the last total.
        for (std::size_t i = 1; i < progress.copied.size(); ++i)
            EXPECT_LT(progress.copied[i - 1], progress.copied[i]);
        // The small copy may go without any report. If there is one, the last must be the full
        // size.
        if (!progress.copied.empty()) {
            EXPECT_EQ(progress.copied.back(), row.size);
            EXPECT_EQ(progress.total, row.size);
        }
        // Both marks are cleared because the copy is removed below and the next row writes "src"
        // again; a read-only file can refuse either.
        ASSERT_TRUE(m_files.SetNormalAttributes(m_dir.Win(copy)));
        ASSERT_TRUE(m_files.SetNormalAttributes(m_dir.Win("src")));
        // The small copy has no report before its end, so there is no point at which it could be
        // stopped halfway.
        if (!row.reportsInside) continue;

        // CopyNew refuses a name that is taken, so the finished copy must go before the same name
        // is used again.
        ASSERT_TRUE(m_files.RemoveFile(m_dir.Win(copy)));
        // Stops at the first report, when part of the data is already copied. The call must then
        // fail as aborted and remove that part.
        CRecordedProgress stopping(1);
        EXPECT_EQ(ErrorOf([&] {
                      return m_files.CopyNew(m_dir.Win("src"), m_dir.Win(copy), row.size, stopping);
                  }),
                  kFileCopyAborted);
        EXPECT_EQ(stopping.copied.size(), 1u);
        EXPECT_FALSE(m_dir.IsFile(copy)) << "a stopped copy left its part";

        ASSERT_TRUE(m_dir.WriteFile("taken", "t"));
        // This object only fills the parameter; its reports are not checked.
        CRecordedProgress unused;
        EXPECT_EQ(ErrorOf([&] {
                      return m_files.CopyNew(m_dir.Win("src"), m_dir.Win("taken"), row.size,
                                             unused);
                  }),
                  kFileExists);
        std::string kept;
        ASSERT_TRUE(m_dir.ReadFile("taken", &kept));
        EXPECT_EQ(kept, "t");
    }
}

// CopyOver does not clear the read-only mark by itself: the caller has to call SetNormalAttributes
// first. The refusal is checked only where the platform enforces the mark.
TEST_F(PlatformFilesTest, ReadOnlyTargetIsReplacedOnlyAfterNormalAttributes) {
    ASSERT_TRUE(m_dir.WriteFile("src", "new"));
    ASSERT_TRUE(m_dir.WriteFile("dst", "old"));
    ASSERT_TRUE(m_dir.SetReadOnly("dst", true));
    if (ReadOnlyIsEnforced("dst")) {
        EXPECT_EQ(
            ErrorOf([&] { return m_files.CopyOver(m_dir.Win("src"), m_dir.Win("dst"), false); }),
            kFileAccessDenied);
    }
    EXPECT_TRUE(m_files.SetNormalAttributes(m_dir.Win("dst")));
    EXPECT_TRUE(m_files.CopyOver(m_dir.Win("src"), m_dir.Win("dst"), false));
    std::string copied;
    ASSERT_TRUE(m_dir.ReadFile("dst", &copied));
    EXPECT_EQ(copied, "new");
    EXPECT_EQ(ErrorOf([&] { return m_files.SetNormalAttributes(m_dir.Win("none")); }),
              kFileNotFound);
}

TEST_F(PlatformFilesTest, MoveReplaceSwapsInTheNewFile) {
    ASSERT_TRUE(m_dir.WriteFile("new", "fresh"));
    ASSERT_TRUE(m_dir.WriteFile("old", "stale"));
    EXPECT_TRUE(m_files.MoveReplace(m_dir.Win("new"), m_dir.Win("old")));
    std::string text;
    ASSERT_TRUE(m_dir.ReadFile("old", &text));
    EXPECT_EQ(text, "fresh");
    EXPECT_FALSE(m_dir.IsFile("new"));
    // The first move took "new" away, so the same call now fails for want of its source.
    EXPECT_EQ(ErrorOf([&] { return m_files.MoveReplace(m_dir.Win("new"), m_dir.Win("old")); }),
              kFileNotFound);
}

TEST_F(PlatformFilesTest, RemoveFileDeletesFilesOnly) {
    ASSERT_TRUE(m_dir.WriteFile("f", "x"));
    ASSERT_TRUE(m_dir.MakeDirectory("d"));
    EXPECT_TRUE(m_files.RemoveFile(m_dir.Win("f")));
    EXPECT_FALSE(m_dir.IsFile("f"));
    EXPECT_EQ(ErrorOf([&] { return m_files.RemoveFile(m_dir.Win("f")); }), kFileNotFound);
    // A folder is refused with access denied, not reported as missing, and stays in place.
    EXPECT_EQ(ErrorOf([&] { return m_files.RemoveFile(m_dir.Win("d")); }), kFileAccessDenied);
    EXPECT_TRUE(m_dir.IsDirectory("d"));
}

TEST_F(PlatformFilesTest, DirectoriesAreToldFromFiles) {
    ASSERT_TRUE(m_dir.WriteFile("f", "x"));
    EXPECT_TRUE(m_files.IsDirectory(m_dir.WinPath()));
    EXPECT_TRUE(m_files.IsDirectory(m_dir.Win("") + "\\"));
    EXPECT_FALSE(m_files.IsDirectory(m_dir.Win("f")));
    EXPECT_FALSE(m_files.IsDirectory(m_dir.Win("none")));

    EXPECT_TRUE(m_files.MakeDirectory(m_dir.Win("d")));
    // A backslash at the end is accepted, as in the levels that DirectoryChainLevels gives.
    EXPECT_TRUE(m_files.MakeDirectory(m_dir.Win("d\\e\\")));
    EXPECT_TRUE(m_dir.IsDirectory("d\\e"));
    EXPECT_EQ(ErrorOf([&] { return m_files.MakeDirectory(m_dir.Win("d")); }), kFileAlreadyExists);
    // A file of that name gives the same error as a folder, so a caller has to ask IsDirectory
    // which of the two is there.
    EXPECT_EQ(ErrorOf([&] { return m_files.MakeDirectory(m_dir.Win("f")); }), kFileAlreadyExists);
    // Only the last level is made; a missing parent is an error, so a chain has to be created from
    // the left.
    EXPECT_EQ(ErrorOf([&] { return m_files.MakeDirectory(m_dir.Win("x\\y")); }), kFilePathNotFound);
}

TEST_F(PlatformFilesTest, ReadWholeFileReadsEveryByteOrNothing) {
    // Line breaks, a zero and 0xFF must come back unchanged, which rules out text mode and
    // stopping at a zero. With the 200000 further bytes the file has 200008.
    const std::string data = std::string("line\r\n\0\xff", 8) + std::string(200000, 'z');
    ASSERT_TRUE(m_dir.WriteFile("script", data));
    std::string contents = "stale";
    EXPECT_TRUE(m_files.ReadWholeFile(m_dir.Win("script"), contents));
    EXPECT_TRUE(contents == data);

    ASSERT_TRUE(m_dir.WriteFile("empty", ""));
    // An empty file is a success and replaces the earlier contents, so only the result tells it
    // from a failed read.
    EXPECT_TRUE(m_files.ReadWholeFile(m_dir.Win("empty"), contents));
    EXPECT_EQ(contents, "");

    contents = "stale";
    EXPECT_EQ(ErrorOf([&] { return m_files.ReadWholeFile(m_dir.Win("none"), contents); }),
              kFileNotFound);
    EXPECT_EQ(contents, "");
    contents = "stale";
    // Reading a folder must fail; its error code is not compared. The old contents are cleared
    // here too, so a caller cannot go on with stale text.
    EXPECT_FALSE(m_files.ReadWholeFile(m_dir.WinPath(), contents));
    EXPECT_EQ(contents, "");
}

}  // namespace kest
