// One group's install as a transaction: every copy is written under a name of the run's own in
// its private folder in the destination and renamed into place, every replaced file is kept
// aside until the group has ended, and the group either commits (kept files deleted, older
// restart replacements of its targets withdrawn) or is undone (every kept file back, every added
// file and level removed, its restart replacements withdrawn). The journal in the private folder
// lets the next run finish what a killed run left (install_journal.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/install_journal.h"
#include "run/pending_renames.h"

namespace kest {

// What the plan found at a target.
enum class CPlaceMode {
    New,      // no file
    Replace,  // a file
    InUse,    // a file that another program holds: replaced only once nobody holds it
};

enum class CPlaceResult {
    Placed,  // the target holds the new file
    InUse,   // another program holds the target; the copy waits in the private folder
    Failed,  // `error` says why; the target is as it was
};

class CGroupTransaction {
  public:
    explicit CGroupTransaction(CPendingRenames& pending) : m_pending(pending) {}
    // A group still open when the transaction goes is undone.
    ~CGroupTransaction();
    CGroupTransaction(const CGroupTransaction&) = delete;
    CGroupTransaction& operator=(const CGroupTransaction&) = delete;

    // Creates `levels` (from the left; ending in backslashes), then the private folder in
    // `destination` and its journal. False with `error` set; what was created is removed again.
    bool Open(const std::string& destination, const std::vector<std::string>& levels,
              std::uint32_t& error);

    // Copies `source` (of about `size` bytes) into a new temporary file of the private folder;
    // `temp` names it. `progress` follows a large copy and may stop it (the error is then
    // ERROR_REQUEST_ABORTED); nothing of a copy that fails stays.
    bool CopyIn(const std::string& source, std::uint64_t size, ICopyProgress& progress,
                std::string& temp, std::uint32_t& error);
    // Puts the copy `temp` in place of `target`, which the plan found as `mode` says (a file
    // that has appeared meanwhile is replaced all the same).
    CPlaceResult Place(const std::string& temp, const std::string& target, CPlaceMode mode,
                       std::uint32_t& error);
    // Has Windows put `temp` in place of `target` at the next restart.
    bool PlaceAtRestart(const std::string& temp, const std::string& target, std::uint32_t& error);

    // Ends the group as installed. What could not be tidied is added to `problems`.
    void Commit(std::vector<std::string>& problems);
    // Ends the group as if it had never begun.
    void Undo(std::vector<std::string>& problems);

    bool IsOpen() const { return m_journal != nullptr; }

  private:
    bool Record(const CJournalRecord& record, std::uint32_t& error);
    // Books `temp` as in place at `target`.
    CPlaceResult Placed(const std::string& temp, const std::string& target, std::uint32_t& error);
    std::string NextName(char kind);
    CPlaceResult Keep(const std::string& temp, const std::string& target, bool probeFirst,
                      std::uint32_t& error);
    void Close();

    CPendingRenames& m_pending;
    std::string m_folder;  // the private folder, ending in a backslash
    std::unique_ptr<IHeldFile> m_journal;
    std::vector<CJournalRecord> m_records;
    unsigned m_next = 0;
};

}  // namespace kest
