#include "run/group_plan.h"

#include <set>

#include "paths/dest_path_details.h"
#include "paths/path_rules.h"
#include "paths/registry_key.h"
#include "paths/registry_location.h"
#include "run/volume_room.h"
#include "text/mbcs_search.h"
#include "text/path_text.h"
#include "transaction/pending_renames.h"

namespace kest {

namespace {

std::string OneLineText(const CResult& failed) {
    return ErrorText(failed.Error(), CErrorTextForm::OneLine);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class CGroupPlanner {
  public:
    CGroupPlanner(CPlanContext& context, CPlannedGroup& group)
        : m_context(context), m_group(group), m_files(Files()), m_room(context, m_files) {}

    // The destination as looked up and answered; the lookup is not repeated here. A
    // registry-relative group's folder is its SUB_DIR below the location.
    void PlanDestination(const CDestinationLookup& lookup, const std::string& destination,
                         const std::string& subDir) {
        if (!lookup.found) {
            m_group.destinationReason = FirstLine(DestinationNotFoundMessage(lookup));
            return;
        }
        // The rules that the check of a script applies too, before anything is looked at.
        const CDestinationCheck checked = lookup.fromRegistry
                                              ? CheckDestination(lookup.location, subDir)
                                              : CheckDestination(std::string(), destination);
        if (checked.problem.error != 0) {
            m_group.destination = checked.resolved;
            m_group.destinationReason = checked.problem.reason;
            return;
        }
        if (lookup.fromRegistry && !IsDirectory(lookup.location)) {
            m_group.destinationReason =
                "the location " + lookup.location + " is not an existing folder";
            return;
        }
        m_group.destination = checked.resolved;
        PlanLevels(m_group.destination);
        if (!m_group.destinationReason.empty()) return;
        m_group.destinationUsable = true;
        m_group.leftovers = FindLeftovers(m_group.destination);
        // The run recovers them before it plans; a plan made before sees what that leaves.
        const CRecoveryEffects effects = PredictRecovery(m_group.destination, m_group.leftovers);
        for (const std::string& target : effects.removed)
            m_context.recoveredTargets[PathKey(target)] = false;
        for (const std::string& target : effects.restored)
            m_context.recoveredTargets[PathKey(target)] = true;
    }

    // The levels of every file's folder below the destination ("res\a.ico" needs "res\").
    // A name that no file can have is refused with its file, and none of its folders is made.
    void PlanSubFolders(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            if (FileNameProblem(name).error != 0) continue;
            const std::string folder = FolderOfPath(m_group.destination + InstalledName(name));
            if (folder.size() <= m_group.destination.size()) continue;
            PlanLevels(folder);
            if (!m_group.destinationReason.empty()) {
                m_group.destinationUsable = false;
                return;
            }
        }
    }

    CPlannedFile PlanFile(const std::string& name) {
        CPlannedFile file;
        file.name = name;
        file.targetPath = m_group.destination + InstalledName(name);
        PlanSource(file);
        if (!m_group.destinationUsable) {
            Block(file, 0, "the group has no destination");
        } else {
            PlanTarget(file);
        }
        // The copy meets a source that is not there before anything else, except a name that
        // no file can have.
        const bool nameRefused = file.target == CPlannedTarget::Blocked &&
                                 (file.error == kFileNameTooLong || file.error == kFileInvalidName);
        if (file.source != CPlannedSource::Present && file.target != CPlannedTarget::InPlace &&
            !nameRefused) {
            file.error = m_sourceError;
        }
        return file;
    }

    // The journal goes when the group ends: later groups have its room again.
    void ReleaseJournal() { m_room.ReleaseJournal(); }

  private:
    // Walks the levels as the run creates them: existing ones are passed, the first missing one
    // must be creatable in its folder, and every level below it is new.
    void PlanLevels(const std::string& path) {
        std::string folder;  // the last level passed: it exists, or is planned
        bool folderPlanned = false;
        bool creating = false;
        for (const std::string& level : DirectoryChainLevels(path)) {
            if (creating || m_context.plannedFolders.count(PathKey(level))) {
                if (creating) AddLevel(level);
                folder = level;
                folderPlanned = true;
                continue;
            }
            // Asked without its last backslash, which makes a file standing there look missing.
            const std::string name = IsDriveRoot(level) ? level : level.substr(0, level.size() - 1);
            CPathInfo info;
            const CResult queried = m_files.QueryPath(name, info);
            if (queried) {
                if (!info.isDirectory) {
                    m_group.destinationReason = level + " is a file, not a folder";
                    return;
                }
                // The books act on levels below the destination through handles that never
                // follow a link: the files below one are refused (PlanTarget).
                if ((info.attributes & kAttributeReparsePoint) && IsBelowDestination(level))
                    m_linkedLevels.insert(PathKey(level));
                folder = level;
                folderPlanned = false;
                continue;
            }
            const std::uint32_t error = queried.Code();
            if (error != kFileNotFound && error != kFilePathNotFound) {
                m_group.destinationReason = level + ": " + OneLineText(queried);
                return;
            }
            if (folder.empty()) folder = FolderOfLevel(level);
            if (folder.empty()) {
                m_group.destinationReason = level + " does not exist: " + OneLineText(queried);
                return;
            }
            std::string reason;
            if (!folderPlanned && !CanAddTo(folder, reason)) {
                m_group.destinationReason = level + " cannot be created: " + reason;
                return;
            }
            AddLevel(level);
            creating = true;
        }
    }

    // The first level of `folder` below the destination that is a link; empty when none is.
    std::string LinkedLevelOf(const std::string& folder) const {
        if (m_linkedLevels.empty()) return std::string();
        for (const std::string& level : DirectoryChainLevels(folder)) {
            if (m_linkedLevels.count(PathKey(level))) return level;
        }
        return std::string();
    }

    bool IsBelowDestination(const std::string& level) const {
        const std::string& destination = m_group.destination;
        return !destination.empty() && level.size() > destination.size() &&
               PathKey(level.substr(0, destination.size())) == PathKey(destination);
    }

    void AddLevel(const std::string& level) {
        if (m_context.plannedFolders.insert(PathKey(level)).second) m_group.levels.push_back(level);
    }

    void PlanSource(CPlannedFile& file) {
        CPathInfo info;
        const CResult queried = m_files.QueryPath(file.name, info);
        if (!queried) {
            m_sourceError = queried.Code();
            const bool missing =
                m_sourceError == kFileNotFound || m_sourceError == kFilePathNotFound;
            file.source = missing ? CPlannedSource::Missing : CPlannedSource::Unreadable;
            file.sourceReason = OneLineText(queried);
            return;
        }
        if (info.isDirectory) {
            m_sourceError = kFileAccessDenied;
            file.source = CPlannedSource::Unreadable;
            file.sourceReason = "it is a folder";
            return;
        }
        const CResult probed = m_files.ProbeAccess(file.name, CAccessProbe::ReadSource);
        if (!probed) {
            m_sourceError = probed.Code();
            file.source = CPlannedSource::Unreadable;
            file.sourceReason = OneLineText(probed);
        } else {
            file.size = info.size;
        }
    }

    void PlanTarget(CPlannedFile& file) {
        const std::string& target = file.targetPath;
        const CPathProblem nameProblem = FileNameProblem(file.name);
        if (nameProblem.error != 0) return Block(file, nameProblem.error, nameProblem.reason);
        if (target.size() > kMaxPathLength) {
            return Block(file, kFileNameTooLong, "the path is longer than 32,767 characters");
        }
        const std::string folder = FolderOfPath(target);
        const bool folderPlanned = m_context.plannedFolders.count(PathKey(folder)) > 0;
        std::string reason;
        if (!folderPlanned && !IsExistingFolder(folder)) {
            return Block(file, kFilePathNotFound, "the folder " + folder + " does not exist");
        }
        if (!folderPlanned && !CanAddTo(folder, reason)) {
            return Block(file, kFileAccessDenied, reason);
        }

        // A destination in the setup folder may name the source itself: it is in place already.
        // Only a target in the source's own folder (however that folder is spelled or linked)
        // can be the source, so the files' identities are asked for there alone: each costs a
        // query of the volume under Wine.
        if (!folderPlanned && MayBeTheSource(folder, file.name)) {
            CFileIdentity sourceId;
            CFileIdentity targetId;
            if (m_files.GetFileIdentity(target, targetId) &&
                m_files.GetFileIdentity(file.name, sourceId) && sourceId == targetId) {
                file.target = CPlannedTarget::InPlace;
                file.targetReason = "the target is the source itself: it is left in place";
                return;
            }
        }
        if (file.source != CPlannedSource::Present) return;
        // Copies are renamed into place from the private folder in the destination, and the
        // books that put a group back keep to that folder's volume.
        if (!OnDestinationVolume(folder)) {
            return Block(file, kFileNotSameDevice,
                         "the folder " + folder + " is on another volume than the destination " +
                             m_group.destination +
                             " (a link leads there): a group is installed "
                             "whole or not at all on one volume only");
        }
        // Copies are placed and put back through the levels below the destination, opened
        // without following a link: a group could be neither placed nor put back through one.
        const std::string linked = LinkedLevelOf(folder);
        if (!linked.empty()) {
            return Block(file, kFileIsALink,
                         "the folder " + linked +
                             " is a link: a group is installed only into real folders below "
                             "its destination");
        }

        if (!m_context.plannedTargets.insert(PathKey(target)).second) {
            file.target = CPlannedTarget::Replace;
            file.targetReason = "the run installs it before";
            return;
        }
        const auto recovered = m_context.recoveredTargets.find(PathKey(target));
        if (recovered != m_context.recoveredTargets.end()) {
            file.target = recovered->second ? CPlannedTarget::Replace : CPlannedTarget::New;
            file.targetReason = recovered->second ? "the recovery puts the earlier file back first"
                                                  : "the recovery removes a dead run's file first";
        } else if (!folderPlanned) {
            CPathInfo info;
            const CResult queried = m_files.QueryPath(target, info);
            if (!queried) {
                if (queried.Code() != kFileNotFound)
                    return Block(file, queried.Code(), OneLineText(queried));
            } else if (info.isDirectory) {
                return Block(file, kFileAccessDenied, target + " is a folder");
            } else {
                file.target =
                    info.isReadOnly ? CPlannedTarget::ReadOnlyReplace : CPlannedTarget::Replace;
                const CResult probed = m_files.ProbeAccess(target, CAccessProbe::ReplaceTarget);
                if (!probed) {
                    const std::uint32_t error = probed.Code();
                    if (!IsTargetInUse(error)) return Block(file, error, OneLineText(probed));
                    // The run holds its /LOG file open, so that file is always in use here.
                    if (IsTheRunsLog(target)) {
                        return Block(file, kFileSharingViolation, "it is the run's own /LOG file");
                    }
                    file.targetReason = "another program is using it: " + OneLineText(probed);
                    // The run then has Windows replace it at the next restart, which only a
                    // user who may write the system's list of pending renames can ask for.
                    if (!CanReplaceAtRestart(reason)) {
                        return Block(file, error, file.targetReason + "; " + reason);
                    }
                    file.target = CPlannedTarget::InUse;
                }
            }
        }
        CountSpace(file, folder);
    }

    // The copies of a group all exist beside the files they replace until the group ends: the
    // group needs room for every new file and for its journal on the volume of its folder.
    void CountSpace(CPlannedFile& file, const std::string& folder) {
        const std::string shortOfRoom =
            m_room.Take(m_group.destination, folder, file.name, file.size);
        if (!shortOfRoom.empty()) Block(file, kFileDiskFull, shortOfRoom);
    }

    // False only when both volumes are known and differ.
    bool OnDestinationVolume(const std::string& folder) {
        const std::optional<std::uint64_t> here = m_room.VolumeOf(folder);
        const std::optional<std::uint64_t> destination = m_room.VolumeOf(m_group.destination);
        return !here || !destination || *here == *destination;
    }

    bool CanReplaceAtRestart(std::string& reason) {
        if (!m_context.restartChecked) {
            m_context.restartChecked = true;
            IRegistry& registry = Registry();
            CRegistryKey key(registry);
            const long rc =
                registry.OpenKeyWithAccess(RootKeyFromName("HKEY_LOCAL_MACHINE"),
                                           kPendingRenamesKey, CKeyAccess::Write, key.Out());
            // Windows always has the key; where it is missing, the run would make it.
            if (rc != kRegSuccess && rc != kRegFileNotFound) {
                m_context.restartProblem =
                    "its replacement at restart cannot be registered: " +
                    ErrorText(RegistryError(rc, "RegOpenKeyEx"), CErrorTextForm::OneLine);
            } else {
                // A list that is not well formed is never written, so nothing can wait in it.
                const std::string problem = PendingListProblem();
                if (!problem.empty()) {
                    m_context.restartProblem =
                        "its replacement at restart cannot be registered: " + problem;
                }
            }
        }
        reason = m_context.restartProblem;
        return reason.empty();
    }

    static void Block(CPlannedFile& file, std::uint32_t error, const std::string& reason) {
        file.target = CPlannedTarget::Blocked;
        file.targetReason = reason;
        file.error = error;
    }

    bool IsDirectory(const std::string& path) {
        if (m_context.plannedFolders.count(PathKey(path))) return true;
        CPathInfo info;
        return m_files.QueryPath(path, info) && info.isDirectory;
    }

    // A target's folder, asked once per folder.
    bool IsExistingFolder(const std::string& folder) {
        if (m_context.existingFolders.count(PathKey(folder))) return true;
        if (!IsDirectory(folder)) return false;
        m_context.existingFolders.insert(PathKey(folder));
        return true;
    }

    // False when the target's folder and the source's are known to be two folders; a file can
    // only be itself through one folder (a second name of the source elsewhere is a file of
    // its own once replaced).
    bool MayBeTheSource(const std::string& targetFolder, const std::string& name) {
        const std::string sourceFolder = FolderOfPath(InstalledName(name));
        const std::optional<CFileIdentity>& target =
            FolderIdentityOf(m_context, m_files, targetFolder);
        const std::optional<CFileIdentity>& source = FolderIdentityOf(
            m_context, m_files, sourceFolder.empty() ? std::string(".") : sourceFolder);
        return !target || !source || *target == *source;
    }

    bool IsTheRunsLog(const std::string& target) {
        CFileIdentity id;
        return m_context.logFile && m_files.GetFileIdentity(target, id) && id == *m_context.logFile;
    }

    // Whether files and folders can be created in an existing folder; asked once per folder.
    bool CanAddTo(const std::string& folder, std::string& reason) {
        auto known = m_context.addable.find(PathKey(folder));
        if (known == m_context.addable.end()) {
            std::string text;
            const CResult probed = m_files.ProbeAccess(folder, CAccessProbe::CreateInFolder);
            if (!probed) text = "nothing can be created in " + folder + ": " + OneLineText(probed);
            known = m_context.addable.emplace(PathKey(folder), text).first;
        }
        reason = known->second;
        return reason.empty();
    }

    CPlanContext& m_context;
    CPlannedGroup& m_group;
    IFileSystem& m_files;
    CVolumeRoom m_room;
    std::set<std::string> m_linkedLevels;  // below the destination, by PathKey
    std::uint32_t m_sourceError = 0;
};

}  // namespace

CPlannedGroup PlanGroup(const CKestFilesRecord& record, const CDestinationLookup& lookup,
                        const std::string& destination, CPlanContext& context) {
    CPlannedGroup group;
    group.name = record.GetGroupName();
    group.lookup = lookup;
    group.answered = destination;
    CGroupPlanner planner(context, group);
    const CDestPathDetails* details = record.GetDetails();
    planner.PlanDestination(lookup, destination, details ? details->GetSubDir() : std::string());
    if (group.destinationUsable) planner.PlanSubFolders(record.GetFiles());
    for (const std::string& name : record.GetFiles()) group.files.push_back(planner.PlanFile(name));
    planner.ReleaseJournal();
    group.stamp = PlanStamp(record.GetRegKey(), record.GetRegEntry());
    return group;
}

CFileStep StepOf(const CPlannedFile& file) {
    if (file.target == CPlannedTarget::InPlace) return CFileStep::LeaveInPlace;
    if (file.source != CPlannedSource::Present || file.target == CPlannedTarget::Blocked)
        return CFileStep::Fail;
    return file.target == CPlannedTarget::InUse ? CFileStep::InstallAtRestart : CFileStep::Install;
}

const char* PlannedFileWord(const CPlannedFile& file) {
    if (file.source == CPlannedSource::Missing) return "MISSING";
    if (file.source == CPlannedSource::Unreadable) return "UNREADABLE";
    switch (file.target) {
        case CPlannedTarget::New:
            return "NEW";
        case CPlannedTarget::Replace:
            return "REPLACE";
        case CPlannedTarget::ReadOnlyReplace:
            return "READONLY";
        case CPlannedTarget::InPlace:
            return "INPLACE";
        case CPlannedTarget::InUse:
            return "INUSE";
        case CPlannedTarget::Blocked:
            return "BLOCKED";
    }
    return "BLOCKED";
}

std::uint32_t FailureErrorOf(const CPlannedFile& file) {
    return file.error ? file.error : kFileAccessDenied;
}

}  // namespace kest
