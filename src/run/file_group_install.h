// Installing one file group: its destination, its files, and its last-update stamp.
#pragma once

#include <string>

#include "run/install_window.h"
#include "run/installed_targets.h"
#include "script/kest_files_record.h"

// The stamp's format: "14:05 03-07-2002".
extern const char* const kStampFormat;

// What the run keeps from one group to the next.
struct CRunState {
    // A file waits to be replaced at the next restart.
    bool restartNeeded = false;
    CInstalledTargets installed;
};

// SETUP_RESULT_SUCCESS, SETUP_RESULT_GROUP_FAILED (already reported) or SETUP_RESULT_CANCELLED
// (the destination question was cancelled, or a stop was requested).
int InstallFileGroup(IInstallWindow& window, CKestFilesRecord& record, CRunState& state);
