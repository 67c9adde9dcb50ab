// The native build's last error: Win32 error codes, kept per thread, mapped from errno.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system_error.h"

namespace kest {

// Win32 codes used by the native platform.
enum : std::uint32_t {
    kErrorSuccess = 0,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorTooManyOpenFiles = 4,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorNotEnoughMemory = 8,
    kErrorNotSameDevice = 17,
    kErrorWriteProtect = 19,
    kErrorGenFailure = 31,
    kErrorSharingViolation = 32,
    kErrorBadNetpath = 53,
    kErrorFileExists = 80,
    kErrorInvalidParameter = 87,
    kErrorDiskFull = 112,
    kErrorInvalidName = 123,
    kErrorDirNotEmpty = 145,
    kErrorAlreadyExists = 183,
    kErrorFilenameExcedRange = 206,
    kErrorFileTooLarge = 223,
    kErrorMoreData = 234,
    kErrorDirectory = 267,
    kErrorIoDevice = 1117,
    kErrorRequestAborted = 1235,
    kErrorCantResolveFilename = 1921,
};

// The calls of this platform set a per-thread code as they fail, as Win32 calls do; the seam's
// result takes it at once (PosixResult), before any other call can change it.
std::uint32_t PosixLastError();
void SetPosixLastError(std::uint32_t code);

inline CResult PosixResult(bool succeeded, const char* action) {
    if (succeeded) return CResult();
    return CResult::Failure(PosixLastError(), action);
}

// The Win32 code for an errno value. ENOENT is ERROR_FILE_NOT_FOUND here; callers that know a
// directory of the path is missing use ERROR_PATH_NOT_FOUND instead.
std::uint32_t Win32ErrorFromErrno(int err);

// The system text of a Win32 code as Windows words it in English, ending in CR LF; empty for a
// code it does not know.
std::string Win32ErrorText(std::uint32_t code);

}  // namespace kest
