// The whole install run: banner, script, every file group in order, removal of the setup files,
// final result. It runs on the worker thread and reaches its window only through CInstallWindow.
#pragma once

#include <string>

#include "run/install_window.h"
#include "run/installed_targets.h"
#include "run/loaded_script.h"
#include "run/run_outcome.h"
#include "run/run_plan.h"
#include "script/kest_files_record.h"

namespace kest {

extern const char* const kParseErrorMessage;

// The setup files that the clean-up deletes: every listed source and the script, but never a
// file that a group has installed (a destination in the setup folder makes its targets sources
// too).
std::vector<std::string> SetupFilesToDelete(const CKestFilesRecordList& records,
                                            const CInstalledTargets& installed);

// The run: banner, the clean-up of a run killed during it, the plan of `script` (made with
// `request`, as /WHATIF makes it), every group applied in order (planned again just before
// it where the world moved under the plan), the removal of the setup files, the final result. Returns the run's result, which comes
// from the groups' returned results.
CRunResult RunInstall(const CInstallWindow& window, CLoadedScript& script,
                      const CPlanRequest& request);
// The same with the setup script read here, for a run whose log file is `logFile` (empty: none).
CRunResult RunInstall(const CInstallWindow& window, const std::string& logFile = std::string());
// RunInstall that never lets an exception out: the window learns of a run that ends by one, and
// the result says it failed.
CRunResult RunInstallGuarded(const CInstallWindow& window, CLoadedScript& script,
                             const CPlanRequest& request);

// The running executable's file name without directory and extension ("Finisher").
std::string GetExecutableBaseName();
// The caption of the program's boxes: its base name, or "KestUnpack" when that cannot be had.
std::string ProgramCaption();

// The running executable's product version, "1.0.0.1"; empty when it has no version resource.
std::string GetModuleVersionString();

}  // namespace kest
