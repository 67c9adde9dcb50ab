// The one place that decides what happens to a file group: its destination and the levels to
// create, the leftovers of dead runs to recover first, the state of every target, and its stamp.
// The run carries the plan out step by step; the check before a run (/WHATIF) prints it. Only
// queries are made here: paths, probing opens of sources, targets and folders, free space, and
// registry keys opened with the access a write would need (stamp_plan.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/destination_resolution.h"
#include "run/stamp_plan.h"
#include "script/kest_files_record.h"
#include "transaction/group_transaction.h"
#include "transaction/leftovers.h"

namespace kest {

enum class CPlannedSource {
    Present,
    Missing,     // no such file in the setup folder
    Unreadable,  // there, but it cannot be opened for the copy (or it is a folder)
};

enum class CPlannedTarget {
    New,              // nothing there yet
    Replace,          // an older file is replaced
    ReadOnlyReplace,  // a read-only file is replaced (its attribute is reset first)
    InPlace,          // the target is the source itself (a destination in the setup folder)
    InUse,            // another program holds it: waited for, asked about, or replaced at restart
    Blocked,          // cannot be written (a folder is in the way, access is denied, ...)
};

struct CPlannedFile {
    std::string name;  // as the group lists it: the source in the setup folder
    CPlannedSource source = CPlannedSource::Present;
    std::uint64_t size = 0;  // of a present source
    std::string sourceReason;
    CPlannedTarget target = CPlannedTarget::New;
    std::string targetReason;  // why it is in use or blocked, or what else is known
    std::string targetPath;    // the destination followed by the name
    // The system error that the run reports for a source that is not present or a blocked
    // target (0 when there is none).
    std::uint32_t error = 0;
};

struct CPlannedGroup {
    std::string name;
    CDestinationLookup lookup;  // the destination as the group's details give it
    std::string answered;       // the destination as confirmed (or proposed), before resolving
    // The destination (ending in a backslash) as far as it was found, resolved as the run uses it.
    std::string destination;
    bool destinationUsable = false;
    std::string destinationReason;     // why the destination cannot be used
    std::vector<std::string> levels;   // the directories to create, from the left
    std::vector<CLeftover> leftovers;  // dead runs' folders in the destination
    std::vector<CPlannedFile> files;
    CPlannedStamp stamp;
};

// What the plans of earlier groups leave for later ones, for the plan of the whole script; a group
// planned again just before it is planned against the disk as it is, with a context of its own.
class CPlanContext {
  public:
    std::set<std::string> plannedFolders;              // levels that earlier groups create
    std::set<std::string> plannedTargets;              // targets planned before
    std::map<std::string, std::string> addable;        // folder -> why nothing can be made there
    std::map<std::uint64_t, std::uint64_t> freeBytes;  // volume -> bytes left
    // A target folder's volume and its nearest existing level, found once per folder.
    struct CFolderVolume {
        std::optional<std::uint64_t> volume;  // none: not found, and nothing is refused
        std::string existing;
    };
    std::map<std::string, CFolderVolume> folderVolumes;
    // Folders' identities (none where a folder has none), found once per folder.
    std::map<std::string, std::optional<CFileIdentity>> folderIdentities;
    std::set<std::string> existingFolders;  // target folders found to be folders
    bool restartChecked = false;
    std::string restartProblem;  // why nothing can be replaced at restart (empty: it can)
    // Targets that recovering dead runs' leftovers removes (false) or puts a file back at (true),
    // for a plan made before the recovery.
    std::map<std::string, bool> recoveredTargets;
    // The identity of the file that the run writes its log to, when there is one: never a target.
    std::optional<CFileIdentity> logFile;
};

// The plan of `record`'s group, looked up as `lookup` says and answered with `destination` (the
// proposed path, or the answer to its confirmation). Nothing is written.
CPlannedGroup PlanGroup(const CKestFilesRecord& record, const CDestinationLookup& lookup,
                        const std::string& destination, CPlanContext& context);

// What the run does with one planned file: the one rule that the run applies and that the plan's
// predicted outcome follows.
enum class CFileStep {
    LeaveInPlace,      // the target is the source itself
    Install,           // copied in and renamed over its target
    InstallAtRestart,  // the same, but its target is held: it may wait for the next restart
    Fail,              // the group fails with the file's error
};
CFileStep StepOf(const CPlannedFile& file);
// A file's state in one word, as /WHATIF prints it: a source that is not there decides it before
// its target does (MISSING, UNREADABLE; else NEW, REPLACE, READONLY, INPLACE, INUSE, BLOCKED).
const char* PlannedFileWord(const CPlannedFile& file);
// The system error that a failing file reports.
std::uint32_t FailureErrorOf(const CPlannedFile& file);

}  // namespace kest
