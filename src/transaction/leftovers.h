// The private folders that runs which died left in a destination, found and judged before a
// group plans there, and recovered: a group half done is undone, a committed one finished.
// Only books this program provably wrote are acted on. A folder is ours only when
// - its name is exactly a private folder's, and it is a real folder, not a link;
// - only we, System or the Administrators own it and may change it, and its journal too;
// - its journal reads whole (version, checksums), names this folder and this destination's
//   identity, and no link stands between the destination and any file it names.
// Anything else is never entered, moved or deleted: it is reported as left alone.
#pragma once

#include <string>
#include <vector>

#include "transaction/install_journal.h"
#include "transaction/pending_renames.h"

namespace kest {

enum class CLeftoverAction {
    Undo,       // a group half done: it is undone
    Finish,     // a committed group: its clean-up is finished
    Remove,     // an empty folder (a run died before its journal was made): removed
    LeaveAlone  // not provably ours, or nothing to be done safely: `reason` says why
};

struct CLeftover {
    std::string folder;  // ending in a backslash
    CLeftoverAction action = CLeftoverAction::LeaveAlone;
    std::string reason;
    std::vector<CJournalRecord> records;
    CFileIdentity folderId;  // the private folder as it was judged
    bool ours = false;       // books of this program (a journal bound to the folder and the
                             // destination), even where they are left alone
};

// The private folders of dead runs in `destination` (ending in a backslash); nothing is changed.
// Folders that a live run holds, and folders that only hold files waiting for a restart, are
// not leftovers.
std::vector<CLeftover> FindLeftovers(const std::string& destination);
// What the next run does with a leftover, for the log and the check before a run.
std::string DescribeLeftover(const CLeftover& leftover);
// Undoes or finishes the leftover's group and removes its folder (nothing for one left alone).
// False when something could not be done yet, also for books of ours that are left alone;
// `problems` says what. Recoveries of one leftover take turns: one that finds the leftover gone
// after its turn came says that another run recovered it.
bool RecoverLeftover(const std::string& destination, const CLeftover& leftover,
                     CPendingRenames& pending, std::vector<std::string>& problems);

// What recovering `leftovers` will do to the targets, for a plan made before it happens: the
// targets (full paths) that will be gone, and those that will hold a file put back.
struct CRecoveryEffects {
    std::vector<std::string> removed;
    std::vector<std::string> restored;
};
CRecoveryEffects PredictRecovery(const std::string& destination,
                                 const std::vector<CLeftover>& leftovers);
// Whether recovering the leftover now would be done whole, as RecoverLeftover would end:
// false for books of ours left alone, a folder without a journal that is not empty, and an undo
// that a program holding a target would stop. `problem` says why.
bool PredictRecoveryDone(const std::string& destination, const CLeftover& leftover,
                         std::string& problem);

}  // namespace kest
