#include "platform/win32/win32_identity.h"

#include <windows.h>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_long_path.h"

namespace kest {

bool Win32FileIdentity(const std::string& path, CFileIdentity& id) {
    std::wstring wide;
    if (!ToWidePath(path, &wide)) return false;
    CFileHandle file(CreateFileW(wide.c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.IsValid()) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.Get(), &info)) return false;
    id.volume = info.dwVolumeSerialNumber;
    id.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

bool Win32LongPathName(const std::string& path, std::string& longPath) {
    std::wstring wide;
    if (!ToWidePath(path, &wide)) return false;
    std::wstring result(wide.size() + 1, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD length =
            GetLongPathNameW(wide.c_str(), &result[0], static_cast<DWORD>(result.size()));
        if (length == 0) return false;
        if (length < result.size()) {
            result.resize(length);
            break;
        }
        result.assign(length, L'\0');  // the size needed, its terminating zero included
    }
    // The prefix that a long path took on its way in goes again: the caller spelled it without.
    if (path.compare(0, 4, "\\\\?\\") != 0) {
        if (result.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
            result = L"\\\\" + result.substr(8);
        } else if (result.compare(0, 4, L"\\\\?\\") == 0) {
            result.erase(0, 4);
        }
    }
    // Back to the code page, refusing any name that it cannot spell exactly.
    return AnsiFromWideExact(result, longPath);
}

bool Win32CreateNewFile(const std::string& path) {
    std::wstring wide;
    if (!ToWidePath(path, &wide)) return false;
    CFileHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.IsValid();
}

}  // namespace kest
