// The renames and deletions that Windows carries out at the next restart
// (PendingFileRenameOperations), as far as the install transaction keeps their books: an entry of
// ours is replaced or taken back, an entry of an earlier run that a newer install overtakes is
// removed with its file, and nobody else's entry is touched. Edits of the list are serialised
// between runs by a named lock.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace kest {

// The key below HKEY_LOCAL_MACHINE that holds the list.
extern const char* const kPendingRenamesKey;

// One entry: `from` replaces `to` at the restart (an empty `to` deletes `from`).
struct CPendingRename {
    std::string from;
    std::string to;
    bool replace = false;  // "!" before `to`: an existing `to` is replaced
};

// The list as Windows keeps it (pairs of REG_MULTI_SZ strings). Paths are compared without
// their "\??\" prefix and without regard to case.
std::vector<CPendingRename> ParsePendingRenames(const std::string& multiString);
std::string FormatPendingRenames(const std::vector<CPendingRename>& renames);
// The path an entry names, as the program spells paths (no "\??\" or "!" prefix).
std::string PendingPath(const std::string& entryPath);
// True when the two paths name the same file as the list compares them.
bool SamePendingPath(const std::string& a, const std::string& b);

class CPendingRenames {
  public:
    // Has Windows replace `to` with `from` at the next restart, after every earlier entry
    // (MoveFileExA with MOVEFILE_DELAY_UNTIL_REBOOT). False with `error` set.
    bool ScheduleReplace(const std::string& from, const std::string& to, std::uint32_t& error);
    // Has Windows delete `path` (a file, or an empty folder) at the next restart.
    bool ScheduleDelete(const std::string& path, std::uint32_t& error);
    // Takes back every entry whose `from` is one of `sources`. False with `error` set when the
    // list cannot be edited.
    bool Withdraw(const std::set<std::string>& sources, std::uint32_t& error);
    // Removes the entries of other runs that would replace one of `targets` at the restart, and
    // deletes their waiting files: the targets now hold a newer install. Entries whose `from` is
    // in `ours` stay. The list is read and written once for all of them. False with `error` set
    // when the list cannot be edited.
    bool Overtake(const std::set<std::string>& targets, const std::set<std::string>& ours,
                  std::uint32_t& error);
    // The sources of the entries waiting now (read only; empty when there are none).
    std::vector<CPendingRename> Read();
};

}  // namespace kest
