#include "run/group_transaction.h"

#include <cstdio>
#include <random>

#include "run/group_plan.h"

namespace kest {

namespace {

// How often a rename over the target is tried again after a holder that was gone at once.
constexpr int kRenameTriesAfterAHolder = 3;

bool Fail(std::uint32_t& error) {
    error = System().LastError();
    return false;
}

// A name for a private folder that no other run will pick: eight random hex digits.
std::string PrivateFolderName() {
    static std::mt19937 generator{std::random_device{}()};
    char name[16];
    std::snprintf(name, sizeof name, "%s%08x", kPrivateFolderPrefix,
                  static_cast<unsigned>(generator()));
    return name;
}

}  // namespace

CGroupTransaction::~CGroupTransaction() {
    if (!IsOpen()) return;
    std::vector<std::string> problems;
    Undo(problems);
}

bool CGroupTransaction::Open(const std::string& destination, const std::vector<std::string>& levels,
                             std::uint32_t& error) {
    IFileSystem& files = Files();
    std::vector<CJournalRecord> created;
    bool ok = true;
    for (const std::string& level : levels) {
        if (files.MakeDirectory(level)) {
            created.push_back({CJournalKind::Level, level, std::string()});
        } else if (!files.IsDirectory(level)) {  // another process may have made it meanwhile
            ok = Fail(error);
            break;
        }
    }
    // The folder is made exclusively: a name that is taken is another run's.
    for (int tries = 0; ok && tries < 16 && !m_journal; ++tries) {
        const std::string folder = destination + PrivateFolderName() + "\\";
        if (!files.MakeDirectory(folder)) {
            if (IsNameTaken(System().LastError())) continue;
            ok = Fail(error);
            break;
        }
        m_journal = files.CreateHeldFile(folder + kJournalName);
        if (m_journal) {
            m_folder = folder;
        } else if (!files.IsDirectory(folder)) {
            continue;  // a run tidying leftovers took the empty folder: make another
        } else {
            ok = Fail(error);
            BestEffort(files.RemoveEmptyDirectory(folder));
        }
    }
    if (ok && !m_journal) ok = Fail(error);
    for (const CJournalRecord& record : created) {
        if (ok) ok = Record(record, error);
    }
    if (!ok) {
        Close();
        RemoveCreatedLevels(created);
    }
    return ok;
}

bool CGroupTransaction::Record(const CJournalRecord& record, std::uint32_t& error) {
    m_records.push_back(record);
    return m_journal->Append(FormatJournalRecord(record)) || Fail(error);
}

std::string CGroupTransaction::NextName(char kind) {
    return m_folder + kind + std::to_string(++m_next);
}

bool CGroupTransaction::CopyIn(const std::string& source, std::uint64_t size,
                               ICopyProgress& progress, std::string& temp, std::uint32_t& error) {
    temp = NextName('t');
    return Files().CopyNew(source, temp, size, progress) || Fail(error);
}

CPlaceResult CGroupTransaction::Place(const std::string& temp, const std::string& target,
                                      CPlaceMode mode, std::uint32_t& error) {
    IFileSystem& files = Files();
    const bool probeFirst = mode == CPlaceMode::InUse;
    if (mode == CPlaceMode::New) {
        if (!Record({CJournalKind::New, temp, target}, error)) return CPlaceResult::Failed;
        if (files.MoveNoReplace(temp, target)) return Placed(temp, target, error);
        error = System().LastError();
        // Another program has made the file meanwhile: it is replaced like any other.
        if (!IsNameTaken(error)) return CPlaceResult::Failed;
    }
    return Keep(temp, target, probeFirst, error);
}

// Replaces an existing target: a second name for it in the private folder keeps it, and the copy
// is renamed over it in one step, so that the target is always either the old file or the new
// one. Where the volume has no second names, the target is renamed aside first.
CPlaceResult CGroupTransaction::Keep(const std::string& temp, const std::string& target,
                                     bool probeFirst, std::uint32_t& error) {
    IFileSystem& files = Files();
    const auto inUseOr = [&](CPlaceResult otherwise) {
        error = System().LastError();
        return IsTargetInUse(error) ? CPlaceResult::InUse : otherwise;
    };
    // Some systems refuse a rename over a file that another program has open, even one that
    // shares everything, as access denied. The replacement's own open tells a holder (in use,
    // its error left for inUseOr) from one that was gone again at once, such as another run's
    // brief look at the file: the rename is then tried again.
    const auto holderGone = [&]() {
        if (System().LastError() != kFileAccessDenied) return false;
        if (files.ProbeAccess(target, CAccessProbe::ReplaceTarget)) return true;
        if (!IsTargetInUse(System().LastError())) System().SetLastErrorCode(kFileAccessDenied);
        return false;
    };
    const auto replace = [&]() {
        bool moved = files.MoveReplace(temp, target);
        for (int again = 0; !moved && again < kRenameTriesAfterAHolder && holderGone(); ++again)
            moved = files.MoveReplace(temp, target);
        return moved;
    };
    if (probeFirst && !files.ProbeAccess(target, CAccessProbe::ReplaceTarget)) {
        return inUseOr(CPlaceResult::Failed);
    }
    // A read-only target is replaced all the same. Its attributes are in the journal before they
    // change, so that whoever puts the file back (this run, or the next after a kill) gives them
    // back; the kept name is the same file and shares them meanwhile.
    CPathInfo info;
    const std::uint32_t attributes = files.QueryPath(target, info) ? info.attributes : 0;
    const std::string kept = NextName('k');
    if (!Record({CJournalKind::Keep, kept, target, attributes}, error)) {
        return CPlaceResult::Failed;
    }
    // Where this fails, the replacement below fails and says why.
    if (info.isReadOnly) BestEffort(files.SetNormalAttributes(target));
    const auto failed = [&](CPlaceResult result) {
        RestoreAttributes(target, attributes);
        return result;
    };
    if (files.MakeHardLink(kept, target)) {
        if (replace()) return Placed(temp, target, error);
        const CPlaceResult result = inUseOr(CPlaceResult::Failed);
        BestEffort(files.RemoveFile(kept));  // the target's second name, left to the undo
        // A running program's file cannot be replaced but may be renamed: try that way.
        if (result == CPlaceResult::InUse || error != kFileAccessDenied) {
            return failed(result);
        }
    }
    if (!files.MoveNoReplace(target, kept)) return failed(inUseOr(CPlaceResult::Failed));
    if (files.MoveNoReplace(temp, target)) return Placed(temp, target, error);
    error = System().LastError();
    // Where this fails, the group's undo puts the kept file back from the journal.
    BestEffort(files.MoveNoReplace(kept, target));
    return failed(CPlaceResult::Failed);
}

CPlaceResult CGroupTransaction::Placed(const std::string& temp, const std::string& target,
                                       std::uint32_t& error) {
    return Record({CJournalKind::Placed, temp, target}, error) ? CPlaceResult::Placed
                                                               : CPlaceResult::Failed;
}

bool CGroupTransaction::PlaceAtRestart(const std::string& temp, const std::string& target,
                                       std::uint32_t& error) {
    if (!Record({CJournalKind::Restart, temp, target}, error)) return false;
    return m_pending.ScheduleReplace(temp, target, error);
}

void CGroupTransaction::Close() {
    if (!m_journal) return;
    m_journal.reset();
}

void CGroupTransaction::Commit(std::vector<std::string>& problems) {
    if (!IsOpen()) return;
    std::uint32_t error = 0;
    Record({CJournalKind::Committed, std::string(), std::string()}, error);
    FinishGroup(m_records, m_pending, problems);
    Close();
    RemovePrivateFolder(m_folder, m_pending);
    m_records.clear();
}

void CGroupTransaction::Undo(std::vector<std::string>& problems) {
    if (!IsOpen()) return;
    UndoGroup(m_records, m_pending, problems);
    Close();
    RemovePrivateFolder(m_folder, m_pending);
    RemoveCreatedLevels(m_records);
    m_records.clear();
}

}  // namespace kest
