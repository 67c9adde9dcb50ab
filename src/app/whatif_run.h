// /WHATIF: the check before a run. No window, no dialog, no box: the plan goes to the /LOG file
// and, when the program was started from a console, to that console; with /WHATIF=JSON the
// console (or the redirected standard output) gets the JSON document instead of the lines.
#pragma once

#include "app/app_shell.h"
#include "app/command_line.h"
#include "app/log_file.h"
#include "run/loaded_script.h"
#include "run/run_plan.h"

namespace kest {

// What the switches and the open log give the plan, for /WHATIF and for the run alike: the /DIR
// answer and the log file's identity.
CPlanRequest PlanRequestFor(const CCommandLine& options, const CLogFile& log);

// What /WHATIF says when it is refused before it plans: `why` as a line, or with /WHATIF=JSON the
// document that carries it and `exitCode`.
std::string WhatIfRefusalText(const CCommandLine& options, int exitCode, const std::string& why);

// Plans the run that these switches would make of `script` and reports it; returns the exit code
// that the run would end with (0, 3010 or 1603).
int RunWhatIf(const CCommandLine& options, const CLoadedScript& script, CLogFile& log,
              IAppShell& shell);

}  // namespace kest
