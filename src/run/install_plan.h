// The check before a run (/WHATIF): what an unattended run would do with the setup folder in the
// current directory, and whether it would succeed, found without writing anything. It reads the
// script as the run does, resolves each group's destination through the same details and
// answers, and then only queries: paths, a probing open of sources, targets and folders, and
// registry keys opened with the access a write would need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/install_window.h"

enum class CPlannedSource {
    Present,
    Missing,     // no such file in the setup folder
    Unreadable,  // there, but it cannot be opened for the copy (or it is a folder)
};

enum class CPlannedTarget {
    New,              // nothing there yet
    Replace,          // an older file is replaced
    ReadOnlyReplace,  // a read-only file is replaced (its attribute is reset first)
    InUse,            // another program holds it: replaced when Windows restarts
    Blocked,          // cannot be written (a folder is missing, access is denied, ...)
};

struct CPlannedFile {
    std::string name;  // as the group lists it: the source in the setup folder
    CPlannedSource source = CPlannedSource::Present;
    std::uint64_t size = 0;  // of a present source
    std::string sourceReason;
    CPlannedTarget target = CPlannedTarget::New;
    std::string targetReason;  // why it is in use or blocked
};

struct CPlannedStamp {
    std::string key;    // the group's REG_KEY
    std::string entry;  // its REG_ENTRY
    bool writable = false;
    std::string reason;  // what would be created, or why the stamp cannot be written
};

struct CPlannedGroup {
    std::string name;
    // The destination (ending in a backslash), as far as it was found.
    std::string destination;
    bool destinationUsable = false;
    std::string destinationReason;    // why the destination cannot be used
    std::vector<std::string> levels;  // the directories that would be created, from the left
    std::vector<CPlannedFile> files;
    CPlannedStamp stamp;
};

enum class CPlanOutcome {
    Success,
    RestartNeeded,  // it would succeed, with files replaced when Windows restarts
    Failure,
};

struct CInstallPlan {
    bool scriptLoaded = false;
    std::string scriptReason;  // why the script was refused
    std::string creator;
    // Every group, also those after one that would fail (the run would stop before them).
    std::vector<CPlannedGroup> groups;
    CPlanOutcome outcome = CPlanOutcome::Failure;
    std::string why;  // where and why the run would fail or need a restart
};

// Plans the run of the setup script in the current directory. `answers` answers the destination
// questions as the unattended run's window would (the proposed path, or /DIR); nothing else of it
// is used. Never throws for a failure that a user can meet.
CInstallPlan PlanInstall(IInstallWindow& answers);
