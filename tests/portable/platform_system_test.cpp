// Process and system services of the build's platform.
#include <gtest/gtest.h>

#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/time_format.h"
#include "support/environment_variable.h"

namespace kest {

// Checks the services of the system interface: local time, error texts, the program's own path,
// environment variables, the temporary folder and named locks. The calls go to the real platform,
// except where the error forms are tested: there a CScopedPlatform puts CChosenTexts in its place,
// so that the exact texts are known. The lock test needs a second thread to hold the lock while
// the first one asks for it, and the two take turns through a mutex and a condition variable.
TEST(PlatformSystem, LocalTimeIsFormattedOrEmpty) {
    const std::string stamp = System().FormatLocalTime("%H:%M %d-%m-%Y");
    // Five characters of time, a blank and ten of date make 16; the check is fatal because the
    // positions in the loop rest on it.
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
            // The cast matters: isdigit is undefined for a negative char.
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(stamp[i])));
        }
    }
    // 127 characters fit with the terminating zero; 128 do not.
    EXPECT_EQ(System().FormatLocalTime(std::string(127, 'x').c_str()), std::string(127, 'x'));
    EXPECT_EQ(System().FormatLocalTime(std::string(128, 'x').c_str()), "");
    // A conversion unknown to some runtime is refused rather than passed on.
    EXPECT_EQ(System().FormatLocalTime("%Q"), "");
    // The percent sign at the end starts a conversion that has no letter, so the whole format is
    // refused.
    EXPECT_EQ(System().FormatLocalTime("100%"), "");
    EXPECT_EQ(System().FormatLocalTime(nullptr), "");
    EXPECT_EQ(System().FormatLocalTime("%%"), "%");
}

