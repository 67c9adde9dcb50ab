// /WHATIF: the check before a run. No window, no dialog, no box: the plan goes to the /LOG file
// and, when the program was started from a console, to that console.
#pragma once

#include "app/app_shell.h"
#include "app/command_line.h"
#include "app/log_file.h"

namespace kest {

// Plans the run that these switches would make and reports it; returns the exit code that the
// run would end with (0, 3010 or 1603).
int RunWhatIf(const CCommandLine& options, CLogFile& log, IAppShell& shell);

}  // namespace kest
