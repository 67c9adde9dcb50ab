// Folders held by descriptor for the native build: every call is one of the *at calls relative
// to the folder's descriptor, and none follows a link at the name it is given.
#include "platform/posix/posix_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/posix_transaction_files.h"

namespace kest {

namespace {

// Takes the errno value as an argument, so a caller that makes another system call before
// reporting can save it first. The action string is the name of the corresponding Windows call.
CResult Failure(int err, const char* action) {
    return CResult::Failure(Win32ErrorFromErrno(err), action);
}

CResult BadName(const char* action) { return CResult::Failure(kErrorInvalidName, action); }

// Read-only means no write bit for owner, group or others: 0444 is read-only, 0464 is not. Folders
// never count. The mode of a link says nothing about its target, so callers test for a link before
// asking.
bool IsReadOnly(const struct stat& st) {
    return !S_ISDIR(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Expects a stat taken without following links. A link to a folder therefore comes out as a link
// with isDirectory false, not as a folder.
CEntryInfo EntryOf(const struct stat& st) {
    CEntryInfo info;
    info.isDirectory = S_ISDIR(st.st_mode);
    info.isLink = S_ISLNK(st.st_mode);
    info.attributes = info.isDirectory ? 0x10u : 0x20u;  // DIRECTORY or ARCHIVE
    if (info.isLink) info.attributes |= kAttributeReparsePoint;
    if (!info.isLink && IsReadOnly(st)) info.attributes |= kAttributeReadOnly;
    info.stamp.id.file = static_cast<std::uint64_t>(st.st_ino);
    info.stamp.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    // Whole 100-nanosecond units: 2 s and 500 ns give 20000005. Anything finer is cut off.
    info.stamp.lastWrite = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 10000000u +
                           static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 100u;
    return info;
}

class CPosixFolder : public IFolder {
  public:
    // Takes over the descriptor. The path is made to end in a backslash so that OpenFolder can
    // append a child's name directly: "C:\data" becomes "C:\data\", and its child "logs" becomes
    // "C:\data\logs\".
    CPosixFolder(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {
        if (m_path.empty() || m_path.back() != '\\') m_path += '\\';
    }
    // The object is the sole owner of the descriptor. Copying is deleted because a second copy
    // would close the same number again, perhaps after it had been reused.
    ~CPosixFolder() override { ::close(m_fd); }
    CPosixFolder(const CPosixFolder&) = delete;
    CPosixFolder& operator=(const CPosixFolder&) = delete;

    const std::string& Path() const override { return m_path; }

    CResult Identity(CFileIdentity& id) override {
        struct stat st;
        // Asks the held descriptor, not the path, so the answer stays with the same folder even if
        // it is renamed.
        if (::fstat(m_fd, &st) != 0) return Failure(errno, "GetFileInformationByHandle");
        id = CFileIdentity{0, static_cast<std::uint64_t>(st.st_ino)};
        return CResult();
    }

    CResult OpenFolder(const std::string& name, std::unique_ptr<IFolder>& folder) override {
        folder.reset();
        if (!IsOneStepName(name)) return BadName("NtCreateFile");
        const int fd = ::openat(m_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // Saved because the fstatat below may overwrite errno. That second look only picks a
            // more exact error, telling a link or a plain file from other failures; if it finds
            // neither, the original error is reported.
            const int err = errno;
            struct stat st;
            if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISLNK(st.st_mode)) return CResult::Failure(kFileIsALink, "NtCreateFile");
                if (!S_ISDIR(st.st_mode)) return CResult::Failure(kErrorDirectory, "NtCreateFile");
            }
            return Failure(err, "NtCreateFile");
        }
        folder = std::make_unique<CPosixFolder>(fd, m_path + name);
        return CResult();
    }

    CResult MakeFolder(const std::string& name) override {
        if (!IsOneStepName(name)) return BadName("CreateDirectory");
        // The process umask still takes bits away from 0777.
        if (::mkdirat(m_fd, name.c_str(), 0777) == 0) return CResult();
        return Failure(errno, "CreateDirectory");
    }

    // Private here means nobody but the owner: what the access list says on Windows.
    CResult MakePrivateFolder(const std::string& name) override {
        if (!IsOneStepName(name)) return BadName("CreateDirectory");
        if (::mkdirat(m_fd, name.c_str(), 0700) == 0) return CResult();
        return Failure(errno, "CreateDirectory");
    }

    CResult CreateHeldFile(const std::string& name, std::unique_ptr<IHeldFile>& file) override {
        file.reset();
        if (!IsOneStepName(name)) return BadName("CreateFile");
        // O_EXCL makes the check and the creation one step, so an existing file or link is never
        // opened or truncated. 0600 keeps the new file to its owner.
        const int fd =
            ::openat(m_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) return CResult::Failure(kErrorFileExists, "CreateFile");
            return Failure(errno, "CreateFile");
        }
        file = PosixHeldFile(fd);
        return CResult();
    }

    // Describes a link itself, never its target. On failure info is left as it was.
    CResult Query(const std::string& name, CEntryInfo& info) override {
        if (!IsOneStepName(name)) return BadName("GetFileInformationByHandle");
        struct stat st;
        if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Failure(errno, "GetFileInformationByHandle");
        info = EntryOf(st);
        return CResult();
    }

    // Only the read-only attribute means something here: no write bit at all.
    CResult SetAttributes(const std::string& name, std::uint32_t attributes) override {
        if (!IsOneStepName(name)) return BadName("SetFileAttributes");
        // Opened without following a link, then changed through the descriptor: a link swapped
        // in after the open is never what changes.
        const int fd = ::openat(m_fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        // O_PATH with O_NOFOLLOW succeeds on a link and yields a descriptor for the link itself,
        // which is why the type is still checked after the fstat.
        if (fd < 0) return Failure(errno, "SetFileAttributes");
        struct stat st;
        CResult result;
        if (::fstat(fd, &st) != 0) {
            result = Failure(errno, "SetFileAttributes");
        } else if (S_ISLNK(st.st_mode)) {
            result = CResult::Failure(kFileIsALink, "SetFileAttributes");
        } else {
            const bool readOnly = (attributes & kAttributeReadOnly) != 0;
            // A file already in the wanted state is left alone. Setting the attribute turns 0664
            // into 0444; clearing it gives back only the owner's write bit, so the result is 0644
            // and not the earlier mode.
            if (IsReadOnly(st) != readOnly) {
                const mode_t mode = readOnly ? (st.st_mode & 07777 & ~mode_t{0222})
                                             : ((st.st_mode & 07777) | S_IWUSR);
                // fchmod refuses an O_PATH descriptor, so the change goes through its /proc entry,
                // which leads to the very file that was opened. This needs /proc to be mounted.
                char proc[64];
                std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
                if (::chmod(proc, mode) != 0) result = Failure(errno, "SetFileAttributes");
            }
        }
        ::close(fd);
        return result;
    }

    CResult RemoveFile(const std::string& name) override {
        if (!IsOneStepName(name)) return BadName("DeleteFile");
        struct stat st;
        if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Failure(errno, "DeleteFile");
        // unlink looks at the permissions of the folder, not of the file, so a read-only file has
        // to be refused by hand. A link is exempt: only the link goes, and its target is
        // untouched.
        if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st)))
            return CResult::Failure(kErrorAccessDenied, "DeleteFile");
        if (::unlinkat(m_fd, name.c_str(), 0) != 0) return Failure(errno, "DeleteFile");
        return CResult();
    }

