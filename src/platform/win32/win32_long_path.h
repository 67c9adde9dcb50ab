// Paths for the W file calls. Paths cross the platform seam as ANSI text, which the A calls
// refuse past MAX_PATH characters; the Win32 file layer therefore converts each path to UTF-16
// (from the active code page, as the A calls do), and a path too long for the A calls is made
// full and given the `\\?\` prefix (`\\?\UNC\` for `\\server\share`), which lifts the limit.
#pragma once

#include <string>

namespace kest {

// From this length on (in UTF-16 units) a path takes the prefix: CreateDirectory leaves room for
// an 8.3 file name below the new directory, so its limit is MAX_PATH - 12.
constexpr std::size_t kLongPathFrom = 260 - 12;

// The UTF-16 form of `path` for a W call: unchanged but converted when short, full and prefixed
// when long. False, with the thread's last error set, when it cannot be converted or made full.
bool ToWidePath(const std::string& path, std::wstring* wide);

// `text` (null-terminated UTF-16) in the active code page, as the A calls give names back.
std::string AnsiFromWide(const wchar_t* text);

// `text` in the active code page, exactly: false, with ERROR_NO_UNICODE_TRANSLATION, when a
// character has no spelling there (no look-alike, no "?").
bool AnsiFromWideExact(const std::wstring& text, std::string& ansi);
// `ansi` (in the active code page) in UTF-16: false, with the last error set, when it is not
// valid there.
bool WideFromAnsiExact(const std::string& ansi, std::wstring& wide);

}  // namespace kest
