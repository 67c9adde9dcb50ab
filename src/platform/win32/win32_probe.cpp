#include "platform/win32/win32_probe.h"

#include <windows.h>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_long_path.h"

namespace kest {

namespace {

struct CProbeOpen {
    DWORD access;
    DWORD share;
    DWORD flags;
};

CProbeOpen OpenFor(CAccessProbe probe, bool readOnly) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    switch (probe) {
        case CAccessProbe::ReadSource:
            return {GENERIC_READ, FILE_SHARE_READ, FILE_ATTRIBUTE_NORMAL};
        case CAccessProbe::ReplaceTarget: {
            // The open that a replacement needs: DELETE, and nobody else holding the file at
            // all. Any program that has it open, whatever it shares, makes it fail with a
            // sharing violation; opening with OPEN_EXISTING and no write leaves it as it was.
            const DWORD access = readOnly ? DELETE : GENERIC_WRITE | DELETE;
            return {access, 0, FILE_ATTRIBUTE_NORMAL};
        }
        case CAccessProbe::CreateInFolder:
            // A directory opens only with backup semantics.
            return {FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY, kShareAll, FILE_FLAG_BACKUP_SEMANTICS};
    }
    return {0, kShareAll, FILE_ATTRIBUTE_NORMAL};
}

}  // namespace

bool Win32QueryPath(const std::string& path, CPathInfo& info) {
    std::wstring wide;
    if (!ToWidePath(path, &wide)) return false;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return false;
    info.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.isReadOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    info.attributes = data.dwFileAttributes;
    info.size = info.isDirectory
                    ? 0
                    : (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool Win32ProbeAccess(const std::string& path, CAccessProbe probe) {
    std::wstring wide;
    if (!ToWidePath(path, &wide)) return false;
    if (probe != CAccessProbe::CreateInFolder) {
        // A file's probe opens it straight away, as a file that is not read-only: that is what
        // nearly every probe meets, and it saves asking for the attributes first. Only a refusal
        // may have another reason (a folder, which opens as no file; a read-only file, which
        // opens for DELETE alone), and is looked at below.
        const CProbeOpen open = OpenFor(probe, false);
        CFileHandle file(CreateFileW(wide.c_str(), open.access, open.share, nullptr, OPEN_EXISTING,
                                     open.flags, nullptr));
        if (file.IsValid()) return true;
        if (GetLastError() != ERROR_ACCESS_DENIED) return false;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    const bool isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isDirectory != (probe == CAccessProbe::CreateInFolder)) {
        // A folder where a file is expected, or the other way round: as the file calls say it.
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const bool readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (probe == CAccessProbe::ReadSource || (probe == CAccessProbe::ReplaceTarget && !readOnly)) {
        // The open above was this very open, and it was refused.
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const CProbeOpen open = OpenFor(probe, readOnly);
    CFileHandle file(CreateFileW(wide.c_str(), open.access, open.share, nullptr, OPEN_EXISTING,
                                 open.flags, nullptr));
    return file.IsValid();
}

}  // namespace kest
