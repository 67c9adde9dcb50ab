// What a run does to the disk, recorded so that the states a power cut can leave are built from
// it afterwards (crash_states.h).
//
// CRecordingFiles passes every call to the file system in place and records, in order, every
// call that changes the disk (a file made with its whole content, a rename, a link, a delete, a
// folder made or removed, attributes set, bytes appended to a held file) and every flush of a
// held file or of a written copy. It leaves OpenFolder to the seam's stand-in, so that every act
// on a held folder comes back here as a path call and is recorded too. CRecordingRegistry adds
// the changes of the restart list (PendingFileRenameOperations) to the same record.
#pragma once

#ifndef _WIN32

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/forwarding_files.h"

namespace kest::test {

enum class CDiskOpKind {
    MakeFolder,  // `path`, with `mode`
    RemoveFolder,
    WriteFile,  // `path` made anew with `bytes`, `mode` and `mtime` (a copy, or an empty new file)
    MakeHeld,   // `path` made anew and empty, held for appends
    Append,     // `bytes` added at the end of `path`
    Flush,      // the data of `path` (what it holds now) is on the disk
    Rename,     // `path` to `to`, replacing what was there
    Link,       // `to` made a second name of `path`
    Remove,     // the file `path`
    SetMode,    // `path` given `mode`
    Registry,   // the restart list became `bytes` (`present` false: the value went)
};

struct CDiskOp {
    CDiskOpKind kind = CDiskOpKind::Flush;
    std::string path;  // native, absolute
    std::string to;
    std::string bytes;
    unsigned mode = 0;
    timespec mtime{};
    ino_t ino = 0;  // of the file or folder made, as the recording saw it
    bool present = true;
};

inline CDiskOp Op(CDiskOpKind kind, std::string path = "", std::string to = "",
                  std::string bytes = "") {
    CDiskOp op;
    op.kind = kind;
    op.path = std::move(path);
    op.to = std::move(to);
    op.bytes = std::move(bytes);
    return op;
}

// A Windows path as the native build maps it ("Z:\tmp\a" is "/tmp/a"; a relative one lies in the
// current directory).
std::string NativeOf(const std::string& path);

class CRecordingFiles : public CForwardingFiles {
  public:
    std::vector<CDiskOp> ops;
    // A target whose replacement is refused as in use (a sharing violation) for the whole run:
    // its full Windows path, or empty.
    std::string busyTarget;
    // A source whose copy fails (access denied), by the end of its path; empty for none.
    std::string refusedSource;

    CResult CopyOver(const std::string& s, const std::string& t, bool f) override;
    CResult CopyNew(const std::string& source, const std::string& target,
                    std::uint64_t expectedSize, ICopyProgress& progress) override;
    CResult CopyNewHeld(const std::string& source, const std::string& target,
                        std::uint64_t expectedSize, ICopyProgress& progress, CFileStamp& stamp,
                        std::unique_ptr<IWrittenCopy>& copy) override;
    CResult MoveReplace(const std::string& from, const std::string& to) override;
    CResult MoveNoReplace(const std::string& from, const std::string& to) override;
    CResult RemoveFile(const std::string& p) override;
    CResult MakeDirectory(const std::string& p) override;
    CResult MakePrivateDirectory(const std::string& p) override;
    CResult RemoveEmptyDirectory(const std::string& p) override;
    CResult SetNormalAttributes(const std::string& p) override;
    CResult SetAttributes(const std::string& p, std::uint32_t attributes) override;
    CResult MakeHardLink(const std::string& link, const std::string& existing) override;
    CResult CreateNewFile(const std::string& p) override;
    CResult CreateHeldFile(const std::string& p, std::unique_ptr<IHeldFile>& file) override;
    CResult ProbeAccess(const std::string& p, CAccessProbe a) override;
    // The restart list of the native build is the test's registry: entries are added to it as
    // Windows adds them.
    CResult ReplaceAtRestart(const std::string& from, const std::string& to) override;
    CResult DeleteAtRestart(const std::string& path) override;
    std::string ProgramUsing(const std::string&) override { return "Viewer"; }

    void Record(CDiskOp op) { ops.push_back(std::move(op)); }

  private:
    bool Refused(const std::string& source) const;
    void RecordWritten(const std::string& path);
    void RecordFolder(const std::string& path);
    void RecordMode(const std::string& path);
};

// Passes every call to the registry in place; changes of the restart list go into `files`'s
// record.
class CRecordingRegistry : public IRegistry {
  public:
    explicit CRecordingRegistry(CRecordingFiles& files)
        : m_real(kest::Registry()), m_files(files) {}
    long OpenKeyForRead(RegKey root, const std::string& subKey, RegKey* key) override {
        return m_real.OpenKeyForRead(root, subKey, key);
    }
    long QueryValue(RegKey key, const std::string& name, char* data, std::uint32_t* size,
                    std::uint32_t* type) override {
        return m_real.QueryValue(key, name, data, size, type);
    }
    long CreateKey(RegKey root, const std::string& subKey, RegKey* key) override {
        return m_real.CreateKey(root, subKey, key);
    }
    long SetStringValue(RegKey key, const std::string& name, const char* data,
                        std::uint32_t size) override {
        return m_real.SetStringValue(key, name, data, size);
    }
    long CloseKey(RegKey key) override { return m_real.CloseKey(key); }
    long OpenKeyWithAccess(RegKey root, const std::string& subKey, CKeyAccess access,
                           RegKey* key) override {
        return m_real.OpenKeyWithAccess(root, subKey, access, key);
    }
    long SetMultiStringValue(RegKey key, const std::string& name, const char* data,
                             std::uint32_t size) override {
        return m_real.SetMultiStringValue(key, name, data, size);
    }
    long DeleteValue(RegKey key, const std::string& name) override;
    long QueryWideValue(RegKey key, const std::string& name, std::string& bytes,
                        std::uint32_t& type) override {
        return m_real.QueryWideValue(key, name, bytes, type);
    }
    long SetWideValue(RegKey key, const std::string& name, std::uint32_t type,
                      const std::string& bytes) override;

  private:
    IRegistry& m_real;
    CRecordingFiles& m_files;
};

// The restart list's place: HKEY_LOCAL_MACHINE\...\Session Manager, PendingFileRenameOperations.
extern const RegKey kRestartListRoot;
extern const char* const kRestartListKey;
extern const char* const kRestartListValue;

// Sets the restart list in the registry in place (`present` false: removes it).
void PutRestartList(bool present, const std::string& bytes);
// Adds an entry to the restart list in the registry in place, as MoveFileEx with
// MOVEFILE_DELAY_UNTIL_REBOOT does: `from` replaces `to` (`to` empty: `from` is deleted).
CResult AddToRestartList(const std::string& from, const std::string& to);

}  // namespace kest::test

#endif
