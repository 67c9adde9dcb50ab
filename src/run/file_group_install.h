// Installing one file group: its destination, its plan carried out as one transaction, and its
// last-update stamp.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "run/install_window.h"
#include "run/installed_targets.h"
#include "run/pending_renames.h"
#include "script/kest_files_record.h"

namespace kest {

// The stamp's format: "14:05 03-07-2002".
extern const char* const kStampFormat;

// The pauses, in milliseconds, between the tries to replace a target in use before the user is
// asked: growing, about two seconds in all, time for a closing program to let go of its files.
extern const unsigned kInUseRetryPausesMs[5];

// What the run keeps from one group to the next.
struct CRunState {
    // A file waits to be replaced at the next restart.
    bool restartNeeded = false;
    CInstalledTargets installed;
    CPendingRenames pending;
    // The run's log file, which no group may install over.
    std::optional<CFileIdentity> logFile;
};

// SETUP_RESULT_SUCCESS, SETUP_RESULT_GROUP_FAILED (already reported; the group's files are as
// they were) or SETUP_RESULT_CANCELLED (the destination question was cancelled, or a stop was
// requested; the group's files are as they were).
int InstallFileGroup(const CInstallWindow& window, CKestFilesRecord& record, CRunState& state);

}  // namespace kest
