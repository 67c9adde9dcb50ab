// /RECOVER="folder": an administrator's way to finish or undo what killed runs left in a
// destination, without a package. It reports like a run: the console, /LOG and the event log.
#pragma once

#include "app/app_shell.h"
#include "app/command_line.h"
#include "app/log_file.h"

namespace kest {

// Recovers (or with /WHATIF, only reports) the leftovers in the folder that /RECOVER names; the
// exit code: 0 when everything of ours there is recovered (or there was nothing), 1603 when
// something could not be done yet. Folders that are not provably ours are named and left alone.
int RunRecover(const CCommandLine& options, CLogFile& log, IAppShell& shell);

}  // namespace kest
