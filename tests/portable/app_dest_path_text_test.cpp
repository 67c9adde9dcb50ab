// The destination dialog's logic without its window.
#include <gtest/gtest.h>

#include "app/dest_path_text.h"

namespace kest {

TEST(DestPathText, NamesTheGroupWherePlaceholdersStand) {
    struct Case {
        const char* text;
        const char* group;
        const char* expected;
    } cases[] = {
        {"group \"FILE_GROUP_NAME\" into", "Main", "group \"Main\" into"},
        {"FILE_GROUP_NAME and FILE_GROUP_NAME", "A", "A and A"},
        {"\"FILE_GROUP_NAME\"", "", "\"\""},
        {"no placeholder", "X", "no placeholder"},
        // A name that holds the placeholder is put in once, not searched again.
        {"[FILE_GROUP_NAME]", "FILE_GROUP_NAME", "[FILE_GROUP_NAME]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NameFileGroupInText(c.text, c.group), c.expected);
    }
}

TEST(DestPathText, ChosenPathEndsInExactlyOneAddedBackslash) {
    struct Case {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"D:\\Apps", "D:\\Apps\\"},
        {"D:\\Apps\\", "D:\\Apps\\"},
        {"D:\\", "D:\\"},
        {"D:", "D:\\"},
        {"", "\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(DestPathAsChosen(c.typed), c.expected);
    }
}

// OK closes the dialog only on a path that names one place.
TEST(DestPathText, OkTakesOnlyAFullyQualifiedPath) {
    struct Case {
        const char* typed;
        bool accepted;
    } cases[] = {
        {"D:\\Apps", true},
        {"D:", true},  // becomes the drive's root, "D:\"
        {"d:\\", true},
        {"\\\\server\\share", true},
        {"\\\\server\\share\\App\\", true},
        {"", false},
        {"\\", false},
        {"Apps", false},
        {".", false},
        {"..\\Apps", false},
        {"\\Apps", false},
        {"D:Apps", false},
        {"\\\\server", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(DestPathIsAcceptable(DestPathAsChosen(c.typed)), c.accepted);
    }
}

}  // namespace kest
