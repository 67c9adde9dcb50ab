// One group's install as a transaction: every copy is written under a name of the run's own in
// its private folder in the destination and renamed into place, every replaced file is kept
// aside until the group has ended, and the group either commits (kept files deleted, older
// restart replacements of its targets withdrawn, its own scheduled) or is undone (every kept
// file back, every added file and level removed), in both cases only where a target is still
// the group's file. The journal in the private folder lets the next run finish what a killed run
// left (install_journal.h, leftovers.h).
//
// The journal is written ahead of the steps it announces, in batches: the caller copies a batch
// of files in, announces what each will do, has the records reach the disk at once (Sync: one
// flush for the batch), and only then places them. The order "recorded, then done" so survives a
// power cut as well as a kill: no target changes before the record that lets a later run undo
// it is on the disk. A placed file's own record (P) only confirms and rides on the next flush.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "transaction/install_journal.h"
#include "transaction/journal_actions.h"
#include "transaction/pending_renames.h"

namespace kest {

// True when a replacement failed because another program holds the target: a sharing or lock
// violation, or a file mapped into a process.
bool IsTargetInUse(std::uint32_t error);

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

// A copy of a source in the private folder, on its way to its target.
struct CStagedCopy {
    std::string name;  // in the private folder ("0\t1")
    CFileStamp stamp;  // what the copy is: the target's stamp once it is placed
    std::string kept;  // the kept file's name, once a replacement is announced
    std::uint32_t attributes = 0;  // of the file it replaces
    bool announcedNew = false;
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
              CSystemError& error);

    // Copies `source` (of about `size` bytes) into a new file of the private folder. `progress`
    // follows a large copy and may stop it (the error is then ERROR_REQUEST_ABORTED); nothing of
    // a copy that fails stays.
    bool CopyIn(const std::string& source, std::uint64_t size, ICopyProgress& progress,
                CStagedCopy& copy, CSystemError& error);
    // Books what `copy` will do to `target` (below the destination), which the plan found as
    // `mode` says. The record reaches the disk with the next Sync.
    bool Announce(CStagedCopy& copy, const std::string& target, CPlaceMode mode,
                  CSystemError& error);
    // Writes the records booked so far and flushes them to the disk.
    bool Sync(CSystemError& error);
    // Puts the announced (and synced) `copy` in place of `target` (a file that has appeared
    // meanwhile is replaced all the same).
    CPlaceResult Place(CStagedCopy& copy, const std::string& target, CPlaceMode mode,
                       CSystemError& error);
    // Has Windows put `copy` in place of `target` at the next restart. The file it replaces is
    // kept as well, so that an undo after that restart can still put it back.
    bool PlaceAtRestart(CStagedCopy& copy, const std::string& target, CSystemError& error);

    // Ends the group as installed: a commit record on the disk, then the kept files deleted and
    // older restart replacements of its targets withdrawn. False with `error` set when the commit
    // could not be recorded: the group is then undone. What could not be tidied is added to
    // `problems`.
    bool Commit(std::vector<std::string>& problems, CSystemError& error);
    // Ends the group as if it had never begun. False when something could not be put back yet:
    // the books then stay for the next run into the destination.
    bool Undo(std::vector<std::string>& problems);

    bool IsOpen() const { return m_journal != nullptr; }

  private:
    bool Record(const CJournalRecord& record, CSystemError& error);
    // Writes the records booked so far, without flushing them.
    bool Write(CSystemError& error);
    bool RecordNow(const CJournalRecord& record, CSystemError& error);
    std::string Relative(const std::string& target) const;
    bool NextName(char kind, std::string& name, CSystemError& error);
    CPlaceResult Keep(CStagedCopy& copy, const std::string& target, bool probeFirst,
                      CSystemError& error);
    CPlaceResult Placed(const CStagedCopy& copy, const std::string& target, CSystemError& error);
    void Close();
    void RemoveLevelsAbove();

    CPendingRenames& m_pending;
    CBooksPlace m_place;
    std::unique_ptr<IHeldFile> m_journal;
    CJournalWriter m_writer;
    std::string m_unwritten;  // records booked, not yet written
    std::vector<std::unique_ptr<IWrittenCopy>> m_unflushedCopies;  // copies held for their flush
    bool m_unflushed = false;  // written records that are not yet flushed
    std::vector<CJournalRecord> m_records;
    std::vector<std::string> m_levelsAbove;  // created above the destination: not in the books
    unsigned m_next = 0;
    unsigned m_subFolders = 0;  // layout sub-folders made so far
};

}  // namespace kest
