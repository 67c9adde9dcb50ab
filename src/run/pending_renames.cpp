#include "run/pending_renames.h"

#include <functional>
#include <memory>
#include <utility>

#include "paths/path_rules.h"
#include "paths/registry_key.h"
#include "paths/registry_location.h"
#include "platform/platform.h"

namespace kest {

const char* const kPendingRenamesKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

namespace {

const char* const kPendingValue = "PendingFileRenameOperations";
const char* const kListLockName = "Global\\KestUnpackPendingRenames";
const char* const kNtPrefix = "\\??\\";

// Holds the lock that serialises the edits of the list between runs; waits up to ten seconds
// for a run that is editing it.
class CListLock {
  public:
    // Tries up to 200 times, 50 ms apart. If the lock is still held then, m_lock stays null and
    // the caller goes on without being told.
    CListLock() {
        ISystem& system = System();
        for (int tries = 0; tries < 200; ++tries) {
            CLockAttempt attempt = system.TakeNamedLock(kListLockName);
            if (attempt.result == CLockResult::Taken) {
                m_lock = std::move(attempt.lock);
                return;
            }
            if (attempt.result == CLockResult::Failed) return;  // edit unguarded rather than not
            system.Pause(50);
        }
    }

  private:
    std::unique_ptr<INamedLock> m_lock;  // released when the list lock goes
};

// A missing key or value reads as an empty list with success. Other errors are returned, which
// keeps EditList from writing the empty `renames` over the real list.
long ReadList(std::vector<CPendingRename>& renames) {
    renames.clear();
    IRegistry& registry = Registry();
    CRegistryKey key(registry);
    const RegKey root = RootKeyFromName("HKEY_LOCAL_MACHINE");
    long rc = registry.OpenKeyForRead(root, kPendingRenamesKey, key.Out());
    if (rc != kRegSuccess) return rc == kRegFileNotFound ? kRegSuccess : rc;
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    // Without a buffer this call only asks for the size, so kRegMoreData is no failure here.
    rc = registry.QueryValue(key.Get(), kPendingValue, nullptr, &size, &type);
    if (rc == kRegFileNotFound) return kRegSuccess;
    if (rc != kRegSuccess && rc != kRegMoreData) return rc;
    std::string data(size, '\0');
    rc = registry.QueryValue(key.Get(), kPendingValue, &data[0], &size, &type);
    if (rc != kRegSuccess) return rc;
    data.resize(size);
    renames = ParsePendingRenames(data);
    return kRegSuccess;
}

long WriteList(const std::vector<CPendingRename>& renames) {
    IRegistry& registry = Registry();
    CRegistryKey key(registry);
    long rc =
        registry.CreateKey(RootKeyFromName("HKEY_LOCAL_MACHINE"), kPendingRenamesKey, key.Out());
    if (rc != kRegSuccess) return rc;
    // An empty list is stored as no value at all, and a value that is already gone counts as
    // success.
    if (renames.empty()) {
        rc = registry.DeleteValue(key.Get(), kPendingValue);
        return rc == kRegFileNotFound ? kRegSuccess : rc;
    }
    const std::string data = FormatPendingRenames(renames);
    return registry.SetMultiStringValue(key.Get(), kPendingValue, data.data(),
                                        static_cast<std::uint32_t>(data.size()));
}

// Reads the list, lets `edit` change it, and writes it back when it changed; under the lock.
bool EditList(const std::function<bool(std::vector<CPendingRename>&)>& edit, std::uint32_t& error) {
    CListLock lock;
    std::vector<CPendingRename> renames;
    long rc = ReadList(renames);
    // False from `edit` means "nothing changed", not failure: the write is skipped and rc stays
    // kRegSuccess.
    if (rc == kRegSuccess && edit(renames)) rc = WriteList(renames);
    error = static_cast<std::uint32_t>(rc);
    return rc == kRegSuccess;
}

}  // namespace

std::vector<CPendingRename> ParsePendingRenames(const std::string& multiString) {
    std::vector<std::string> strings;
    std::size_t from = 0;
    while (from < multiString.size()) {
        std::size_t end = multiString.find('\0', from);
        if (end == std::string::npos) end = multiString.size();
        strings.push_back(multiString.substr(from, end - from));
        from = end + 1;
    }
    // The list ends in an empty string; a `from` is never empty.
    std::vector<CPendingRename> renames;
    // Strings are taken in pairs, and only an empty `from` ends the list, because an empty `to`
    // marks a deletion. For "A", "", "B", "!C", "" the loop yields A with an empty `to`, then B to
    // C with `replace` set, and stops at index 4.
    for (std::size_t i = 0; i < strings.size() && !strings[i].empty(); i += 2) {
        CPendingRename rename;
        rename.from = strings[i];
        rename.to = i + 1 < strings.size() ? strings[i + 1] : std::string();
        rename.replace = !rename.to.empty() && rename.to[0] == '!';
        if (rename.replace) rename.to.erase(0, 1);
        renames.push_back(rename);
    }
    return renames;
}

// The inverse of ParsePendingRenames: "!" goes back before `to`, and one more NUL closes the list.
// Deleting A alone gives A followed by three NULs.
std::string FormatPendingRenames(const std::vector<CPendingRename>& renames) {
    std::string data;
    for (const CPendingRename& rename : renames) {
        data += rename.from;
        data += '\0';
        if (rename.replace) data += '!';
        data += rename.to;
        data += '\0';
    }
    data += '\0';
    return data;
}

std::string PendingPath(const std::string& entryPath) {
    std::string path = entryPath;
    if (!path.empty() && path[0] == '!') path.erase(0, 1);
    if (path.compare(0, 4, kNtPrefix) == 0) path.erase(0, 4);
    return path;
}

bool SamePendingPath(const std::string& a, const std::string& b) {
    return PathKey(PendingPath(a)) == PathKey(PendingPath(b));
}

bool CPendingRenames::ScheduleReplace(const std::string& from, const std::string& to,
                                      std::uint32_t& error) {
    // The system adds its entry to the same value, so the lock keeps another run from writing back
    // a list it read before that.
    CListLock lock;
    if (Files().ReplaceAtRestart(from, to)) return true;
    error = System().LastError();
    return false;
}

bool CPendingRenames::ScheduleDelete(const std::string& path, std::uint32_t& error) {
    return EditList(
        [&](std::vector<CPendingRename>& renames) {
            CPendingRename rename;
            rename.from = kNtPrefix + path;
            // `to` stays empty, which makes this a deletion. At the end of the list it comes after
            // the entries already there, so files due to leave a folder are handled before the
            // folder.
            renames.push_back(rename);
            return true;
        },
        error);
}

bool CPendingRenames::Withdraw(const std::set<std::string>& sources, std::uint32_t& error) {
    if (sources.empty()) return true;
    return EditList(
        [&](std::vector<CPendingRename>& renames) {
            const std::size_t before = renames.size();
            std::vector<CPendingRename> kept;
            for (const CPendingRename& rename : renames) {
                bool ours = false;
                for (const std::string& source : sources) {
                    ours = ours || SamePendingPath(rename.from, source);
                }
                if (!ours) kept.push_back(rename);
            }
            renames.swap(kept);
            // Only removals happen here, so an equal size means no entry matched and the list need
            // not be written.
            return renames.size() != before;
        },
        error);
}

bool CPendingRenames::Overtake(const std::set<std::string>& targets,
                               const std::set<std::string>& ours, std::uint32_t& error) {
    if (targets.empty()) return true;
    std::vector<std::string> stale;
    const bool edited = EditList(
        [&](std::vector<CPendingRename>& renames) {
            std::vector<CPendingRename> kept;
            for (const CPendingRename& rename : renames) {
                bool mine = false;
                for (const std::string& source : ours) {
                    mine = mine || SamePendingPath(rename.from, source);
                }
                bool overtaken = false;
                // Our own entries stay even when they aim at a target, and deletions have no `to`
                // that could match one.
                if (!mine && !rename.to.empty()) {
                    for (const std::string& target : targets) {
                        overtaken = overtaken || SamePendingPath(rename.to, target);
                    }
                }
                if (overtaken) {
                    stale.push_back(PendingPath(rename.from));
                } else {
                    kept.push_back(rename);
                }
            }
            const bool changed = kept.size() != renames.size();
            renames.swap(kept);
            return changed;
        },
        error);
    // The overtaken files waited in their runs' own folders; nothing else will ever use them.
    // A folder that they leave empty goes too, with its removal at the restart.
    IFileSystem& files = Files();
    // A set, since several overtaken files can share a folder, which is then tried once, after its
    // files are gone.
    std::set<std::string> folders;
    for (const std::string& path : stale) {
        // What cannot be deleted now stays where no run looks again; its folder is kept then.
        BestEffort(files.SetNormalAttributes(path));
        BestEffort(files.RemoveFile(path));
        const std::size_t backslash = path.rfind('\\');
        if (backslash != std::string::npos) folders.insert(path.substr(0, backslash));
    }
    std::set<std::string> removed;
    for (const std::string& folder : folders) {
        if (files.RemoveEmptyDirectory(folder)) removed.insert(folder);
    }
    // A folder removed now needs no deletion at the restart, so its entry is withdrawn in a second
    // edit under a new lock. That edit's error goes to `ignored`, so `error` and the return value
    // still describe the first one.
    std::uint32_t ignored = 0;
    Withdraw(removed, ignored);
    return edited;
}

// A failed read is not reported: it looks the same as an empty list.
std::vector<CPendingRename> CPendingRenames::Read() {
    std::vector<CPendingRename> renames;
    ReadList(renames);
    return renames;
}

}  // namespace kest
