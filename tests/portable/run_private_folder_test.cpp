// Which names and paths count as a run's private folder: only what the run itself makes.
#include <gtest/gtest.h>

#include "transaction/private_folder.h"

namespace kest {
namespace {

// Both tables are plain strings with the expected answer beside each. The accepted names are
// "~kst" plus exactly eight lowercase hex digits, so seven or nine digits, a "g", capitals or a
// suffix such as ".bak" are refused.
TEST(PrivateFolder, OnlyTheExactNameIsOurs) {
    const struct {
        const char* name;
        bool ours;
    } cases[] = {
        {"~kst0badf00d", true},    {"~kst00000000", true},   {"~kstuff", false},
        {"~KSTemp", false},        {"~KST0BADF00D", false},  {"~kst0badf00", false},
        {"~kst0badf00d0", false},  {"~kst0badf00g", false},  {"~kst0badf00d.bak", false},
        {"~kstclean", false},      {"kst0badf00d", false},   {"", false},
    };
    // EXPECT_EQ lets the later rows run after a mismatch, and the trace tells which name failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPrivateFolderName(c.name), c.ours);
    }
}

// At most one numbered folder may stand between the private folder and the last name: "0\t1"
// counts, but "01\t1", "x\t1" and "0\a\t1" do not. A bare folder name without a parent path is
// refused too.
TEST(PrivateFolder, PathsInsideAPrivateFolder) {
    const struct {
        const char* path;
        bool inside;
    } cases[] = {
        {"C:\\App\\~kst0badf00d", true},          {"C:\\App\\~kst0badf00d\\", true},
        {"C:\\App\\~kst0badf00d\\t1", true},      {"C:\\App\\~kst0badf00d\\0\\t1", true},
        {"C:\\App\\~kst0badf00d\\12\\k300", true}, {"C:\\App\\~kst0badf00d\\0", true},
        {"C:\\App\\~kst0badf00d\\x\\t1", false},  {"C:\\App\\~kst0badf00d\\01\\t1", false},
        {"C:\\App\\~kst0badf00d\\0\\a\\t1", false}, {"C:\\App\\~kstuff\\t1", false},
        {"C:\\App\\x.dll", false},                {"~kst0badf00d", false},
        {"C:\\other\\staged\\x.dll", false},
    };
    // No row is created on disk first, so the expected answers rest on the path's spelling.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(LiesInPrivateFolder(c.path), c.inside);
    }
}

}  // namespace
}  // namespace kest
