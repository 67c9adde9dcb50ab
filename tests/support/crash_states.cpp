// Native only: the states are built with the POSIX calls.
#ifndef _WIN32

#include "support/crash_states.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "transaction/install_journal.h"

namespace fs = std::filesystem;

namespace kest::test {

namespace {

// A file as the disk model knows it: its bytes, how many of them are on the disk for sure, and
// whether it was appended to (held) or written whole (a copy). Second names share it.
struct CFileObject {
    // Holds everything written so far, flushed or not, as a run without a cut would see it.
    std::string bytes;
    // Length of the flushed prefix. With 10 bytes flushed and 5 appended it stays 10 while bytes
    // grows to 15, so the last 5 are what a cut can damage.
    std::size_t durable = 0;
    // Decides which half of a crash state applies to the file: the setting for appended tails when
    // true, the one for copies when false.
    bool held = false;
    timespec mtime{};
    ino_t recorded = 0;
    // An empty file has nothing to lose, so it adds no crash states.
    bool Unflushed() const { return durable < bytes.size(); }
};

// Replays recorded operations in memory, to tell which bytes a power cut could still take. Files
// are shared objects found by name or by recorded inode number. Changes to names take effect at
// once and count as having reached the disk; only file content can be lost.
class CDiskModel {
  public:
    // Operations must come in recorded order, since each one looks up names that earlier ones left
    // behind. An operation on an unknown name changes nothing.
    void Apply(const CDiskOp& op) {
        switch (op.kind) {
            case CDiskOpKind::WriteFile:
            case CDiskOpKind::MakeHeld: {
                auto object = std::make_shared<CFileObject>();
                object->bytes = op.bytes;
                object->held = op.kind == CDiskOpKind::MakeHeld;
                object->mtime = op.mtime;
                object->recorded = op.ino;
                // The name gets a new object with nothing durable yet. Another name linked to the
                // former object keeps that one.
                m_names[op.path] = object;
                m_byIdentity[op.ino] = object;
                break;
            }
            case CDiskOpKind::Append:
                // The durable length stays where it is, so the new bytes are at risk until the
                // next flush.
                if (auto object = At(op.path)) object->bytes += op.bytes;
                break;
            case CDiskOpKind::Flush: {
                // A flush recorded without a path is matched by inode number, which still finds
                // the file after a rename.
                auto object = op.path.empty() ? ByIdentity(op.ino) : At(op.path);
                if (object) object->durable = object->bytes.size();
                break;
            }
            case CDiskOpKind::Rename:
                if (auto object = At(op.path)) {
                    // The object moves with its durable length, so renaming an unflushed copy does
                    // not make its content durable. An object that held the target name loses that
                    // name.
                    m_names.erase(op.path);
                    m_names[op.to] = object;
                }
                break;
            case CDiskOpKind::Link:
                // Both names share one object, so a later append or flush through either counts
                // for both.
                if (auto object = At(op.path)) m_names[op.to] = object;
                break;
            case CDiskOpKind::Remove:
                // The object stays reachable by number, but without a name it no longer appears in
                // Live.
                m_names.erase(op.path);
                break;
            // Folders, modes and the restart list hold no file content, so the model has nothing
            // to track for them.
            default:
                break;
        }
    }
    std::shared_ptr<CFileObject> At(const std::string& path) const {
        const auto found = m_names.find(path);
        return found == m_names.end() ? nullptr : found->second;
    }
    // When a number is used again, this finds the later file, because Apply overwrites the entry.
    std::shared_ptr<CFileObject> ByIdentity(ino_t ino) const {
        const auto found = m_byIdentity.find(ino);
        return found == m_byIdentity.end() ? nullptr : found->second;
    }
    // Each file that still has a name, once, with one of its names.
    std::map<CFileObject*, std::string> Live() const {
        // Keyed by object, so for a file with two names emplace keeps the first in path order and
        // ignores the second.
        std::map<CFileObject*, std::string> live;
        for (const auto& [path, object] : m_names) live.emplace(object.get(), path);
        return live;
    }
    bool AnyUnflushed(bool held) const {
        for (const auto& [object, path] : Live()) {
            if (object->held == held && object->Unflushed()) return true;
        }
        return false;
    }

