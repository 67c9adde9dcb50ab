#include "transaction/group_transaction.h"

#include <cstdio>
#include <random>

#include "transaction/private_folder.h"

namespace kest {

namespace {

// How often a rename over the target is tried again after a holder that was gone at once.
constexpr int kRenameTriesAfterAHolder = 3;
// Names in one layout sub-folder of the private folder: short scans for every new name.
constexpr unsigned kNamesPerSubFolder = 256;

// Passes a seam call's result on: true on success, else false with `error` set.
bool Succeeded(const CResult& result, CSystemError& error) {
    if (!result) error = result.Error();
    return static_cast<bool>(result);
}

std::mt19937_64& Generator() {
    static std::mt19937_64 generator{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^
                                     std::random_device{}()};
    return generator;
}

// A name for a private folder that no other run will pick: eight random hex digits.
std::string PrivateFolderName() {
    char name[16];
    std::snprintf(name, sizeof name, "%s%08x", kPrivateFolderPrefix,
                  static_cast<unsigned>(Generator()() & 0xffffffffu));
    return name;
}

}  // namespace

bool IsTargetInUse(std::uint32_t error) {
    return error == kFileSharingViolation || error == kFileLockViolation ||
           error == kFileUserMapped;
}

CGroupTransaction::~CGroupTransaction() {
    if (!IsOpen()) return;
    std::vector<std::string> problems;
    Undo(problems);
}

bool CGroupTransaction::Open(const std::string& destination, const std::vector<std::string>& levels,
                             CSystemError& error) {
    IFileSystem& files = Files();
    m_place = CBooksPlace();
    m_place.destination = destination;
    std::vector<CJournalRecord> created;
    bool ok = true;
    // The levels down to the destination are made by their paths (the user chose them); those
    // below it are made through the held destination, so that no link swapped in redirects them.
    std::vector<std::string> below;
    for (const std::string& level : levels) {
        if (level.size() > destination.size() &&
            level.compare(0, destination.size(), destination) == 0) {
            below.push_back(level.substr(destination.size()));
            continue;
        }
        const CResult made = files.MakeDirectory(level);
        if (made) {
            // Only what lies in the destination goes into its books.
            if (level == destination) {
                created.push_back({CJournalKind::Level, "", "", 0, {}});
            } else {
                m_levelsAbove.push_back(level);
            }
            continue;
        }
        error = made.Error();
        if (!files.IsDirectory(level)) {  // another process may have made it meanwhile
            ok = false;
            break;
        }
    }
    if (ok) ok = Succeeded(m_place.held->Open(destination, ""), error);
    for (const std::string& level : below) {
        if (!ok) break;
        const CResult made = m_place.held->MakeLevel(level);
        if (made) {
            created.push_back({CJournalKind::Level, level, "", 0, {}});
            continue;
        }
        error = made.Error();
        IFolder* folder = nullptr;
        ok = IsNameTaken(error.code) && m_place.held->Level(level, folder);
    }
    CJournalHeader header;
    if (ok) ok = Succeeded(files.GetFileIdentity(destination, header.destination), error);
    // The folder is made exclusively: a name that is taken is another run's.
    for (int tries = 0; ok && tries < 16 && !m_journal; ++tries) {
        const std::string name = PrivateFolderName();
        const std::string folder = destination + name + "\\";
        const CResult made = m_place.held->Root().MakePrivateFolder(name);
        if (!made) {
            error = made.Error();
            if (IsNameTaken(error.code)) continue;
            ok = false;
            break;
        }
        // From here on the private folder is held: opened from the destination, never through
        // a link.
        m_place.folder = folder;
        const CResult opened = m_place.held->OpenPrivate(name);
        IFolder* privateFolder = nullptr;
        CResult journal = opened ? m_place.held->Private(privateFolder) : opened;
        if (journal) journal = privateFolder->CreateHeldFile(kJournalName, m_journal);
        if (journal) {
            header.runId = Generator()();
            header.folderName = name;
            header.destinationPath = destination;
            m_unwritten = m_writer.Header(header);
        } else {
            error = journal.Error();
            m_place.held->ForgetPrivate();
            m_place.folder.clear();
            if (!files.IsDirectory(folder)) continue;  // a run tidying leftovers took it: again
            ok = false;
            BestEffort(m_place.held->Root().RemoveEmptyFolder(name));
        }
    }
    if (ok && !m_journal) ok = false;  // `error` holds the last refusal
    for (const CJournalRecord& record : created) {
        if (ok) ok = Record(record, error);
    }
    // Written, not yet flushed: a kill loses nothing that is written, and the first batch's
    // flush puts it on the disk before any target changes.
    if (ok) ok = Write(error);
    if (!ok) {
        if (m_journal) {
            Close();
            CHeldName journal;
            if (m_place.held->InPrivate(kJournalName, journal))
                BestEffort(journal.folder->RemoveFile(journal.leaf));
            m_place.held->ForgetPrivate();
            BestEffort(m_place.held->Root().RemoveEmptyFolder(m_place.FolderName()));
        }
        if (m_place.held->IsOpen()) RemoveCreatedLevels(m_place, created);
        m_place.held->Forget("");
        RemoveLevelsAbove();
        m_records.clear();
    }
    return ok;
}

bool CGroupTransaction::Record(const CJournalRecord& record, CSystemError&) {
    m_records.push_back(record);
    m_unwritten += m_writer.Record(record);
    return true;
}

bool CGroupTransaction::Write(CSystemError& error) {
    if (m_unwritten.empty()) return true;
    if (!Succeeded(m_journal->Append(m_unwritten), error)) return false;
    m_unwritten.clear();
    m_unflushed = true;
    return true;
}

bool CGroupTransaction::Sync(CSystemError& error) {
    // The copies' data reaches the disk before the records that let a later run act on them:
    // a power cut never leaves a record that relies on a copy whose data was lost. Each copy is
    // then closed, so that it can be renamed into place.
    for (std::unique_ptr<IWrittenCopy>& copy : m_unflushedCopies) {
        if (!Succeeded(copy->Flush(), error)) return false;
        copy.reset();
    }
    m_unflushedCopies.clear();
    if (!Write(error)) return false;
    if (!m_unflushed) return true;
    if (!Succeeded(m_journal->Flush(), error)) return false;
    m_unflushed = false;
    return true;
}

bool CGroupTransaction::RecordNow(const CJournalRecord& record, CSystemError& error) {
    return Record(record, error) && Sync(error);
}

std::string CGroupTransaction::Relative(const std::string& target) const {
    return target.substr(m_place.destination.size());
}

bool CGroupTransaction::NextName(char kind, std::string& name, CSystemError& error) {
    const unsigned number = ++m_next;
    const unsigned sub = (number - 1) / kNamesPerSubFolder;
    const std::string subName = std::to_string(sub);
    if (sub >= m_subFolders) {
        if (!Succeeded(m_place.held->MakePrivateSub(subName), error)) return false;
        m_subFolders = sub + 1;
    }
    name = subName + "\\" + kind + std::to_string(number);
    return true;
}

bool CGroupTransaction::CopyIn(const std::string& source, std::uint64_t size,
                               ICopyProgress& progress, CStagedCopy& copy, CSystemError& error) {
    copy = CStagedCopy();
    if (!NextName('t', copy.name, error)) return false;
    std::unique_ptr<IWrittenCopy> written;
    if (!Succeeded(Files().CopyNewHeld(source, m_place.InFolder(copy.name), size, progress,
                                       copy.stamp, written),
                   error)) {
        return false;
    }
    m_unflushedCopies.push_back(std::move(written));
    return true;
}

bool CGroupTransaction::Announce(CStagedCopy& copy, const std::string& target, CPlaceMode mode,
                                 CSystemError& error) {
    if (mode == CPlaceMode::New) {
        copy.announcedNew = true;
        return Record({CJournalKind::New, copy.name, Relative(target), 0, copy.stamp}, error);
    }
    if (!copy.kept.empty()) return true;
    // A read-only target is replaced all the same. Its attributes are booked before they change,
    // so that whoever puts the file back (this run, or the next after a kill) gives them back.
    CHeldName at;
    CEntryInfo info;
    copy.attributes =
        m_place.held->ParentOf(Relative(target), at) && at.folder->Query(at.leaf, info)
            ? info.attributes
            : 0;
    if (!NextName('k', copy.kept, error)) return false;
    return Record({CJournalKind::Keep, copy.kept, Relative(target), copy.attributes, copy.stamp},
                  error);
}

CPlaceResult CGroupTransaction::Place(CStagedCopy& copy, const std::string& target, CPlaceMode mode,
                                      CSystemError& error) {
    if (mode == CPlaceMode::New && copy.kept.empty()) {
        CHeldName temp;
        CHeldName dest;
        if (!Succeeded(m_place.held->InPrivate(copy.name, temp), error) ||
            !Succeeded(m_place.held->ParentOf(Relative(target), dest), error))
            return CPlaceResult::Failed;
        const CResult moved = temp.folder->Rename(temp.leaf, *dest.folder, dest.leaf, false);
        if (moved) return Placed(copy, target, error);
        error = moved.Error();
        // Another program has made the file meanwhile: it is replaced like any other, once the
        // books say so.
        if (!IsNameTaken(error.code)) return CPlaceResult::Failed;
        if (!Announce(copy, target, CPlaceMode::Replace, error) || !Sync(error))
            return CPlaceResult::Failed;
    }
    return Keep(copy, target, mode == CPlaceMode::InUse, error);
}

// Replaces an existing target: a second name for it in the private folder keeps it, and the copy
// is renamed over it in one step, so that the target is always either the old file or the new
// one. Where the volume has no second names, the target is renamed aside first. Every step acts
// through the held folders: the target's own name is never followed if it is a link.
CPlaceResult CGroupTransaction::Keep(CStagedCopy& copy, const std::string& target, bool probeFirst,
                                     CSystemError& error) {
    IFileSystem& files = Files();
    CHeldName temp;
    CHeldName kept;
    CHeldName dest;
    if (!Succeeded(m_place.held->InPrivate(copy.name, temp), error) ||
        !Succeeded(m_place.held->InPrivate(copy.kept, kept), error) ||
        !Succeeded(m_place.held->ParentOf(Relative(target), dest), error))
        return CPlaceResult::Failed;
    const auto inUseOr = [&](const CSystemError& failure, CPlaceResult otherwise) {
        error = failure;
        return IsTargetInUse(error.code) ? CPlaceResult::InUse : otherwise;
    };
    // Some systems refuse a rename over a file that another program has open, even one that
    // shares everything, as access denied. The replacement's own open tells a holder (in use)
    // from one that was gone again at once, such as another run's brief look at the file: the
    // rename is then tried again. (The probe opens the target and closes it; it changes nothing.)
    const auto replace = [&]() -> CResult {
        for (int again = 0;; ++again) {
            const CResult replaced = temp.folder->Rename(temp.leaf, *dest.folder, dest.leaf, true);
            if (replaced || replaced.Code() != kFileAccessDenied ||
                again == kRenameTriesAfterAHolder) {
                return replaced;
            }
            const CResult probe = files.ProbeAccess(target, CAccessProbe::ReplaceTarget);
            if (!probe) return IsTargetInUse(probe.Code()) ? probe : replaced;
        }
    };
    if (probeFirst) {
        const CResult probe = files.ProbeAccess(target, CAccessProbe::ReplaceTarget);
        if (!probe) return inUseOr(probe.Error(), CPlaceResult::Failed);
    }
    const bool readOnly = (copy.attributes & kAttributeReadOnly) != 0;
    // Where this fails, the replacement below fails and says why.
    if (readOnly) BestEffort(dest.folder->SetAttributes(dest.leaf, kAttributeNormal));
    const auto failed = [&](CPlaceResult result) {
        RestoreAttributes(m_place, Relative(target), copy.attributes);
        return result;
    };
    // A second name that an earlier try made (the target was in use then) keeps it as well.
    const auto linked = [&]() {
        const CResult link = dest.folder->HardLink(dest.leaf, *kept.folder, kept.leaf);
        if (link) return true;
        CEntryInfo keptInfo;
        CEntryInfo targetInfo;
        return IsNameTaken(link.Code()) && kept.folder->Query(kept.leaf, keptInfo) &&
               dest.folder->Query(dest.leaf, targetInfo) && keptInfo.stamp.id == targetInfo.stamp.id;
    };
    CHeldName aside = kept;  // where the target makes room for the copy
    if (linked()) {
        const CResult replaced = replace();
        if (replaced) return Placed(copy, target, error);
        const CPlaceResult result = inUseOr(replaced.Error(), CPlaceResult::Failed);
        // A running program's file cannot be replaced but may be renamed: try that way.
        if (result == CPlaceResult::InUse || error.code != kFileAccessDenied) {
            BestEffort(kept.folder->RemoveFile(kept.leaf));  // the target's second name
            return failed(result);
        }
        // Its second name stays and keeps it for an undo: no name of a file that a program has
        // mapped into its memory can be deleted (some systems refuse, others delete it only once
        // the file is unmapped). The target is renamed aside under another name of the run's.
        std::string name;
        if (!NextName('k', name, error) || !Succeeded(m_place.held->InPrivate(name, aside), error))
            return failed(CPlaceResult::Failed);
    }
    const CResult keptAside = dest.folder->Rename(dest.leaf, *aside.folder, aside.leaf, false);
    if (!keptAside) return failed(inUseOr(keptAside.Error(), CPlaceResult::Failed));
    const CResult moved = temp.folder->Rename(temp.leaf, *dest.folder, dest.leaf, false);
    if (moved) return Placed(copy, target, error);
    error = moved.Error();
    // Where this fails, the group's undo puts the kept file back from the journal.
    BestEffort(aside.folder->Rename(aside.leaf, *dest.folder, dest.leaf, false));
    return failed(CPlaceResult::Failed);
}

CPlaceResult CGroupTransaction::Placed(const CStagedCopy& copy, const std::string& target,
                                       CSystemError& error) {
    return Record({CJournalKind::Placed, copy.name, Relative(target), 0, copy.stamp}, error)
               ? CPlaceResult::Placed
               : CPlaceResult::Failed;
}

bool CGroupTransaction::PlaceAtRestart(CStagedCopy& copy, const std::string& target,
                                       CSystemError& error) {
    // The file it replaces is kept too, under the name its replacement booked: should the group
    // be undone after a restart has already put the copy in place, the undo puts it back.
    if (copy.kept.empty() && (!Announce(copy, target, CPlaceMode::InUse, error) || !Sync(error)))
        return false;
    CHeldName kept;
    CHeldName dest;
    if (m_place.held->InPrivate(copy.kept, kept) && m_place.held->ParentOf(Relative(target), dest))
        BestEffort(dest.folder->HardLink(dest.leaf, *kept.folder, kept.leaf));
    if (!RecordNow({CJournalKind::Restart, copy.name, Relative(target), 0, copy.stamp}, error))
        return false;
    return m_pending.ScheduleReplace(m_place.InFolder(copy.name), target, error);
}

void CGroupTransaction::Close() {
    if (!m_journal) return;
    m_journal.reset();
}

void CGroupTransaction::RemoveLevelsAbove() {
    for (auto level = m_levelsAbove.rbegin(); level != m_levelsAbove.rend(); ++level)
        BestEffort(Files().RemoveEmptyDirectory(level->substr(0, level->size() - 1)));
    m_levelsAbove.clear();
}

bool CGroupTransaction::Commit(std::vector<std::string>& problems, CSystemError& error) {
    if (!IsOpen()) return true;
    // Nothing may be tidied away before the commit is on the disk: a kill after that must find
    // a committed group, and one before it a group that it can undo.
    if (!RecordNow({CJournalKind::Committed, "", "", 0, {}}, error)) {
        const CSystemError cause = error;
        Undo(problems);
        error = cause;
        return false;
    }
    OvertakeOlderRestarts(m_place, m_records, m_pending, problems);
    Close();
    if (!RemovePrivateFolder(m_place, m_records, m_pending)) {
        problems.push_back(m_place.folder + " could not be removed: something else is in it.");
    }
    m_records.clear();
    m_levelsAbove.clear();
    m_place.held->Forget("");
    return true;
}

bool CGroupTransaction::Undo(std::vector<std::string>& problems) {
    if (!IsOpen()) return true;
    CSystemError error;
    // What was booked but not yet written must be on the disk if the books are to stay.
    BestEffort(Sync(error));
    const bool complete = UndoGroup(m_place, m_records, m_pending, problems);
    Close();
    if (complete) {
        BestEffort(RemovePrivateFolder(m_place, m_records, m_pending));
        RemoveCreatedLevels(m_place, m_records);
        RemoveLevelsAbove();
    }
    m_place.held->Forget("");
    m_records.clear();
    return complete;
}

}  // namespace kest
