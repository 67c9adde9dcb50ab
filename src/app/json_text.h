// JSON text for the program's reports. Strings of the ANSI code page become JSON strings of ASCII
// alone, every other character a \u escape of its UTF-16 code unit, so that a document reads the
// same through a console, a pipe or a file whatever their code page.
#pragma once

#include <cstdint>
#include <string>

namespace kest {

// `ansi` as a quoted JSON string. A byte that the code page cannot read becomes U+FFFD.
std::string JsonString(const std::string& ansi);

// A member `"name": value`, with `value` JSON text already.
std::string JsonMember(const char* name, const std::string& value);

}  // namespace kest
