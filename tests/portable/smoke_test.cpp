/*
 * Checks that a path gains a backslash only when it lacks one.
 */
#include <gtest/gtest.h>

#include "paths/dest_path_details.h"

TEST(AddTrailingBackslash, AddsAtMostOne) {
    EXPECT_EQ(AddTrailingBackslash(""), "\\");
    EXPECT_EQ(AddTrailingBackslash("D:\\a"), "D:\\a\\");
    EXPECT_EQ(AddTrailingBackslash("D:\\a\\\\"), "D:\\a\\\\");
}
