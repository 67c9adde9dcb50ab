// Files and directories for the native build: POSIX calls behind Windows paths and Win32 errors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/platform_default.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_folder.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/posix_transaction_files.h"

namespace kest {

namespace {

// Closes the descriptor when it goes out of scope.
class CFd {
  public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    ~CFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    void Reset(int fd) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    int Release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes now, so that a late write error (full disk on some file systems) is seen.
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int m_fd;
};

std::string ParentOf(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsExistingDirectory(const std::string& native) {
    struct stat st;
    return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Windows tells a missing file (ERROR_FILE_NOT_FOUND) from a missing folder on the way to it
// (ERROR_PATH_NOT_FOUND); ENOENT does not.
void SetErrorFor(int err, const std::string& native) {
    if (err == ENOENT && !IsExistingDirectory(ParentOf(native))) {
        SetPosixLastError(kErrorPathNotFound);
    } else {
        SetPosixLastError(Win32ErrorFromErrno(err));
    }
}

// Windows' read-only attribute is what Wine shows for a file nobody may write to. Checked by
// hand because a process running as root may write to it anyway.
bool IsReadOnly(const struct stat& st) {
    return !S_ISDIR(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Where a copy has got, for the caller's progress; null when nobody asks.
struct CCopyCount {
    ICopyProgress* progress = nullptr;
    std::uint64_t total = 0;
    std::uint64_t copied = 0;

    // False, with errno ECANCELED, when the caller stops the copy.
    bool Add(std::uint64_t bytes) {
        copied += bytes;
        if (!progress || progress->Continue(copied, total)) return true;
        errno = ECANCELED;
        return false;
    }
};

// Bytes per step of a copy that reports its progress: a stop is seen within a fraction of a
// second.
constexpr std::size_t kProgressChunk = 4u << 20;

bool CopyWithReadWrite(int in, int out, CCopyCount& count) {
    std::vector<char> buffer(count.progress ? kProgressChunk : 256 * 1024);
    while (true) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
        if (!count.Add(static_cast<std::uint64_t>(got))) return false;
    }
}

// Copies from the current offsets to the end of `in`; the kernel copies without a trip through
// user space where it can.
bool CopyData(int in, int out, CCopyCount& count) {
#ifdef __linux__
    const std::size_t step = count.progress ? kProgressChunk : std::size_t{1} << 30;
    while (true) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, step, 0);
        if (copied == 0) return true;
        if (copied > 0) {
            if (!count.Add(static_cast<std::uint64_t>(copied))) return false;
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
            errno == EBADF || errno == EPERM) {
            break;  // not for these files: copy through a buffer from where it stopped
        }
        return false;
    }
#endif
    return CopyWithReadWrite(in, out, count);
}

// Gives the copy the source's permission bits and modification time, as CopyFileA keeps the
// attributes and the last-write time.
void CopyMetadata(int out, const struct stat& source) {
    ::fchmod(out, source.st_mode & 0777);
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    ::futimens(out, times);
}

// The calls, each setting the thread's code as it fails (see CPosixFiles).
class CPosixFileCalls {
  public:
    bool SetNormalAttributes(const std::string& path) {
        return SetAttributes(path, kAttributeNormal);
    }
    // Only the read-only attribute has a meaning here: no write bit at all.
    bool SetAttributes(const std::string& path, std::uint32_t attributes) {
        std::string native;
        if (!PosixPathFromWindows(path, &native)) return false;
        struct stat st;
        if (::stat(native.c_str(), &st) != 0) return Fail(errno, native);
        const bool readOnly = (attributes & kAttributeReadOnly) != 0;
        if (IsReadOnly(st) == readOnly) return true;
        const mode_t mode =
            readOnly ? (st.st_mode & 07777 & ~mode_t{0222}) : ((st.st_mode & 07777) | S_IWUSR);
        if (::chmod(native.c_str(), mode) != 0) return Fail(errno, native);
        return true;
    }

    bool CopyOver(const std::string& source, const std::string& target, bool failIfExists) {
        std::string to;
        CFd in;
        struct stat sourceStat;
        if (!OpenCopy(source, target, in, sourceStat, to)) return false;

        struct stat targetStat;
        bool targetMissing = false;
        if (::stat(to.c_str(), &targetStat) == 0) {
            if (failIfExists) return FailWith(kErrorFileExists);
            if (S_ISDIR(targetStat.st_mode) || IsReadOnly(targetStat)) {
                return FailWith(kErrorAccessDenied);
            }
            if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino) {
                return FailWith(kErrorSharingViolation);  // a copy onto itself would empty it
            }
        } else if (errno == ENOENT) {
            targetMissing = true;
        } else {
            return Fail(errno, to);
        }
        CCopyCount count;
        if (failIfExists) return CopyToNew(in.Get(), sourceStat, to, nullptr, count);
        if (targetMissing) {
            // Nothing to protect: the copy is written in place (and removed if it fails). Only
            // a target that has appeared meanwhile needs the detour through a temporary file.
            bool appeared = false;
            if (CopyToNew(in.Get(), sourceStat, to, &appeared, count)) return true;
            if (!appeared) return false;
        }
        return CopyReplacing(in.Get(), sourceStat, to);
    }

    bool CopyNew(const std::string& source, const std::string& target, std::uint64_t,
                 ICopyProgress& progress) {
        std::string to;
        CFd in;
        struct stat sourceStat;
        if (!OpenCopy(source, target, in, sourceStat, to)) return false;
        CCopyCount count{&progress, static_cast<std::uint64_t>(sourceStat.st_size)};
        return CopyToNew(in.Get(), sourceStat, to, nullptr, count);
    }

    // CopyNew that keeps the new file open in `kept` and reads its stamp from it.
    bool CopyNewHeld(const std::string& source, const std::string& target, ICopyProgress& progress,
                     CFileStamp& stamp, CFd& kept) {
        std::string to;
        CFd in;
        struct stat sourceStat;
        if (!OpenCopy(source, target, in, sourceStat, to)) return false;
        CCopyCount count{&progress, static_cast<std::uint64_t>(sourceStat.st_size)};
        if (!CopyToNew(in.Get(), sourceStat, to, nullptr, count, &kept)) return false;
        struct stat st;
        if (::fstat(kept.Get(), &st) != 0) {
            const int err = errno;
            kept.Close();
            ::unlink(to.c_str());
            return FailWith(Win32ErrorFromErrno(err));
        }
        stamp.id.volume = 0;
        stamp.id.file = static_cast<std::uint64_t>(st.st_ino);
        stamp.size = static_cast<std::uint64_t>(st.st_size);
        stamp.lastWrite = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 10000000u +
                          static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 100u;
        return true;
    }

    bool MoveReplace(const std::string& from, const std::string& to) {
        std::string src;
        std::string dst;
        if (!PosixPathFromWindows(from, &src) || !PosixPathFromWindows(to, &dst)) return false;
        struct stat st;
        if (::stat(dst.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || IsReadOnly(st))) {
            // A missing source is the first thing Windows reports.
            if (::lstat(src.c_str(), &st) != 0) return Fail(errno, src);
            return FailWith(kErrorAccessDenied);
        }
        // No flush: MOVEFILE_WRITE_THROUGH only makes Windows flush a move that it has to do as
        // a copy across volumes, and rename() never does one. Flushing the directory here made
        // every installed file wait for the disk.
        if (::rename(src.c_str(), dst.c_str()) == 0) return true;
        const int err = errno;
        if (err == ENOENT && ::lstat(src.c_str(), &st) != 0) return Fail(errno, src);
        return Fail(err, dst);
    }

    bool RemoveFile(const std::string& path) {
        std::string native;
        if (!PosixPathFromWindows(path, &native)) return false;
        struct stat st;
        if (::lstat(native.c_str(), &st) != 0) return Fail(errno, native);
        if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st))) {
            return FailWith(kErrorAccessDenied);
        }
        if (::unlink(native.c_str()) != 0) return Fail(errno, native);
        return true;
    }

    bool IsDirectory(const std::string& path) {
        std::string native;
        if (!PosixPathFromWindows(path, &native)) return false;
        struct stat st;
        if (::stat(native.c_str(), &st) != 0) return Fail(errno, native);
        return S_ISDIR(st.st_mode);
    }

    bool MakeDirectory(const std::string& path) {
        std::string native;
        if (!PosixPathFromWindows(path, &native)) return false;
        if (::mkdir(native.c_str(), 0777) == 0) return true;
        // CreateDirectoryA names a missing parent a missing path.
        return FailWith(errno == ENOENT ? kErrorPathNotFound : Win32ErrorFromErrno(errno));
    }

    bool ReadWholeFile(const std::string& path, std::string& contents) {
        contents.clear();
        std::string native;
        if (!PosixPathFromWindows(path, &native)) return false;
        CFd in(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.Get() < 0) return Fail(errno, native);
        struct stat st;
        if (::fstat(in.Get(), &st) != 0) return Fail(errno, native);
        if (S_ISDIR(st.st_mode)) return FailWith(kErrorAccessDenied);
        try {
            if (static_cast<unsigned long long>(st.st_size) > contents.max_size()) {
                return FailWith(kErrorNotEnoughMemory);
            }
            contents.reserve(static_cast<size_t>(st.st_size));
            char buffer[64 * 1024];
            while (true) {
                const ssize_t got = ::read(in.Get(), buffer, sizeof buffer);
                if (got == 0) return true;
                if (got < 0) {
                    if (errno == EINTR) continue;
                    const int err = errno;
                    contents.clear();
                    return Fail(err, native);
                }
                contents.append(buffer, static_cast<size_t>(got));
            }
        } catch (const std::bad_alloc&) {
            contents.clear();
            contents.shrink_to_fit();
            return FailWith(kErrorNotEnoughMemory);
        } catch (const std::length_error&) {
            contents.clear();
            return FailWith(kErrorNotEnoughMemory);
        }
    }

    bool GetFileIdentity(const std::string& path, CFileIdentity& id) {
        std::string native;
        if (!PosixPathFromWindows(path, &native)) return false;
        struct stat st;
        if (::stat(native.c_str(), &st) != 0) return Fail(errno, native);
        id.volume = static_cast<std::uint64_t>(st.st_dev);
        id.file = static_cast<std::uint64_t>(st.st_ino);
        return true;
    }

    // No short names here: an existing path is its own long spelling.
    bool LongPathName(const std::string& path, std::string& longPath) {
        std::string native;
        if (!PosixPathFromWindows(path, &native)) return false;
        struct stat st;
        if (::stat(native.c_str(), &st) != 0) return Fail(errno, native);
        longPath = path;
        return true;
    }

    bool CreateNewFile(const std::string& path) {
        std::string native;
        if (!PosixPathFromWindows(path, &native)) return false;
        CFd out(::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (out.Get() < 0) {
            if (errno == EEXIST) return FailWith(kErrorFileExists);
            return Fail(errno, native);
        }
        return true;
    }

    bool QueryPath(const std::string& path, CPathInfo& info) {
        std::string native;
        if (!PosixPathFromWindows(path, &native)) return false;
        struct stat st;
        if (::stat(native.c_str(), &st) != 0) return Fail(errno, native);
        info.isDirectory = S_ISDIR(st.st_mode);
        info.isReadOnly = IsReadOnly(st);
        info.attributes = info.isDirectory  ? 0x10  // FILE_ATTRIBUTE_DIRECTORY
                          : info.isReadOnly ? kAttributeReadOnly
                                            : kAttributeNormal;
        info.size = info.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
        // A symbolic link is a reparse point, as Windows reports one (and Wine a linked folder).
        struct stat own;
        if (::lstat(native.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
            info.attributes |= kAttributeReparsePoint;
        }
        return true;
    }

    bool MakePrivateDirectory(const std::string& path) {
        std::string native;
        if (!PosixPathFromWindows(path, &native)) return false;
        if (::mkdir(native.c_str(), 0700) == 0) return true;
        if (errno == EEXIST) return FailWith(kErrorAlreadyExists);
        return Fail(errno, native);
    }
    bool GetFileStamp(const std::string& path, CFileStamp& stamp) {
        std::string native;
        if (!PosixPathFromWindows(path, &native)) return false;
        struct stat st;
        if (::lstat(native.c_str(), &st) != 0) return Fail(errno, native);
        stamp.id.volume = 0;  // a target is on its folder's volume
        stamp.id.file = static_cast<std::uint64_t>(st.st_ino);
        stamp.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
        stamp.lastWrite = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 10000000u +
                          static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 100u;
        return true;
    }
    // The owner as a principal (root counts as System) and whether the group or others may
    // write: what an access list says on Windows.
    bool QueryAccess(const std::string& path, CAccessFacts& facts) {
        std::string native;
        if (!PosixPathFromWindows(path, &native)) return false;
        struct stat st;
        if (::lstat(native.c_str(), &st) != 0) return Fail(errno, native);
        facts.owner = st.st_uid == ::geteuid() ? CPrincipal::Us
                      : st.st_uid == 0         ? CPrincipal::System
                                               : CPrincipal::Other;
        facts.othersMayChange = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        return true;
    }

    // No share modes here: a file is never in use. Rights are checked as the owner's bits.
    bool ProbeAccess(const std::string& path, CAccessProbe probe) {
        std::string native;
        if (!PosixPathFromWindows(path, &native)) return false;
        struct stat st;
        if (::stat(native.c_str(), &st) != 0) return Fail(errno, native);
        if (S_ISDIR(st.st_mode) != (probe == CAccessProbe::CreateInFolder)) {
            return FailWith(kErrorAccessDenied);
        }
        if (probe == CAccessProbe::ReadSource) {
            CFd in(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            return in.Get() >= 0 || Fail(errno, native);
        }
        // A replaced file's folder takes the partial copy and the rename.
        const std::string folder =
            probe == CAccessProbe::CreateInFolder ? native : ParentOf(native);
        if (::access(folder.c_str(), W_OK | X_OK) != 0) return FailWith(kErrorAccessDenied);
        return true;
    }

  private:
    static bool Fail(int err, const std::string& native) {
        SetErrorFor(err, native);
        return false;
    }

    // Opens the source of a copy into `in` and maps the target's name to `to`. False (the last
    // error set) for a name that has no POSIX form, a source that cannot be read, or a folder.
    static bool OpenCopy(const std::string& source, const std::string& target, CFd& in,
                         struct stat& sourceStat, std::string& to) {
        std::string from;
        if (!PosixPathFromWindows(source, &from) || !PosixPathFromWindows(target, &to)) {
            return false;
        }
        in.Reset(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.Get() < 0) return Fail(errno, from);
        if (::fstat(in.Get(), &sourceStat) != 0) return Fail(errno, from);
        if (S_ISDIR(sourceStat.st_mode)) return FailWith(kErrorAccessDenied);
        return true;
    }

    static bool FailWith(std::uint32_t code) {
        SetPosixLastError(code);
        return false;
    }

    // fail-if-exists: the target is made here (O_EXCL) and removed again if the copy fails.
    // `existed` (when given) tells a target that exists after all from other failures.
    static bool CopyToNew(int in, const struct stat& sourceStat, const std::string& to,
                          bool* existed, CCopyCount& count, CFd* keep = nullptr) {
        CFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (out.Get() < 0) {
            if (errno == EEXIST) {
                if (existed) *existed = true;
                return FailWith(kErrorFileExists);
            }
            return Fail(errno, to);
        }
        if (!CopyData(in, out.Get(), count)) {
            const int err = errno;
            out.Close();
            ::unlink(to.c_str());
            return FailWith(Win32ErrorFromErrno(err));
        }
        CopyMetadata(out.Get(), sourceStat);
        if (keep) {  // the caller holds it open: its flush sees any late write error
            keep->Reset(out.Release());
            return true;
        }
        if (!out.Close()) {
            const int err = errno;
            ::unlink(to.c_str());
            return FailWith(Win32ErrorFromErrno(err));
        }
        return true;
    }

    // Replacing: the copy is written beside the target and renamed over it, so that a failed
    // copy (a full disk) leaves the old target as it was and never a half-written one.
    static bool CopyReplacing(int in, const struct stat& sourceStat, const std::string& to) {
        std::string temp = to + ".kest-XXXXXX";
        CFd out(::mkostemp(&temp[0], O_CLOEXEC));
        if (out.Get() < 0) return Fail(errno, to);
        CCopyCount count;
        bool ok = CopyData(in, out.Get(), count);
        int err = errno;
        if (ok) {
            CopyMetadata(out.Get(), sourceStat);
            ok = out.Close();
            err = errno;
        }
        if (ok && ::rename(temp.c_str(), to.c_str()) != 0) {
            ok = false;
            err = errno;
        }
        if (!ok) {
            out.Close();
            ::unlink(temp.c_str());
            return FailWith(Win32ErrorFromErrno(err));
        }
        return true;
    }
};

// A copy held open by its descriptor: fsync makes its data durable.
class CPosixWrittenCopy : public IWrittenCopy {
  public:
    explicit CPosixWrittenCopy(int fd) : m_fd(fd) {}
    CResult Flush() override {
        if (::fsync(m_fd.Get()) == 0) return CResult();
        return CResult::Failure(Win32ErrorFromErrno(errno), "FlushFileBuffers");
    }

  private:
    CFd m_fd;
};

// The seam's calls: each takes the code of a failure at once.
class CPosixFiles : public IFileSystem {
  public:
    CResult SetNormalAttributes(const std::string& path) override {
        return PosixResult(m_calls.SetNormalAttributes(path), "SetFileAttributes");
    }
    CResult SetAttributes(const std::string& path, std::uint32_t attributes) override {
        return PosixResult(m_calls.SetAttributes(path, attributes), "SetFileAttributes");
    }
    CResult CopyOver(const std::string& source, const std::string& target,
                     bool failIfExists) override {
        return PosixResult(m_calls.CopyOver(source, target, failIfExists), "CopyFile");
    }
    CResult CopyNew(const std::string& source, const std::string& target, std::uint64_t size,
                    ICopyProgress& progress) override {
        return PosixResult(m_calls.CopyNew(source, target, size, progress), "CopyFile");
    }
    CResult CopyNewHeld(const std::string& source, const std::string& target, std::uint64_t,
                        ICopyProgress& progress, CFileStamp& stamp,
                        std::unique_ptr<IWrittenCopy>& copy) override {
        copy.reset();
        CFd kept;
        if (!m_calls.CopyNewHeld(source, target, progress, stamp, kept))
            return PosixResult(false, "CopyFile");
        copy = std::make_unique<CPosixWrittenCopy>(kept.Release());
        return CResult();
    }
    CResult OpenFolder(const std::string& path, std::unique_ptr<IFolder>& folder) override {
        return PosixOpenFolder(path, folder);
    }
    CResult MoveReplace(const std::string& from, const std::string& to) override {
        return PosixResult(m_calls.MoveReplace(from, to), "MoveFileEx");
    }
    CResult RemoveFile(const std::string& path) override {
        return PosixResult(m_calls.RemoveFile(path), "DeleteFile");
    }
    bool IsDirectory(const std::string& path) override { return m_calls.IsDirectory(path); }
    CResult MakeDirectory(const std::string& path) override {
        return PosixResult(m_calls.MakeDirectory(path), "CreateDirectory");
    }
    CResult ReadWholeFile(const std::string& path, std::string& contents) override {
        return PosixResult(m_calls.ReadWholeFile(path, contents), "ReadFile");
    }
    CResult GetFileIdentity(const std::string& path, CFileIdentity& id) override {
        return PosixResult(m_calls.GetFileIdentity(path, id), "GetFileInformationByHandle");
    }
    CResult LongPathName(const std::string& path, std::string& longPath) override {
        return PosixResult(m_calls.LongPathName(path, longPath), "GetLongPathName");
    }
    CResult CreateNewFile(const std::string& path) override {
        return PosixResult(m_calls.CreateNewFile(path), "CreateFile");
    }
    CResult MoveNoReplace(const std::string& from, const std::string& to) override {
        return PosixResult(PosixMoveNoReplace(from, to), "MoveFileEx");
    }
    CResult MakeHardLink(const std::string& link, const std::string& existing) override {
        return PosixResult(PosixMakeHardLink(link, existing), "CreateHardLink");
    }
    CResult RemoveEmptyDirectory(const std::string& path) override {
        return PosixResult(PosixRemoveEmptyDirectory(path), "RemoveDirectory");
    }
    CResult ListNames(const std::string& folder, const std::string& prefix,
                      std::vector<std::string>& names) override {
        return PosixResult(PosixListNames(folder, prefix, names), "FindFirstFile");
    }
    CResult FreeBytes(const std::string& folder, std::uint64_t& bytes) override {
        return PosixResult(PosixFreeBytes(folder, bytes), "GetDiskFreeSpaceEx");
    }
    CResult CreateHeldFile(const std::string& path, std::unique_ptr<IHeldFile>& file) override {
        file = PosixCreateHeldFile(path);
        return PosixResult(file != nullptr, "CreateFile");
    }
    CResult QueryPath(const std::string& path, CPathInfo& info) override {
        return PosixResult(m_calls.QueryPath(path, info), "GetFileAttributesEx");
    }
    CResult MakePrivateDirectory(const std::string& path) override {
        return PosixResult(m_calls.MakePrivateDirectory(path), "CreateDirectory");
    }
    CResult GetFileStamp(const std::string& path, CFileStamp& stamp) override {
        return PosixResult(m_calls.GetFileStamp(path, stamp), "GetFileInformationByHandle");
    }
    CResult QueryAccess(const std::string& path, CAccessFacts& facts) override {
        return PosixResult(m_calls.QueryAccess(path, facts), "GetSecurityInfo");
    }
    CResult ProbeAccess(const std::string& path, CAccessProbe probe) override {
        return PosixResult(m_calls.ProbeAccess(path, probe), "CreateFile");
    }

  private:
    CPosixFileCalls m_calls;
};

}  // namespace

IFileSystem& DefaultFiles() {
    static CPosixFiles files;
    return files;
}

}  // namespace kest
