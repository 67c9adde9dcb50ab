// The install transaction's file calls for Windows, through the W functions and the long-path
// conversion like every other file call.
#include "platform/win32/win32_transaction_files.h"

#include <windows.h>

#include "platform/win32/win32_long_path.h"
#include "platform/win32/win32_private_access.h"
#include "platform/win32/win32_result.h"

namespace kest {

namespace {

class CWin32HeldFile : public IHeldFile {
  public:
    // Takes over the handle: the destructor closes it, and copying is deleted because two owners
    // would close the same handle twice.
    explicit CWin32HeldFile(HANDLE file) : m_file(file) {}
    ~CWin32HeldFile() override { CloseHandle(m_file); }
    CWin32HeldFile(const CWin32HeldFile&) = delete;
    CWin32HeldFile& operator=(const CWin32HeldFile&) = delete;

    CResult Append(const std::string& bytes) override {
        DWORD written = 0;
        const CResult wrote = Win32Result(
            WriteFile(m_file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr),
            "WriteFile");
        // A failed call returns its own error, and an empty string succeeds because 0 bytes
        // written equals its size.
        if (!wrote || written == bytes.size()) return wrote;
        // A write that took less than all of it has run out of room.
        return CResult::Failure(ERROR_DISK_FULL, "WriteFile");
    }
    // Pushes what Append wrote out of the system's cache. A caller that renames the file
    // afterwards needs this first, or the new name could reach the disk before the contents.
    CResult Flush() override { return Win32Result(FlushFileBuffers(m_file), "FlushFileBuffers"); }

  private:
    HANDLE m_file;
};

bool StartsWithNoCase(const std::string& name, const std::string& prefix) {
    // The length test comes first so that the comparison never reads past the end of a shorter
    // name.
    return name.size() >= prefix.size() &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(),
                          static_cast<int>(prefix.size()), prefix.c_str(),
                          static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

}  // namespace

// Without the replace flag the move fails when `to` exists, and without the copy flag it fails
// across volumes. Write-through makes the call wait until the move is on the disk.
bool Win32MoveNoReplace(const std::string& from, const std::string& to) {
    std::wstring wideFrom;
    std::wstring wideTo;
    return ToWidePath(from, &wideFrom) && ToWidePath(to, &wideTo) &&
           MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH);
}

bool Win32MakeHardLink(const std::string& link, const std::string& existing) {
    std::wstring wideLink;
    std::wstring wideExisting;
    // The Windows call takes the new name first and the existing file second. It fails if the new
    // name is taken or lies on another volume.
    return ToWidePath(link, &wideLink) && ToWidePath(existing, &wideExisting) &&
           CreateHardLinkW(wideLink.c_str(), wideExisting.c_str(), nullptr);
}

bool Win32RemoveEmptyDirectory(const std::string& path) {
    std::wstring wide;
    // Windows refuses to remove a directory that still has entries, so no check for emptiness is
    // needed beforehand.
    return ToWidePath(path, &wide) && RemoveDirectoryW(wide.c_str());
}

bool Win32ListNames(const std::string& folder, const std::string& prefix,
                    std::vector<std::string>& names) {
    names.clear();
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\') pattern += '\\';
    pattern += prefix + "*";
    std::wstring wide;
    if (!ToWidePath(pattern, &wide)) return false;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(wide.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // No match is a successful, empty list. Other errors, such as a folder that does not
        // exist, return false.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return true;
        return false;
    }
    // FindFirstFileW has already delivered the first entry, so the body runs before the next one
    // is fetched.
    do {
        const std::string name = AnsiFromWide(data.cFileName);
        // The pattern also matches short 8.3 names: only the long name counts.
        if (name != "." && name != ".." && StartsWithNoCase(name, prefix)) names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return true;
}

bool Win32FreeBytes(const std::string& folder, std::uint64_t& bytes) {
    std::wstring wide;
    if (!ToWidePath(folder, &wide)) return false;
    ULARGE_INTEGER available;
    // The first output is the space available to the calling user, which a disk quota can make
    // smaller than the volume's free space. On failure `bytes` is left unchanged.
    if (!GetDiskFreeSpaceExW(wide.c_str(), &available, nullptr, nullptr)) return false;
    bytes = available.QuadPart;
    return true;
}

std::unique_ptr<IHeldFile> Win32HeldFile(HANDLE file) {
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    return std::unique_ptr<IHeldFile>(new CWin32HeldFile(file));
}

std::unique_ptr<IHeldFile> Win32CreateHeldFile(const std::string& path) {
    std::wstring wide;
    if (!ToWidePath(path, &wide)) return nullptr;
    return Win32CreateProtectedHeldFile(wide);
}

}  // namespace kest
