// The numbers of the system errors whose texts the log quotes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/system_error_recorder.h"

namespace kest {

namespace {

// A system whose error texts are "Text N." (none for 0).
class CTextSystem : public ISystem {
  public:
    std::string ModuleFileName() override { return std::string(); }
    bool ModuleProductVersion(std::uint16_t[4]) override { return false; }
    std::string ErrorText(std::uint32_t code) override {
        return code == 0 ? std::string() : "Text " + std::to_string(code) + ".\r\n";
    }
    std::string FormatLocalTime(const char*) override { return std::string(); }
    unsigned ActiveCodePage() override { return 1252; }
    void Pause(unsigned) override {}
};

using Lines = std::vector<std::string>;

}  // namespace

TEST(SystemErrorRecorder, NamesTheNumbersOfTheTextsALineQuotes) {
    CTextSystem inner;
    CSystemErrorRecorder errors(inner);
    EXPECT_EQ(errors.ErrorText(5), "Text 5.\r\n");  // handed on unchanged
    errors.ErrorText(0);
    errors.ErrorText(32);
    errors.ErrorText(32);
    // A line that quotes neither keeps both for later lines.
    EXPECT_EQ(errors.TakeErrorsIn("Error moving file a.dll : Disk full."), Lines{});
    EXPECT_EQ(errors.TakeErrorsIn("Error moving file a.dll : Text 32.\r\n"),
              (Lines{"System error 32: Text 32."}));
    // Taken once: the box that repeats the line adds nothing.
    EXPECT_EQ(errors.TakeErrorsIn("Error moving file a.dll : Text 32."), Lines{});
    // A line that gives the number itself needs no other.
    EXPECT_EQ(errors.TakeErrorsIn("the key is missing (system error 5: Text 5)"), Lines{});
    EXPECT_EQ(errors.TakeErrorsIn("Text 5"), Lines{});
}

}  // namespace kest
