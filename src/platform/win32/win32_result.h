// The seam's result of a Win32 call: on failure, the thread's last error is taken at once, where
// the call failed, so that nothing run afterwards can change it.
#pragma once

#include <windows.h>

#include "platform/system_error.h"

namespace kest {

inline CResult Win32Result(bool succeeded, const char* action) {
    if (succeeded) return CResult();
    return CResult::Failure(GetLastError(), action);
}

}  // namespace kest
