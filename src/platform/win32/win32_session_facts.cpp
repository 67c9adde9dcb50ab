#include "platform/win32/win32_session_facts.h"

#include <windows.h>

#include <vector>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_long_path.h"

namespace kest {

namespace {

// The user of the process's token, as LookupAccountSidA names it: "DOMAIN\user".
std::string TokenUserName() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::string();
    CFileHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0) return std::string();
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return std::string();
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    char name[256];
    char domain[256];
    DWORD nameSize = sizeof name;
    DWORD domainSize = sizeof domain;
    SID_NAME_USE use;
    if (!LookupAccountSidA(nullptr, user->User.Sid, name, &nameSize, domain, &domainSize, &use)) {
        return std::string();
    }
    return domainSize > 0 ? std::string(domain) + "\\" + name : std::string(name);
}

}  // namespace

std::string Win32AccountName() {
    const DWORD saved = GetLastError();
    std::string name = TokenUserName();
    if (name.empty()) {
        char user[257];
        DWORD size = sizeof user;
        if (GetUserNameA(user, &size)) name = user;
    }
    SetLastError(saved);
    return name;
}

std::string Win32OperatingSystemVersion() {
    // GetVersionEx reports what the manifest lets it; ntdll's RtlGetVersion tells the truth.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto getVersion =
        Function<RtlGetVersionFn>(GetModuleHandleA("ntdll.dll"), "RtlGetVersion");
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (!getVersion || getVersion(&info) != 0) return std::string();
    return "Windows " + std::to_string(info.dwMajorVersion) + "." +
           std::to_string(info.dwMinorVersion) + "." + std::to_string(info.dwBuildNumber);
}

std::string Win32CurrentDirectory() {
    // Read as UTF-16, where no trail byte of a double-byte character can pass for the backslash.
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return std::string();
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            if (path.back() != L'\\') path += L'\\';
            return AnsiFromWide(path.c_str());
        }
        buffer.resize(length + 1);
    }
}

bool Win32ChangeCurrentDirectory(const std::string& path) {
    return SetCurrentDirectoryA(path.c_str()) != 0;
}

bool Win32HasInteractiveDesktop() {
    const DWORD saved = GetLastError();
    bool interactive = true;
    // Session 0 holds services and nobody's desktop since Windows Vista.
    DWORD session = 0;
    if (ProcessIdToSessionId(GetCurrentProcessId(), &session) && session == 0) interactive = false;
    // A window station without WSF_VISIBLE (a service's) shows nothing to anyone. user32 is
    // loaded here only: an unattended run that shows nothing never needs it otherwise.
    if (interactive) {
        CModuleHandle user32(LoadLibraryExA("user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
        using GetStationFn = HWINSTA(WINAPI*)();
        using GetInfoFn = BOOL(WINAPI*)(HANDLE, int, PVOID, DWORD, LPDWORD);
        const auto getStation = Function<GetStationFn>(user32.Get(), "GetProcessWindowStation");
        const auto getInfo = Function<GetInfoFn>(user32.Get(), "GetUserObjectInformationA");
        HWINSTA station = getStation ? getStation() : nullptr;
        USEROBJECTFLAGS flags = {};
        DWORD needed = 0;
        if (station && getInfo && getInfo(station, UOI_FLAGS, &flags, sizeof flags, &needed) &&
            (flags.dwFlags & WSF_VISIBLE) == 0) {
            interactive = false;
        }
    }
    SetLastError(saved);
    return interactive;
}

}  // namespace kest
