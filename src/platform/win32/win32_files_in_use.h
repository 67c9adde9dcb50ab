// Files that another program holds open: who holds them, and their replacement at the next
// restart.
#pragma once

#include <string>

namespace kest {

// MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT.
bool Win32ReplaceAtRestart(const std::string& from, const std::string& to);
// MoveFileExW(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT).
bool Win32DeleteAtRestart(const std::string& path);

// The application name of a process that holds `path` open, as the Restart Manager knows it;
// empty when it knows none or is not there. The Restart Manager is loaded from the system
// folder only when asked, so that a system without it still runs the program.
std::string Win32ProgramUsing(const std::string& path);

}  // namespace kest
