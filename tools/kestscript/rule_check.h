// check's second half: after the reader has accepted a script, the program's rules for each
// group (script/group_rules.h) and the text that the reader leaves out.
#pragma once

#include <ostream>
#include <set>

#include "diagnostics.h"
#include "loaded_script.h"

namespace kest {

enum class CRuleReport { ErrorsAndWarnings, ErrorsOnly };

// Tells every problem to `err` (or only the errors), with its line; returns how many it told.
// `errorLines` (if not null) receives the lines of the errors.
CDiagnosticCount ReportRuleProblems(const CLoadedScript& loaded, std::ostream& err,
                                    std::set<int>* errorLines,
                                    CRuleReport report = CRuleReport::ErrorsAndWarnings);

}  // namespace kest
