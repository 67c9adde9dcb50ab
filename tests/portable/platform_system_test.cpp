// Process and system services of the build's platform.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/platform.h"
#include "platform/time_format.h"

TEST(PlatformSystem, LocalTimeIsFormattedOrEmpty) {
    const std::string stamp = kest::System().FormatLocalTime("%H:%M %d-%m-%Y");
    ASSERT_EQ(stamp.size(), 16u) << stamp;
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 2) {
            EXPECT_EQ(stamp[i], ':');
        } else if (i == 5) {
            EXPECT_EQ(stamp[i], ' ');
        } else if (i == 8 || i == 11) {
            EXPECT_EQ(stamp[i], '-');
        } else {
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i])));
        }
    }
    // 127 characters fit with the terminating zero; 128 do not.
    EXPECT_EQ(kest::System().FormatLocalTime(std::string(127, 'x').c_str()), std::string(127, 'x'));
    EXPECT_EQ(kest::System().FormatLocalTime(std::string(128, 'x').c_str()), "");
    // A conversion unknown to some runtime is refused rather than passed on.
    EXPECT_EQ(kest::System().FormatLocalTime("%Q"), "");
    EXPECT_EQ(kest::System().FormatLocalTime("100%"), "");
    EXPECT_EQ(kest::System().FormatLocalTime(nullptr), "");
    EXPECT_EQ(kest::System().FormatLocalTime("%%"), "%");
}

TEST(PlatformSystem, ErrorTextsEndInCrLfAndUnknownCodesHaveNone) {
    for (std::uint32_t code : {2u, 3u, 5u, 32u, 80u, 112u, 183u}) {
        SCOPED_TRACE(code);
        const std::string text = kest::System().ErrorText(code);
        ASSERT_GE(text.size(), 3u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
    EXPECT_EQ(kest::System().ErrorText(0x2fffffffu), "");
}

TEST(PlatformSystem, LastErrorBelongsToTheThread) {
    kest::System().SetLastErrorCode(1234);
    EXPECT_EQ(kest::System().LastError(), 1234u);
    kest::System().SetLastErrorCode(0);
    EXPECT_EQ(kest::System().LastError(), 0u);
}

TEST(PlatformSystem, ModuleFileNameIsTheWholeWindowsPath) {
    const std::string name = kest::System().ModuleFileName();
    ASSERT_GT(name.size(), 3u);
    EXPECT_EQ(name.substr(1, 2), ":\\") << name;
    EXPECT_NE(name.find("kest_tests"), std::string::npos) << name;
    EXPECT_NE(kest::System().ActiveCodePage(), 0u);
}
