// The conversions through glibc's iconv, whose CPnnn tables are Windows' code pages (CP932 maps
// 0x5C to the backslash, as Windows does, where SHIFT_JIS would give the yen sign).
#include <iconv.h>

#include <cerrno>
#include <string>

#include "code_page_text.h"

namespace kest {

namespace {

std::string IconvName(unsigned codePage) {
    return codePage == 65001 ? std::string("UTF-8") : "CP" + std::to_string(codePage);
}

// Converts all of `in`; false at the first sequence that cannot be converted, with `failedAt`
// its offset in `in` (npos: the conversion itself is not available).
bool Convert(const std::string& from, const std::string& to, std::string_view in, std::string& out,
             std::size_t& failedAt) {
    failedAt = std::string::npos;
    out.clear();
    const iconv_t cd = ::iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string input(in);
    char* inPointer = input.data();
    std::size_t inLeft = input.size();
    char buffer[1024];
    bool ok = true;
    while (inLeft > 0) {
        char* outPointer = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = ::iconv(cd, &inPointer, &inLeft, &outPointer, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPointer - buffer));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            failedAt = static_cast<std::size_t>(inPointer - input.data());
            ok = false;
            break;
        }
    }
    ::iconv_close(cd);
    return ok;
}

// The UTF-8 character that starts at `at`.
std::string Utf8CharacterAt(std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return std::string(text.substr(at, end - at));
}

}  // namespace

bool Utf8ToCodePage(std::string_view utf8, unsigned codePage, std::string& text,
                    std::string& missing) {
    missing.clear();
    std::size_t failedAt = 0;
    if (Convert("UTF-8", IconvName(codePage), utf8, text, failedAt)) return true;
    // Tell a character that the code page lacks from bytes that are no UTF-8 at all.
    std::string ignored;
    std::size_t utf8FailedAt = 0;
    if (failedAt != std::string::npos && Convert("UTF-8", "UTF-32LE", utf8, ignored, utf8FailedAt))
        missing = Utf8CharacterAt(utf8, failedAt);
    return false;
}

bool CodePageToUtf8(std::string_view text, unsigned codePage, std::string& utf8) {
    std::size_t failedAt = 0;
    return Convert(IconvName(codePage), "UTF-8", text, utf8, failedAt);
}

std::string CommandLineTextToUtf8(const std::string& text) { return text; }

}  // namespace kest
