#include "platform/win32/win32_event_log.h"

#include <windows.h>

#include "platform/win32/win32_handles.h"

namespace kest {

namespace {

using RegisterFn = HANDLE(WINAPI*)(LPCSTR, LPCSTR);
using ReportFn = BOOL(WINAPI*)(HANDLE, WORD, WORD, DWORD, PSID, WORD, DWORD, LPCSTR*, LPVOID);
using DeregisterFn = BOOL(WINAPI*)(HANDLE);

}  // namespace

bool Win32ReportApplicationEvent(const std::string& source, CEventType type, std::uint32_t eventId,
                                 const std::string& text) {
    // Looked up when needed, so that a system without the event log (a stripped-down image)
    // still runs the program; the entry is then simply missing.
    const DWORD saved = GetLastError();
    CModuleHandle advapi(LoadLibraryExA("advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    const auto registerSource = Function<RegisterFn>(advapi.Get(), "RegisterEventSourceA");
    const auto report = Function<ReportFn>(advapi.Get(), "ReportEventA");
    const auto deregister = Function<DeregisterFn>(advapi.Get(), "DeregisterEventSource");
    bool written = false;
    if (registerSource && report && deregister) {
        // An unregistered source writes to the Application log: no administrator's right is
        // needed, and Event Viewer shows the text as the entry's only insertion string.
        HANDLE log = registerSource(nullptr, source.c_str());
        if (log) {
            LPCSTR strings[] = {text.c_str()};
            written = report(log, static_cast<WORD>(type), 0, eventId, nullptr, 1, 0, strings,
                             nullptr) != 0;
            deregister(log);
        }
    }
    SetLastError(saved);
    return written;
}

}  // namespace kest
