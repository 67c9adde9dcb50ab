/*
 * Holds one Win32 error code per thread, turns errno values into such codes, and turns codes into
 * English text. A platform call that fails stores a code through the setter, often one the errno
 * switch has just produced, and PosixResult reads it back on the same thread. Nothing here resets
 * the code after a success, so it has meaning only straight after a failure.
 */
#include "platform/posix/posix_errors.h"

#include <cerrno>

namespace kest {

namespace {
thread_local std::uint32_t t_lastError = kErrorSuccess;
}  // namespace

std::uint32_t PosixLastError() { return t_lastError; }

void SetPosixLastError(std::uint32_t code) { t_lastError = code; }

// Pure translation: it leaves the thread's code alone, so a caller either stores the result or,
// like CPosixWrittenCopy::Flush, puts it straight into a CResult. Several errno values share a
// code (EACCES, EPERM and EISDIR all give 5), so the errno cannot be recovered from it.
std::uint32_t Win32ErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return kErrorSuccess;
        case ENOENT:
            return kErrorFileNotFound;
        case ENOTDIR:
            return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return kErrorAccessDenied;
        // Gives 183, which suits a failed mkdir. Callers that create files test for EEXIST first
        // and set kErrorFileExists (80) themselves.
        case EEXIST:
            return kErrorAlreadyExists;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return kErrorDiskFull;
        case EBUSY:
        case ETXTBSY:
            return kErrorSharingViolation;
        case EROFS:
            return kErrorWriteProtect;
        case EMFILE:
        case ENFILE:
            return kErrorTooManyOpenFiles;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case ENAMETOOLONG:
            return kErrorFilenameExcedRange;
        case ENOTEMPTY:
            return kErrorDirNotEmpty;
        case EXDEV:
            return kErrorNotSameDevice;
        case EINVAL:
            return kErrorInvalidParameter;
        case EBADF:
            return kErrorInvalidHandle;
        case EFBIG:
            return kErrorFileTooLarge;
        case ELOOP:
            return kErrorCantResolveFilename;
        case EIO:
            return kErrorIoDevice;
        // CCopyCount::Add sets this errno when the progress callback stops a copy.
        case ECANCELED:
            return kErrorRequestAborted;
        // An unlisted errno still gives a nonzero code (31), so a failure cannot be reported as
        // success.
        default:
            return kErrorGenFailure;
    }
}

std::string Win32ErrorText(std::uint32_t code) {
    struct Entry {
        std::uint32_t code;
        const char* text;
    };
    // Rows leave out the line ending, which is added on return: code 5 gives "Access is denied."
    // plus CR LF. Codes are unique, so row order does not matter. A code newly returned by the
    // switch above needs a row here, or its text is empty.
    static const Entry kTexts[] = {
        {0, "The operation completed successfully."},
        {1, "Incorrect function."},
        {kErrorFileNotFound, "The system cannot find the file specified."},
        {kErrorPathNotFound, "The system cannot find the path specified."},
        {kErrorTooManyOpenFiles, "The system cannot open the file."},
        {kErrorAccessDenied, "Access is denied."},
        {kErrorInvalidHandle, "The handle is invalid."},
        {kErrorNotEnoughMemory,
         "Not enough memory resources are available to process this command."},
        {kErrorNotSameDevice, "The system cannot move the file to a different disk drive."},
        {kErrorWriteProtect, "The media is write protected."},
        {kErrorGenFailure, "A device attached to the system is not functioning."},
        {kErrorSharingViolation,
         "The process cannot access the file because it is being used by another process."},
        {kErrorBadNetpath, "The network path was not found."},
        {kErrorFileExists, "The file exists."},
        {kErrorInvalidParameter, "The parameter is incorrect."},
        {kErrorDiskFull, "There is not enough space on the disk."},
        {kErrorInvalidName, "The filename, directory name, or volume label syntax is incorrect."},
        {kErrorDirNotEmpty, "The directory is not empty."},
        {kErrorAlreadyExists, "Cannot create a file when that file already exists."},
        {kErrorFilenameExcedRange, "The filename or extension is too long."},
        {kErrorFileTooLarge, "The file size exceeds the limit allowed and cannot be saved."},
        {kErrorMoreData, "More data is available."},
        {kErrorDirectory, "The directory name is invalid."},
        {kErrorIoDevice, "The request could not be performed because of an I/O device error."},
        {kErrorRequestAborted, "The request was aborted."},
        {kErrorCantResolveFilename, "The name of the file cannot be resolved by the system."},
    };
    for (const Entry& entry : kTexts) {
        if (entry.code == code) return std::string(entry.text) + "\r\n";
    }
    return std::string();
}

}  // namespace kest
