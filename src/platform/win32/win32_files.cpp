// Files and directories through the Win32 W functions: each ANSI path is converted as the A
// functions would convert it, and one too long for them is made full and prefixed `\\?\` (see
// win32_long_path.h). The calls, their results and their error codes are those of the A
// functions for every path the A functions take.
#include <windows.h>

#include <new>
#include <stdexcept>

#include "platform/platform_default.h"
#include "platform/win32/win32_files_in_use.h"
#include "platform/win32/win32_folder.h"
#include "platform/win32/win32_held_copy.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_identity.h"
#include "platform/win32/win32_large_copy.h"
#include "platform/win32/win32_long_path.h"
#include "platform/win32/win32_private_access.h"
#include "platform/win32/win32_probe.h"
#include "platform/win32/win32_result.h"
#include "platform/win32/win32_transaction_files.h"

namespace kest {

namespace {

// Keeps no data, so every method works from its arguments alone and one instance can serve the
// whole program. Most methods reduce a call to a bool and let Win32Result pair it with the name of
// the Win32 function, so nothing that changes the thread's last error may be put between the
// failing call and Win32Result.
class CWin32Files : public IFileSystem {
  public:
    // FILE_ATTRIBUTE_NORMAL on its own clears read-only, hidden, system and archive. The && stops
    // at a failed conversion, so the system is not called with an empty path.
    CResult SetNormalAttributes(const std::string& path) override {
        std::wstring wide;
        return Win32Result(
            ToWidePath(path, &wide) && SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL),
            "SetFileAttributes");
    }

    // Replaces an existing target unless failIfExists is set. The cleanup after a failure depends
    // on whether the target was there before the copy began, so that question has to be asked
    // first; a target that was there is not deleted here.
    CResult CopyOver(const std::string& source, const std::string& target,
                     bool failIfExists) override {
        std::wstring from;
        std::wstring to;
        if (!ToWidePath(source, &from) || !ToWidePath(target, &to)) {
            return Win32Result(false, "CopyFile");
        }
        // A copy that fails part-way leaves what it wrote under the target's name. When there
        // was no target before, that file is ours, and it goes: no half-written file stays.
        const bool targetWasThere = GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (targetWasThere && failIfExists) {
            // What CopyFile would answer once it had opened the source; asking costs less.
            return CResult::Failure(ERROR_FILE_EXISTS, "CopyFile");
        }
        // failIfExists is still passed on, because another process can create the target between
        // the check above and this call.
        const CResult copied = Win32Result(
            CopyFileW(from.c_str(), to.c_str(), failIfExists ? TRUE : FALSE), "CopyFile");
        if (copied) return copied;
        const DWORD error = copied.Code();
        // The two "exists" codes mean that the name was taken after the check: the target was
        // absent, another program created it, and CopyFile refused. That file belongs to the other
        // program and must stay.
        if (!targetWasThere && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            // A read-only source has made the copy read-only too.
            SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(to.c_str());
        }
        // The result was built before the cleanup, so the caller gets the copy's own error even
        // when the two cleanup calls fail.
        return copied;
    }

    // The caller's expectedSize alone picks the method; the source is not measured here. Below
    // kLargeCopyFrom, CopyOver runs with failIfExists true and progress is not called; a size
    // equal to the limit already takes the large copy.
    CResult CopyNew(const std::string& source, const std::string& target,
                    std::uint64_t expectedSize, ICopyProgress& progress) override {
        if (expectedSize < kLargeCopyFrom) return CopyOver(source, target, true);
        return Win32Result(Win32CopyLargeFile(source, target, expectedSize, progress), "CopyFile");
    }

    // Chooses by the same size limit as CopyNew. After a failure `copy` is null, since the helper
    // resets it before anything can go wrong.
    CResult CopyNewHeld(const std::string& source, const std::string& target,
                        std::uint64_t expectedSize, ICopyProgress& progress, CFileStamp& stamp,
                        std::unique_ptr<IWrittenCopy>& copy) override {
        return Win32CopyNewHeld(source, target, expectedSize, progress, stamp, copy);
    }
    CResult OpenFolder(const std::string& path, std::unique_ptr<IFolder>& folder) override {
        return Win32OpenFolder(path, folder);
    }

    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy
    // and a delete. MOVEFILE_WRITE_THROUGH holds the return back until the move has reached the
    // disk.
    CResult MoveReplace(const std::string& from, const std::string& to) override {
        std::wstring wideFrom;
        std::wstring wideTo;
        return Win32Result(ToWidePath(from, &wideFrom) && ToWidePath(to, &wideTo) &&
                               MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH),
                           "MoveFileEx");
    }

    // DeleteFile refuses a read-only file with ERROR_ACCESS_DENIED; SetNormalAttributes has to
    // come first for such a file.
    CResult RemoveFile(const std::string& path) override {
        std::wstring wide;
        return Win32Result(ToWidePath(path, &wide) && DeleteFileW(wide.c_str()), "DeleteFile");
    }

