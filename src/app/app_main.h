// The program's entry logic, shared by every platform: command line, modes, exit code.
#pragma once

#include <string>

#include "app/app_shell.h"

// Process exit codes.
constexpr int KEST_EXIT_SUCCESS = 0;
constexpr int KEST_EXIT_CANCELLED = 1602;
constexpr int KEST_EXIT_FAILURE = 1603;
constexpr int KEST_EXIT_ANOTHER_RUN = 1618;  // another run holds this setup folder
constexpr int KEST_EXIT_BAD_COMMAND_LINE = 1639;
constexpr int KEST_EXIT_RESTART_NEEDED = 3010;  // installed; a file waits for the next restart

// The start of the box and log text when the progress window cannot be created; the system's
// reason follows.
extern const char* const kNoWindowMessage;
// The box and log text of the plain mode where nobody can see its window (no interactive
// desktop).
extern const char* const kNoDesktopMessage;

// Runs the program for a full command line (as GetCommandLineA gives it, program name first)
// and returns the process exit code.
int KestUnpackMain(const std::string& commandLine, IAppShell& shell);
