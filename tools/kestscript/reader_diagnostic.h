// The reader's verdict on a rejected script, told as a compiler would: what it expected and what
// it found, the invisible cause where there is one (a blank where a TAB goes, a trailing blank,
// the line ends of another system), and what was probably meant.
#pragma once

#include <string_view>

#include "diagnostics.h"
#include "script/script_diagnostic.h"

namespace kest {

CDiagnostic DescribeRejection(std::string_view text, const CScriptDiagnostic& diagnostic);

}  // namespace kest
