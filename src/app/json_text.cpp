/*
 * Builds JSON as one growing string. CJsonWriter puts in separators and names through Member, and
 * string values pass through JsonString, which escapes them one UTF-16 unit at a time.
 */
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

// Names are written as they are, without escaping, so they must be plain ASCII without quotes or
// backslashes.
void CJsonWriter::Member(const char* name) {
    if (!m_first) m_text += ", ";
    m_first = false;
    if (name) {
        m_text += '"';
        m_text += name;
        m_text += "\": ";
    }
}

void CJsonWriter::Open(const char* name, char bracket) {
    Member(name);
    m_text += bracket;
    m_first = true;
}

void CJsonWriter::Close(char bracket) {
    m_text += bracket;
    // One flag serves all nesting levels: whatever was just closed is itself a member of the level
    // around it, so the next member there needs a comma.
    m_first = false;
}

void CJsonWriter::String(const char* name, const std::string& ansi) {
    Member(name);
    m_text += JsonString(ansi);
}

void CJsonWriter::Number(const char* name, std::uint64_t value) {
    Member(name);
    m_text += std::to_string(value);
}

void CJsonWriter::Bool(const char* name, bool value) {
    Member(name);
    m_text += value ? "true" : "false";
}

void CJsonWriter::Null(const char* name) {
    Member(name);
    m_text += "null";
}

}  // namespace kest