    CResult RemoveEmptyFolder(const std::string& name) override {
        if (!IsOneStepName(name)) return BadName("RemoveDirectory");
        struct stat st;
        // A link is removed as a link, whatever it points to. AT_REMOVEDIR would fail on it, since
        // it is not a directory itself.
        if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            if (::unlinkat(m_fd, name.c_str(), 0) == 0) return CResult();
            return Failure(errno, "RemoveDirectory");
        }
        if (::unlinkat(m_fd, name.c_str(), AT_REMOVEDIR) == 0) return CResult();
        // POSIX lets a system report a folder that still has entries with either of these codes.
        if (errno == ENOTEMPTY || errno == EEXIST)
            return CResult::Failure(kErrorDirNotEmpty, "RemoveDirectory");
        return Failure(errno, "RemoveDirectory");
    }

    CResult Rename(const std::string& name, IFolder& to, const std::string& toName,
                   bool replace) override {
        if (!IsOneStepName(name) || !IsOneStepName(toName)) return BadName("MoveFileEx");
        // The target's descriptor is needed for the *at calls, so another implementation of
        // IFolder is answered as if it were on a different device.
        auto* toFolder = dynamic_cast<CPosixFolder*>(&to);
        if (!toFolder) return CResult::Failure(kErrorNotSameDevice, "MoveFileEx");
        const int toFd = toFolder->m_fd;
        struct stat st;
        if (::fstatat(toFd, toName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!replace) return CResult::Failure(kErrorAlreadyExists, "MoveFileEx");
            // As Windows: a folder or a read-only file is not replaced.
            if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st)))
                return CResult::Failure(kErrorAccessDenied, "MoveFileEx");
        }
        // renameat2's RENAME_NOREPLACE is not everywhere: a link and an unlink make the same
        // "never over an existing name" for files.
        if (!replace) {
            // From here st describes the source, no longer the target.
            if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return Failure(errno, "MoveFileEx");
            // Folders cannot be hard linked, so they go on to renameat and rely on the existence
            // check above. For the rest, linkat itself fails if the target name has appeared since
            // that check.
            if (!S_ISDIR(st.st_mode)) {
                if (::linkat(m_fd, name.c_str(), toFd, toName.c_str(), 0) != 0)
                    return Failure(errno, "MoveFileEx");
                ::unlinkat(m_fd, name.c_str(), 0);
                return CResult();
            }
        }
        // Reached when replacing, or when moving a folder. An existing target is swapped in one
        // step, so its name is never missing in between.
        if (::renameat(m_fd, name.c_str(), toFd, toName.c_str()) == 0) return CResult();
        return Failure(errno, "MoveFileEx");
    }

    CResult HardLink(const std::string& name, IFolder& to, const std::string& linkName) override {
        if (!IsOneStepName(name) || !IsOneStepName(linkName)) return BadName("CreateHardLink");
        auto* toFolder = dynamic_cast<CPosixFolder*>(&to);
        if (!toFolder) return CResult::Failure(kErrorNotSameDevice, "CreateHardLink");
        const int toFd = toFolder->m_fd;
        // With flags 0 a link is itself linked, not its target. An existing linkName makes the
        // call fail; nothing is replaced.
        if (::linkat(m_fd, name.c_str(), toFd, linkName.c_str(), 0) == 0) return CResult();
        return Failure(errno, "CreateHardLink");
    }

    CResult List(std::vector<std::string>& names) override {
        names.clear();
        // Opens the folder afresh instead of duplicating m_fd: a duplicate would share the read
        // position, and a second listing would start where the first ended.
        const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Failure(errno, "FindFirstFile");
        // On success the stream owns fd and closedir closes it; on failure fd is still ours to
        // close, after errno has been saved.
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            const int err = errno;
            ::close(fd);
            return Failure(err, "FindFirstFile");
        }
        // Names come in whatever order the file system gives, unsorted, with folders and links
        // among them.
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        return CResult();
    }

  private:
    int m_fd;
    // Ends in a backslash. It is for reporting and for building child paths; the system calls go
    // through m_fd.
    std::string m_path;
};

}  // namespace

// The starting point for a full path; deeper folders are reached from the result through
// OpenFolder. The folder keeps the path as the caller wrote it, not the native form.
CResult PosixOpenFolder(const std::string& path, std::unique_ptr<IFolder>& folder) {
    folder.reset();
    std::string native;
    if (!PosixPathFromWindows(path, &native)) return CResult::Failure(PosixLastError(), "NtCreateFile");
    // No O_NOFOLLOW here, unlike OpenFolder: a link at the end of the path is followed.
    const int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st;
        if (::stat(native.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
            return CResult::Failure(kErrorDirectory, "NtCreateFile");
        // ENOTDIR that gets this far means a step in the middle is not a folder, as with
        // "/a/file.txt/b", where the stat fails too. It is reported as a path that does not exist.
        return Failure(err == ENOTDIR ? ENOENT : err, "NtCreateFile");
    }
    folder = std::make_unique<CPosixFolder>(fd, path);
    return CResult();
}

}  // namespace kest
