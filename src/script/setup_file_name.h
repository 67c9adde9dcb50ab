// The rule for the file names of a FILES block: each names a file inside the setup folder, so
// that neither the copy nor the clean-up after it can reach anything outside that folder.
#pragma once

#include <string_view>

#include "text/mbcs_search.h"

namespace kest {

// True when `name` stays inside the folder it is read from: it does not start with "\" or "/"
// (a root or a UNC name), holds no ":" (a drive, or a stream of a file), and has no ".."
// component (nor one of only dots and blanks with two dots or more, which Windows reads as
// ".."). Both separators count; a double-byte character's trail byte is no separator.
// Sub-folders ("res\app.ico") stay valid.
bool IsNameInsideSetupFolder(std::string_view name, const CMbcsSearch& search);

}  // namespace kest
