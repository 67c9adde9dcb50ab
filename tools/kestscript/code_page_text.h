// Text of an ANSI code page to and from UTF-8. A script holds its file names in its code page;
// the file system holds them in UTF-8 (POSIX) or UTF-16 (Windows; carried as UTF-8 here), so
// kestscript new converts each name it lists and check --files converts each name back to find
// the file. format --fix converts a script saved in a Unicode form the same way.
#pragma once

#include <string>
#include <string_view>

namespace kest {

// `utf8` in code page `codePage`. False when it is not valid UTF-8 or holds a character that the
// code page lacks (no near look-alike is taken for it); `missing` then holds that character, or
// is empty for text that is not UTF-8.
bool Utf8ToCodePage(std::string_view utf8, unsigned codePage, std::string& text,
                    std::string& missing);

// `text` of code page `codePage` as UTF-8. False when it is not valid text of that code page.
bool CodePageToUtf8(std::string_view text, unsigned codePage, std::string& utf8);

// A file or folder name from the command line as UTF-8 (Windows gives it in the system's ANSI
// code page; POSIX gives the bytes the file system uses).
std::string CommandLineTextToUtf8(const std::string& text);

}  // namespace kest
