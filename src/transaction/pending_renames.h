// The renames and deletions that Windows carries out at the next restart
// (PendingFileRenameOperations), as far as the install transaction keeps their books. The list is
// shared with every program on the machine (pending_list.h): it is read and written with the wide
// registry calls, other programs' entries stay byte for byte and in their order, and only entries
// of ours are ever withdrawn. An entry is ours only when the file it moves lies in one of our
// private folders (private_folder.h). Paths are compared by file identity, else by their long,
// normalised spelling (pending_path_key.h). A list that is not well formed is never written:
// nothing is scheduled into it, and the file counts as one that cannot be replaced at restart.
// Edits are serialised between runs by a named lock, and each is written only if the value is
// still as it was read: one that another program changed meanwhile is read and edited again.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/system_error.h"

namespace kest {

// The key below HKEY_LOCAL_MACHINE that holds the list.
extern const char* const kPendingRenamesKey;

// One entry in the program's spelling (ANSI). `from` and `to` are as stored, "\??\" included,
// except that a path is spelled long where its levels exist.
struct CPendingRename {
    std::string from;
    std::string to;        // empty: `from` is deleted
    bool replace = false;  // "!" before `to`: an existing `to` is replaced
};

// The path an entry names, as the program spells paths (no "\??\" or "!" prefix).
std::string PendingPath(const std::string& entryPath);
// True when the two paths name the same file: the same identity where both exist, else the same
// long, normalised path.
bool SamePendingPath(const std::string& a, const std::string& b);

// Why nothing can be scheduled into the list as it stands now (it is not well formed), or empty
// when it can; read only.
std::string PendingListProblem();

class CPendingRenames {
  public:
    // Has Windows replace `to` with `from` at the next restart, after every earlier entry
    // (MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT), and checks that the entry is in the list.
    // False with `error` set (never 0) when the list is not well formed or the entry is not there.
    bool ScheduleReplace(const std::string& from, const std::string& to, CSystemError& error);
    // Has Windows delete `path` (a file, or an empty folder) at the next restart.
    bool ScheduleDelete(const std::string& path, CSystemError& error);
    // Takes back every entry of ours whose `from` is one of `sources`. False with `error` set
    // when the list cannot be edited.
    bool Withdraw(const std::set<std::string>& sources, CSystemError& error);
    // Takes back the entries of earlier runs of ours that would replace one of `targets` at the
    // restart, and deletes their waiting files: the targets now hold a newer install. Entries
    // whose `from` is in `ours` stay, and so does every entry of another program: one that
    // replaces a target is named in the notes, with whose file the restart leaves there. False
    // with `error` set when the list cannot be edited.
    bool Overtake(const std::set<std::string>& targets, const std::set<std::string>& ours,
                  CSystemError& error);
    // The entries waiting now (read only; empty when there are none). Entries that the code page
    // cannot spell are left out: none of them is ours. Of a list that is not well formed, every
    // string that names a file, as the `from` of an entry without `to`.
    std::vector<CPendingRename> Read();

    // What the edits found that the log should say (another program's entry for a file that the
    // run installs, a list that is not well formed, an edit started over); taken once.
    std::vector<std::string> TakeNotes();

  private:
    std::vector<std::string> m_notes;
};

}  // namespace kest
