// format's account of what the canonical form leaves out of a script that the reader accepted:
// text that the reader skips (outside the brackets of a value line, on a separator line, after
// the last CR LF). Nothing of it installs anything, but a person wrote it, so format names it
// rather than dropping it without a word.
#pragma once

#include <string>
#include <vector>

#include "diagnostics.h"

namespace kest {

// One warning per line that holds such text, in line order. `canonical` is the canonical form of
// `text`, which has the same lines (the reader takes exactly the lines of the format).
std::vector<CDiagnostic> DroppedTextWarnings(const std::string& text, const std::string& canonical);

}  // namespace kest
