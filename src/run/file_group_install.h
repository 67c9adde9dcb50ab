// Installing one file group: its destination, its plan carried out as one transaction, and its
// last-update stamp.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "run/group_plan.h"
#include "run/install_window.h"
#include "run/installed_targets.h"
#include "transaction/pending_renames.h"
#include "run/run_outcome.h"
#include "script/kest_files_record.h"

namespace kest {

// The stamp's format: "14:05 03-07-2002".
extern const char* const kStampFormat;

// The pauses, in milliseconds, between the tries to replace a target in use before the user is
// asked: growing, about two seconds in all, time for a closing program to let go of its files.
extern const unsigned kInUseRetryPausesMs[5];

// What the run keeps from one group to the next.
struct CRunState {
    CInstalledTargets installed;
    CPendingRenames pending;
    // The run's log file, which no group may install over.
    std::optional<CFileIdentity> logFile;
};

// Applies the group's part of the run's plan: `planned` is what the plan foresaw. Where the user
// chose another folder or dead runs' leftovers were recovered in the destination, the group is
// planned again through PlanGroup just before it, and the log notes where the new plan differs.
// Returns SETUP_RESULT_SUCCESS (with whether a file waits for the restart),
// SETUP_RESULT_GROUP_FAILED (already reported; the group's files are as they were) or
// SETUP_RESULT_CANCELLED (the destination question was cancelled, or a stop was requested; the
// group's files are as they were).
CGroupResult InstallFileGroup(const CInstallWindow& window, CKestFilesRecord& record,
                              const CPlannedGroup& planned, CRunState& state);

// Where `replanned` differs from `planned` (the destination, its levels, a file's state), one
// line each; nothing when they agree or the destination was changed by the user's answer.
std::vector<std::string> PlanDifferences(const CPlannedGroup& planned,
                                         const CPlannedGroup& replanned);

}  // namespace kest
