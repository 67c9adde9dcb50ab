// check and format. Each returns the process's exit code (loaded_script.h); messages go to `out`
// and `err`.
#pragma once

#include <ostream>

#include "command_line.h"

namespace kest {

int RunCheck(const CKestScriptArgs& args, std::ostream& out, std::ostream& err);
int RunFormat(const CKestScriptArgs& args, std::ostream& out, std::ostream& err);

}  // namespace kest
