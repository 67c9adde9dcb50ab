// The install transaction's file calls for the native build: POSIX calls with Win32 errors.
// There are no share modes here, so a held file only keeps its name taken.
#include "platform/posix/posix_transaction_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_platform.h"

namespace kest {

namespace {

// Returns false in every case, so a caller can write "call succeeded || FailWithErrno(errno)" and
// have errno read only after a failure. ENOENT is set apart so that it always reports a missing
// file.
bool FailWithErrno(int err) {
    SetPosixLastError(err == ENOENT ? kErrorFileNotFound : Win32ErrorFromErrno(err));
    return false;
}

bool Native(const std::string& path, std::string& native) {
    return PosixPathFromWindows(path, &native);
}

// Owns the descriptor it is given, which must be open, and closes it when destroyed.
class CPosixHeldFile : public IHeldFile {
  public:
    explicit CPosixHeldFile(int fd) : m_fd(fd) {}
    ~CPosixHeldFile() override { ::close(m_fd); }
    CPosixHeldFile(const CPosixHeldFile&) = delete;
    CPosixHeldFile& operator=(const CPosixHeldFile&) = delete;

    CResult Append(const std::string& bytes) override {
        return PosixResult(Write(bytes), "WriteFile");
    }
    CResult Flush() override {
        return PosixResult(::fsync(m_fd) == 0 || FailWithErrno(errno), "FlushFileBuffers");
    }

  private:
    // write() may take only part of the data, so the loop goes on from what is done: if 4 of 10
    // bytes are taken, the next call offers 6 from offset 4. Empty input succeeds without a call.
    bool Write(const std::string& bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t put = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (put < 0) {
                // A signal came before anything was written; the same bytes are offered again.
                if (errno == EINTR) continue;
                return FailWithErrno(errno);
            }
            // Without this case a write that makes no progress would repeat forever.
            if (put == 0) {
                SetPosixLastError(kErrorDiskFull);
                return false;
            }
            done += static_cast<std::size_t>(put);
        }
        return true;
    }

    int m_fd;
};

}  // namespace

bool PosixMoveNoReplace(const std::string& from, const std::string& to) {
    std::string src;
    std::string dst;
    // Both names are mapped before anything on disk is touched.
    if (!Native(from, src) || !Native(to, dst)) return false;
    // link() then unlink() renames without ever replacing; a directory takes rename() after a
    // look, which is as good for the single process that tests run.
    struct stat st;
    // lstat() looks at the name itself, so a symbolic link to a directory is not treated as a
    // directory.
    if (::lstat(src.c_str(), &st) != 0) return FailWithErrno(errno);
    if (S_ISDIR(st.st_mode)) {
        // rename() can replace an empty directory, so the target is looked for first. A dangling
        // symbolic link also counts as taken.
        if (::lstat(dst.c_str(), &st) == 0) {
            SetPosixLastError(kErrorAlreadyExists);
            return false;
        }
        return ::rename(src.c_str(), dst.c_str()) == 0 || FailWithErrno(errno);
    }
    // link() fails with EEXIST when the target name exists, so the test and the creation are one
    // step.
    if (::link(src.c_str(), dst.c_str()) != 0) {
        if (errno == EEXIST) {
            SetPosixLastError(kErrorAlreadyExists);
            return false;
        }
        return FailWithErrno(errno);
    }
    ::unlink(src.c_str());
    return true;
}

// The new name comes first here, whereas link() takes the existing one first.
bool PosixMakeHardLink(const std::string& link, const std::string& existing) {
    std::string to;
    std::string from;
    if (!Native(link, to) || !Native(existing, from)) return false;
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    if (errno == EEXIST) {
        SetPosixLastError(kErrorAlreadyExists);
        return false;
    }
    return FailWithErrno(errno);
}

bool PosixRemoveEmptyDirectory(const std::string& path) {
    std::string native;
    if (!Native(path, native)) return false;
    if (::rmdir(native.c_str()) == 0) return true;
    // POSIX allows either number for a directory that still has entries.
    if (errno == ENOTEMPTY || errno == EEXIST) {
        SetPosixLastError(kErrorDirNotEmpty);
        return false;
    }
    return FailWithErrno(errno);
}

bool PosixListNames(const std::string& folder, const std::string& prefix,
                    std::vector<std::string>& names) {
    // Cleared before the first possible failure, so old names do not survive an error. Matches are
    // bare names in the order the directory gives them; case is ignored, so the prefix "ab" finds
    // "ABc", and an empty prefix finds everything but the two dot entries.
    names.clear();
    std::string native;
    if (!Native(folder, native)) return false;
    DIR* dir = ::opendir(native.c_str());
    if (!dir) return FailWithErrno(errno);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (name.size() >= prefix.size() &&
            ::strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) == 0) {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return true;
}

bool PosixFreeBytes(const std::string& folder, std::uint64_t& bytes) {
    std::string native;
    if (!Native(folder, native)) return false;
    struct statvfs vfs;
    if (::statvfs(native.c_str(), &vfs) != 0) return FailWithErrno(errno);
    // f_bavail is what unprivileged users may still use, counted in units of f_frsize: 1000 units
    // of 4096 give 4096000 bytes. The cast comes first so that the product is computed in 64 bits.
    bytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return true;
}

std::unique_ptr<IHeldFile> PosixHeldFile(int fd) {
    return std::unique_ptr<IHeldFile>(new CPosixHeldFile(fd));
}

std::unique_ptr<IHeldFile> PosixCreateHeldFile(const std::string& path) {
    std::string native;
    if (!Native(path, native)) return nullptr;
    // O_EXCL makes the call fail when the name exists, so a file held this way was created by this
    // very call.
    const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) {
            SetPosixLastError(kErrorFileExists);
        } else {
            FailWithErrno(errno);
        }
        return nullptr;
    }
    return std::unique_ptr<IHeldFile>(new CPosixHeldFile(fd));
}

}  // namespace kest
