// Where a command's script goes: standard output, or a file that is replaced in one step, so
// that a failed write never leaves half a script (nor loses the one that was there).
#pragma once

#include <string>

namespace kest {

// Writes `text` to `path` ("-" or empty: standard output). False, with the reason.
bool WriteOutput(const std::string& path, const std::string& text, std::string& reason);

}  // namespace kest
