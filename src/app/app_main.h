// The program's entry logic, shared by every platform: command line, modes, exit code.
#pragma once

#include <string>

#include "app/app_shell.h"
#include "app/exit_codes.h"

namespace kest {

// The start of the box and log text when the progress window cannot be created; the system's
// reason follows.
extern const char* const kNoWindowMessage;
// The box and log text of the plain mode where nobody can see its window (no interactive
// desktop).
extern const char* const kNoDesktopMessage;

// Runs the program for a full command line (as GetCommandLineA gives it, program name first)
// and returns the process exit code.
int KestUnpackMain(const std::string& commandLine, IAppShell& shell);

}  // namespace kest
