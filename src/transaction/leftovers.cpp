/*
 * Finds the private folders that runs left in a destination, decides from each folder and its
 * journal what may be done with it, and does it. FindLeftovers hands each name of the right form
 * to Judge, which works by path and stores the action, the records and the folder's identity in a
 * CLeftover. RecoverLeftover acts on that later: it takes the leftover's lock, opens the folder by
 * handle through HoldLeftover, checks the identity again, and passes the records to the journal
 * actions. The two Predict functions follow the same decisions but change nothing on disk.
 */
#include "transaction/leftovers.h"

#include <set>

#include "platform/platform.h"
#include "transaction/journal_actions.h"
#include "transaction/private_folder.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

const char* const kNotOurs = "someone other than this account, System and the Administrators "
                             "owns it or may change it";

// Why `path` cannot hold books of ours as far as what it is and who may change it goes; empty
// when it can. A folder must be a folder.
std::string OwnProblem(const std::string& path, bool folder) {
    IFileSystem& files = Files();
    CPathInfo info;
    const CResult queried = files.QueryPath(path, info);
    if (!queried) return ErrorText(queried.Error(), CErrorTextForm::OneLine);
    // Tested before the kind, so that a link is reported as a link whatever `isDirectory` says of
    // it.
    if (info.attributes & kAttributeReparsePoint) return "it is a link, not a folder of ours";
    if (info.isDirectory != folder) return folder ? "it is not a folder" : "it is a folder";
    CAccessFacts facts;
    const CResult access = files.QueryAccess(path, facts);
    if (!access)
        return "its owner cannot be read: " + ErrorText(access.Error(), CErrorTextForm::OneLine);
    return IsOnlyOurs(facts) ? std::string() : kNotOurs;
}

// True when a level on the way to `name` below the destination is a link.
bool LinkOnTheWay(const std::string& destination, const std::string& name,
                  std::set<std::string>& checked) {
    // In some double-byte code pages the second byte of a character can equal the backslash; a
    // plain byte search would cut such a name in the middle of a character.
    const CMbcsSearch search = CMbcsSearch::Active();
    // Each part that ends in a backslash is a level: "a\b\c.txt" has "a" and "a\b" checked, and
    // "c.txt" itself is not. A name that ends in a backslash has its last folder checked too.
    std::size_t backslash = search.Find(name, 0, '\\');
    while (backslash != CMbcsSearch::npos) {
        const std::string level = destination + name.substr(0, backslash);
        // A level already in the set was no link, since the first link found ends the whole check.
        // A level that cannot be queried, for one because it does not exist, does not count as a
        // link.
        if (checked.insert(level).second) {
            CPathInfo info;
            if (Files().QueryPath(level, info) && (info.attributes & kAttributeReparsePoint))
                return true;
        }
        backslash = search.Find(name, backslash + 1, '\\');
    }
    return false;
}

// Whether the journal's names stay where they belong on disk: no link in the private folder's
// layout, nor between the destination and a target or a level.
std::string NamesProblem(const std::string& destination, const std::string& folder,
                         const std::vector<CJournalRecord>& records) {
    // One set serves both the private folder and the destination because it holds full paths; a
    // level shared by many records is queried once.
    std::set<std::string> checked;
    for (const CJournalRecord& record : records) {
        if (record.kind == CJournalKind::Level) {
            // An empty path stands for the destination itself, which has no level below it to
            // check.
            if (!record.path.empty() && LinkOnTheWay(destination, record.path, checked))
                return "a link stands on the way to " + record.path;
            continue;
        }
        if (record.path.empty()) continue;
        if (LinkOnTheWay(folder, record.path, checked)) return "its layout holds a link";
        if (LinkOnTheWay(destination, record.target, checked))
            return "a link stands on the way to " + record.target;
    }
    return std::string();
}

// True when files of the folder wait for a restart: a committed group's copies whose targets
// were in use. Windows removes the folder at the restart.
bool WaitsForRestart(const std::string& folder) {
    CPendingRenames pending;
    for (const CPendingRename& rename : pending.Read()) {
        const std::string from = PendingPath(rename.from);
        // Only replacements count; an entry with an empty `to` is a delete. `folder` ends in a
        // backslash, so a folder whose name merely begins the same does not match, and the size
        // test leaves out an entry for the folder itself.
        if (!rename.to.empty() && from.size() > folder.size() &&
            SamePendingPath(from.substr(0, folder.size()), folder)) {
            return true;
        }
    }
    return false;
}

