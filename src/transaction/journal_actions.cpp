#include "transaction/journal_actions.h"

#include <algorithm>
#include <set>

#include "platform/platform.h"
#include "transaction/private_folder.h"

namespace kest {

namespace {

bool Exists(const std::string& path) {
    CPathInfo info;
    return static_cast<bool>(Files().QueryPath(path, info));
}

// Whether a kept file and its target are two names of one file. Both lie on the destination's
// volume (the books are trusted only with no link on the way), so the file's index on its volume
// tells, as its stamp gives it: no volume query, which costs far more than the stamp.
bool SameFile(const std::string& kept, const std::string& target) {
    IFileSystem& files = Files();
    CFileStamp keptStamp;
    CFileStamp targetStamp;
    return files.GetFileStamp(kept, keptStamp) && files.GetFileStamp(target, targetStamp) &&
           keptStamp.id == targetStamp.id;
}

// What stands at a target now, measured against the file the group placed there.
enum class CTargetNow { Ours, Absent, Other };

CTargetNow TargetNow(const std::string& target, const CFileStamp& placed) {
    CFileStamp now;
    const CResult stamped = Files().GetFileStamp(target, now);
    if (stamped) return now == placed ? CTargetNow::Ours : CTargetNow::Other;
    const std::uint32_t error = stamped.Code();
    return error == kFileNotFound || error == kFilePathNotFound ? CTargetNow::Absent
                                                                : CTargetNow::Other;
}

// The pauses between the tries to delete a file of the private folder that is refused.
constexpr unsigned kRemovePausesMs[] = {10, 30, 60, 100, 200};

// Deletes a file. A kept file is a second name of a file that another run may have open for a
// moment (its plan and its replacement look at the target), so a refused delete is tried again a
// few times; fails when the file is still there. A read-only mark is cleared only once a delete
// has been refused: most files have none, and it costs a call each.
CResult Remove(const std::string& path) {
    IFileSystem& files = Files();
    CResult removed = files.RemoveFile(path);
    if (removed || removed.Code() == kFileNotFound) return CResult();
    BestEffort(files.SetNormalAttributes(path));  // a mark that stays makes the delete fail
    for (unsigned pause : kRemovePausesMs) {
        removed = files.RemoveFile(path);
        if (removed || removed.Code() == kFileNotFound) return CResult();
        if (removed.Code() != kFileSharingViolation && removed.Code() != kFileAccessDenied) {
            return removed;
        }
        System().Pause(pause);
    }
    return files.RemoveFile(path);
}

std::set<std::string> RestartCopies(const CBooksPlace& place,
                                    const std::vector<CJournalRecord>& records) {
    std::set<std::string> copies;
    for (const CJournalRecord& record : records) {
        if (record.kind == CJournalKind::Restart) copies.insert(place.InFolder(record.path));
    }
    return copies;
}

// Puts a kept file back at its target while the target is still the group's file (or gone).
// False when it had to stay.
bool PutBack(const CBooksPlace& place, const CJournalRecord& keep,
             std::vector<std::string>& problems) {
    IFileSystem& files = Files();
    const std::string kept = place.InFolder(keep.path);
    const std::string target = place.Below(keep.target);
    if (!Exists(kept)) {
        // Never made (a kill right after the target's read-only mark was cleared), or put back
        // already: the target only needs its marks, unless it is still the group's copy.
        if (TargetNow(target, keep.placed) == CTargetNow::Other)
            RestoreAttributes(target, keep.attributes);
        return true;
    }
    if (SameFile(kept, target)) {  // never replaced
        BestEffort(Remove(kept));
        RestoreAttributes(target, keep.attributes);
        return true;
    }
    if (TargetNow(target, keep.placed) == CTargetNow::Other) {
        problems.push_back(target +
                           " was installed again since: the newer file stays, and the "
                           "file kept from before is dropped.");
        BestEffort(Remove(kept));
        return true;
    }
    // The group's copy may be read-only (setup files from a disc are).
    BestEffort(files.SetNormalAttributes(target));  // else the move below fails and says so
    const CResult moved = files.MoveReplace(kept, target);
    if (!moved) {
        problems.push_back(target + " could not be put back yet: " +
                           ErrorText(moved.Error(), CErrorTextForm::OneLine) +
                           " The file kept from before stays for the next run to put back.");
        return false;
    }
    RestoreAttributes(target, keep.attributes);
    return true;
}

// Removes a file the group added while it is still that file. False when it had to stay.
bool TakeAway(const CBooksPlace& place, const CJournalRecord& added,
              std::vector<std::string>& problems) {
    const std::string target = place.Below(added.target);
    switch (TargetNow(target, added.placed)) {
        case CTargetNow::Absent:
            return true;  // never placed
        case CTargetNow::Other:
            problems.push_back(target + " was installed again since: the newer file stays.");
            return true;
        case CTargetNow::Ours:
            break;
    }
    const CResult removed = Remove(target);
    if (removed) return true;
    problems.push_back(target + " could not be removed yet: " +
                       ErrorText(removed.Error(), CErrorTextForm::OneLine));
    return false;
}

// The layout sub-folders the records' names use, and one past the highest: a run makes the next
// sub-folder before it names a file in it.
std::set<std::string> SubFolders(const std::vector<CJournalRecord>& records) {
    std::set<std::string> folders;
    unsigned highest = 0;
    bool any = false;
    for (const CJournalRecord& record : records) {
        const std::size_t backslash = record.path.find('\\');
        if (record.kind == CJournalKind::Level || backslash == std::string::npos) continue;
        const std::string sub = record.path.substr(0, backslash);
        folders.insert(sub);
        any = true;
        highest = std::max(highest, static_cast<unsigned>(std::stoul(sub)));
    }
    folders.insert(std::to_string(any ? highest + 1 : 0));
    return folders;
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

bool UndoGroup(const CBooksPlace& place, const std::vector<CJournalRecord>& records,
               CPendingRenames& pending, std::vector<std::string>& problems) {
    bool complete = true;
    const std::set<std::string> restarts = RestartCopies(place, records);
    CSystemError error;
    // A group schedules its restart replacements only once it has committed; books of an older
    // run may still have some in the list.
    if (!restarts.empty() && !pending.Withdraw(restarts, error)) {
        problems.push_back("the restart replacements could not be withdrawn: " +
                           ErrorText(error, CErrorTextForm::OneLine));
        complete = false;
    }
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        if (record->kind == CJournalKind::Keep && !PutBack(place, *record, problems)) {
            complete = false;
        }
        if (record->kind == CJournalKind::New && !TakeAway(place, *record, problems)) {
            complete = false;
        }
    }
    return complete;
}

void RemoveCreatedLevels(const CBooksPlace& place, const std::vector<CJournalRecord>& records) {
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        // A level that is not empty holds someone else's files now, and stays.
        if (record->kind == CJournalKind::Level) {
            std::string level = place.Below(record->path);
            level.pop_back();
            BestEffort(Files().RemoveEmptyDirectory(level));
        }
    }
}

void OvertakeOlderRestarts(const CBooksPlace& place, const std::vector<CJournalRecord>& records,
                           CPendingRenames& pending, std::vector<std::string>& problems) {
    // One edit of the list for the whole group: each edit takes a lock shared by every run and
    // reads the list from the registry.
    std::set<std::string> targets;
    for (const CJournalRecord& record : records) {
        if (record.kind == CJournalKind::Placed || record.kind == CJournalKind::Restart)
            targets.insert(place.Below(record.target));
    }
    CSystemError error;
    if (!targets.empty() && !pending.Overtake(targets, RestartCopies(place, records), error)) {
        problems.push_back(
            "older restart replacements of the group's files could not be "
            "withdrawn: " +
            ErrorText(error, CErrorTextForm::OneLine));
    }
}

void FinishGroup(const CBooksPlace& place, const std::vector<CJournalRecord>& records,
                 CPendingRenames& pending, std::vector<std::string>& problems) {
    OvertakeOlderRestarts(place, records, pending, problems);
    const std::set<std::string> ours = RestartCopies(place, records);
    CSystemError error;
    std::vector<CPendingRename> waiting;
    if (!ours.empty()) waiting = pending.Read();
    for (const CJournalRecord& record : records) {
        const std::string target = place.Below(record.target);
        if (record.kind != CJournalKind::Restart) continue;
        const std::string copy = place.InFolder(record.path);
        bool listed = false;
        for (const CPendingRename& rename : waiting)
            listed = listed || SamePendingPath(rename.from, copy);
        if (listed || !Exists(copy)) continue;  // scheduled, or done by a restart already
        if (!pending.ScheduleReplace(copy, target, error)) {
            problems.push_back(target + " could not be scheduled to be replaced at the restart: " +
                               ErrorText(error, CErrorTextForm::OneLine));
        }
    }
    // The kept files go with the private folder.
}

bool RemovePrivateFolder(const CBooksPlace& place, const std::vector<CJournalRecord>& records,
                         CPendingRenames& pending) {
    IFileSystem& files = Files();
    const std::set<std::string> restarts = RestartCopies(place, records);
    std::vector<CPendingRename> waiting;
    if (!restarts.empty()) waiting = pending.Read();
    const auto waits = [&](const std::string& path) {
        if (!restarts.count(path)) return false;
        for (const CPendingRename& rename : waiting) {
            if (SamePendingPath(rename.from, path)) return true;
        }
        return false;
    };
    bool anyWaiting = false;
    std::set<std::string> deletedAtRestart;
    const auto deleteAtRestart = [&](const std::string& path) {
        CSystemError error;
        if (deletedAtRestart.insert(path).second)
            anyWaiting = pending.ScheduleDelete(path, error) || anyWaiting;
    };
    const auto removeName = [&](const std::string& name) {
        const std::string path = place.InFolder(name);
        if (waits(path)) {
            anyWaiting = true;
        } else if (!Remove(path)) {
            deleteAtRestart(path);  // a replaced program that is still running
        }
    };
    // Every name a run gives its copies and kept files goes, whether the journal came to name it
    // or not (a kill between a copy and its record); nothing else in the folder is touched.
    std::set<std::string> subFolders = SubFolders(records);
    std::vector<std::string> names;
    if (files.ListNames(place.folder, "", names)) {
        for (const std::string& name : names) {
            if (IsPrivateSubFolderName(name)) subFolders.insert(name);
            if (IsPrivateFileName(name)) removeName(name);
        }
    }
    std::vector<std::string> subFoldersLeft;
    for (const std::string& sub : subFolders) {
        std::vector<std::string> inSub;
        if (!files.ListNames(place.InFolder(sub), "", inSub)) continue;
        for (const std::string& name : inSub) {
            if (IsPrivateFileName(sub + "\\" + name)) removeName(sub + "\\" + name);
        }
        if (files.RemoveEmptyDirectory(place.InFolder(sub))) continue;
        subFoldersLeft.push_back(sub);
        // Some systems delete a file that a program has mapped into its memory only once it is
        // unmapped: its name is still there after the delete, and goes at the restart.
        if (!files.ListNames(place.InFolder(sub), "", inSub)) continue;
        for (const std::string& name : inSub) {
            const std::string path = place.InFolder(sub + "\\" + name);
            if (IsPrivateFileName(sub + "\\" + name) && !waits(path)) deleteAtRestart(path);
        }
    }
    const std::string folder = place.folder.substr(0, place.folder.size() - 1);
    // The journal goes last: a run killed before this point leaves books that say what is left.
    if (!anyWaiting) BestEffort(Remove(place.InFolder(kJournalName)));
    if (files.RemoveEmptyDirectory(folder)) return true;
    if (!anyWaiting) return false;
    BestEffort(Remove(place.InFolder(kJournalName)));
    CSystemError error;
    // At the restart the files go first, then their sub-folders, then the folder.
    for (const std::string& sub : subFoldersLeft)
        BestEffort(pending.ScheduleDelete(place.InFolder(sub), error));
    bool scheduled = false;
    for (const CPendingRename& rename : pending.Read()) {
        scheduled = scheduled || (rename.to.empty() && SamePendingPath(rename.from, folder));
    }
    if (!scheduled) BestEffort(pending.ScheduleDelete(folder, error));
    return true;
}

}  // namespace kest
