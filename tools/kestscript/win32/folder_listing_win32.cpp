#include <windows.h>

#include "diagnostics.h"
#include "folder_listing.h"

namespace kest {

bool ListFolder(const std::string& folder, std::vector<CFolderEntry>& entries,
                std::string& reason) {
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA data;
    const HANDLE find = ::FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        reason = SystemReason(::GetLastError());
        return false;
    }
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (::FindNextFileA(find, &data));
    const DWORD error = ::GetLastError();
    ::FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
        reason = SystemReason(error);
        return false;
    }
    return true;
}

}  // namespace kest
