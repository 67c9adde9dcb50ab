// The books of one group's install, kept in a private folder of the run in the group's
// destination ("~kst" and eight hex digits). The folder holds the journal, the temporary copies
// ("t1", "t2", ...) and the replaced files kept aside ("k1", ...). The journal is held open
// without sharing while the group is open, so that a live run's folder is never taken; each
// record is written before the step it announces. A folder whose journal can be read belongs to a
// run that has died: its group is undone (or, when it had committed, finished) by the next run
// into that destination.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/pending_renames.h"
#include "run/private_folder.h"

namespace kest {

extern const char* const kJournalName;          // "journal"

enum class CJournalKind : char {
    Level = 'D',      // `path`: a directory level the group created
    Keep = 'K',       // `path` (in the private folder) keeps the file at `target`, whose
                      // attributes were `attributes`
    New = 'N',        // the copy `path` goes to `target`, where no file was
    Placed = 'P',     // `target` holds the group's file
    Restart = 'R',    // `path` replaces `target` at the next restart
    Committed = 'C',  // every file is in place: the group stays (its stamp follows)
};

struct CJournalRecord {
    CJournalKind kind = CJournalKind::Committed;
    std::string path;
    std::string target;
    std::uint32_t attributes = 0;  // of a kept file; 0 when not known
};

std::string FormatJournalRecord(const CJournalRecord& record);
// The records of a journal's text; a last record cut short (the run died while writing it) is
// left out.
std::vector<CJournalRecord> ParseJournal(const std::string& text);

// Gives `path` the attributes a kept file had (`attributes`, as QueryPath read them; 0 changes
// nothing).
void RestoreAttributes(const std::string& path, std::uint32_t attributes);

// Undoes what `records` say a group did to files: every kept file back in place, every file the
// group added removed, its restart replacements withdrawn. What could not be undone is added to
// `problems`.
void UndoGroup(const std::vector<CJournalRecord>& records, CPendingRenames& pending,
               std::vector<std::string>& problems);
// Removes the levels that `records` say the group created, deepest first, where they are empty.
void RemoveCreatedLevels(const std::vector<CJournalRecord>& records);
// Finishes a committed group: older restart replacements of its targets withdrawn with their
// files, and the kept files deleted.
void FinishGroup(const std::vector<CJournalRecord>& records, CPendingRenames& pending,
                 std::vector<std::string>& problems);
// Removes the private folder `folder` (ending in a backslash): its files, except those that
// wait for a restart, and then the folder itself. When files must wait, Windows removes the
// folder at the restart.
void RemovePrivateFolder(const std::string& folder, CPendingRenames& pending);

// A private folder in a destination that no live run holds.
struct CLeftover {
    std::string folder;  // ending in a backslash
    bool hasJournal = false;
    bool committed = false;
    std::vector<CJournalRecord> records;
};

// The private folders of dead runs in `destination`; nothing is changed. Folders that only hold
// files waiting for a restart are not leftovers.
std::vector<CLeftover> FindLeftovers(const std::string& destination);
// What the next run does with a leftover, for the check before a run.
std::string DescribeLeftover(const CLeftover& leftover);
// Undoes or finishes the leftover's group and removes its folder.
void RecoverLeftover(const CLeftover& leftover, CPendingRenames& pending,
                     std::vector<std::string>& problems);

}  // namespace kest