TEST(PlatformSystem, ErrorTextsEndInCrLfAndUnknownCodesHaveNone) {
    for (std::uint32_t code : {2u, 3u, 5u, 32u, 80u, 112u, 183u}) {
        SCOPED_TRACE(code);
        const std::string text = System().ErrorText(code);
        // Asks for at least one character before the line end, and stops the test before size() -
        // 2 could wrap around on a shorter text.
        ASSERT_GE(text.size(), 3u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
    EXPECT_EQ(System().ErrorText(0x2fffffffu), "");
}

namespace {

// A system whose texts are chosen by the test: code 1 has two lines, 2 ends in blanks, 3 has none.
class CChosenTexts : public ISystem {
  public:
    // Apart from ErrorText, the overrides give fixed answers that the test does not look at.
    std::string ModuleFileName() override { return std::string(); }
    bool ModuleProductVersion(std::uint16_t[4]) override { return false; }
    std::string ErrorText(std::uint32_t code) override {
        switch (code) {
            case 1:
                return "First line.\r\nSecond line.\r\n";
            case 2:
                return "Blanks at the end.  \r\n";
            case 3:
                return std::string();
            default:
                return "The text of " + std::to_string(code) + ".\r\n";
        }
    }
    std::string FormatLocalTime(const char*) override { return std::string(); }
    unsigned ActiveCodePage() override { return 1252; }
    void Pause(unsigned) override {}
};

}  // namespace

// The one text of an error, in each of the forms that the program shows.
TEST(PlatformSystem, ErrorTextInEachForm) {
    CChosenTexts texts;
    // Declared after texts, so it goes first and never outlives the object it points to.
    CScopedPlatform use(nullptr, nullptr, &texts);
    struct Row {
        std::uint32_t code;
        CErrorTextForm form;
        const char* text;
    };
    // OneLine turns the line break inside code 1 into two blanks and cuts blanks and line ends off
    // the end; InSentence also drops the closing full stop. Where the system has no text, AsGiven
    // stays empty and the other two fall back to the number, as in "error 3".
    const Row rows[] = {
        {5, CErrorTextForm::AsGiven, "The text of 5.\r\n"},
        {5, CErrorTextForm::OneLine, "The text of 5."},
        {5, CErrorTextForm::InSentence, "The text of 5"},
        {1, CErrorTextForm::AsGiven, "First line.\r\nSecond line.\r\n"},
        {1, CErrorTextForm::OneLine, "First line.  Second line."},
        {2, CErrorTextForm::OneLine, "Blanks at the end."},
        {2, CErrorTextForm::InSentence, "Blanks at the end"},
        {3, CErrorTextForm::AsGiven, ""},
        {3, CErrorTextForm::OneLine, "error 3"},
        {3, CErrorTextForm::InSentence, "error 3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.code) + " form " +
                     std::to_string(static_cast<int>(row.form)));
        EXPECT_EQ(ErrorText(CSystemError{row.code, "test"}, row.form), row.text);
    }
}

TEST(PlatformSystem, ModuleFileNameIsTheWholeWindowsPath) {
    const std::string name = System().ModuleFileName();
    // Longer than a bare root such as C:\, and long enough for the substr below, which throws on
    // an empty string.
    ASSERT_GT(name.size(), 3u);
    EXPECT_EQ(name.substr(1, 2), ":\\") << name;
    // Ties the test to its program's file name, which must contain kest_tests.
    EXPECT_NE(name.find("kest_tests"), std::string::npos) << name;
    EXPECT_NE(System().ActiveCodePage(), 0u);
}

TEST(PlatformSystem, ExpandEnvironmentReplacesTheVariablesThatAreSet) {
    test::CScopedEnvironmentVariable app("KEST_TEST_EXPAND", "E:\\Apps");
    struct Row {
        const char* text;
        const char* expanded;
    };
    const Row rows[] = {
        {"%KEST_TEST_EXPAND%\\app.exe", "E:\\Apps\\app.exe"},
        {"x%KEST_TEST_EXPAND%%KEST_TEST_EXPAND%", "xE:\\AppsE:\\Apps"},
        {"%KEST_TEST_NOT_SET%\\app.exe", "%KEST_TEST_NOT_SET%\\app.exe"},
        // As Windows reads it: "% sure, %" is a name that is not set, kept whole.
        {"100% sure, %KEST_TEST_EXPAND%", "100% sure, %KEST_TEST_EXPAND%"},
        {"no variables", "no variables"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Old text in the output shows that it is replaced, not added to, even when the result is
        // empty.
        std::string expanded = "old";
        EXPECT_TRUE(System().ExpandEnvironment(row.text, expanded));
        EXPECT_EQ(expanded, row.expanded);
    }
}

TEST(PlatformSystem, TempDirectoryIsAFolderEndingInABackslash) {
    const std::string temp = System().TempDirectory();
    ASSERT_FALSE(temp.empty());
#ifdef _WIN32
    EXPECT_EQ(temp.back(), '\\');
#else
    // Natively the folder comes back with a closing slash, and IsDirectory below must take it in
    // that form.
    EXPECT_EQ(temp.back(), '/');
#endif
    EXPECT_TRUE(Files().IsDirectory(temp)) << temp;
}

// A lock held by one thread is held for every other one, as for another process, until the
// object that holds it goes.
TEST(PlatformSystem, ANamedLockIsHeldUntilItsObjectGoes) {
    const std::string name = "KestUnpackTests-named-lock";
    std::mutex mutex;
    std::condition_variable changed;
    bool taken = false;
    bool release = false;
    CLockResult first = CLockResult::Failed;
    // A thread of its own is needed because a Windows mutex lets the thread that owns it take it
    // again. It uses the locals above by reference, so it must be joined before they go. Until
    // then the checks are EXPECTs: a fatal one would return with the thread still joinable, and
    // its destructor would end the program.
    std::thread holder([&] {
        std::unique_lock<std::mutex> guard(mutex);
        // Taken with the guard held, which only the wait below gives up, so the main thread sees
        // taken and first set together.
        CLockAttempt attempt = System().TakeNamedLock(name);
        first = attempt.result;
        taken = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
        attempt.lock.reset();  // released on the thread that took it, as a mutex must be
    });
    {
        std::unique_lock<std::mutex> guard(mutex);
        // The condition is tested before sleeping, so a notice sent before this thread got here is
        // not lost.
        changed.wait(guard, [&] { return taken; });
    }
    EXPECT_EQ(first, CLockResult::Taken);
    EXPECT_EQ(System().TakeNamedLock(name).result, CLockResult::HeldElsewhere);
    {
        // Another name is another lock, free although the first is still held.
        CLockAttempt other = System().TakeNamedLock(name + "-other");
        EXPECT_EQ(other.result, CLockResult::Taken);
        EXPECT_NE(other.lock, nullptr);
    }
    {
        std::lock_guard<std::mutex> guard(mutex);
        release = true;
    }
    changed.notify_all();
    // Once the join returns, the holder has let the lock go, so the next attempt cannot come too
    // early.
    holder.join();
    CLockAttempt again = System().TakeNamedLock(name);
    EXPECT_EQ(again.result, CLockResult::Taken);
}

}  // namespace kest