// Passes through its checks in order, and each failed one returns with a reason and no action
// chosen. The journal is read only after the owner checks of the folder and of the journal, and
// its records are handed on only after its folder name, its destination and the levels its names
// cross have been checked.
CLeftover Judge(const std::string& destination, const std::string& name) {
    CLeftover leftover;
    leftover.folder = destination + name + "\\";
    const std::string folderPath = destination + name;
    leftover.reason = OwnProblem(folderPath, true);
    if (!leftover.reason.empty()) return leftover;
    CFileStamp folderStamp;
    // HoldLeftover compares this identity with the folder it opens later, so that another folder
    // which has taken the same name meanwhile is not acted on.
    if (Files().GetFileStamp(folderPath, folderStamp)) leftover.folderId = folderStamp.id;

    IFileSystem& files = Files();
    const std::string journal = leftover.folder + kJournalName;
    CPathInfo info;
    // Every failed query counts as no journal. No file is lost by that, since the Remove action
    // takes the folder away only when it is empty.
    if (!files.QueryPath(journal, info)) {
        // No journal: a run that died before it made one, or after it had tidied the rest.
        leftover.action = CLeftoverAction::Remove;
        return leftover;
    }
    leftover.reason = OwnProblem(journal, false);
    if (!leftover.reason.empty()) {
        leftover.reason = "its journal: " + leftover.reason;
        return leftover;
    }
    std::string text;
    const CResult read = files.ReadWholeFile(journal, text);
    if (!read) {
        leftover.reason =
            read.Code() == kFileSharingViolation
                ? std::string()  // a live run holds it
                : "its journal cannot be read: " + ErrorText(read.Error(), CErrorTextForm::OneLine);
        return leftover;
    }
    const CJournalReading reading = ReadJournal(text);
    if (!reading.valid) {
        leftover.reason = "its journal was not written by this program: " + reading.problem;
        return leftover;
    }
    if (reading.header.folderName != name) {
        leftover.reason = "its journal belongs to another folder";
        return leftover;
    }
    CFileIdentity here;
    // The records hold names relative to the destination; joined to another one they would name
    // other files. Comparing identities instead of path texts lets the same folder match however
    // its path is spelt.
    if (!files.GetFileIdentity(destination, here) || here != reading.header.destination) {
        leftover.reason = "its journal belongs to another destination";
        return leftover;
    }
    // Set before the names are checked: a link on the way then leaves a group that is known to be
    // ours but not settled, which RecoverLeftover reports as a failure. Earlier refusals concern
    // folders it may pass over.
    leftover.ours = true;
    leftover.reason = NamesProblem(destination, leftover.folder, reading.records);
    if (!leftover.reason.empty()) return leftover;
    leftover.records = reading.records;
    // One Committed record anywhere decides: New, Keep, Committed gives Finish, while New, Keep
    // alone gives Undo.
    bool committed = false;
    for (const CJournalRecord& record : leftover.records) {
        committed = committed || record.kind == CJournalKind::Committed;
    }
    leftover.action = committed ? CLeftoverAction::Finish : CLeftoverAction::Undo;
    return leftover;
}

}  // namespace

std::vector<CLeftover> FindLeftovers(const std::string& destination) {
    std::vector<CLeftover> leftovers;
    std::vector<std::string> names;
    // A destination that cannot be listed gives the same empty result as one without leftovers.
    if (!Files().ListNames(destination, kPrivateFolderPrefix, names)) return leftovers;
    for (const std::string& name : names) {
        if (!IsPrivateFolderName(name)) continue;  // not a name this program gives
        CLeftover leftover = Judge(destination, name);
        // No action and no reason is how Judge marks a folder whose journal a live run holds; it
        // is passed over without a word.
        if (leftover.action == CLeftoverAction::LeaveAlone && leftover.reason.empty()) continue;
        // RemovePrivateFolder deletes the journal even when copies still wait for the restart, so
        // a folder without a journal is expected here and its files are still needed.
        if (leftover.action == CLeftoverAction::Remove && WaitsForRestart(leftover.folder))
            continue;
        leftovers.push_back(leftover);
    }
    return leftovers;
}

