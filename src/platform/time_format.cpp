/*
 * Formats a broken-down time with strftime, after a scan of the format has let only listed
 * conversions through.
 */
#include "platform/time_format.h"

#include <cstring>

namespace kest {

bool IsPortableTimeFormat(const char* format) {
    if (!format) return false;
    static const char kConversions[] = "aAbBcdHIjmMpSUwWxXyYZ%";
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        // strchr() also finds the terminating zero, so a trailing % needs its own test.
        if (*p == '\0' || std::strchr(kConversions, *p) == nullptr) return false;
    }
    return true;
}

std::string FormatTime(const char* format, const std::tm& time) {
    if (!IsPortableTimeFormat(format)) return std::string();
    char buffer[128];
    const size_t length = std::strftime(buffer, sizeof buffer, format, &time);
    return std::string(buffer, length);
}

}  // namespace kest
