// Native only: the states are built with the POSIX calls.
#ifndef _WIN32

#include "support/recording_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kest::test {

// These constants have external linkage only because the header declares them extern first;
// without that include, const would keep them local to this file.
const RegKey kRestartListRoot = 0x80000002u;  // HKEY_LOCAL_MACHINE
const char* const kRestartListKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
const char* const kRestartListValue = "PendingFileRenameOperations";

namespace {

// A file that cannot be opened gives an empty string, so callers that must tell the two apart
// check for the file first.
std::string ReadNative(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "\??\" and the path in UTF-16LE, with its closing zero; `prefix` goes before it ("!").
std::string WideEntry(const std::string& prefix, const std::string& path) {
    std::string wide;
    const std::string text = path.empty() ? std::string() : prefix + "\\??\\" + path;
    for (char c : text) {
        wide += c;
        wide += '\0';
    }
    return wide + std::string(2, '\0');
}

// Reads the whole list, adds to its end and writes it back. It returns void because ASSERT_EQ
// leaves the function with a plain return.
void AppendToRestartList(const std::string& entries) {
    IRegistry& registry = Registry();
    RegKey key = kNoKey;
    ASSERT_EQ(registry.CreateKey(kRestartListRoot, kRestartListKey, &key), kRegSuccess);
    std::string list;
    std::uint32_t type = 0;
    if (registry.QueryWideValue(key, kRestartListValue, list, type) == kRegSuccess &&
        list.size() >= 2) {
        // The list ends with an extra empty string, and entries added after that would lie beyond
        // its end. Deleting "C:\a" stores 18 + 2 bytes of entries and 2 closing bytes, 22 in all;
        // the next call cuts that to 20, appends, and closes the list again.
        list.resize(list.size() - 2);  // the list's closing empty string
    }
    list += entries + std::string(2, '\0');
    EXPECT_EQ(registry.SetWideValue(key, kRestartListValue, kRegTypeMultiSz, list), kRegSuccess);
    registry.CloseKey(key);
}

// Records a held file's appends and flushes.
class CRecordedHeldFile : public IHeldFile {
  public:
    // `path` is recorded as it stands, so it must already be in native form.
    CRecordedHeldFile(std::unique_ptr<IHeldFile> real, CRecordingFiles& files, std::string path)
        : m_real(std::move(real)), m_files(files), m_path(std::move(path)) {}
    CResult Append(const std::string& bytes) override {
        const CResult appended = m_real->Append(bytes);
        // A failed append may have written part of it: the file says what.
        if (appended) m_files.Record(Op(CDiskOpKind::Append, m_path, "", bytes));
        return appended;
    }
    CResult Flush() override {
        const CResult flushed = m_real->Flush();
        if (flushed) m_files.Record(Op(CDiskOpKind::Flush, m_path));
        return flushed;
    }

  private:
    std::unique_ptr<IHeldFile> m_real;
    CRecordingFiles& m_files;
    std::string m_path;
};

// Records a written copy's flush. The copy may have been renamed meanwhile: its flush is
// recorded against the name it has now, found by its identity.
class CRecordedCopy : public IWrittenCopy {
  public:
    // `ino` must be the inode of the copy as first written; a rename within a file system keeps
    // it.
    CRecordedCopy(std::unique_ptr<IWrittenCopy> real, CRecordingFiles& files, ino_t ino)
        : m_real(std::move(real)), m_files(files), m_ino(ino) {}
    CResult Flush() override {
        const CResult flushed = m_real->Flush();
        if (flushed) {
            // The path stays empty on purpose: whoever reads the record has to find the file by
            // `ino`, since the name known when the copy was made may be out of date.
            CDiskOp op = Op(CDiskOpKind::Flush);
            op.ino = m_ino;
            m_files.Record(op);
        }
        return flushed;
    }

  private:
    std::unique_ptr<IWrittenCopy> m_real;
    CRecordingFiles& m_files;
    ino_t m_ino;
};

}  // namespace

// Only the drive Z: is taken off, since it stands for the native root. "Z:\tmp\a\" becomes
// "/tmp/a", while "sub\b" becomes "sub/b" below the current directory. Trailing slashes go, but a
// lone "/" is kept, so the root remains a valid path.
std::string NativeOf(const std::string& path) {
    std::string native = path;
    if (native.size() >= 2 && (native[0] == 'Z' || native[0] == 'z') && native[1] == ':')
        native.erase(0, 2);
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (native.empty() || native[0] != '/')
        native = std::filesystem::current_path().string() + "/" + native;
    return native;
}

// `bytes` is written unchanged, so it must be the complete wide list with its closing empty
// string, unlike the single entries AppendToRestartList takes.
void PutRestartList(bool present, const std::string& bytes) {
    IRegistry& registry = Registry();
    RegKey key = kNoKey;
    ASSERT_EQ(registry.CreateKey(kRestartListRoot, kRestartListKey, &key), kRegSuccess);
    if (present) {
        EXPECT_EQ(registry.SetWideValue(key, kRestartListValue, kRegTypeMultiSz, bytes),
                  kRegSuccess);
    } else {
        // The value may well be absent already, so a failed delete does not fail the test.
        BestEffort(registry.DeleteValue(key, kRestartListValue) == kRegSuccess);
    }
    registry.CloseKey(key);
}

// Takes the content and attributes from the disk after the real call rather than from its
// arguments, so the record holds what really arrived. Call it right after that call, before
// anything else changes the file. If the file is missing, the test fails and no operation is
// recorded.
void CRecordingFiles::RecordWritten(const std::string& path) {
    CDiskOp op = Op(CDiskOpKind::WriteFile, NativeOf(path));
    struct stat st;
    if (::lstat(op.path.c_str(), &st) != 0) {
        ADD_FAILURE() << "a file the run made is not there: " << op.path;
        return;
    }
    op.bytes = ReadNative(op.path);
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type: 0100644
    // becomes 0644.
    op.mode = st.st_mode & 07777;
    op.mtime = st.st_mtim;
    op.ino = st.st_ino;
    Record(op);
}

// Unlike RecordWritten, this records the operation even when lstat fails, with mode and inode left
// at 0.
void CRecordingFiles::RecordFolder(const std::string& path) {
    CDiskOp op = Op(CDiskOpKind::MakeFolder, NativeOf(path));
    struct stat st;
    if (::lstat(op.path.c_str(), &st) == 0) {
        op.mode = st.st_mode & 07777;
        op.ino = st.st_ino;
    }
    Record(op);
}

void CRecordingFiles::RecordMode(const std::string& path) {
    CDiskOp op = Op(CDiskOpKind::SetMode, NativeOf(path));
    struct stat st;
    if (::lstat(op.path.c_str(), &st) == 0) op.mode = st.st_mode & 07777;
    Record(op);
}

// Compares the end of the path, case included. For "Z:\src\b.dll" (12 characters) and "b.dll" (5),
// the comparison starts at 12 - 5 = 7. The size check comes first because a shorter source would
// make that subtraction wrap around and compare throw.
bool CRecordingFiles::Refused(const std::string& source) const {
    return !refusedSource.empty() && source.size() >= refusedSource.size() &&
           source.compare(source.size() - refusedSource.size(), refusedSource.size(),
                          refusedSource) == 0;
}

CResult CRecordingFiles::CopyOver(const std::string& s, const std::string& t, bool f) {
    // Refused before the real call, so the disk stays untouched and nothing enters the record.
    if (Refused(s)) return CResult::Failure(kFileAccessDenied, "fake");
    const CResult copied = m_real.CopyOver(s, t, f);
    // An overwritten target is recorded like a new file, with its whole content; its earlier
    // content does not appear in this operation.
    if (copied) RecordWritten(t);
    return copied;
}

CResult CRecordingFiles::CopyNew(const std::string& source, const std::string& target,
                                 std::uint64_t expectedSize, ICopyProgress& progress) {
    if (Refused(source)) return CResult::Failure(kFileAccessDenied, "fake");
    const CResult copied = m_real.CopyNew(source, target, expectedSize, progress);
    if (copied) RecordWritten(target);
    return copied;
}

CResult CRecordingFiles::CopyNewHeld(const std::string& source, const std::string& target,
                                     std::uint64_t expectedSize, ICopyProgress& progress,
                                     CFileStamp& stamp, std::unique_ptr<IWrittenCopy>& copy) {
    if (Refused(source)) return CResult::Failure(kFileAccessDenied, "fake");
    const CResult copied = m_real.CopyNewHeld(source, target, expectedSize, progress, stamp, copy);
    if (!copied) return copied;
    RecordWritten(target);
    // The inode comes from the operation RecordWritten has just added, so nothing else may be
    // recorded between the two lines. The wrapper takes over the real copy, and its later flush
    // then reaches the record.
    if (copy) copy = std::make_unique<CRecordedCopy>(std::move(copy), *this, ops.back().ino);
    return copied;
}

CResult CRecordingFiles::MoveReplace(const std::string& from, const std::string& to) {
    // Compared with the path as the caller spells it, before NativeOf: another case or a forward
    // slash does not match.
    if (!busyTarget.empty() && to == busyTarget) {
        return CResult::Failure(kFileSharingViolation, "fake");
    }
    const CResult moved = m_real.MoveReplace(from, to);
    if (moved) Record(Op(CDiskOpKind::Rename, NativeOf(from), NativeOf(to)));
    return moved;
}

CResult CRecordingFiles::MoveNoReplace(const std::string& from, const std::string& to) {
    const CResult moved = m_real.MoveNoReplace(from, to);
    if (moved) Record(Op(CDiskOpKind::Rename, NativeOf(from), NativeOf(to)));
    return moved;
}

CResult CRecordingFiles::RemoveFile(const std::string& p) {
    const CResult removed = m_real.RemoveFile(p);
    if (removed) Record(Op(CDiskOpKind::Remove, NativeOf(p)));
    return removed;
}

CResult CRecordingFiles::MakeDirectory(const std::string& p) {
    const CResult made = m_real.MakeDirectory(p);
    if (made) RecordFolder(p);
    return made;
}

CResult CRecordingFiles::MakePrivateDirectory(const std::string& p) {
    const CResult made = m_real.MakePrivateDirectory(p);
    if (made) RecordFolder(p);
    return made;
}

CResult CRecordingFiles::RemoveEmptyDirectory(const std::string& p) {
    const CResult removed = m_real.RemoveEmptyDirectory(p);
    if (removed) Record(Op(CDiskOpKind::RemoveFolder, NativeOf(p)));
    return removed;
}

CResult CRecordingFiles::SetNormalAttributes(const std::string& p) {
    const CResult set = m_real.SetNormalAttributes(p);
    // The requested attributes are not recorded themselves; RecordMode reads back the mode they
    // led to.
    if (set) RecordMode(p);
    return set;
}

CResult CRecordingFiles::SetAttributes(const std::string& p, std::uint32_t attributes) {
    const CResult set = m_real.SetAttributes(p, attributes);
    if (set) RecordMode(p);
    return set;
}

CResult CRecordingFiles::MakeHardLink(const std::string& link, const std::string& existing) {
    const CResult linked = m_real.MakeHardLink(link, existing);
    // The operation names the existing file first and the new link second, the reverse of this
    // method's parameters.
    if (linked) Record(Op(CDiskOpKind::Link, NativeOf(existing), NativeOf(link)));
    return linked;
}

CResult CRecordingFiles::CreateNewFile(const std::string& p) {
    const CResult made = m_real.CreateNewFile(p);
    if (made) RecordWritten(p);
    return made;
}

CResult CRecordingFiles::CreateHeldFile(const std::string& p, std::unique_ptr<IHeldFile>& file) {
    const CResult made = m_real.CreateHeldFile(p, file);
    if (!made) return made;
    CDiskOp op = Op(CDiskOpKind::MakeHeld, NativeOf(p));
    struct stat st;
    if (::lstat(op.path.c_str(), &st) == 0) {
        op.mode = st.st_mode & 07777;
        op.mtime = st.st_mtim;
        op.ino = st.st_ino;
    }
    // Recorded before the caller gets the file, so the creation precedes every append and flush in
    // the record.
    Record(op);
    file = std::make_unique<CRecordedHeldFile>(std::move(file), *this, op.path);
    return made;
}

CResult CRecordingFiles::ProbeAccess(const std::string& p, CAccessProbe a) {
    // Gives the same error as MoveReplace, so probing ahead and replacing agree about the busy
    // target. Other kinds of probe on it go to the real file system.
    if (!busyTarget.empty() && p == busyTarget && a == CAccessProbe::ReplaceTarget) {
        return CResult::Failure(kFileSharingViolation, "fake");
    }
    return m_real.ProbeAccess(p, a);
}

CResult AddToRestartList(const std::string& from, const std::string& to) {
    // Entries come in pairs: the source without a mark, then the target with "!", which allows
    // replacing an existing file. The result is the same whatever happens; a registry error shows
    // up as a test failure instead.
    AppendToRestartList(WideEntry("", from) + WideEntry("!", to));
    return CResult();
}

CResult CRecordingFiles::ReplaceAtRestart(const std::string& from, const std::string& to) {
    // No Record call is needed here: the change is written through Registry(), and a
    // CRecordingRegistry in place there records it.
    return AddToRestartList(from, to);
}

CResult CRecordingFiles::DeleteAtRestart(const std::string& path) {
    return AddToRestartList(path, "");
}

long CRecordingRegistry::DeleteValue(RegKey key, const std::string& name) {
    const long rc = m_real.DeleteValue(key, name);
    // Only the value's name is checked, not its key, so a value of that name under any key counts
    // as the restart list.
    if (rc == kRegSuccess && name == kRestartListValue) {
        CDiskOp op = Op(CDiskOpKind::Registry);
        op.present = false;
        m_files.Record(op);
    }
    return rc;
}

long CRecordingRegistry::SetWideValue(RegKey key, const std::string& name, std::uint32_t type,
                                      const std::string& bytes) {
    const long rc = m_real.SetWideValue(key, name, type, bytes);
    if (rc == kRegSuccess && name == kRestartListValue) {
        // Holds the complete new list, not the added entry, so each such operation replaces the
        // one before it.
        CDiskOp op = Op(CDiskOpKind::Registry, "", "", bytes);
        m_files.Record(op);
    }
    return rc;
}

}  // namespace kest::test

#endif
