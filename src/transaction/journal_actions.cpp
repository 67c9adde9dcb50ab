#include "transaction/journal_actions.h"

#include <algorithm>
#include <set>

#include "platform/platform.h"
#include "transaction/private_folder.h"

namespace kest {

namespace {

CResult PrivateAt(const CBooksPlace& place, const std::string& name, CHeldName& at) {
    return place.held->InPrivate(name, at);
}

CResult TargetAt(const CBooksPlace& place, const std::string& target, CHeldName& at) {
    return place.held->ParentOf(target, at);
}

bool IsMissing(std::uint32_t error) { return error == kFileNotFound || error == kFilePathNotFound; }

// Why a name could not be reached, for the log.
std::string WayText(const CSystemError& error) {
    if (error.code == kFileIsALink) return "a link stands on the way.";
    if (error.code == kFileAccessDenied) return "the way leads through a folder of the books.";
    return ErrorText(error, CErrorTextForm::OneLine);
}

// A copy or a kept file in the private folder that is there.
bool PrivateFileThere(const CBooksPlace& place, const std::string& name, CHeldName& at) {
    CEntryInfo info;
    return PrivateAt(place, name, at) && at.folder->Query(at.leaf, info) && !info.isDirectory;
}

// Whether a kept file and its target are two names of one file. Both lie on the destination's
// volume (nothing on the way is a link), so the file's index on its volume tells.
bool SameFile(const CHeldName& kept, const CHeldName& target) {
    CEntryInfo keptInfo;
    CEntryInfo targetInfo;
    return kept.folder->Query(kept.leaf, keptInfo) && target.folder->Query(target.leaf, targetInfo) &&
           !targetInfo.isLink && keptInfo.stamp.id == targetInfo.stamp.id;
}

// The pauses between the tries to delete a file of the private folder that is refused.
constexpr unsigned kRemovePausesMs[] = {10, 30, 60, 100, 200};

// Deletes a file. A kept file is a second name of a file that another run may have open for a
// moment (its plan and its replacement look at the target), so a refused delete is tried again a
// few times; fails when the file is still there. A read-only mark is cleared only once a delete
// has been refused: most files have none, and it costs a call each.
CResult Remove(const CHeldName& at) {
    CResult removed = at.folder->RemoveFile(at.leaf);
    if (removed || removed.Code() == kFileNotFound) return CResult();
    BestEffort(at.folder->SetAttributes(at.leaf, kAttributeNormal));  // a mark makes it fail
    for (unsigned pause : kRemovePausesMs) {
        removed = at.folder->RemoveFile(at.leaf);
        if (removed || removed.Code() == kFileNotFound) return CResult();
        if (removed.Code() != kFileSharingViolation && removed.Code() != kFileAccessDenied) {
            return removed;
        }
        System().Pause(pause);
    }
    return at.folder->RemoveFile(at.leaf);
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
    const std::string targetPath = place.Below(keep.target);
    CHeldName kept;
    const bool keptThere = PrivateFileThere(place, keep.path, kept);
    CHeldName target;
    const CResult reached = TargetAt(place, keep.target, target);
    if (!reached && (keptThere || !IsMissing(reached.Code()))) {
        problems.push_back(targetPath + " could not be put back yet: " + WayText(reached.Error()) +
                           " The file kept from before stays for the next run to put back.");
        return false;
    }
    const CTargetNow now = TargetNow(place, keep.target, keep.placed);
    if (now == CTargetNow::Blocked) {
        problems.push_back(targetPath + " could not be put back yet: a link stands in its place." +
                           " The file kept from before stays for the next run to put back.");
        return false;
    }
    if (!keptThere) {
        // Never made (a kill right after the target's read-only mark was cleared), or put back
        // already: the target only needs its marks, unless it is still the group's copy.
        if (now == CTargetNow::Other) RestoreAttributes(place, keep.target, keep.attributes);
        return true;
    }
    if (SameFile(kept, target)) {  // never replaced
        BestEffort(Remove(kept));
        RestoreAttributes(place, keep.target, keep.attributes);
        return true;
    }
    if (now == CTargetNow::Other) {
        problems.push_back(targetPath +
                           " was installed again since: the newer file stays, and the "
                           "file kept from before is dropped.");
        BestEffort(Remove(kept));
        return true;
    }
    // The group's copy may be read-only (setup files from a disc are).
    BestEffort(target.folder->SetAttributes(target.leaf, kAttributeNormal));
    const CResult moved = kept.folder->Rename(kept.leaf, *target.folder, target.leaf, true);
    if (!moved) {
        problems.push_back(targetPath + " could not be put back yet: " +
                           ErrorText(moved.Error(), CErrorTextForm::OneLine) +
                           " The file kept from before stays for the next run to put back.");
        return false;
    }
    RestoreAttributes(place, keep.target, keep.attributes);
    return true;
}

// Removes a file the group added while it is still that file. False when it had to stay.
bool TakeAway(const CBooksPlace& place, const CJournalRecord& added,
              std::vector<std::string>& problems) {
    const std::string targetPath = place.Below(added.target);
    switch (TargetNow(place, added.target, added.placed)) {
        case CTargetNow::Absent:
            return true;  // never placed
        case CTargetNow::Other:
            problems.push_back(targetPath + " was installed again since: the newer file stays.");
            return true;
        case CTargetNow::Blocked:
            problems.push_back(targetPath + " could not be removed yet: a link stands on the way.");
            return false;
        case CTargetNow::Ours:
            break;
    }
    CHeldName target;
    CResult removed = TargetAt(place, added.target, target);
    if (removed) removed = Remove(target);
    if (removed) return true;
    problems.push_back(targetPath + " could not be removed yet: " +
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

std::string CBooksPlace::FolderName() const {
    return folder.substr(destination.size(), folder.size() - destination.size() - 1);
}

CTargetNow TargetNow(const CBooksPlace& place, const std::string& target,
                     const CFileStamp& placed) {
    CHeldName at;
    CResult result = TargetAt(place, target, at);
    CEntryInfo now;
    if (result) result = at.folder->Query(at.leaf, now);
    if (!result) {
        if (IsMissing(result.Code())) return CTargetNow::Absent;
        return result.Code() == kFileIsALink ? CTargetNow::Blocked : CTargetNow::Other;
    }
    if (now.isLink) return CTargetNow::Blocked;
    if (now.isDirectory) return CTargetNow::Other;
    if (now.stamp == placed) return CTargetNow::Ours;
    // The same file, cut short: its data never reached the disk before a power cut.
    if (now.stamp.id == placed.id && now.stamp.size < placed.size) return CTargetNow::Ours;
    return CTargetNow::Other;
}

void RestoreAttributes(const CBooksPlace& place, const std::string& target,
                       std::uint32_t attributes) {
    // The attributes SetFileAttributes takes: read-only, hidden, system, archive, temporary,
    // offline, not content-indexed.
    const std::uint32_t settable = 0x3127u;
    CHeldName at;
    CEntryInfo info;
    if (attributes == 0 || !TargetAt(place, target, at) || !at.folder->Query(at.leaf, info))
        return;
    if (info.isLink || (info.attributes & settable) == (attributes & settable)) return;
    const std::uint32_t wanted = attributes & settable;
    // The file's bytes are back either way; only its marks would differ.
    BestEffort(at.folder->SetAttributes(at.leaf, wanted != 0 ? wanted : kAttributeNormal));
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
        if (record->kind != CJournalKind::Level) continue;
        place.held->Forget(record->path);
        if (record->path.empty()) {
            // The destination itself: the folder the user chose, removed by its path.
            std::string level = place.destination;
            level.pop_back();
            BestEffort(Files().RemoveEmptyDirectory(level));
            continue;
        }
        CHeldName at;
        if (TargetAt(place, record->path.substr(0, record->path.size() - 1), at))
            BestEffort(at.folder->RemoveEmptyFolder(at.leaf));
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
        CHeldName at;
        if (listed || !PrivateFileThere(place, record.path, at))
            continue;  // scheduled, or done by a restart already
        if (!pending.ScheduleReplace(copy, target, error)) {
            problems.push_back(target + " could not be scheduled to be replaced at the restart: " +
                               ErrorText(error, CErrorTextForm::OneLine));
        }
    }
    // The kept files go with the private folder.
}

bool RemovePrivateFolder(const CBooksPlace& place, const std::vector<CJournalRecord>& records,
                         CPendingRenames& pending) {
    IFolder* privateFolder = nullptr;
    const CResult held = place.held->Private(privateFolder);
    if (!held) return IsMissing(held.Code());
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
        CHeldName at;
        if (waits(path)) {
            anyWaiting = true;
        } else if (!PrivateAt(place, name, at) || !Remove(at)) {
            deleteAtRestart(path);  // a replaced program that is still running
        }
    };
    // Every name a run gives its copies and kept files goes, whether the journal came to name it
    // or not (a kill between a copy and its record); nothing else in the folder is touched. The
    // layout sub-folders are entered through their handles only: one that is a link is never
    // entered, and stays.
    std::set<std::string> subFolders = SubFolders(records);
    std::vector<std::string> names;
    if (privateFolder->List(names)) {
        for (const std::string& name : names) {
            if (IsPrivateSubFolderName(name)) subFolders.insert(name);
            if (IsPrivateFileName(name)) removeName(name);
        }
    }
    std::vector<std::string> subFoldersLeft;
    for (const std::string& sub : subFolders) {
        IFolder* subFolder = nullptr;
        std::vector<std::string> inSub;
        if (!place.held->PrivateSub(sub, subFolder) || !subFolder->List(inSub)) continue;
        for (const std::string& name : inSub) {
            if (IsPrivateFileName(sub + "\\" + name)) removeName(sub + "\\" + name);
        }
        // Some systems delete a file that a program has mapped into its memory only once it is
        // unmapped: its name is still there after the delete, and goes at the restart.
        if (!subFolder->List(inSub)) inSub.clear();
        place.held->ForgetPrivateSub(sub);
        if (privateFolder->RemoveEmptyFolder(sub)) continue;
        subFoldersLeft.push_back(sub);
        for (const std::string& name : inSub) {
            const std::string path = place.InFolder(sub + "\\" + name);
            if (IsPrivateFileName(sub + "\\" + name) && !waits(path)) deleteAtRestart(path);
        }
    }
    const std::string folder = place.folder.substr(0, place.folder.size() - 1);
    // The journal goes last: a run killed before this point leaves books that say what is left.
    const auto removeJournal = [&]() {
        CHeldName journal;
        if (PrivateAt(place, kJournalName, journal)) BestEffort(Remove(journal));
    };
    if (!anyWaiting) removeJournal();
    place.held->ForgetPrivate();
    if (place.held->Root().RemoveEmptyFolder(place.FolderName())) return true;
    if (!anyWaiting) return false;
    BestEffort(place.held->OpenPrivate(place.FolderName()));
    removeJournal();
    place.held->ForgetPrivate();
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
