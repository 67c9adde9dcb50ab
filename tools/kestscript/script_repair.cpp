#include "script_repair.h"

#include <cstdint>

#include "code_page_text.h"
#include "script/script_text_form.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

void AppendUtf8(std::uint32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 (with or without its mark; little-endian unless the mark or the text says otherwise)
// as UTF-8. False for an odd length or a lone surrogate.
bool Utf16ToUtf8(std::string_view text, std::string& utf8) {
    bool bigEndian = text.size() >= 2 && text[0] == '\0' && text[1] != '\0';
    if (text.substr(0, 2) == "\xFF\xFE") {
        bigEndian = false;
        text.remove_prefix(2);
    } else if (text.substr(0, 2) == "\xFE\xFF") {
        bigEndian = true;
        text.remove_prefix(2);
    }
    if (text.size() % 2 != 0) return false;
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(text[2 * i]);
        const auto b = static_cast<unsigned char>(text[2 * i + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    const std::size_t units = text.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 >= units) return false;
            const std::uint32_t low = unit(++i);
            if (low < 0xDC00 || low >= 0xE000) return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        } else if (c >= 0xDC00 && c < 0xE000) {
            return false;
        }
        AppendUtf8(c, utf8);
    }
    return true;
}

bool IsAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// UTF-8 text into the code page; false with the reason when a character does not fit.
bool IntoCodePage(std::string_view utf8, unsigned codePage, std::string& text,
                  std::string& problem) {
    std::string missing;
    if (Utf8ToCodePage(utf8, codePage, text, missing)) return true;
    problem = missing.empty() ? "the text is not valid UTF-8"
                              : "the script holds \"" + missing + "\", which code page " +
                                    std::to_string(codePage) +
                                    " lacks: save it in that code page by hand, or choose "
                                    "another with --codepage";
    return false;
}

// Every line end CR LF: a lone LF or CR becomes CR LF (neither byte is ever the trail byte of a
// double-byte character). Where the text has CR LF
// ends too, a lone one between a value's brackets may be a character of that value, which the
// repair must not split: false, with the line, and nothing repaired.
bool CrLfLineEnds(std::string_view text, std::string& out, std::vector<std::string>& repairs,
                  std::string& problem) {
    const bool mixed = text.find("\r\n") != std::string_view::npos;
    const CMbcsSearch search = CMbcsSearch::Active();
    out.clear();
    out.reserve(text.size() + text.size() / 16);
    std::size_t lone = 0;
    std::size_t line = 1;
    bool inBrackets = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (search.IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
            out.append(text.substr(i, 2));
            ++i;
            continue;
        }
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\r\n";
            ++i;
        } else if (c == '\r' || c == '\n') {
            if (mixed && inBrackets) {
                problem = std::string("line ") + std::to_string(line) + " has a lone " +
                          (c == '\n' ? "LF" : "CR") +
                          " between the brackets of a value, where it may belong to the value: "
                          "end that line by hand";
                return false;
            }
            out += "\r\n";
            ++lone;
        } else {
            if (c == '[') inBrackets = true;
            if (c == ']') inBrackets = false;
            out += c;
            continue;
        }
        ++line;
        inBrackets = false;
    }
    if (lone != 0) {
        repairs.push_back(mixed ? "mixed line ends: " + std::to_string(lone) +
                                      (lone == 1 ? " lone LF or CR" : " lone LFs or CRs") +
                                      " made CR LF"
                                : "line ends made CR LF");
    }
    return true;
}

// Every line without the blanks and TABs it starts with; `spaces` tells whether a blank was
// among them (TABs alone are the reader's own indentation).
std::string WithoutIndentation(std::string_view text, bool& spaces) {
    std::string out;
    out.reserve(text.size());
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == ' ' || c == '\t')) {
            spaces = spaces || c == ' ';
            continue;
        }
        lineStart = c == '\n';
        out += c;
    }
    return out;
}

}  // namespace

bool RepairScriptText(std::string_view text, unsigned codePage, std::string& repaired,
                      std::vector<std::string>& repairs, std::string& problem) {
    std::string current(text);
    if (IsUtf16Text(current)) {
        std::string utf8;
        if (!Utf16ToUtf8(current, utf8)) {
            problem = "the file looks like UTF-16 but is not valid UTF-16";
            return false;
        }
        if (!IntoCodePage(utf8, codePage, current, problem)) return false;
        repairs.push_back("UTF-16 text converted into code page " + std::to_string(codePage));
    } else if (current.compare(0, kUtf8Mark.size(), kUtf8Mark) == 0) {
        const std::string_view rest = std::string_view(current).substr(kUtf8Mark.size());
        std::string converted;
        // The mark says the text is UTF-8; text that is not is only freed of the mark.
        if (!IsAscii(rest) && codePage != 65001) {
            std::string ignored;
            if (CodePageToUtf8(rest, 65001, ignored)) {
                if (!IntoCodePage(rest, codePage, converted, problem)) return false;
                repairs.push_back("UTF-8 text converted into code page " +
                                  std::to_string(codePage));
            } else {
                converted = std::string(rest);
            }
        } else {
            converted = std::string(rest);
        }
        current = converted;
        repairs.push_back("byte-order mark removed");
    }
    std::string ended;
    if (!CrLfLineEnds(current, ended, repairs, problem)) return false;
    current = ended;
    bool spaces = false;
    current = WithoutIndentation(current, spaces);
    if (spaces) repairs.push_back("blanks before keywords removed (TABs indent)");
    repaired = current;
    return true;
}

bool EndsWithCrLf(std::string_view text) {
    return text.size() >= 2 && text.substr(text.size() - 2) == "\r\n";
}

}  // namespace kest
