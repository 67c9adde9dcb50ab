// The /WHATIF=JSON document: the plan that the text form prints (whatif_report.h), item for item
// and with the same state words, as one JSON object on one line, for scripts that read it whole
// (PowerShell's ConvertFrom-Json). docs/whatif.schema.json describes it:
//   formatVersion  1
//   program        the version and commit of this program
//   marker         null, or the clean-up marker: name, state (FINISHED | REMOVED | IGNORED), reason
//   script         null (an earlier run's clean-up is finished instead, or the check was refused
//                  before it planned), or name, loaded, creator, reason
//   groups         per group: name, destination (null when none was found), state (OK |
//                  BLOCKED), reason, recover [folder, action], create [folder], files [name,
//                  target, size (null without a source), state, reason], stamp (key, value,
//                  state OK | DENIED, reason)
//   cleanup        the setup files that would stay: name, reason
//   result         exitCode (0 | 3010 | 1603 | 1602; 1618 | 1639 when refused) and why
// A reason is "" where there is none.
#pragma once

#include <string>

#include "run/run_plan.h"

namespace kest {

// The document, ended by CR LF.
std::string FormatPlanJson(const CRunPlan& plan);

// The document of a check refused before any plan was made (another run holds the setup folder,
// the /LOG file is refused, ...): no script and no group, the exit code and why.
std::string FormatRefusalJson(int exitCode, const std::string& why);

}  // namespace kest
