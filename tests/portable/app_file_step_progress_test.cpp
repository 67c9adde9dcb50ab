// The step bar's position inside a file, and how the window takes it from the worker.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/file_step_progress.h"

namespace kest {

TEST(FileStepProgressTest, PositionFollowsTheBytesAndNeverPassesTheEnd) {
    const struct {
        std::uint64_t copied;
        std::uint64_t total;
        int position;
    } rows[] = {
        {0, 1000, 0},
        {9, 1000, 0},
        {10, 1000, 1},
        {999, 1000, 99},
        {1000, 1000, 100},
        {1500, 1000, 100},                                      // the file grew while it was copied
        {0, 0, 100},                                            // an empty file is done at once
        {std::uint64_t{5} << 40, std::uint64_t{10} << 40, 50},  // no overflow on huge files
    };
    for (const auto& row : rows) {
        EXPECT_EQ(StepPositionForBytes(row.copied, row.total), row.position)
            << row.copied << " of " << row.total;
    }
}

// The window takes each report once; a task message it takes in makes older reports stale.
TEST(FileStepProgressTest, AReportIsTakenOnceAndATaskMessageDiscardsIt) {
    CFileStepProgress progress;
    EXPECT_EQ(progress.Take(), CFileStepProgress::kNone);
    progress.Report(1, 4);
    progress.Report(2, 4);
    EXPECT_EQ(progress.Take(), 50);  // only the newest counts
    EXPECT_EQ(progress.Take(), CFileStepProgress::kNone);
    progress.Report(4, 4);
    progress.Discard();
    EXPECT_EQ(progress.Take(), CFileStepProgress::kNone);
}

}  // namespace kest
