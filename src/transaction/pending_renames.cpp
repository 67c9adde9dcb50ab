#include "transaction/pending_renames.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "paths/registry_key.h"
#include "paths/registry_location.h"
#include "platform/platform.h"
#include "text/path_text.h"
#include "transaction/pending_list.h"
#include "transaction/pending_path_key.h"
#include "transaction/private_folder.h"

namespace kest {

const char* const kPendingRenamesKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

namespace {

const char* const kPendingValue = "PendingFileRenameOperations";
const char* const kListLockName = "Global\\KestUnpackPendingRenames";
const char* const kListName =
    "The list of replacements at restart (HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control"
    "\\Session Manager\\PendingFileRenameOperations)";
// How often an edit is begun again when another program changes the list meanwhile.
constexpr int kEditTries = 5;

constexpr std::uint32_t kErrorInvalidData = 13;       // ERROR_INVALID_DATA
constexpr std::uint32_t kErrorCanNotComplete = 1003;  // ERROR_CAN_NOT_COMPLETE
constexpr std::uint32_t kErrorRetry = 1237;           // ERROR_RETRY

// Holds the lock that serialises the edits of the list between runs; waits up to ten seconds
// for a run that is editing it. Other programs do not take it: each write checks that the list
// is still as it was read.
class CListLock {
  public:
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

// The value as stored.
struct CListValue {
    bool exists = false;
    std::uint32_t type = 0;
    std::string bytes;
};
bool operator==(const CListValue& a, const CListValue& b) {
    return a.exists == b.exists && (!a.exists || (a.type == b.type && a.bytes == b.bytes));
}
bool operator!=(const CListValue& a, const CListValue& b) { return !(a == b); }

RegKey MachineRoot() { return RootKeyFromName("HKEY_LOCAL_MACHINE"); }

long ReadValue(CListValue& value) {
    value = CListValue();
    IRegistry& registry = Registry();
    CRegistryKey key(registry);
    long rc = registry.OpenKeyForRead(MachineRoot(), kPendingRenamesKey, key.Out());
    if (rc == kRegFileNotFound) return kRegSuccess;  // no key: no list
    if (rc != kRegSuccess) return rc;
    rc = registry.QueryWideValue(key.Get(), kPendingValue, value.bytes, value.type);
    if (rc == kRegFileNotFound) return kRegSuccess;
    if (rc != kRegSuccess) return rc;
    value.exists = true;
    return kRegSuccess;
}

long WriteValue(const std::vector<CPendingEntry>& entries) {
    IRegistry& registry = Registry();
    CRegistryKey key(registry);
    long rc = registry.CreateKey(MachineRoot(), kPendingRenamesKey, key.Out());
    if (rc != kRegSuccess) return rc;
    if (entries.empty()) {
        rc = registry.DeleteValue(key.Get(), kPendingValue);
        return rc == kRegFileNotFound ? kRegSuccess : rc;
    }
    return registry.SetWideValue(key.Get(), kPendingValue, kRegTypeMultiSz,
                                 FormatPendingList(entries));
}

// The entries of `value`; false with `problem` set when it is not a well-formed list.
bool EntriesOf(const CListValue& value, std::vector<CPendingEntry>& entries, std::string& problem) {
    entries.clear();
    problem.clear();
    return !value.exists || ParsePendingList(value.bytes, value.type, entries, problem);
}

std::string MalformedNote(const std::string& problem) {
    return std::string(kListName) + " is not well formed: " + problem +
           ". It is left as it is, and nothing is added to it or taken from it.";
}

// A failure's error, never 0: a call that failed without saying why still failed.
CSystemError TrueError(std::uint32_t code, const char* action) {
    return CSystemError{code ? code : kErrorCanNotComplete, action};
}

// What went wrong with the list itself, which the system did not report.
CSystemError ListError(std::uint32_t code) {
    return CSystemError{code, "PendingFileRenameOperations"};
}

// True when the entry's `from` lies in a private folder of ours: only such an entry is ours.
bool IsOurs(const CPendingEntry& entry) {
    std::string path;
    return EntryPathInAnsi(entry.from, path) && LiesInPrivateFolder(LongSpelling(path));
}

// The keys of `paths`, made once each.
std::vector<CPendingKey> KeysOf(const std::set<std::string>& paths) {
    std::vector<CPendingKey> keys;
    keys.reserve(paths.size());
    for (const std::string& path : paths) keys.push_back(PendingKeyOfPath(path));
    return keys;
}

// The private folder that `path` (a file or folder in it, or the folder itself) lies in, as
// `path` spells it and without a trailing backslash; empty when it lies in none.
std::string PrivateFolderOf(const std::string& path) {
    std::string folder = path;
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    for (int level = 0; level < 3; ++level) {
        const std::size_t backslash = folder.rfind('\\');
        if (backslash == std::string::npos) return std::string();
        if (IsPrivateFolderName(folder.substr(backslash + 1))) return folder;
        folder.erase(backslash);
    }
    return std::string();
}

// A folder's long spelling in one case, to tell one private folder from another.
std::string FolderKey(const std::string& folder) {
    if (folder.empty()) return folder;
    return UpperAscii(LongSpelling(folder));
}

bool AnyIs(const std::vector<CPendingKey>& keys, const CPendingKey& key) {
    for (const CPendingKey& other : keys) {
        if (SameFile(other, key)) return true;
    }
    return false;
}

bool IsAscii(const std::u16string& text) {
    for (char16_t c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// The last level of a key's text.
std::u16string FinalName(const std::u16string& text) {
    const std::size_t backslash = text.rfind(u'\\');
    return backslash == std::u16string::npos ? text : text.substr(backslash + 1);
}

// The targets that may be one of the files `names` (final names, upper case): those of the same
// name, and those spelled with a short name, which only their keys can tell. A target's key costs
// opens of the file; a group may have thousands.
std::set<std::string> TargetsNamed(const std::set<std::string>& targets,
                                   const std::set<std::u16string>& names) {
    std::set<std::string> named;
    for (const std::string& target : targets) {
        const std::size_t backslash = target.rfind('\\');
        const std::string name =
            backslash == std::string::npos ? target : target.substr(backslash + 1);
        std::u16string wide;
        if (name.find('~') != std::string::npos || !System().AnsiToWide(name, wide)) {
            named.insert(target);
            continue;
        }
        for (char16_t& c : wide) c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
        if (names.count(wide) || !IsAscii(wide)) named.insert(target);
    }
    return named;
}

std::string AnsiOrMarked(const std::u16string& entryText) {
    std::string path;
    if (EntryPathInAnsi(entryText, path)) return path;
    // Only for the log: the characters that the code page cannot spell show as "?".
    path.clear();
    for (char16_t c : PendingEntryPath(entryText)) path += c < 0x80 ? static_cast<char>(c) : '?';
    return path;
}

}  // namespace

std::string PendingPath(const std::string& entryPath) {
    std::string path = entryPath;
    if (!path.empty() && path[0] == '!') path.erase(0, 1);
    if (path.compare(0, 4, "\\??\\") == 0 || path.compare(0, 4, "\\\\?\\") == 0) path.erase(0, 4);
    return path;
}

bool SamePendingPath(const std::string& a, const std::string& b) {
    return SameFile(PendingKeyOfPath(PendingPath(a)), PendingKeyOfPath(PendingPath(b)));
}

std::string PendingListProblem() {
    CListValue value;
    if (ReadValue(value) != kRegSuccess) return std::string();  // the write's check tells
    std::vector<CPendingEntry> entries;
    std::string problem;
    if (EntriesOf(value, entries, problem)) return std::string();
    return std::string(kListName) + " is not well formed (" + problem +
           "), and nothing is added to it";
}

namespace {

// Adds one entry through the system (MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT), which
// appends it to the list as it stands, then checks that it is there: a run that reports a
// restart always has its entry in the list. `to` empty: a deletion.
bool Schedule(const std::string& from, const std::string& to, std::vector<std::string>& notes,
              CSystemError& error) {
    CListLock lock;
    CListValue value;
    const long rc = ReadValue(value);
    if (rc != kRegSuccess) {
        error = TrueError(static_cast<std::uint32_t>(rc), "RegQueryValueEx");
        return false;
    }
    std::vector<CPendingEntry> entries;
    std::string problem;
    if (!EntriesOf(value, entries, problem)) {
        notes.push_back(MalformedNote(problem));
        error = ListError(kErrorInvalidData);
        return false;
    }
    IFileSystem& files = Files();
    const CResult added =
        to.empty() ? files.DeleteAtRestart(from) : files.ReplaceAtRestart(from, to);
    if (!added) {
        error = TrueError(added.Code(), added.Error().action);
        return false;
    }
    CListValue after;
    if (ReadValue(after) == kRegSuccess && EntriesOf(after, entries, problem)) {
        const CPendingKey fromKey = PendingKeyOfPath(from);
        const CPendingKey toKey = PendingKeyOfPath(to);
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (entry->to.empty() != to.empty()) continue;
            if (!SameFile(PendingKeyOfEntry(entry->from), fromKey)) continue;
            if (to.empty() || SameFile(PendingKeyOfEntry(entry->to), toKey)) return true;
        }
    }
    notes.push_back(std::string(kListName) + " does not hold the entry for " + from +
                    " that the system reported as added.");
    error = ListError(kErrorCanNotComplete);
    return false;
}

}  // namespace

bool CPendingRenames::ScheduleReplace(const std::string& from, const std::string& to,
                                      CSystemError& error) {
    if (to.empty()) {
        error = ListError(kErrorInvalidData);
        return false;
    }
    return Schedule(from, to, m_notes, error);
}

bool CPendingRenames::ScheduleDelete(const std::string& path, CSystemError& error) {
    return Schedule(path, std::string(), m_notes, error);
}

namespace {

// Reads the list, lets `edit` change it (false: nothing to change), and writes it back only while
// it is still as read; one that changed meanwhile is read and edited again, a few times at most.
// `edit` begins afresh each time. A list that is not well formed is never written.
bool EditList(const std::function<bool(std::vector<CPendingEntry>&)>& edit,
              std::vector<std::string>& notes, CSystemError& error) {
    CListLock lock;
    for (int attempt = 0; attempt < kEditTries; ++attempt) {
        CListValue before;
        long rc = ReadValue(before);
        if (rc != kRegSuccess) {
            error = TrueError(static_cast<std::uint32_t>(rc), "RegQueryValueEx");
            return false;
        }
        std::vector<CPendingEntry> entries;
        std::string problem;
        if (!EntriesOf(before, entries, problem)) {
            notes.push_back(MalformedNote(problem));
            error = ListError(kErrorInvalidData);
            return false;
        }
        if (!edit(entries)) return true;
        // The last look before the write: whatever another program added since the read stays.
        CListValue now;
        rc = ReadValue(now);
        if (rc != kRegSuccess) {
            error = TrueError(static_cast<std::uint32_t>(rc), "RegQueryValueEx");
            return false;
        }
        if (now != before) {
            notes.push_back(std::string(kListName) +
                            " was changed by another program while this run edited it: it is "
                            "read and edited again.");
            continue;
        }
        rc = WriteValue(entries);
        if (rc == kRegSuccess) return true;
        error = TrueError(static_cast<std::uint32_t>(rc), "RegSetValueEx");
        return false;
    }
    notes.push_back(std::string(kListName) +
                    " kept changing while this run edited it: it is left "
                    "as it is.");
    error = ListError(kErrorRetry);
    return false;
}

}  // namespace

bool CPendingRenames::Withdraw(const std::set<std::string>& sources, CSystemError& error) {
    if (sources.empty()) return true;
    const std::vector<CPendingKey> keys = KeysOf(sources);
    return EditList(
        [&](std::vector<CPendingEntry>& entries) {
            std::vector<CPendingEntry> kept;
            for (const CPendingEntry& entry : entries) {
                const bool withdrawn = IsOurs(entry) && AnyIs(keys, PendingKeyOfEntry(entry.from));
                if (!withdrawn) kept.push_back(entry);
            }
            const bool changed = kept.size() != entries.size();
            entries.swap(kept);
            return changed;
        },
        m_notes, error);
}

bool CPendingRenames::Overtake(const std::set<std::string>& targets,
                               const std::set<std::string>& ours, CSystemError& error) {
    if (targets.empty()) return true;
    std::vector<CPendingKey> targetKeys;  // made once, and only when an entry replaces a file
    const std::vector<CPendingKey> ourKeys = KeysOf(ours);
    std::vector<std::string> stale;
    std::vector<std::string> others;
    std::vector<CPendingEntry> remaining;
    const bool edited = EditList(
        [&](std::vector<CPendingEntry>& entries) {
            stale.clear();
            others.clear();
            std::vector<CPendingEntry> kept;
            // Which target each replacing entry names, in list order (-1: none of ours).
            std::vector<int> hits(entries.size(), -1);
            std::vector<CPendingKey> toKeys(entries.size());
            std::set<std::u16string> names;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].to.empty()) continue;
                toKeys[i] = PendingKeyOfEntry(entries[i].to);
                names.insert(FinalName(toKeys[i].text));
            }
            if (names.empty()) return false;
            if (targetKeys.empty()) targetKeys = KeysOf(TargetsNamed(targets, names));
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].to.empty()) continue;
                for (std::size_t t = 0; t < targetKeys.size() && hits[i] < 0; ++t) {
                    if (SameFile(targetKeys[t], toKeys[i])) hits[i] = static_cast<int>(t);
                }
            }
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const CPendingEntry& entry = entries[i];
                if (hits[i] < 0) {
                    kept.push_back(entry);
                    continue;
                }
                const CPendingKey from = PendingKeyOfEntry(entry.from);
                if (AnyIs(ourKeys, from)) {
                    kept.push_back(entry);
                } else if (IsOurs(entry)) {
                    std::string path;
                    if (EntryPathInAnsi(entry.from, path)) stale.push_back(path);
                } else {
                    // Another program's: it stays where it is. The restart carries the list out
                    // in order, so the last entry for the target decides what it holds then.
                    bool oursAfter = false;
                    for (std::size_t j = i + 1; j < entries.size(); ++j) {
                        oursAfter =
                            oursAfter || (hits[j] == hits[i] &&
                                          AnyIs(ourKeys, PendingKeyOfEntry(entries[j].from)));
                    }
                    const std::string target = AnsiOrMarked(entry.to);
                    others.push_back(
                        "Another program has scheduled " + target + " to be replaced by " +
                        AnsiOrMarked(entry.from) + " when Windows restarts; its entry stays. " +
                        (oursAfter ? "This run's replacement comes after it in the list, so the "
                                     "file of this installation is the one left then."
                                   : "It comes last in the list for that file, so its file "
                                     "replaces this installation's then."));
                    kept.push_back(entry);
                }
            }
            remaining = kept;
            const bool changed = kept.size() != entries.size();
            entries.swap(kept);
            return changed;
        },
        m_notes, error);
    m_notes.insert(m_notes.end(), others.begin(), others.end());
    if (!edited) return false;
    // The overtaken files waited in earlier runs' own folders; nothing else will ever use them,
    // unless another entry names them. The other deletions that those folders wait for (kept
    // files, layout sub-folders, the folder itself) are done now where they can be, deepest
    // first, and their entries taken back.
    std::vector<CPendingKey> named;
    std::vector<std::string> deletions;
    for (const CPendingEntry& entry : remaining) {
        std::string path;
        if (entry.to.empty() && IsOurs(entry) && EntryPathInAnsi(entry.from, path)) {
            deletions.push_back(path);
            continue;
        }
        named.push_back(PendingKeyOfEntry(entry.from));
        if (!entry.to.empty()) named.push_back(PendingKeyOfEntry(entry.to));
    }
    IFileSystem& files = Files();
    std::set<std::string> roots;
    for (const std::string& path : stale) {
        if (AnyIs(named, PendingKeyOfPath(path))) continue;
        // What cannot be deleted now stays where no run looks again; its folder is kept then.
        BestEffort(files.SetNormalAttributes(path));
        BestEffort(files.RemoveFile(path));
        const std::string root = PrivateFolderOf(path);
        if (root.empty()) continue;
        roots.insert(FolderKey(root));
        const std::size_t backslash = path.rfind('\\');
        if (backslash != std::string::npos) deletions.push_back(path.substr(0, backslash));
        deletions.push_back(path.substr(0, root.size()));
    }
    std::sort(deletions.begin(), deletions.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::set<std::string> done;
    for (const std::string& path : deletions) {
        if (done.count(path) || !roots.count(FolderKey(PrivateFolderOf(path)))) continue;
        if (AnyIs(named, PendingKeyOfPath(path))) continue;
        bool gone = false;
        if (files.IsDirectory(path)) {
            gone = static_cast<bool>(files.RemoveEmptyDirectory(path));
        } else {
            BestEffort(files.SetNormalAttributes(path));
            gone = static_cast<bool>(files.RemoveFile(path));
        }
        if (gone) done.insert(path);
    }
    CSystemError ignored;
    BestEffort(Withdraw(done, ignored));
    return true;
}

std::vector<CPendingRename> CPendingRenames::Read() {
    std::vector<CPendingRename> renames;
    CListValue value;
    if (ReadValue(value) != kRegSuccess) return renames;
    std::vector<CPendingEntry> entries;
    std::string problem;
    if (!EntriesOf(value, entries, problem)) entries = SalvagePendingList(value.bytes);
    for (const CPendingEntry& entry : entries) {
        CPendingRename rename;
        std::string from;
        std::string to;
        if (!EntryPathInAnsi(entry.from, from)) continue;
        if (!entry.to.empty() && !EntryPathInAnsi(entry.to, to)) continue;
        rename.from = "\\??\\" + LongSpelling(from);
        rename.replace = !entry.to.empty() && entry.to[0] == u'!';
        if (!entry.to.empty()) rename.to = "\\??\\" + LongSpelling(to);
        renames.push_back(rename);
    }
    return renames;
}

std::vector<std::string> CPendingRenames::TakeNotes() {
    std::vector<std::string> notes;
    notes.swap(m_notes);
    return notes;
}

}  // namespace kest
