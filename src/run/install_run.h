// The whole install run: banner, script, every file group in order, removal of the setup files,
// final result. It runs on the worker thread and reaches its window only through CInstallWindow.
#pragma once

#include <string>

#include "run/install_window.h"
#include "run/installed_targets.h"
#include "script/kest_files_record.h"

namespace kest {

// The setup script, relative to the current directory.
extern const char* const kScriptFileName;  // "Setup.qsx"
extern const char* const kParseErrorMessage;

// The setup files that the clean-up deletes: every listed source and the script, but never a
// file that a group has installed (a destination in the setup folder makes its targets sources
// too).
std::vector<std::string> SetupFilesToDelete(const CKestFilesRecordList& records,
                                            const CInstalledTargets& installed);

// True when the script was loaded, whatever then happened to the groups. `logFile` names the
// run's own log file (empty: none), which no group may install over.
bool RunInstall(const CInstallWindow& window, const std::string& logFile = std::string());

// The worker thread's entry: `param` is the CInstallWindow. Returns 1 when the script was
// loaded, else 0. Never lets an exception out.
unsigned InstallThreadProc(void* param);
// The same with the run's log file: the window learns of a run that ends by an exception.
unsigned RunInstallGuarded(const CInstallWindow& window, const std::string& logFile);

// The running executable's file name without directory and extension ("Finisher").
std::string GetExecutableBaseName();
// The caption of the program's boxes: its base name, or "KestUnpack" when that cannot be had.
std::string ProgramCaption();

// The running executable's product version, "1.0.0.1"; empty when it has no version resource.
std::string GetModuleVersionString();

}  // namespace kest