  private:
    std::map<std::string, std::shared_ptr<CFileObject>> m_names;
    std::map<ino_t, std::shared_ptr<CFileObject>> m_byIdentity;
};

// With from "/t/a" and to "/t/b", "/t/a/x" becomes "/t/b/x". Other paths come back unchanged,
// among them the empty one of an operation that has no target.
std::string Rebased(const std::string& path, const std::string& from, const std::string& to) {
    if (path.compare(0, from.size(), from) == 0) return to + path.substr(from.size());
    return path;
}

// The restart list's text (UTF-16LE) with the paths below `from` moved below `to`. The two
// folders' names are of one length, as CTempDir makes them.
std::string RebasedList(const std::string& list, const std::string& from, const std::string& to) {
    // Builds the form paths have in the list: drive Z:, backslashes, and a zero byte after each
    // character. "/t" becomes Z, 0, :, 0, \, 0, t, 0. The zero high byte is right for ASCII names
    // only.
    const auto wide = [](const std::string& native) {
        std::string text;
        for (char c : "Z:" + native) {
            text += c == '/' ? '\\' : c;
            text += '\0';
        }
        return text;
    };
    const std::string wideFrom = wide(from);
    const std::string wideTo = wide(to);
    std::string rebased = list;
    // The search goes on behind the inserted text, so a replacement is never searched again.
    for (std::size_t at = rebased.find(wideFrom); at != std::string::npos;
         at = rebased.find(wideFrom, at + wideTo.size())) {
        rebased.replace(at, wideFrom.size(), wideTo);
    }
    return rebased;
}

// Overwrites the file in place, which keeps its inode and its other names. It also changes the
// last-write time, so callers that care about that set it afterwards.
bool WriteWhole(const std::string& path, const std::string& bytes, unsigned mode) {
    // A read-only file (in the model's copy) is written all the same, and its mode put back.
    ::chmod(path.c_str(), 0600);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        // A write may take fewer bytes than offered, so the loop goes on from what was taken. With
        // empty content it does not run, and the file is left empty.
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        ok = put > 0;
        if (ok) done += static_cast<std::size_t>(put);
    }
    ::close(fd);
    // The mode given to open is reduced by the umask; chmod sets it exactly.
    return ok && ::chmod(path.c_str(), mode) == 0;
}

void SetTime(const std::string& path, const timespec& mtime) {
    const timespec times[2] = {mtime, mtime};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Gives 0 when the path cannot be examined. A symbolic link is not followed, so the number is the
// link's own.
std::uint64_t Ino(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

const char* KindName(CDiskOpKind kind) {
    switch (kind) {
        case CDiskOpKind::MakeFolder:
            return "make folder";
        case CDiskOpKind::RemoveFolder:
            return "remove folder";
        case CDiskOpKind::WriteFile:
            return "write";
        case CDiskOpKind::MakeHeld:
            return "make held file";
        case CDiskOpKind::Append:
            return "append to";
        case CDiskOpKind::Flush:
            return "flush";
        case CDiskOpKind::Rename:
            return "rename";
        case CDiskOpKind::Link:
            return "link";
        case CDiskOpKind::Remove:
            return "remove";
        case CDiskOpKind::SetMode:
            return "set mode of";
        case CDiskOpKind::Registry:
            return "restart list";
    }
    return "?";
}

// What the unflushed part of `object` became in `state`.
std::string AfterTheCut(const CFileObject& object, const CCrashState& state) {
    const std::string kept = object.bytes.substr(0, object.durable);
    const std::string tail = object.bytes.substr(object.durable);
    // Each case returns, so only held files go on to the second switch, and the setting for copies
    // has no effect on them.
    if (!object.held) {
        switch (state.copies) {
            case CCopyData::Whole:
                return object.bytes;
            case CCopyData::Empty:
                return kept;
            case CCopyData::Zeros:
                return kept + std::string(tail.size(), '\0');
        }
    }
    switch (state.appended) {
        case CAppendedTail::Whole:
            return object.bytes;
        case CAppendedTail::Gone:
            return kept;
        case CAppendedTail::Zeros:
            return kept + std::string(tail.size(), '\0');
        case CAppendedTail::Torn: {
            // The last line loses its second half (its line end with it).
            std::size_t start = tail.size() >= 2 ? tail.rfind('\n', tail.size() - 2) : 0;
            // The search skipped the tail's own line end, so it found the one before the last
            // line. In "ab\ncdef\n" that is index 2 and the last line starts at 3; a tail of a
            // single line such as "abcd\n" has none and starts at 0.
            start = start == std::string::npos ? 0 : start + 1;
            const std::size_t lineLength = tail.size() - start;
            // Complete lines before the last one stay. For "ab\ncdef\n" the last line has 5 bytes,
            // of which 2 are kept, leaving "ab\ncd"; "abcd\n" leaves "ab".
            return kept + tail.substr(0, start + lineLength / 2);
        }
    }
    return object.bytes;
}

}  // namespace

// Lists the states a cut could leave after each operation. Variants are added only where they
// would differ: one state with nothing unflushed, 3 with unflushed copies, 4 with unflushed
// appends, 12 with both.
std::vector<CCrashState> CrashStates(const std::vector<CDiskOp>& ops) {
    std::vector<CCrashState> states;
    CDiskModel model;
    // The bound is inclusive: 0 is the cut before the first operation, and ops.size() the cut
    // after the last. The model is carried along, so each round applies just one operation.
    for (std::size_t reached = 0; reached <= ops.size(); ++reached) {
        if (reached > 0) model.Apply(ops[reached - 1]);
        std::vector<CCopyData> copies = {CCopyData::Whole};
        if (model.AnyUnflushed(false))
            copies = {CCopyData::Whole, CCopyData::Empty, CCopyData::Zeros};
        std::vector<CAppendedTail> appended = {CAppendedTail::Whole};
        if (model.AnyUnflushed(true)) {
            appended = {CAppendedTail::Whole, CAppendedTail::Gone, CAppendedTail::Torn,
                        CAppendedTail::Zeros};
        }
        for (CCopyData c : copies) {
            for (CAppendedTail a : appended) states.push_back({reached, c, a});
        }
    }
    return states;
}

std::string Describe(const CCrashState& state, const std::vector<CDiskOp>& ops,
                     const std::string& root) {
    std::string text;
    if (state.reached == 0) {
        text = "before the first op";
    } else {
        // The field reached counts operations done, so the last one done is at the index one
        // below.
        const CDiskOp& op = ops[state.reached - 1];
        const auto shortPath = [&](const std::string& path) { return Rebased(path, root, ""); };
        text = "after op " + std::to_string(state.reached) + " of " + std::to_string(ops.size()) +
               " (" + KindName(op.kind) + " " +
               (op.kind == CDiskOpKind::Flush && op.path.empty() ? "a copy" : shortPath(op.path)) +
               (op.to.empty() ? "" : " -> " + shortPath(op.to)) + ")";
    }
    // Both arrays are indexed by the enumerator's value, so their order has to follow the order of
    // the enumerators.
    static const char* const copies[] = {"whole", "empty", "zeros"};
    static const char* const appended[] = {"whole", "gone", "torn", "zeros"};
    return text + ", unflushed copies " + copies[static_cast<int>(state.copies)] +
           ", unflushed appends " + appended[static_cast<int>(state.appended)];
}

// Gives the number of operations after which a commit record is on the disk, counted like the
// field reached of a crash state. Without such a record it is ops.size() + 1, which no state
// reaches, so every state counts as before the commit.
std::size_t CommitDurableAt(const std::vector<CDiskOp>& ops) {
    CDiskModel model;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        model.Apply(ops[i]);
        // Durable bytes grow only at a flush, so other operations need no look. Flushes without a
        // path are passed over, as they have no name to look up.
        if (ops[i].kind != CDiskOpKind::Flush || ops[i].path.empty()) continue;
        const auto journal = model.At(ops[i].path);
        if (!journal || !journal->held) continue;
        // Reads only the flushed prefix. A commit record that was appended but not yet flushed
        // does not count.
        const CJournalReading reading = ReadJournal(journal->bytes.substr(0, journal->durable));
        for (const CJournalRecord& record : reading.records) {
            if (record.kind == CJournalKind::Committed) return i + 1;
        }
    }
    return ops.size() + 1;
}

std::vector<CTreeEntry> SnapshotTree(const std::string& root) {
    std::vector<CTreeEntry> entries;
    std::error_code ec;
    // Errors go to ec instead of being thrown, and they end the walk: a root that cannot be opened
    // gives an empty list.
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        CTreeEntry entry;
        const std::string path = it->path().string();
        // For a root given without a slash at its end, the relative part starts with one, so it
        // can be appended directly to another root.
        entry.relative = path.substr(root.size());
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) continue;
        entry.folder = S_ISDIR(st.st_mode);
        entry.mode = st.st_mode & 07777;
        entry.mtime = st.st_mtim;
        entry.ino = st.st_ino;
        if (!entry.folder) {
            std::ifstream in(path, std::ios::binary);
            entry.bytes.assign(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
        }
        entries.push_back(entry);
    }
    return entries;
}

