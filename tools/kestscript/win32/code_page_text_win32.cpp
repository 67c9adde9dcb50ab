// The conversions through the system's own tables, by way of UTF-16.
#include <windows.h>

#include <string>

#include "code_page_text.h"

namespace kest {

namespace {

// Strict: bytes that are invalid in the code page make it fail instead of being replaced. The
// first call only measures, the second fills the buffer.
bool ToWide(std::string_view text, unsigned codePage, std::wstring& wide) {
    wide.clear();
    // The system call treats a length of zero as an error, so empty text has to succeed here.
    if (text.empty()) return true;
    const int size = static_cast<int>(text.size());
    const int length =
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<std::size_t>(length));
    return ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(),
                                 length) == length;
}

// False when a character has no form of its own in the code page.
bool FromWide(std::wstring_view wide, unsigned codePage, std::string& text) {
    text.clear();
    if (wide.empty()) return true;
    // For UTF-8 the system call accepts neither the best-fit flag nor a pointer to the
    // used-default flag and would fail with either, so both are left out.
    const bool utf8 = codePage == CP_UTF8;
    // Without this flag a missing character could turn into a similar one and the loss would go
    // unnoticed.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultFlag = utf8 ? nullptr : &usedDefault;
    const int size = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0,
                                             nullptr, usedDefaultFlag);
    // The measuring call already reports a replaced character, so a lossy conversion stops before
    // text is filled.
    if (length <= 0 || usedDefault) return false;
    text.resize(static_cast<std::size_t>(length));
    return ::WideCharToMultiByte(codePage, flags, wide.data(), size, text.data(), length, nullptr,
                                 usedDefaultFlag) == length &&
           !usedDefault;
}

}  // namespace

// On false, an empty missing means that the input was not valid UTF-8; otherwise missing holds, in
// UTF-8, the first character that the code page lacks.
bool Utf8ToCodePage(std::string_view utf8, unsigned codePage, std::string& text,
                    std::string& missing) {
    missing.clear();
    std::wstring wide;
    if (!ToWide(utf8, CP_UTF8, wide)) return false;
    if (FromWide(wide, codePage, text)) return true;
    // The first character that the code page lacks (a surrogate pair is one character).
    for (std::size_t i = 0; i < wide.size();) {
        // A character above U+FFFF takes two units: U+1F600 is D83D DE00. Tested by halves it
        // would fail in any code page and could not be reported in UTF-8.
        const bool pair = wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size();
        const std::wstring_view character(wide.data() + i, pair ? 2 : 1);
        std::string ignored;
        if (!FromWide(character, codePage, ignored)) {
            FromWide(character, CP_UTF8, missing);
            break;
        }
        i += character.size();
    }
    return false;
}

bool CodePageToUtf8(std::string_view text, unsigned codePage, std::string& utf8) {
    std::wstring wide;
    return ToWide(text, codePage, wide) && FromWide(wide, CP_UTF8, utf8);
}

// Text that does not convert is returned with its bytes unchanged, so the caller gets no sign of
// the failure.
std::string CommandLineTextToUtf8(const std::string& text) {
    std::string utf8;
    return CodePageToUtf8(text, CP_ACP, utf8) ? utf8 : text;
}

}  // namespace kest
