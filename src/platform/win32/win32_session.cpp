#include "platform/win32/win32_session.h"

#include <windows.h>

#include <vector>

namespace kest {

bool Win32ExpandEnvironment(const std::string& text, std::string& expanded) {
    std::vector<char> buffer(text.size() + 64);
    for (;;) {
        const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), buffer.data(),
                                                       static_cast<DWORD>(buffer.size()));
        if (needed == 0) return false;
        if (needed <= buffer.size()) {
            expanded.assign(buffer.data());
            return true;
        }
        buffer.resize(needed);
    }
}

std::string Win32TempDirectory() {
    std::vector<char> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = GetTempPathA(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return std::string();
        if (length < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(length + 1);
    }
}

CLockResult Win32TakeNamedLock(const std::string& name, std::uintptr_t& lock) {
    lock = 0;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    if (!mutex) {
        // A mutex of that name made by another account, whose rights keep this one out.
        return GetLastError() == ERROR_ACCESS_DENIED ? CLockResult::HeldElsewhere
                                                     : CLockResult::Failed;
    }
    // The same thread may take it again (a mutex counts its owner's waits); a run that ended
    // without releasing it leaves it abandoned, which is no longer held.
    const DWORD wait = WaitForSingleObject(mutex, 0);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
        lock = reinterpret_cast<std::uintptr_t>(mutex);
        return CLockResult::Taken;
    }
    const DWORD error = GetLastError();
    CloseHandle(mutex);
    if (wait == WAIT_TIMEOUT) return CLockResult::HeldElsewhere;
    SetLastError(error);
    return CLockResult::Failed;
}

void Win32ReleaseNamedLock(std::uintptr_t lock) {
    if (lock == 0) return;
    HANDLE mutex = reinterpret_cast<HANDLE>(lock);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

}  // namespace kest
