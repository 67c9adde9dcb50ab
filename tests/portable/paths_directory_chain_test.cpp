// The levels of a destination, from the left: what the plan checks and the run creates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paths/dest_path_details.h"
#include "text/mbcs_search.h"

namespace kest {

TEST(DirectoryChainLevels, EveryPrefixEndingInABackslash) {
    using Levels = std::vector<std::string>;
    struct Row {
        const char* path;
        Levels levels;
    };
    const Row rows[] = {
        {"D:\\a\\b\\c\\", {"D:\\", "D:\\a\\", "D:\\a\\b\\", "D:\\a\\b\\c\\"}},
        // Text after the last backslash is no level.
        {"D:\\a\\b\\c", {"D:\\", "D:\\a\\", "D:\\a\\b\\"}},
        // Paths without a level.
        {"", {}},
        {"\\", {}},
        {"D:", {}},
        {"abc", {}},
        {"\\abc", {}},
        // A server or share is never made, only the folders in it.
        {"\\\\server\\share\\dir\\sub\\",
         {"\\\\server\\share\\dir\\", "\\\\server\\share\\dir\\sub\\"}},
        {"\\\\server\\share\\", {}},
        {"\\\\server\\share", {}},
        {"\\\\server\\", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(DirectoryChainLevels(row.path), row.levels);
    }
}

TEST(DirectoryChainLevels, TrailBytesOfDoubleByteCharactersAreNoSeparators) {
    SetScriptCodePage(932);
    // "\x95\\" is one character in code page 932, also at the very start of a relative path.
    EXPECT_EQ(DirectoryChainLevels("D:\\\x95\\x\\"),
              (std::vector<std::string>{"D:\\", "D:\\\x95\\x\\"}));
    EXPECT_EQ(DirectoryChainLevels("\x95\\y\\"), (std::vector<std::string>{"\x95\\y\\"}));
    ClearScriptCodePage();
}

}  // namespace kest