// Rebuilds the recorded start tree below replayRoot, replays the first operations on the real file
// system, then damages what was unflushed. The folder replayRoot must exist and must not yet hold
// the folders of the tree, since mkdir fails on them. The identities map leads from the new inode
// numbers to the recorded ones. A step that fails is reported as a test failure and gives false.
bool BuildCrashState(const std::vector<CTreeEntry>& initial, const std::string& recordRoot,
                     const std::vector<CDiskOp>& ops, const CCrashState& state,
                     const std::string& replayRoot,
                     std::map<std::uint64_t, std::uint64_t>& identities) {
    identities.clear();
    // The snapshot holds what is below the root but not the root itself, so its number is entered
    // here.
    identities[Ino(replayRoot)] = Ino(recordRoot);
    // Folders first (the walk gives a folder before what is in it), their modes last.
    for (const CTreeEntry& entry : initial) {
        const std::string path = replayRoot + entry.relative;
        if (entry.folder) {
            // The folder is made writable for now, because a recorded read-only mode could keep
            // its contents from being created.
            if (::mkdir(path.c_str(), 0700) != 0) {
                ADD_FAILURE() << "cannot make " << path;
                return false;
            }
        } else if (!WriteWhole(path, entry.bytes, entry.mode)) {
            ADD_FAILURE() << "cannot write " << path;
            return false;
        }
        identities[Ino(path)] = entry.ino;
    }
    // Goes backwards so that contents come before their folder: once a folder has a mode without
    // search permission, paths below it may no longer be reachable. The times wait until now
    // because creating entries changes the time of the folder around them.
    for (auto entry = initial.rbegin(); entry != initial.rend(); ++entry) {
        const std::string path = replayRoot + entry->relative;
        ::chmod(path.c_str(), entry->mode);
        SetTime(path, entry->mtime);
    }
    // The restart list lies outside the replay folder, so one left by an earlier state has to be
    // cleared here.
    PutRestartList(false, "");

    CDiskModel model;
    for (std::size_t i = 0; i < state.reached; ++i) {
        const CDiskOp& op = ops[i];
        // The model gets the recorded paths and the disk the moved ones, which is why the names
        // from Live are rebased again below.
        model.Apply(op);
        const std::string path = Rebased(op.path, recordRoot, replayRoot);
        const std::string to = Rebased(op.to, recordRoot, replayRoot);
        bool done = true;
        switch (op.kind) {
            case CDiskOpKind::MakeFolder:
                done = ::mkdir(path.c_str(), op.mode) == 0 && ::chmod(path.c_str(), op.mode) == 0;
                // The file system may give out a freed inode number again; the assignment then
                // replaces the entry of the file that is gone.
                identities[Ino(path)] = op.ino;
                break;
            case CDiskOpKind::RemoveFolder:
                done = ::rmdir(path.c_str()) == 0;
                break;
            case CDiskOpKind::WriteFile:
            case CDiskOpKind::MakeHeld:
                done = WriteWhole(path, op.bytes, op.mode);
                SetTime(path, op.mtime);
                identities[Ino(path)] = op.ino;
                break;
            case CDiskOpKind::Append: {
                std::ofstream out(path, std::ios::binary | std::ios::app);
                out.write(op.bytes.data(), static_cast<std::streamsize>(op.bytes.size()));
                done = static_cast<bool>(out);
                break;
            }
            // Nothing to do on the real disk: content is replayed whole, and the model's durable
            // length decides later what is cut.
            case CDiskOpKind::Flush:
                break;
            case CDiskOpKind::Rename:
                // The inode stays the same across a rename, so identities needs no new entry.
                done = ::rename(path.c_str(), to.c_str()) == 0;
                break;
            case CDiskOpKind::Link:
                done = ::link(path.c_str(), to.c_str()) == 0;
                break;
            case CDiskOpKind::Remove:
                done = ::unlink(path.c_str()) == 0;
                break;
            case CDiskOpKind::SetMode:
                done = ::chmod(path.c_str(), op.mode) == 0;
                break;
            case CDiskOpKind::Registry:
                PutRestartList(op.present, RebasedList(op.bytes, recordRoot, replayRoot));
                break;
        }
        if (!done) {
            ADD_FAILURE() << "op " << i + 1 << " (" << KindName(op.kind) << " " << path
                          << ") cannot be replayed";
            return false;
        }
    }
    // Unflushed data, as the state has it. A file keeps its mode and its last-write time: those
    // are the name's, which reached the disk.
    for (const auto& [object, name] : model.Live()) {
        // A fully flushed file already has its right content from the replay.
        if (!object->Unflushed()) continue;
        const std::string path = Rebased(name, recordRoot, replayRoot);
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) continue;
        // Writing in place keeps the inode, so identities stays valid and the file's other names
        // show the same cut content.
        if (!WriteWhole(path, AfterTheCut(*object, state), st.st_mode & 07777)) {
            ADD_FAILURE() << "cannot cut " << path;
            return false;
        }
        // The rewrite has changed the time. A held file gets back the one it had just before, a
        // copy the one recorded when it was written.
        SetTime(path, object->held ? st.st_mtim : object->mtime);
    }
    return true;
}

// Files from the replay appear under their recorded numbers, so numbers noted during the recording
// still match. A file made later has no entry and keeps its number with bit 62 set: 5 becomes 2^62
// + 5.
std::uint64_t CRecordedIdentities::Map(std::uint64_t file) const {
    const auto found = m_identities.find(file);
    // Above every number a recorded file has.
    return found == m_identities.end() ? (file | (std::uint64_t{1} << 62)) : found->second;
}

CResult CRecordedIdentities::GetFileStamp(const std::string& p, CFileStamp& stamp) {
    const CResult stamped = m_real.GetFileStamp(p, stamp);
    // The number is translated only after success; a failure is passed on as it came.
    if (stamped) stamp.id.file = Map(stamp.id.file);
    return stamped;
}

CResult CRecordedIdentities::GetFileIdentity(const std::string& p, CFileIdentity& id) {
    const CResult got = m_real.GetFileIdentity(p, id);
    // Uses the same mapping as GetFileStamp, so both report one number for one file.
    if (got) id.file = Map(id.file);
    return got;
}

}  // namespace kest::test

#endif
