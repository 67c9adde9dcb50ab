#include "platform/win32/win32_large_copy.h"

#include <windows.h>

#include <cstring>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_long_path.h"

namespace kest {

namespace {

// From this size on the copy bypasses the file cache (FILE_FLAG_NO_BUFFERING on both files).
constexpr std::uint64_t kUnbufferedFrom = 64u << 20;
// Bytes per read and write: large enough that the calls cost nothing beside the disk, small
// enough that a stop is seen within a fraction of a second.
constexpr DWORD kChunkBytes = 4u << 20;
// Unbuffered transfers go in whole sectors: a multiple of every sector size in use.
constexpr DWORD kSectorMultiple = 64u << 10;

// Memory from VirtualAlloc: page-aligned, as unbuffered transfers need.
struct CVirtualMemoryTraits {
    using Handle = void*;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle memory) { VirtualFree(memory, 0, MEM_RELEASE); }
};
using CVirtualMemory = CUniqueResource<CVirtualMemoryTraits>;

// The attributes a copy takes from its source, as CopyFile gives them.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// A copy that cannot go on: what it wrote goes (`out` may be closed already), and the error
// stays the one that stopped it.
bool Abandon(CFileHandle& out, const std::wstring& to, DWORD error) {
    out.Reset();
    DeleteFileW(to.c_str());
    SetLastError(error);
    return false;
}

std::uint64_t RoundUp(std::uint64_t bytes, std::uint64_t multiple) {
    return (bytes + multiple - 1) / multiple * multiple;
}

}  // namespace

bool Win32CopyLargeFile(const std::string& source, const std::string& target,
                        std::uint64_t expectedSize, ICopyProgress& progress) {
    std::wstring from;
    std::wstring to;
    if (!ToWidePath(source, &from) || !ToWidePath(target, &to)) return false;
    const bool unbuffered = expectedSize >= kUnbufferedFrom;
    const DWORD cacheFlag = unbuffered ? FILE_FLAG_NO_BUFFERING : FILE_FLAG_SEQUENTIAL_SCAN;
    // The source is shared as CopyFile shares it.
    CFileHandle in(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, cacheFlag, nullptr));
    if (!in.IsValid()) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(in.Get(), &info)) return false;
    const std::uint64_t size =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    CVirtualMemory memory(
        VirtualAlloc(nullptr, kChunkBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!memory.IsValid()) return false;
    char* const buffer = static_cast<char*>(memory.Get());

    CFileHandle out(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | cacheFlag, nullptr));
    if (!out.IsValid()) return false;  // a name that is taken fails here, as CopyFile fails
    std::uint64_t copied = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.Get(), buffer, kChunkBytes, &got, nullptr))
            return Abandon(out, to, GetLastError());
        if (got == 0) break;
        DWORD length = got;
        if (unbuffered && got % kSectorMultiple != 0) {
            // The last piece: written in whole sectors, and the file cut back below.
            length = static_cast<DWORD>(RoundUp(got, kSectorMultiple));
            std::memset(buffer + got, 0, length - got);
        }
        DWORD put = 0;
        if (!WriteFile(out.Get(), buffer, length, &put, nullptr))
            return Abandon(out, to, GetLastError());
        if (put != length) return Abandon(out, to, ERROR_WRITE_FAULT);
        copied += got;
        if (!progress.Continue(copied, size)) return Abandon(out, to, ERROR_REQUEST_ABORTED);
        // A short read is the end of the file; after a padded write there is no going on.
        if (unbuffered && length != got) break;
    }
    if (unbuffered && copied % kSectorMultiple != 0) {
        LARGE_INTEGER end;
        end.QuadPart = static_cast<LONGLONG>(copied);
        if (!SetFilePointerEx(out.Get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(out.Get()))
            return Abandon(out, to, GetLastError());
    }
    // The copy keeps the source's last-write time and attributes, as CopyFile does.
    if (!SetFileTime(out.Get(), nullptr, nullptr, &info.ftLastWriteTime))
        return Abandon(out, to, GetLastError());
    if (!CloseHandle(out.Release())) return Abandon(out, to, GetLastError());
    const DWORD attributes = info.dwFileAttributes & kCopiedAttributes;
    if (attributes != 0 && !SetFileAttributesW(to.c_str(), attributes))
        return Abandon(out, to, GetLastError());
    return true;
}

}  // namespace kest