std::string DescribeLeftover(const CLeftover& leftover) {
    switch (leftover.action) {
        case CLeftoverAction::Undo:
            return "a run that died left its group half done: it is undone";
        case CLeftoverAction::Finish:
            return "a run that died had installed its group: its clean-up is finished";
        case CLeftoverAction::Remove:
            return "left by a run that ended: removed when empty";
        case CLeftoverAction::LeaveAlone:
            break;
    }
    return "left alone: " + leftover.reason;
}

namespace {

// Each recovery of a leftover takes the leftover's lock first: two runs never act on one
// leftover's books at once.
constexpr unsigned kTurnPauseMs = 100;
constexpr unsigned kTurnTries = 600;  // a minute

// Every run must build the same text for the same folder. For "C:\App\~kst0badf00d\" below
// "C:\App\" the name ends in "~kst0badf00d" and the file index; the index keeps apart folders of
// the same name in different destinations.
std::string TurnName(const std::string& destination, const CLeftover& leftover) {
    const std::string folder = leftover.folder.substr(destination.size());
    return "KestUnpack recovery " + folder.substr(0, folder.size() - 1) + " " +
           std::to_string(leftover.folderId.file);
}

// Opens the destination and the leftover's folder by handle, and checks that the folder is still
// the one that was judged. Fails with ERROR_FILE_NOT_FOUND when it is gone.
CResult HoldLeftover(const std::string& destination, const CLeftover& leftover,
                     CBooksPlace& place) {
    // Both paths must be set before FolderName is called, which cuts one from the other: with
    // lengths 7 and 20 it takes 12 characters from position 7, leaving out the last backslash.
    place.destination = destination;
    place.folder = leftover.folder;
    CResult held = place.held->Open(destination, place.FolderName());
    if (!held) return held;
    CFileIdentity id;
    IFolder* folder = nullptr;
    held = place.held->Private(folder);
    if (held) held = folder->Identity(id);
    // A different folder under the old name gets the same code as a missing one, so callers treat
    // both as gone. An index of 0 means that no identity was recorded, and the comparison is
    // skipped.
    if (held && leftover.folderId.file != 0 && id != leftover.folderId)
        return CResult::Failure(kFileNotFound, "CreateFile");
    return held;
}

}  // namespace

// Returns true when this leftover needs nothing more from the caller, false when something of it
// stays behind, with a line in `problems` saying what.
bool RecoverLeftover(const std::string& destination, const CLeftover& leftover,
                     CPendingRenames& pending, std::vector<std::string>& problems) {
    if (leftover.action == CLeftoverAction::LeaveAlone) {
        if (!leftover.ours) return true;
        problems.push_back(leftover.folder + " stays: its group is not yet finished or undone (" +
                           leftover.reason + ").");
        return false;
    }
    CLockAttempt turn;
    for (unsigned tries = 0; tries < kTurnTries; ++tries) {
        turn = System().TakeNamedLock(TurnName(destination, leftover));
        if (turn.result != CLockResult::HeldElsewhere) break;
        System().Pause(kTurnPauseMs);
    }
    if (turn.result == CLockResult::HeldElsewhere) {
        problems.push_back(leftover.folder + " is being recovered by another run: left to it.");
        return false;
    }
    CBooksPlace place;
    // Opened only after the wait for the lock, because the run that held it may have finished the
    // whole recovery; a folder that is gone by now therefore counts as success.
    const CResult held = HoldLeftover(destination, leftover, place);
    if (!held) {
        if (held.Code() == kFileNotFound || held.Code() == kFilePathNotFound) {
            problems.push_back(leftover.folder + " was recovered by another run meanwhile.");
            return true;
        }
        problems.push_back(leftover.folder + " cannot be entered: " +
                           ErrorText(held.Error(), CErrorTextForm::OneLine));
        return false;
    }
    switch (leftover.action) {
        case CLeftoverAction::LeaveAlone:
            return true;
        case CLeftoverAction::Remove:
            // The handle that HoldLeftover opened has to go first: Windows does not complete the
            // removal of a folder while a handle to it is open.
            place.held->ForgetPrivate();
            if (place.held->Root().RemoveEmptyFolder(place.FolderName())) return true;
            problems.push_back(leftover.folder + " is left alone: it holds files but no journal.");
            return false;
        case CLeftoverAction::Finish:
            FinishGroup(place, leftover.records, pending, problems);
            break;
        case CLeftoverAction::Undo:
            // Returning here skips RemovePrivateFolder, which would delete the journal and the
            // kept files that the next run needs to go on.
            if (!UndoGroup(place, leftover.records, pending, problems)) return false;
            break;
    }
    const bool removed = RemovePrivateFolder(place, leftover.records, pending);
    // Must follow the removal of the private folder: the destination may itself be a created
    // level, and it is not empty while that folder is in it. After Finish the levels stay, since
    // they hold the installed files.
    if (leftover.action == CLeftoverAction::Undo) RemoveCreatedLevels(place, leftover.records);
    if (!removed) problems.push_back(leftover.folder + " stays: it holds files of someone else.");
    return removed;
}

