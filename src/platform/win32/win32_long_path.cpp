/*
 * Converts text between the active code page and UTF-16 for the file layer, and rewrites long
 * paths so that the W calls accept them. ToWidePath wraps a throwing worker, which converts first,
 * measures the result in UTF-16 units and only then decides whether to make the path full and
 * prefix it. Conversions that know their input length call the system twice, once for the size and
 * once for the text. The exact pair refuses what it cannot carry over faithfully, while the other
 * two let the system substitute characters. No state is kept between calls; failures travel
 * through the thread's last error.
 */
#include "platform/win32/win32_long_path.h"

#include <windows.h>

#include <climits>
#include <cwchar>
#include <new>
#include <stdexcept>

namespace kest {

namespace {

// A text shorter than the prefix compares unequal, since compare clamps the count to what is
// there.
bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// GetFullPathNameW into a buffer that grows until the whole path fits.
bool FullPath(const std::wstring& path, std::wstring* full) {
    // A first guess: an absolute path often keeps its length, while a relative one grows by the
    // current directory.
    DWORD capacity = static_cast<DWORD>(path.size()) + 1;
    // The size needed can change between calls, because the current directory belongs to the whole
    // process; the count bounds the retries.
    for (int attempt = 0; attempt < 4; ++attempt) {
        full->assign(capacity, L'\0');
        const DWORD length = GetFullPathNameW(path.c_str(), capacity, &(*full)[0], nullptr);
        if (length == 0) return false;
        // On success the length leaves out the terminating zero, so it is below the capacity. With
        // room for 301, an answer of 300 fits, while 340 asks for a second call with 340, which
        // then returns 339.
        if (length < capacity) {
            full->resize(length);
            return true;
        }
        capacity = length;  // the size needed, its terminating zero included
    }
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
}

// Throws only when memory runs out.
bool ToWidePathOrThrow(const std::string& path, std::wstring* wide) {
    wide->clear();
    if (path.empty()) return true;
    if (path.size() > INT_MAX) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    const int bytes = static_cast<int>(path.size());
    // With no flags set, invalid bytes do not fail here, unlike in WideFromAnsiExact. The explicit
    // byte count means that no terminating zero is counted or written.
    const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), bytes, nullptr, 0);
    if (length <= 0) return false;
    std::wstring converted(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_ACP, 0, path.data(), bytes, &converted[0], length) != length) {
        return false;
    }
    // Short paths, and paths that are already verbatim or name a device, go as they are.
    if (converted.size() < kLongPathFrom || StartsWith(converted, L"\\\\?\\") ||
        StartsWith(converted, L"\\\\.\\")) {
        *wide = std::move(converted);
        return true;
    }
    // The prefix turns off the system's own parsing (relative parts, "." and "..", slashes),
    // so the path is made full first.
    std::wstring full;
    if (!FullPath(converted, &full)) return false;
    // The full path has its slashes turned into backslashes, so a prefix spelled with forward
    // slashes is recognised only now. For a share, substr(2) drops the two leading backslashes:
    // \\server\share\dir becomes \\?\UNC\server\share\dir.
    if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) {
        *wide = std::move(full);
    } else if (StartsWith(full, L"\\\\")) {
        *wide = L"\\\\?\\UNC\\" + full.substr(2);  // a share: \\server\share\dir
    } else {
        *wide = L"\\\\?\\" + full;
    }
    return true;
}

}  // namespace

std::string AnsiFromWide(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The size includes the terminating zero: 0 is a failure and 1 an empty text, and both give an
    // empty string. For "abc" it is 4, and the resize below cuts the zero off again.
    if (size <= 1) return std::string();
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &ansi[0], size, nullptr, nullptr);
    ansi.resize(static_cast<std::size_t>(size - 1));
    return ansi;
}

bool AnsiFromWideExact(const std::wstring& text, std::string& ansi) {
    ansi.clear();
    if (text.empty()) return true;
    // Leaves room for four bytes per UTF-16 unit, so that the converted size still fits an int.
    if (text.size() > INT_MAX / 4) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // UTF-8 spells everything and takes no default character (the call refuses one).
    const bool utf8 = GetACP() == CP_UTF8;
    // Under UTF-8 an unpaired surrogate makes the call itself fail. Under other code pages
    // look-alikes are turned off, so that an unspellable character becomes the default one and
    // sets `lossy`.
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_ACP, flags, text.data(), length, nullptr, 0, nullptr,
                                         utf8 ? nullptr : &lossy);
    if (size <= 0) return false;
    std::string converted(static_cast<std::size_t>(size), '\0');
    if (WideCharToMultiByte(CP_ACP, flags, text.data(), length, &converted[0], size, nullptr,
                            utf8 ? nullptr : &lossy) != size) {
        return false;
    }
    // The conversion counts as a success even when characters were replaced, so this flag is the
    // only sign; `ansi` is still empty at this point.
    if (lossy) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    ansi = std::move(converted);
    return true;
}

bool WideFromAnsiExact(const std::string& ansi, std::wstring& wide) {
    wide.clear();
    if (ansi.empty()) return true;
    if (ansi.size() > INT_MAX) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    const int bytes = static_cast<int>(ansi.size());
    // The flag makes an invalid byte sequence fail instead of being dropped or replaced.
    const int length =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), bytes, nullptr, 0);
    if (length <= 0) return false;
    std::wstring converted(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), bytes, &converted[0],
                            length) != length) {
        return false;
    }
    wide = std::move(converted);
    return true;
}

bool ToWidePath(const std::string& path, std::wstring* wide) {
    try {
        return ToWidePathOrThrow(path, wide);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Both exceptions end up here, so running out of memory looks to the caller like any other
    // failure: false, an empty `wide` and a last error.
    wide->clear();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
}

}  // namespace kest
