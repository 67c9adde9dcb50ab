// Local time formatting shared by both builds.
#pragma once

#include <ctime>
#include <string>

namespace kest {

// True when every conversion in `format` is one that every C runtime knows (a A b B c d H I j m
// M p S U w W x X y Y Z %). The Windows runtime ends the process on any other, so such formats
// are refused before they reach strftime.
bool IsPortableTimeFormat(const char* format);

// strftime of `time` into at most 128 bytes (the terminating zero included); empty when the
// format is refused or the text does not fit.
std::string FormatTime(const char* format, const std::tm& time);

}  // namespace kest