    // False also covers a missing path, one that cannot be converted and one whose attributes
    // cannot be read, so false does not prove that a file is there.
    bool IsDirectory(const std::string& path) override {
        std::wstring wide;
        if (!ToWidePath(path, &wide)) return false;
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        // INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit among them, so without
        // the first test a missing path would count as a directory.
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    // Makes one level only: the parent must exist, and a name that is taken fails with
    // ERROR_ALREADY_EXISTS. The null security argument gives the folder the access it inherits
    // from its parent.
    CResult MakeDirectory(const std::string& path) override {
        std::wstring wide;
        return Win32Result(ToWidePath(path, &wide) && CreateDirectoryW(wide.c_str(), nullptr),
                           "CreateDirectory");
    }

    // Success means that the move is recorded for the next restart; until then both files stay as
    // they are.
    CResult ReplaceAtRestart(const std::string& from, const std::string& to) override {
        return Win32Result(Win32ReplaceAtRestart(from, to), "MoveFileEx");
    }

    CResult DeleteAtRestart(const std::string& path) override {
        return Win32Result(Win32DeleteAtRestart(path), "MoveFileEx");
    }
    std::string ProgramUsing(const std::string& path) override { return Win32ProgramUsing(path); }

    // On failure `contents` comes back empty, whatever it held before and however much had been
    // read.
    CResult ReadWholeFile(const std::string& path, std::string& contents) override {
        return Win32Result(ReadAll(path, contents), "ReadFile");
    }

    CResult GetFileIdentity(const std::string& path, CFileIdentity& id) override {
        return Win32Result(Win32FileIdentity(path, id), "GetFileInformationByHandle");
    }

    CResult LongPathName(const std::string& path, std::string& longPath) override {
        return Win32Result(Win32LongPathName(path, longPath), "GetLongPathName");
    }

    CResult CreateNewFile(const std::string& path) override {
        return Win32Result(Win32CreateNewFile(path), "CreateFile");
    }
    CResult MoveNoReplace(const std::string& from, const std::string& to) override {
        return Win32Result(Win32MoveNoReplace(from, to), "MoveFileEx");
    }
    // The value replaces the whole set of settable attributes and is not merged with the present
    // ones; to add one flag, the caller must pass the others too.
    CResult SetAttributes(const std::string& path, std::uint32_t attributes) override {
        std::wstring wide;
        return Win32Result(ToWidePath(path, &wide) && SetFileAttributesW(wide.c_str(), attributes),
                           "SetFileAttributes");
    }
    CResult MakeHardLink(const std::string& link, const std::string& existing) override {
        return Win32Result(Win32MakeHardLink(link, existing), "CreateHardLink");
    }
    CResult RemoveEmptyDirectory(const std::string& path) override {
        return Win32Result(Win32RemoveEmptyDirectory(path), "RemoveDirectory");
    }
    CResult ListNames(const std::string& folder, const std::string& prefix,
                      std::vector<std::string>& names) override {
        return Win32Result(Win32ListNames(folder, prefix, names), "FindFirstFile");
    }
    CResult FreeBytes(const std::string& folder, std::uint64_t& bytes) override {
        return Win32Result(Win32FreeBytes(folder, bytes), "GetDiskFreeSpaceEx");
    }
    CResult CreateHeldFile(const std::string& path, std::unique_ptr<IHeldFile>& file) override {
        // A null pointer is the sign of failure. The assignment comes first, so a failed call also
        // drops any file the caller still held in `file`.
        file = Win32CreateHeldFile(path);
        return Win32Result(file != nullptr, "CreateFile");
    }

    CResult MakePrivateDirectory(const std::string& path) override {
        return Win32Result(Win32MakePrivateDirectory(path), "CreateDirectory");
    }
    CResult GetFileStamp(const std::string& path, CFileStamp& stamp) override {
        return Win32Result(Win32GetFileStamp(path, stamp), "GetFileInformationByHandle");
    }
    CResult QueryAccess(const std::string& path, CAccessFacts& facts) override {
        return Win32Result(Win32QueryAccess(path, facts), "GetSecurityInfo");
    }

    CResult QueryPath(const std::string& path, CPathInfo& info) override {
        return Win32Result(Win32QueryPath(path, info), "GetFileAttributesEx");
    }
    CResult ProbeAccess(const std::string& path, CAccessProbe probe) override {
        return Win32Result(Win32ProbeAccess(path, probe), "CreateFile");
    }

  private:
    // Reads all of the file; false, with the thread's last error set, when it cannot.
    static bool ReadAll(const std::string& path, std::string& contents) {
        contents.clear();
        std::wstring wide;
        if (!ToWidePath(path, &wide)) return false;
        // Share mode 0 makes the open fail with ERROR_SHARING_VIOLATION while another handle has
        // the file open for reading, writing or deleting, and keeps such opens out until the read
        // is done.
        CFileHandle file(CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid()) return false;
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file.Get(), &size)) return false;
        try {
            // The limit is checked before the cast to size_t, which is 32 bits wide in a 32-bit
            // build: there 5368709120 bytes (5 GB) would be cut to 1073741824 (1 GB).
            if (size.QuadPart < 0 ||
                static_cast<unsigned long long>(size.QuadPart) > contents.max_size()) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return false;
            }
            contents.reserve(static_cast<size_t>(size.QuadPart));
            // Read to the end rather than trusting the size: what is read is what is there.
            char buffer[64 * 1024];
            // A file of 150000 bytes arrives as 65536, 65536 and 18928 bytes; the fourth read
            // succeeds with 0 bytes, which marks the end.
            while (true) {
                DWORD got = 0;
                if (!ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
                    contents.clear();
                    return false;
                }
                if (got == 0) return true;
                contents.append(buffer, got);
            }
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
        // Both handlers fall through to here: memory ran out, or the file grew beyond what a
        // string can hold. The partial text's memory is given back before the error is set, so
        // freeing it cannot overwrite the code.
        contents.clear();
        contents.shrink_to_fit();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
};

}  // namespace

// The object is built on the first call, which C++ makes safe between threads, and lives until the
// program ends. Callers borrow the reference and must not delete it.
IFileSystem& DefaultFiles() {
    static CWin32Files files;
    return files;
}

}  // namespace kest
