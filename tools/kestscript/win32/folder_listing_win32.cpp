// The wide calls: a name that the system's ANSI code page lacks is seen as it is, not as "?".
#include <windows.h>

#include "diagnostics.h"
#include "folder_listing.h"

namespace kest {

namespace {

// Lenient, unlike a strict conversion: without the error flag, invalid bytes do not make the call
// fail. Empty text and a failed call both give an empty string.
std::wstring Wide(const std::string& text, UINT codePage) {
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) ::MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

// The length -1 means zero-terminated, so the count includes the zero: "a.txt" gives 6, and the
// last character is taken off again. A length of 1 is an empty name and 0 a failure; both give an
// empty string.
std::string Utf8(const wchar_t* wide) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return std::string();
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    text.pop_back();  // the terminating zero
    return text;
}

}  // namespace

// Adds to entries without clearing them, and those found before a failure stay in. The reason is
// set only when it returns false.
bool ListFolder(const std::string& folder, std::vector<CFolderEntry>& entries,
                std::string& reason) {
    // The folder comes from the command line, in the system's ANSI code page.
    std::wstring pattern = Wide(folder, CP_ACP);
    // "C:\src" becomes "C:\src\*". An empty folder gets no backslash, since "\*" would list the
    // root of the drive and not the current folder.
    if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        reason =
            ErrorText(CSystemError{::GetLastError(), "FindFirstFile"}, CErrorTextForm::InSentence);
        return false;
    }
    // The first entry is already in data when the search opens, so it is handled before the next
    // one is asked for.
    do {
        if (std::wstring_view(data.cFileName) == L"." || std::wstring_view(data.cFileName) == L"..")
            continue;
        entries.push_back(
            {Utf8(data.cFileName), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (::FindNextFileW(find, &data));
    // FindNextFile returns false both at the end and on an error, and only this code tells them
    // apart. It is taken before FindClose, which may overwrite it.
    const DWORD error = ::GetLastError();
    ::FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
        reason = ErrorText(CSystemError{error, "FindNextFile"}, CErrorTextForm::InSentence);
        return false;
    }
    return true;
}

// The attributes, and the open that the install run makes of a source (read, sharing read).
bool ProbeSourceFile(const std::string& folder, const std::string& name, CSourceFileInfo& info,
                     CSystemError& error) {
    // The parts are joined as they are, so a folder that is not empty must already end in a
    // separator: "src" and "a.txt" would give "srca.txt". The name is UTF-8, as ListFolder returns
    // it, but the folder is in the ANSI code page.
    const std::wstring path = Wide(folder, CP_ACP) + Wide(name, CP_UTF8);
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) {
        error = CSystemError{::GetLastError(), "GetFileAttributesEx"};
        return false;
    }
    info.isDirectory = (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined. High 1 and low
    // 5 give 4294967301.
    info.size =
        (static_cast<std::uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    // A folder counts as a success without the open, which would fail on it without the
    // backup-semantics flag.
    if (info.isDirectory) return true;
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The open can fail although the attributes were read, for example while another program holds
    // the file open for writing. By then info is already filled in.
    if (file == INVALID_HANDLE_VALUE) {
        error = CSystemError{::GetLastError(), "CreateFile"};
        return false;
    }
    ::CloseHandle(file);
    return true;
}

}  // namespace kest
