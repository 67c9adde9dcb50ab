// The one place that decides what happens to a file group: its destination and the levels to
// create, the leftovers of dead runs to recover first, the state of every target, and its stamp.
// The run carries the plan out step by step; the check before a run (/WHATIF) prints it. Only
// queries are made here: paths, probing opens of sources, targets and folders, free space, and
// registry keys opened with the access a write would need.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/leftovers.h"
#include "script/kest_files_record.h"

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

struct CPlannedStamp {
    std::string key;    // the group's REG_KEY
    std::string entry;  // its REG_ENTRY
    bool writable = false;
    std::string reason;  // what would be created, or why the stamp cannot be written
};

struct CPlannedGroup {
    std::string name;
    // The destination (ending in a backslash) as far as it was found, resolved as the run uses it.
    std::string destination;
    bool destinationUsable = false;
    std::string destinationReason;     // why the destination cannot be used
    std::vector<std::string> levels;   // the directories to create, from the left
    std::vector<CLeftover> leftovers;  // dead runs' folders in the destination
    std::vector<CPlannedFile> files;
    CPlannedStamp stamp;
};

// What the plans of earlier groups leave for later ones, for a check of the whole script before
// a run; the run plans each group against the disk as it is, with a context of its own.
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

// True when a replacement failed because another program holds the target: a sharing or lock
// violation, or a file mapped into a process.
bool IsTargetInUse(std::uint32_t error);

// The plan of `record`'s group with `destination` (as resolved and confirmed; PATH_ERROR when
// there is none). Nothing is written.
CPlannedGroup PlanGroup(CKestFilesRecord& record, const std::string& destination,
                        CPlanContext& context);
// The plan of the group's stamp: whether its key can be written, created or not at all.
CPlannedStamp PlanStamp(const std::string& keyPath, const std::string& entry);

}  // namespace kest
