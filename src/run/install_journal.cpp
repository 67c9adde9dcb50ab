#include "run/install_journal.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/platform.h"

namespace kest {

const char* const kJournalName = "journal";

namespace {

bool Exists(const std::string& path) {
    CPathInfo info;
    return Files().QueryPath(path, info);
}

bool SameFile(const std::string& a, const std::string& b) {
    IFileSystem& files = Files();
    CFileIdentity idA;
    CFileIdentity idB;
    return files.GetFileIdentity(a, idA) && files.GetFileIdentity(b, idB) && idA == idB;
}

// The pauses between the tries to delete a file of the private folder that is refused.
constexpr unsigned kRemovePausesMs[] = {10, 30, 60, 100, 200};

// Deletes a file of the private folder. A kept file is a second name of a file that another run
// may have open for a moment (its plan and its replacement look at the target), so a refused
// delete is tried again a few times; false when the file is still there. A read-only mark is
// cleared only once a delete has been refused: most files have none, and it costs a call each.
bool Remove(const std::string& path) {
    IFileSystem& files = Files();
    if (files.RemoveFile(path)) return true;
    if (System().LastError() == kFileNotFound) return true;
    BestEffort(files.SetNormalAttributes(path));  // a mark that stays makes the delete fail
    for (unsigned pause : kRemovePausesMs) {
        if (files.RemoveFile(path)) return true;
        const std::uint32_t error = System().LastError();
        if (error == kFileNotFound) return true;
        if (error != kFileSharingViolation && error != kFileAccessDenied) return false;
        System().Pause(pause);
    }
    return files.RemoveFile(path);
}

std::set<std::string> RestartSources(const std::vector<CJournalRecord>& records) {
    std::set<std::string> sources;
    for (const CJournalRecord& record : records) {
        if (record.kind == CJournalKind::Restart) sources.insert(record.path);
    }
    return sources;
}

// Puts the kept file back at its target, unless the target still is that file (the group never
// replaced it, or a recovery killed part-way had put it back), and gives it its attributes again:
// a read-only target was made writable to be replaced.
void PutBack(const CJournalRecord& keep, std::vector<std::string>& problems) {
    IFileSystem& files = Files();
    if (!Exists(keep.path)) {
        if (Exists(keep.target)) RestoreAttributes(keep.target, keep.attributes);
        return;
    }
    if (SameFile(keep.path, keep.target)) {
        Remove(keep.path);
        RestoreAttributes(keep.target, keep.attributes);
        return;
    }
    // The group's copy may be read-only (setup files from a disc are).
    BestEffort(files.SetNormalAttributes(keep.target));  // else the move below fails and says so
    if (!files.MoveReplace(keep.path, keep.target)) {
        problems.push_back(keep.target +
                           " could not be put back: " + SystemErrorText(System().LastError()));
        return;
    }
    RestoreAttributes(keep.target, keep.attributes);
}

}  // namespace

void RestoreAttributes(const std::string& path, std::uint32_t attributes) {
    // The attributes SetFileAttributes takes: read-only, hidden, system, archive, temporary,
    // offline, not content-indexed.
    const std::uint32_t settable = 0x3127u;
    CPathInfo info;
    if (attributes == 0 || !Files().QueryPath(path, info)) return;
    if ((info.attributes & settable) == (attributes & settable)) return;
    const std::uint32_t wanted = attributes & settable;
    // The file's bytes are back either way; only its marks would differ.
    BestEffort(Files().SetAttributes(path, wanted != 0 ? wanted : kAttributeNormal));
}

std::string FormatJournalRecord(const CJournalRecord& record) {
    std::string line(1, static_cast<char>(record.kind));
    line += '\t' + record.path + '\t' + record.target;
    if (record.kind == CJournalKind::Keep) {
        char attributes[16];
        std::snprintf(attributes, sizeof attributes, "\t%x",
                      static_cast<unsigned>(record.attributes));
        line += attributes;
    }
    return line + "\r\n";
}

std::vector<CJournalRecord> ParseJournal(const std::string& text) {
    std::vector<CJournalRecord> records;
    std::size_t from = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos) break;
        const std::string line = text.substr(from, end - from);
        from = end + 2;
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab1 != 1 || tab2 == std::string::npos) continue;
        CJournalRecord record;
        record.kind = static_cast<CJournalKind>(line[0]);
        record.path = line.substr(2, tab2 - 2);
        record.target = line.substr(tab2 + 1);
        // No name holds a tab: one more field is a kept file's attributes.
        const std::size_t tab3 = record.target.find('\t');
        if (tab3 != std::string::npos) {
            record.attributes = static_cast<std::uint32_t>(
                std::strtoul(record.target.c_str() + tab3 + 1, nullptr, 16));
            record.target.erase(tab3);
        }
        records.push_back(record);
    }
    return records;
}

