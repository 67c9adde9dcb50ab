#include "run/install_plan.h"

#include <map>
#include <memory>
#include <set>

#include "paths/dest_path_details.h"
#include "paths/registry_key.h"
#include "paths/registry_location.h"
#include "platform/platform.h"
#include "run/destination_resolution.h"
#include "run/install_run.h"
#include "run/target_replacement.h"
#include "script/client_kest_script.h"
#include "text/mbcs_search.h"

namespace {

// Where Windows keeps the renames it carries out at the next restart (below HKEY_LOCAL_MACHINE).
const char* const kPendingRenamesKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// The system's text for an error, on one line.
std::string SystemText(std::uint32_t code) {
    std::string text = kest::System().ErrorText(code);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text.empty() ? "error " + std::to_string(code) : text;
}

std::string LastErrorText() { return SystemText(kest::System().LastError()); }

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Windows compares paths without regard to case; the same spelling twice is what matters here.
std::string PathKey(const std::string& path) {
    std::string key = path;
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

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

class CPlanner {
  public:
    explicit CPlanner(IInstallWindow& answers) : m_answers(answers), m_files(kest::Files()) {}

    CInstallPlan Plan() {
        CInstallPlan plan;
        CClientKestScript script;
        CScriptDiagnostic diagnostic;
        script.SetDiagnostic(&diagnostic);
        std::unique_ptr<CKestFilesRecordList> records;
        plan.scriptLoaded = script.LoadScript(kScriptFileName, plan.creator, records) && records;
        if (!plan.scriptLoaded) {
            plan.scriptReason = ScriptReason(diagnostic);
            Decide(plan);
            return plan;
        }
        for (const auto& record : *records) plan.groups.push_back(PlanGroup(*record));
        Decide(plan);
        return plan;
    }

  private:
    static std::string ScriptReason(const CScriptDiagnostic& diagnostic) {
        return ScriptDiagnosticText(diagnostic, kScriptFileName);
    }

    CPlannedGroup PlanGroup(CKestFilesRecord& record) {
        CPlannedGroup group;
        group.name = record.GetGroupName();
        PlanDestination(record, group);
        for (const std::string& name : record.GetFiles()) {
            group.files.push_back(PlanFile(group, name));
        }
        group.stamp = PlanStamp(record.GetRegKey(), record.GetRegEntry());
        return group;
    }

    // The destination as an unattended run resolves it, and the levels it would create.
    void PlanDestination(CKestFilesRecord& record, CPlannedGroup& group) {
        CDestPathDetails* details = record.GetDetails();
        std::string path = details ? details->GetPath() : std::string(PATH_ERROR);
        if (path == PATH_ERROR) {
            group.destinationReason = FirstLine(DestinationNotFoundMessage(record));
            return;
        }
        if (!ConfirmDestination(m_answers, record, path)) {
            group.destinationReason = "nobody can confirm the destination";
            return;
        }
        group.destination = path;
        CDestinationDirectories directories;
        if (!details->GetDirectories(directories)) {
            group.destinationReason = FirstLine(kDestinationErrorMessage);
            return;
        }
        if (!directories.location.empty() && !IsDirectory(directories.location)) {
            group.destinationReason =
                "the location " + directories.location + " is not an existing folder";
            return;
        }
        PlanLevels(directories.path, group);
    }

    // Walks the levels as the run creates them: existing ones are passed, the first missing one
    // must be creatable in its folder, and every level below it is new.
    void PlanLevels(const std::string& path, CPlannedGroup& group) {
        std::vector<std::string> levels;
        std::string folder;  // the last level passed: it exists, or is planned
        bool folderPlanned = false;
        for (const std::string& level : DirectoryChainLevels(path)) {
            if (!levels.empty()) {
                levels.push_back(level);
                continue;
            }
            if (m_plannedFolders.count(PathKey(level))) {
                folder = level;
                folderPlanned = true;
                continue;
            }
            // Asked without its last backslash, which makes a file standing there look missing.
            const std::string name = IsDriveRoot(level) ? level : level.substr(0, level.size() - 1);
            kest::CPathInfo info;
            if (m_files.QueryPath(name, info)) {
                if (!info.isDirectory) {
                    group.destinationReason = level + " is a file, not a folder";
                    return;
                }
                folder = level;
                folderPlanned = false;
                continue;
            }
            const std::uint32_t error = kest::System().LastError();
            if (error != kest::kFileNotFound && error != kest::kFilePathNotFound) {
                group.destinationReason = level + ": " + SystemText(error);
                return;
            }
            if (folder.empty()) folder = FolderOfLevel(level);
            if (folder.empty()) {
                group.destinationReason = level + " does not exist: " + SystemText(error);
                return;
            }
            std::string reason;
            if (!folderPlanned && !CanAddTo(folder, reason)) {
                group.destinationReason = level + " cannot be created: " + reason;
                return;
            }
            levels.push_back(level);
        }
        for (const std::string& level : levels) m_plannedFolders.insert(PathKey(level));
        group.levels = levels;
        group.destinationUsable = true;
    }

    CPlannedFile PlanFile(const CPlannedGroup& group, const std::string& name) {
        CPlannedFile file;
        file.name = name;
        PlanSource(file);
        if (!group.destinationUsable) {
            file.target = CPlannedTarget::Blocked;
            file.targetReason = "the group has no destination";
        } else {
            PlanTarget(group.destination + name, file);
        }
        return file;
    }

    void PlanSource(CPlannedFile& file) {
        kest::CPathInfo info;
        if (!m_files.QueryPath(file.name, info)) {
            const std::uint32_t error = kest::System().LastError();
            const bool missing = error == kest::kFileNotFound || error == kest::kFilePathNotFound;
            file.source = missing ? CPlannedSource::Missing : CPlannedSource::Unreadable;
            file.sourceReason = SystemText(error);
        } else if (info.isDirectory) {
            file.source = CPlannedSource::Unreadable;
            file.sourceReason = "it is a folder";
        } else if (!m_files.ProbeAccess(file.name, kest::CAccessProbe::ReadSource)) {
            file.source = CPlannedSource::Unreadable;
            file.sourceReason = LastErrorText();
        } else {
            file.size = info.size;
        }
    }

    void PlanTarget(const std::string& target, CPlannedFile& file) {
        // The copy goes to a partial file beside the target: its folder must take new files.
        // The run creates no folder for a name's own sub folder.
        const std::string folder = FolderOf(target);
        const bool folderPlanned = m_plannedFolders.count(PathKey(folder)) > 0;
        std::string reason;
        if (!folderPlanned && !IsDirectory(folder)) {
            return Block(file, "the folder " + folder + " does not exist");
        }
        if (!folderPlanned && !CanAddTo(folder, reason)) return Block(file, reason);

        const bool plannedBefore = !m_plannedTargets.insert(PathKey(target)).second;
        if (plannedBefore) {
            file.target = CPlannedTarget::Replace;
            file.targetReason = "the run installs it before";
            return;
        }
        if (folderPlanned) return;  // new

        kest::CPathInfo info;
        if (!m_files.QueryPath(target, info)) {
            const std::uint32_t error = kest::System().LastError();
            if (error != kest::kFileNotFound) Block(file, SystemText(error));
            return;
        }
        if (info.isDirectory) return Block(file, target + " is a folder");
        file.target = info.isReadOnly ? CPlannedTarget::ReadOnlyReplace : CPlannedTarget::Replace;
        if (m_files.ProbeAccess(target, kest::CAccessProbe::ReplaceTarget)) return;

        // As the run tells a target in use: a sharing or lock violation, or access denied on a
        // file that is not read-only.
        const std::uint32_t error = kest::System().LastError();
        if (!IsTargetInUse(error, !info.isReadOnly)) return Block(file, SystemText(error));
        file.targetReason =
            error == kest::kFileAccessDenied
                ? "access is denied, which the run takes for a file in use: " + SystemText(error)
                : "another program is using it: " + SystemText(error);
        // The run then has Windows replace it at the next restart, which only a user who may
        // write the system's list of pending renames can ask for.
        if (!CanReplaceAtRestart(reason)) {
            return Block(file, file.targetReason + "; " + reason);
        }
        file.target = CPlannedTarget::InUse;
    }

    bool CanReplaceAtRestart(std::string& reason) {
        if (!m_restartChecked) {
            m_restartChecked = true;
            kest::IRegistry& registry = kest::Registry();
            CRegistryKey key(registry);
            const long rc =
                registry.OpenKeyWithAccess(RootKeyFromName("HKEY_LOCAL_MACHINE"),
                                           kPendingRenamesKey, kest::CKeyAccess::Write, key.Out());
            // Windows always has the key; where it is missing, the run would make it.
            if (rc != kest::kRegSuccess && rc != kest::kRegFileNotFound) {
                m_restartProblem = "its replacement at restart cannot be registered: " +
                                   SystemText(static_cast<std::uint32_t>(rc));
            }
        }
        reason = m_restartProblem;
        return reason.empty();
    }

    static void Block(CPlannedFile& file, const std::string& reason) {
        file.target = CPlannedTarget::Blocked;
        file.targetReason = reason;
    }

    // The stamp key is written when it can be opened for writing; a missing key when its nearest
    // existing parent lets keys be created below it. Nothing is created.
    CPlannedStamp PlanStamp(const std::string& keyPath, const std::string& entry) {
        CPlannedStamp stamp;
        stamp.key = keyPath;
        stamp.entry = entry;
        std::string rootName, subKey;
        SplitRegistryKeyPath(keyPath, &rootName, &subKey);
        const kest::RegKey root = RootKeyFromName(rootName);
        if (root == kest::kNoKey) {
            stamp.reason = "\"" + rootName + "\" is not a registry root: no stamp is written";
            return stamp;
        }
        kest::IRegistry& registry = kest::Registry();
        const CMbcsSearch search = CMbcsSearch::Active();
        std::string key = subKey;
        kest::CKeyAccess access = kest::CKeyAccess::Write;
        while (true) {
            CRegistryKey opened(registry);
            const long rc = registry.OpenKeyWithAccess(root, key, access, opened.Out());
            if (rc == kest::kRegSuccess) {
                stamp.writable = true;
                stamp.reason =
                    access == kest::CKeyAccess::Write
                        ? "the key exists"
                        : "the key is created below " + rootName + (key.empty() ? "" : "\\" + key);
                return stamp;
            }
            if (rc != kest::kRegFileNotFound || key.empty()) {
                stamp.reason = SystemText(static_cast<std::uint32_t>(rc));
                return stamp;
            }
            const std::size_t backslash = search.FindLast(key, '\\');
            key = backslash == CMbcsSearch::npos ? std::string() : key.substr(0, backslash);
            access = kest::CKeyAccess::CreateSubKey;
        }
    }

    bool IsDirectory(const std::string& path) {
        if (m_plannedFolders.count(PathKey(path))) return true;
        kest::CPathInfo info;
        return m_files.QueryPath(path, info) && info.isDirectory;
    }

    // Whether files and folders can be created in an existing folder; asked once per folder.
    bool CanAddTo(const std::string& folder, std::string& reason) {
        auto known = m_addable.find(PathKey(folder));
        if (known == m_addable.end()) {
            std::string text;
            if (!m_files.ProbeAccess(folder, kest::CAccessProbe::CreateInFolder)) {
                text = "nothing can be created in " + folder + ": " + LastErrorText();
            }
            known = m_addable.emplace(PathKey(folder), text).first;
        }
        reason = known->second;
        return reason.empty();
    }

    // The run's order: the first group that fails ends it, and a file in use needs a restart.
    // A script that is refused ends the run before anything else, and deletes nothing.
    static void Decide(CInstallPlan& plan) {
        const std::string cleanUp = "; the run would then delete the setup files";
        plan.outcome = CPlanOutcome::Failure;
        if (!plan.scriptLoaded) {
            plan.why = plan.scriptReason;
            return;
        }
        std::string restartWhy;
        for (const CPlannedGroup& group : plan.groups) {
            const std::string where = "group " + group.name;
            if (!group.destinationUsable) {
                plan.why = where + ": " + group.destinationReason + cleanUp;
                return;
            }
            for (const CPlannedFile& file : group.files) {
                const std::string at = where + ", file " + file.name + ": ";
                if (file.source == CPlannedSource::Missing) {
                    plan.why = at + "the source is missing" + cleanUp;
                    return;
                }
                if (file.source == CPlannedSource::Unreadable) {
                    plan.why = at + "the source cannot be read: " + file.sourceReason + cleanUp;
                    return;
                }
                if (file.target == CPlannedTarget::Blocked) {
                    plan.why = at + file.targetReason + cleanUp;
                    return;
                }
                if (file.target == CPlannedTarget::InUse && restartWhy.empty()) {
                    restartWhy = at + "in use, it would be replaced when Windows restarts";
                }
            }
        }
        plan.outcome = restartWhy.empty() ? CPlanOutcome::Success : CPlanOutcome::RestartNeeded;
        plan.why = restartWhy.empty() ? "every group would be installed" : restartWhy;
    }

    IInstallWindow& m_answers;
    kest::IFileSystem& m_files;
    std::set<std::string> m_plannedFolders;        // PathKey of the levels earlier groups create
    std::set<std::string> m_plannedTargets;        // PathKey of the targets already planned
    std::map<std::string, std::string> m_addable;  // folder -> why not (empty: it can)
    bool m_restartChecked = false;
    std::string m_restartProblem;  // why nothing can be replaced at restart (empty: it can)
};

}  // namespace

CInstallPlan PlanInstall(IInstallWindow& answers) { return CPlanner(answers).Plan(); }
