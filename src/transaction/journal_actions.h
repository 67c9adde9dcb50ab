// What a group's books make a run do to files: undo a group, finish a committed one, and tidy
// its private folder away. The live run that wrote the books and a later run that recovers them
// both come here, so that both act by the same rules:
// - a target is removed or replaced only while it is still the file the group placed there
//   (its stamp); otherwise a newer install stands, and the file kept from before is dropped;
// - a kept file that cannot be put back stays, with the journal, for the next run to finish;
// - only files the books name, or the names a run gives its copies, are ever deleted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "transaction/held_folders.h"
#include "transaction/install_journal.h"
#include "transaction/pending_renames.h"

namespace kest {

// Where a group's books lie and what their relative names join to. Both paths end in a
// backslash; they name files in texts and in the restart list (which Windows reads by path at
// the restart). Every act goes through `held`: the destination, its levels and the private
// folder opened by handle, no link followed.
struct CBooksPlace {
    std::string destination;
    std::string folder;  // the private folder in `destination`
    std::shared_ptr<CHeldFolders> held = std::make_shared<CHeldFolders>();
    std::string InFolder(const std::string& name) const { return folder + name; }
    std::string Below(const std::string& name) const { return destination + name; }
    // The private folder's own name ("~kst0badf00d").
    std::string FolderName() const;
};

// What stands at a target now, measured against the file the group placed there.
enum class CTargetNow {
    Ours,    // the group's file; also where its data was lost to a power cut (the same file,
             // shorter than it was placed): the group's own damaged file
    Absent,  // no file
    Other,   // another file (installed since), or a name that cannot be looked at
    Blocked, // a link stands there or on the way: nothing is done through it, the books stay
};
CTargetNow TargetNow(const CBooksPlace& place, const std::string& target,
                     const CFileStamp& placed);

// Gives the target `target` (below the destination) the attributes a kept file had
// (`attributes`, as they were read; 0 changes nothing). A link there is never changed.
void RestoreAttributes(const CBooksPlace& place, const std::string& target,
                       std::uint32_t attributes);

// Undoes what `records` say a group did: every kept file back where its target is still the
// group's file (or gone), every added file that is still the group's removed, its restart
// replacements withdrawn. False when something could not be undone yet: the books must then
// stay for the next run. `problems` gets a line for each file left as it is, and why.
bool UndoGroup(const CBooksPlace& place, const std::vector<CJournalRecord>& records,
               CPendingRenames& pending, std::vector<std::string>& problems);
// Removes the levels below the destination (and the destination itself) that `records` say the
// group created, deepest first, where they are empty.
void RemoveCreatedLevels(const CBooksPlace& place, const std::vector<CJournalRecord>& records);
// Withdraws the restart replacements that earlier runs left for the group's targets: the
// targets now hold a newer install.
void OvertakeOlderRestarts(const CBooksPlace& place, const std::vector<CJournalRecord>& records,
                           CPendingRenames& pending, std::vector<std::string>& problems);
// Finishes a committed group that its run left: older restart replacements of its targets
// withdrawn, and its own restart replacements that are not yet in the list scheduled. The kept
// files go with the private folder (RemovePrivateFolder).
void FinishGroup(const CBooksPlace& place, const std::vector<CJournalRecord>& records,
                 CPendingRenames& pending, std::vector<std::string>& problems);
// Removes the private folder: the copies and kept files (what `records` name, and any other
// name a run gives its files), its layout sub-folders, the journal last, and the folder. Copies
// that wait for a restart stay, and Windows removes the folder at the restart. False when the
// folder stays for another reason (something else is in it).
bool RemovePrivateFolder(const CBooksPlace& place, const std::vector<CJournalRecord>& records,
                         CPendingRenames& pending);

}  // namespace kest
