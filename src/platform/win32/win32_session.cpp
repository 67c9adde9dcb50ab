#include "platform/win32/win32_session.h"

#include <windows.h>

#include <memory>
#include <vector>

#include "platform/win32/win32_handles.h"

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

namespace {

struct CWin32NamedLock : INamedLock {
    CHeldMutex mutex;
};

}  // namespace

CLockAttempt Win32TakeNamedLock(const std::string& name) {
    CLockAttempt attempt;
    auto held = std::make_unique<CWin32NamedLock>();
    CKernelHandle mutex(CreateMutexA(nullptr, FALSE, name.c_str()));
    if (!mutex) {
        // A mutex of that name made by another account, whose rights keep this one out.
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED) attempt.result = CLockResult::HeldElsewhere;
        attempt.error = CSystemError{error, "CreateMutex"};
        return attempt;
    }
    // The same thread may take it again (a mutex counts its owner's waits); a run that ended
    // without releasing it leaves it abandoned, which is no longer held.
    const DWORD wait = WaitForSingleObject(mutex.Get(), 0);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
        held->mutex.Reset(mutex.Release());
        attempt.lock = std::move(held);
        attempt.result = CLockResult::Taken;
        return attempt;
    }
    const DWORD error = GetLastError();
    mutex.Reset();
    if (wait == WAIT_TIMEOUT) {
        attempt.result = CLockResult::HeldElsewhere;
    } else {
        attempt.error = CSystemError{error, "WaitForSingleObject"};
    }
    return attempt;
}

}  // namespace kest