void UndoGroup(const std::vector<CJournalRecord>& records, CPendingRenames& pending,
               std::vector<std::string>& problems) {
    std::uint32_t error = 0;
    if (!pending.Withdraw(RestartSources(records), error)) {
        problems.push_back("the restart replacements could not be withdrawn: " +
                           SystemErrorText(error));
    }
    std::set<std::string> placed;
    for (const CJournalRecord& record : records) {
        if (record.kind == CJournalKind::Placed) placed.insert(record.target);
    }
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        switch (record->kind) {
            case CJournalKind::Keep:
                PutBack(*record, problems);
                break;
            case CJournalKind::New:
                // Announced once its copy was whole: a copy that is gone has been renamed into
                // place.
                if (placed.count(record->target) || !Exists(record->path)) {
                    Remove(record->target);
                }
                break;
            default:
                break;
        }
    }
}

void FinishGroup(const std::vector<CJournalRecord>& records, CPendingRenames& pending,
                 std::vector<std::string>& problems) {
    const std::set<std::string> ours = RestartSources(records);
    // One edit of the list for the whole group: each edit takes a lock shared by every run and
    // reads the list from the registry.
    std::set<std::string> targets;
    std::vector<std::string> inOrder;
    for (const CJournalRecord& record : records) {
        if (record.kind != CJournalKind::Placed && record.kind != CJournalKind::Restart) continue;
        if (targets.insert(record.target).second) inOrder.push_back(record.target);
    }
    std::uint32_t error = 0;
    if (!pending.Overtake(targets, ours, error)) {
        for (const std::string& target : inOrder) {
            problems.push_back("older restart replacements of " + target +
                               " could not be withdrawn: " + SystemErrorText(error));
        }
    }
    for (const CJournalRecord& record : records) {
        if (record.kind == CJournalKind::Keep) Remove(record.path);
    }
}

void RemovePrivateFolder(const std::string& folder, CPendingRenames& pending) {
    IFileSystem& files = Files();
    std::vector<std::string> names;
    // A folder that cannot be listed stays, and the next run in the destination tidies it.
    BestEffort(files.ListNames(folder, "", names));
    std::vector<CPendingRename> waiting = pending.Read();
    bool anyWaiting = false;
    for (const std::string& name : names) {
        const std::string path = folder + name;
        bool waits = false;
        for (const CPendingRename& rename : waiting) {
            waits = waits || SamePendingPath(rename.from, path);
        }
        if (!waits) {
            if (Remove(path)) continue;
            // A replaced program that is still running: it goes at the restart.
            std::uint32_t error = 0;
            waits = pending.ScheduleDelete(path, error);
        }
        anyWaiting = anyWaiting || waits;
    }
    if (files.RemoveEmptyDirectory(folder)) return;
    if (anyWaiting) {
        std::uint32_t error = 0;
        bool scheduled = false;
        for (const CPendingRename& rename : waiting) {
            scheduled = scheduled || (rename.to.empty() && SamePendingPath(rename.from, folder));
        }
        if (!scheduled) pending.ScheduleDelete(folder.substr(0, folder.size() - 1), error);
    }
}

std::vector<CLeftover> FindLeftovers(const std::string& destination) {
    std::vector<CLeftover> leftovers;
    IFileSystem& files = Files();
    std::vector<std::string> names;
    if (!files.ListNames(destination, kPrivateFolderPrefix, names) || names.empty()) {
        return leftovers;
    }
    CPendingRenames pending;
    const std::vector<CPendingRename> waiting = pending.Read();
    for (const std::string& name : names) {
        CLeftover leftover;
        leftover.folder = destination + name + "\\";
        if (!files.IsDirectory(leftover.folder)) continue;
        std::string text;
        if (files.ReadWholeFile(leftover.folder + kJournalName, text)) {
            leftover.hasJournal = true;
            leftover.records = ParseJournal(text);
            for (const CJournalRecord& record : leftover.records) {
                leftover.committed = leftover.committed || record.kind == CJournalKind::Committed;
            }
            leftovers.push_back(leftover);
            continue;
        }
        if (Exists(leftover.folder + kJournalName)) continue;  // held: its run is alive
        // No journal: a committed group's files that wait for the restart, or what a run left
        // when it died before its journal was made or after it was removed.
        bool waits = false;
        for (const CPendingRename& rename : waiting) {
            const std::string from = PendingPath(rename.from);
            waits = waits ||
                    (from.size() > leftover.folder.size() &&
                     SamePendingPath(from.substr(0, leftover.folder.size()), leftover.folder) &&
                     !rename.to.empty());
        }
        if (!waits) leftovers.push_back(leftover);
    }
    return leftovers;
}

std::string DescribeLeftover(const CLeftover& leftover) {
    if (!leftover.hasJournal) return "left by a run that ended: removed";
    return leftover.committed ? "a run that died had installed its group: its clean-up is finished"
                              : "a run that died left its group half done: it is undone";
}

void RecoverLeftover(const CLeftover& leftover, CPendingRenames& pending,
                     std::vector<std::string>& problems) {
    if (leftover.committed) {
        FinishGroup(leftover.records, pending, problems);
    } else if (leftover.hasJournal) {
        UndoGroup(leftover.records, pending, problems);
    }
    RemovePrivateFolder(leftover.folder, pending);
    if (!leftover.committed) RemoveCreatedLevels(leftover.records);
}

void RemoveCreatedLevels(const std::vector<CJournalRecord>& records) {
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        // A level that is not empty holds someone else's files now, and stays.
        if (record->kind == CJournalKind::Level)
            BestEffort(Files().RemoveEmptyDirectory(record->path));
    }
}

}  // namespace kest
