#include "app/json_text.h"

#include <cstdio>

#include "platform/platform.h"

namespace kest {

namespace {

void AppendEscaped(std::string& json, std::uint32_t unit) {
    switch (unit) {
        case '"':
            json += "\\\"";
            return;
        case '\\':
            json += "\\\\";
            return;
        case '\t':
            json += "\\t";
            return;
        case '\r':
            json += "\\r";
            return;
        case '\n':
            json += "\\n";
            return;
        default:
            break;
    }
    if (unit >= 0x20 && unit < 0x7F) {
        json += static_cast<char>(unit);
        return;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(unit & 0xFFFF));
    json += escape;
}

}  // namespace

std::string JsonString(const std::string& ansi) {
    std::string json = "\"";
    std::u16string wide;
    if (System().AnsiToWide(ansi, wide)) {
        for (const char16_t unit : wide) AppendEscaped(json, unit);
    } else {
        // Text the code page cannot read: its ASCII stays, the rest is marked as unknown.
        for (const char byte : ansi) {
            const auto unit = static_cast<unsigned char>(byte);
            AppendEscaped(json, unit < 0x80 ? unit : 0xFFFD);
        }
    }
    return json + "\"";
}

std::string JsonMember(const char* name, const std::string& value) {
    return std::string("\"") + name + "\": " + value;
}

}  // namespace kest
