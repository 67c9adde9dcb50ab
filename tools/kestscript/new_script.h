// kestscript new: a script, or one more group of one, from a folder's files and the group's
// options. What it writes reads back as written and is already in canonical form.
#pragma once

#include <ostream>

#include "command_line.h"

namespace kest {

int RunNew(const CKestScriptArgs& args, std::ostream& out, std::ostream& err);

}  // namespace kest
