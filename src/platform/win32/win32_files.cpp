// Files and directories through the Win32 W functions: each ANSI path is converted as the A
// functions would convert it, and one too long for them is made full and prefixed `\\?\` (see
// win32_long_path.h). The calls, their results and their error codes are those of the A
// functions for every path the A functions take.
#include <windows.h>

#include <new>
#include <stdexcept>

#include "platform/platform_default.h"
#include "platform/win32/win32_files_in_use.h"
#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_identity.h"
#include "platform/win32/win32_large_copy.h"
#include "platform/win32/win32_long_path.h"
#include "platform/win32/win32_private_access.h"
#include "platform/win32/win32_probe.h"
#include "platform/win32/win32_transaction_files.h"

namespace kest {

namespace {

class CWin32Files : public IFileSystem {
  public:
    bool SetNormalAttributes(const std::string& path) override {
        std::wstring wide;
        return ToWidePath(path, &wide) && SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    }

    bool CopyOver(const std::string& source, const std::string& target,
                  bool failIfExists) override {
        std::wstring from;
        std::wstring to;
        if (!ToWidePath(source, &from) || !ToWidePath(target, &to)) return false;
        // A copy that fails part-way leaves what it wrote under the target's name. When there
        // was no target before, that file is ours, and it goes: no half-written file stays.
        const bool targetWasThere = GetFileAttributesW(to.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (targetWasThere && failIfExists) {
            // What CopyFile would answer once it had opened the source; asking costs less.
            SetLastError(ERROR_FILE_EXISTS);
            return false;
        }
        if (CopyFileW(from.c_str(), to.c_str(), failIfExists ? TRUE : FALSE)) return true;
        const DWORD error = GetLastError();
        if (!targetWasThere && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            // A read-only source has made the copy read-only too.
            SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(to.c_str());
            SetLastError(error);
        }
        return false;
    }

    bool CopyNew(const std::string& source, const std::string& target, std::uint64_t expectedSize,
                 ICopyProgress& progress) override {
        if (expectedSize < kLargeCopyFrom) return CopyOver(source, target, true);
        return Win32CopyLargeFile(source, target, expectedSize, progress);
    }

    bool MoveReplace(const std::string& from, const std::string& to) override {
        std::wstring wideFrom;
        std::wstring wideTo;
        return ToWidePath(from, &wideFrom) && ToWidePath(to, &wideTo) &&
               MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }

    bool RemoveFile(const std::string& path) override {
        std::wstring wide;
        return ToWidePath(path, &wide) && DeleteFileW(wide.c_str());
    }

    bool IsDirectory(const std::string& path) override {
        std::wstring wide;
        if (!ToWidePath(path, &wide)) return false;
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }

    bool MakeDirectory(const std::string& path) override {
        std::wstring wide;
        return ToWidePath(path, &wide) && CreateDirectoryW(wide.c_str(), nullptr);
    }

    bool ReplaceAtRestart(const std::string& from, const std::string& to) override {
        return Win32ReplaceAtRestart(from, to);
    }

    bool DeleteAtRestart(const std::string& path) override { return Win32DeleteAtRestart(path); }
    std::string ProgramUsing(const std::string& path) override { return Win32ProgramUsing(path); }

    bool ReadWholeFile(const std::string& path, std::string& contents) override {
        contents.clear();
        std::wstring wide;
        if (!ToWidePath(path, &wide)) return false;
        CFileHandle file(CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid()) return false;
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file.Get(), &size)) return false;
        try {
            if (size.QuadPart < 0 ||
                static_cast<unsigned long long>(size.QuadPart) > contents.max_size()) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return false;
            }
            contents.reserve(static_cast<size_t>(size.QuadPart));
            // Read to the end rather than trusting the size: what is read is what is there.
            char buffer[64 * 1024];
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
        contents.clear();
        contents.shrink_to_fit();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }

    bool GetFileIdentity(const std::string& path, CFileIdentity& id) override {
        return Win32FileIdentity(path, id);
    }

    bool LongPathName(const std::string& path, std::string& longPath) override {
        return Win32LongPathName(path, longPath);
    }

    bool CreateNewFile(const std::string& path) override { return Win32CreateNewFile(path); }
    bool MoveNoReplace(const std::string& from, const std::string& to) override {
        return Win32MoveNoReplace(from, to);
    }
    bool SetAttributes(const std::string& path, std::uint32_t attributes) override {
        std::wstring wide;
        return ToWidePath(path, &wide) && SetFileAttributesW(wide.c_str(), attributes);
    }
    bool MakeHardLink(const std::string& link, const std::string& existing) override {
        return Win32MakeHardLink(link, existing);
    }
    bool RemoveEmptyDirectory(const std::string& path) override {
        return Win32RemoveEmptyDirectory(path);
    }
    bool ListNames(const std::string& folder, const std::string& prefix,
                   std::vector<std::string>& names) override {
        return Win32ListNames(folder, prefix, names);
    }
    bool FreeBytes(const std::string& folder, std::uint64_t& bytes) override {
        return Win32FreeBytes(folder, bytes);
    }
    std::unique_ptr<IHeldFile> CreateHeldFile(const std::string& path) override {
        return Win32CreateHeldFile(path);
    }

    bool MakePrivateDirectory(const std::string& path) override {
        return Win32MakePrivateDirectory(path);
    }
    bool GetFileStamp(const std::string& path, CFileStamp& stamp) override {
        return Win32GetFileStamp(path, stamp);
    }
    bool QueryAccess(const std::string& path, CAccessFacts& facts) override {
        return Win32QueryAccess(path, facts);
    }

    bool QueryPath(const std::string& path, CPathInfo& info) override {
        return Win32QueryPath(path, info);
    }
    bool ProbeAccess(const std::string& path, CAccessProbe probe) override {
        return Win32ProbeAccess(path, probe);
    }
};

}  // namespace

IFileSystem& DefaultFiles() {
    static CWin32Files files;
    return files;
}

}  // namespace kest
