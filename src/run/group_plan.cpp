#include "run/group_plan.h"

#include "paths/dest_path_details.h"
#include "paths/path_rules.h"
#include "paths/registry_key.h"
#include "paths/registry_location.h"
#include "transaction/install_journal.h"
#include "transaction/pending_renames.h"
#include "text/mbcs_search.h"
#include "text/path_text.h"

namespace kest {

namespace {

// A file takes whole clusters; this much is counted for each at least, so that a plan does not
// promise space that the copies then miss.
constexpr std::uint64_t kClusterBytes = 4096;

std::uint64_t Clusters(std::uint64_t bytes) {
    return (bytes + kClusterBytes - 1) / kClusterBytes * kClusterBytes;
}

// The group's journal lies beside its copies until the group ends and takes room of its own:
// its header, and for each file the records that announce it and confirm it, counted as wide as
// they can be.
std::uint64_t JournalHeaderBytes(const std::string& destination) {
    CJournalHeader header;
    header.runId = ~std::uint64_t{0};
    header.folderName = "~kst00000000";
    header.destination = {~std::uint64_t{0}, ~std::uint64_t{0}};
    header.destinationPath = destination;
    return CJournalWriter().Header(header).size();
}
std::uint64_t JournalBytesOf(const std::string& name) {
    CFileStamp widest;
    widest.id = {~std::uint64_t{0}, ~std::uint64_t{0}};
    widest.size = ~std::uint64_t{0};
    widest.lastWrite = ~std::uint64_t{0};
    const CJournalRecord record{CJournalKind::Keep, "99999\\k4294967295", name, ~0u, widest};
    return 2 * CJournalWriter().Record(record).size();
}

std::string OneLineText(const CResult& failed) {
    return ErrorText(failed.Error(), CErrorTextForm::OneLine);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The text up to and including the last backslash: a file's folder; for a level (ending in a
// backslash) pass it without that backslash to get the folder it is created in.
std::string FolderOf(const std::string& path) {
    const std::size_t backslash = CMbcsSearch::Active().FindLast(path, '\\');
    return backslash == CMbcsSearch::npos ? std::string() : path.substr(0, backslash + 1);
}

bool IsDriveRoot(const std::string& level) { return level.size() == 3 && level[1] == ':'; }

// The folder in which a level would be created; empty for a drive's root, which cannot be.
std::string FolderOfLevel(const std::string& level) {
    if (IsDriveRoot(level)) return std::string();
    const std::string folder = FolderOf(level.substr(0, level.size() - 1));
    return folder.empty() ? std::string(".\\") : folder;
}

class CGroupPlanner {
  public:
    CGroupPlanner(CPlanContext& context, CPlannedGroup& group)
        : m_context(context), m_group(group), m_files(Files()) {}

    // The destination as looked up and answered; the lookup is not repeated here.
    void PlanDestination(const CDestinationLookup& lookup, const std::string& destination) {
        if (!lookup.found) {
            m_group.destinationReason = FirstLine(DestinationNotFoundMessage(lookup));
            return;
        }
        // A path that is not fully qualified would depend on the current drive and directory.
        if (!lookup.fromRegistry && !IsFullyQualifiedPath(destination)) {
            m_group.destination = destination;
            m_group.destinationReason = "the destination is not a fully qualified folder";
            return;
        }
        if (lookup.fromRegistry && !IsDirectory(lookup.location)) {
            m_group.destinationReason =
                "the location " + lookup.location + " is not an existing folder";
            return;
        }
        CPathProblem problem;
        m_group.destination = ResolveDirectory(destination, problem);
        if (problem.error != 0) {
            m_group.destinationReason = problem.reason;
            return;
        }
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
    void PlanSubFolders(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            const std::string folder = FolderOf(m_group.destination + name);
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
        file.targetPath = m_group.destination + name;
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
    void ReleaseJournal() {
        if (m_journalCounted != 0) m_context.freeBytes[m_journalVolume] += m_journalCounted;
        m_journalCounted = 0;
    }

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
        const CPathProblem nameProblem = NameProblem(file.name);
        if (nameProblem.error != 0) return Block(file, nameProblem.error, nameProblem.reason);
        if (target.size() > kMaxPathLength) {
            return Block(file, kFileNameTooLong, "the path is longer than 32,767 characters");
        }
        const std::string folder = FolderOf(target);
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
                             m_group.destination + " (a link leads there): a group is installed "
                             "whole or not at all on one volume only");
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
    // group needs room for every new file on the volume of its folder.
    void CountSpace(CPlannedFile& file, const std::string& folder) {
        const CPlanContext::CFolderVolume& volume = VolumeOf(folder);
        if (!volume.volume) return;  // unknown: nothing is refused
        auto known = m_context.freeBytes.find(*volume.volume);
        if (known == m_context.freeBytes.end()) {
            std::uint64_t bytes = 0;
            if (!m_files.FreeBytes(volume.existing, bytes)) return;  // unknown: nothing is refused
            known = m_context.freeBytes.emplace(*volume.volume, bytes).first;
        }
        if (m_journalBytes == 0) m_journalBytes = JournalHeaderBytes(m_group.destination);
        const std::uint64_t journalBytes = m_journalBytes + JournalBytesOf(file.name);
        const std::uint64_t journal = Clusters(journalBytes) - m_journalCounted;
        const std::uint64_t needed = Clusters(file.size) + journal;
        if (needed > known->second) {
            return Block(file, kFileDiskFull,
                         "the volume of " + folder + " has " + std::to_string(known->second) +
                             " bytes left for the group's files and its journal");
        }
        known->second -= needed;
        m_journalBytes = journalBytes;
        m_journalCounted += journal;
        m_journalVolume = *volume.volume;
    }

    // The volume of a target folder, through its nearest existing level (a folder that the run
    // creates is not there yet). A lookup opens each level on the way up: it is made once per
    // folder, not once per file.
    const CPlanContext::CFolderVolume& VolumeOf(const std::string& folder) {
        auto found = m_context.folderVolumes.find(PathKey(folder));
        if (found != m_context.folderVolumes.end()) return found->second;
        CPlanContext::CFolderVolume volume;
        std::string existing = folder;
        // The same identities that tell whether a target may be its source: asked once a folder.
        while (!FolderIdentity(existing)) {
            const std::string up = FolderOfLevel(existing);
            if (up.empty() || up == existing || up == ".\\") break;
            existing = up;
        }
        if (const std::optional<CFileIdentity>& id = FolderIdentity(existing))
            volume.volume = id->volume;
        volume.existing = existing;
        return m_context.folderVolumes.emplace(PathKey(folder), volume).first->second;
    }

    // False only when both volumes are known and differ.
    bool OnDestinationVolume(const std::string& folder) {
        const std::optional<std::uint64_t> here = VolumeOf(folder).volume;
        const std::optional<std::uint64_t> destination = VolumeOf(m_group.destination).volume;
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

    const std::optional<CFileIdentity>& FolderIdentity(const std::string& folder) {
        auto known = m_context.folderIdentities.find(PathKey(folder));
        if (known != m_context.folderIdentities.end()) return known->second;
        std::optional<CFileIdentity> identity;
        CFileIdentity id;
        if (m_files.GetFileIdentity(folder, id)) identity = id;
        return m_context.folderIdentities.emplace(PathKey(folder), identity).first->second;
    }

    // False when the target's folder and the source's are known to be two folders; a file can
    // only be itself through one folder (a second name of the source elsewhere is a file of
    // its own once replaced).
    bool MayBeTheSource(const std::string& targetFolder, const std::string& name) {
        const std::string sourceFolder = FolderOf(name);
        const std::optional<CFileIdentity>& target = FolderIdentity(targetFolder);
        const std::optional<CFileIdentity>& source =
            FolderIdentity(sourceFolder.empty() ? std::string(".") : sourceFolder);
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
    std::uint32_t m_sourceError = 0;
    std::uint64_t m_journalBytes = 0;    // the group's journal so far (0: not begun)
    std::uint64_t m_journalCounted = 0;  // the room counted for it
    std::uint64_t m_journalVolume = 0;
};

}  // namespace

CPlannedGroup PlanGroup(const CKestFilesRecord& record, const CDestinationLookup& lookup,
                        const std::string& destination, CPlanContext& context) {
    CPlannedGroup group;
    group.name = record.GetGroupName();
    group.lookup = lookup;
    CGroupPlanner planner(context, group);
    planner.PlanDestination(lookup, destination);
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

CStampTarget StampTargetOf(const std::string& keyPath, const std::string& entry) {
    CStampTarget target;
    SplitRegistryKeyPath(keyPath, &target.rootName, &target.subKey);
    target.root = RootKeyFromName(target.rootName);
    if (target.root == kNoKey) {
        target.problem = CStampTarget::CProblem::UnknownRoot;
        return target;
    }
    target.reason = StampKeyProblem(target.subKey, entry);
    if (!target.reason.empty()) target.problem = CStampTarget::CProblem::BadKeyOrEntry;
    return target;
}

// The stamp key is written when it can be opened for writing; a missing key when its nearest
// existing parent lets keys be created below it. Nothing is created.
CPlannedStamp PlanStamp(const std::string& keyPath, const std::string& entry) {
    CPlannedStamp stamp;
    stamp.key = keyPath;
    stamp.entry = entry;
    const CStampTarget target = StampTargetOf(keyPath, entry);
    const std::string& rootName = target.rootName;
    if (target.problem == CStampTarget::CProblem::UnknownRoot) {
        stamp.reason = "\"" + rootName + "\" is not a registry root: no stamp is written";
        return stamp;
    }
    if (target.problem == CStampTarget::CProblem::BadKeyOrEntry) {
        stamp.reason = target.reason;
        return stamp;
    }
    const RegKey root = target.root;
    IRegistry& registry = Registry();
    const CMbcsSearch search = CMbcsSearch::Active();
    std::string key = target.subKey;
    CKeyAccess access = CKeyAccess::Write;
    while (true) {
        CRegistryKey opened(registry);
        const long rc = registry.OpenKeyWithAccess(root, key, access, opened.Out());
        if (rc == kRegSuccess) {
            stamp.writable = true;
            stamp.reason = access == CKeyAccess::Write ? "the key exists"
                                                       : "the key is created below " + rootName +
                                                             (key.empty() ? "" : "\\" + key);
            return stamp;
        }
        if (rc != kRegFileNotFound || key.empty()) {
            stamp.reason = ErrorText(RegistryError(rc, "RegOpenKeyEx"), CErrorTextForm::OneLine);
            return stamp;
        }
        const std::size_t backslash = search.FindLast(key, '\\');
        key = backslash == CMbcsSearch::npos ? std::string() : key.substr(0, backslash);
        access = CKeyAccess::CreateSubKey;
    }
}

}  // namespace kest
