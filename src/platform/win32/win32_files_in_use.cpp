/*
 * Handles a file that cannot be changed because another process has it open. Two functions queue a
 * replacement or a deletion with MoveFileEx for the next restart, and return false with the last
 * error set when they cannot. The third asks the Restart Manager who holds the file: it starts a
 * session, registers the one path, fetches the list in two passes and ends the session. It is a
 * best effort, where any failed step gives an empty name.
 */
#include "platform/win32/win32_files_in_use.h"

#include <windows.h>
// After <windows.h>, which it needs.
#include <restartmanager.h>

#include <string>
#include <vector>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_long_path.h"

namespace kest {

namespace {

// The Restart Manager's functions, taken from rstrtmgr.dll when a file in use is met: a run that
// meets none never loads it.
using RmStartSessionFn = decltype(&RmStartSession);
using RmEndSessionFn = decltype(&RmEndSession);
using RmRegisterResourcesFn = decltype(&RmRegisterResources);
using RmGetListFn = decltype(&RmGetList);

}  // namespace

bool Win32ReplaceAtRestart(const std::string& from, const std::string& to) {
    std::wstring wideFrom;
    std::wstring wideTo;
    if (!ToWidePath(from, &wideFrom) || !ToWidePath(to, &wideTo)) return false;
    // The system carries the move out during startup, when it can no longer copy between volumes,
    // so both paths must be on the same one.
    return MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

bool Win32DeleteAtRestart(const std::string& path) {
    std::wstring wide;
    if (!ToWidePath(path, &wide)) return false;
    // A null target is how MoveFileEx is told to delete.
    return MoveFileExW(wide.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

std::string Win32ProgramUsing(const std::string& path) {
    // Whatever happens here, the caller's last error (the failed replacement's) stays.
    const DWORD savedError = GetLastError();
    std::string name;
    CModuleHandle library(LoadLibraryExA("rstrtmgr.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    const auto start = Function<RmStartSessionFn>(library.Get(), "RmStartSession");
    const auto end = Function<RmEndSessionFn>(library.Get(), "RmEndSession");
    const auto registerResources =
        Function<RmRegisterResourcesFn>(library.Get(), "RmRegisterResources");
    const auto getList = Function<RmGetListFn>(library.Get(), "RmGetList");
    DWORD session = 0;
    WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
    // `start` is tested last, so a session begins only when the function that ends it has been
    // found.
    if (library.Get() && start && end && registerResources && getList &&
        start(&session, 0, key) == ERROR_SUCCESS) {
        std::wstring wide;
        if (!ToWidePath(path, &wide)) wide.clear();
        LPCWSTR files[] = {wide.c_str()};
        UINT needed = 0;
        UINT count = 0;
        DWORD reasons = 0;
        // The first call offers room for 0 entries to learn the size: with three holders it
        // answers ERROR_MORE_DATA and needed = 3. Plain success here means that nobody holds the
        // file.
        if (!wide.empty() &&
            registerResources(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS &&
            getList(session, &needed, &count, nullptr, &reasons) == ERROR_MORE_DATA && needed > 0) {
            std::vector<RM_PROCESS_INFO> processes(needed);
            count = needed;
            // If more processes opened the file since the first call, the array is too small, this
            // call fails and the name stays empty; there is no second try.
            if (getList(session, &needed, &count, processes.data(), &reasons) == ERROR_SUCCESS &&
                count > 0)
                name = AnsiFromWide(processes[0].strAppName);
        }
        // Reached from every path that started a session, whether or not a name was found.
        end(session);
    }
    SetLastError(savedError);
    return name;
}

}  // namespace kest