// A forecast only: RecoverLeftover measures each target again when it acts. Finish and Remove are
// skipped because neither takes a target away or puts a kept file back.
CRecoveryEffects PredictRecovery(const std::string& destination,
                                 const std::vector<CLeftover>& leftovers) {
    CRecoveryEffects effects;
    for (const CLeftover& leftover : leftovers) {
        if (leftover.action != CLeftoverAction::Undo) continue;
        CBooksPlace place;
        if (!HoldLeftover(destination, leftover, place)) continue;
        for (const CJournalRecord& record : leftover.records) {
            if (record.kind != CJournalKind::New && record.kind != CJournalKind::Keep) continue;
            if (TargetNow(place, record.target, record.placed) != CTargetNow::Ours) continue;
            const std::string target = destination + record.target;
            // A target that another program holds stays as it is: the recovery meets it in use.
            const CResult probe = Files().ProbeAccess(target, CAccessProbe::ReplaceTarget);
            // A target that vanished after TargetNow looked at it is not in use, so a missing file
            // does not count as refused.
            if (!probe && probe.Code() != kFileNotFound) continue;
            if (record.kind == CJournalKind::New) effects.removed.push_back(target);
            if (record.kind == CJournalKind::Keep) effects.restored.push_back(target);
        }
    }
    return effects;
}

// Stops at the first obstacle, so `problem` names one target even when several are held. It is
// empty whenever the answer is true.
bool PredictRecoveryDone(const std::string& destination, const CLeftover& leftover,
                         std::string& problem) {
    problem.clear();
    if (leftover.action == CLeftoverAction::LeaveAlone) {
        if (leftover.ours) problem = leftover.folder + " stays: " + leftover.reason + ".";
        return !leftover.ours;
    }
    CBooksPlace place;
    if (!HoldLeftover(destination, leftover, place)) return true;  // gone: nothing left to do
    if (leftover.action == CLeftoverAction::Remove) {
        IFolder* folder = nullptr;
        std::vector<std::string> names;
        if (place.held->Private(folder) && folder->List(names) && !names.empty()) {
            problem = leftover.folder + " is left alone: it holds files but no journal.";
            return false;
        }
        return true;
    }
    // FinishGroup only edits the restart list and replaces no target itself, so there is no target
    // to probe.
    if (leftover.action != CLeftoverAction::Undo) return true;
    for (const CJournalRecord& record : leftover.records) {
        if (record.kind != CJournalKind::New && record.kind != CJournalKind::Keep) continue;
        const CTargetNow now = TargetNow(place, record.target, record.placed);
        const std::string target = destination + record.target;
        // PutBack and TakeAway both refuse to act through a link, which would make UndoGroup
        // answer false.
        if (now == CTargetNow::Blocked) {
            problem = target + " cannot be reached: a link stands on the way.";
            return false;
        }
        // TakeAway counts an absent or a newer file as settled, so neither holds up the undoing of
        // an added file.
        if (now != CTargetNow::Ours) continue;
        // A target that another program holds stops its removal or its restoring.
        const CResult probe = Files().ProbeAccess(target, CAccessProbe::ReplaceTarget);
        if (!probe && probe.Code() != kFileNotFound) {
            problem = target + " cannot be changed now: " +
                      ErrorText(probe.Error(), CErrorTextForm::OneLine);
            return false;
        }
    }
    return true;
}

}  // namespace kest
