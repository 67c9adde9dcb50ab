/*
 * Copies a file to a new name and hands back the copy still open, with its stamp, so that the
 * caller can flush it later through the same object. Sources expected to reach kLargeCopyFrom go
 * through the large copy, and the result is then reopened. Smaller ones are read and written here,
 * in the order data, time, stamp. If one of these steps fails, the unfinished copy is deleted
 * through its own handle.
 */
#include "platform/win32/win32_held_copy.h"

#include <windows.h>

#include <vector>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_large_copy.h"
#include "platform/win32/win32_long_path.h"
#include "platform/win32/win32_private_access.h"
#include "platform/win32/win32_result.h"

namespace kest {

namespace {

// The attributes a copy takes from its source, as CopyFile gives them.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// Bytes per read and write of a small file's copy.
constexpr DWORD kChunkBytes = 256u << 10;

// Owns the handle the copy is held by. Destroying the object closes the file without flushing it,
// so a caller that needs the data on disk must call Flush first.
class CWin32WrittenCopy : public IWrittenCopy {
  public:
    explicit CWin32WrittenCopy(CFileHandle file) : m_file(std::move(file)) {}
    CResult Flush() override { return Win32Result(FlushFileBuffers(m_file.Get()), "FlushFileBuffers"); }

  private:
    CFileHandle m_file;
};

CResult StampOf(HANDLE file, CFileStamp& stamp, DWORD& attributes) {
    return Win32Result(Win32StampOfHandle(file, stamp, attributes), "GetFileInformationByHandle");
}

// Writes all of `in` to `out`; the error of the read or write that failed.
CResult CopyBytes(HANDLE in, HANDLE out) {
    // One buffer for every copy of the thread: a fresh one would cost its pages each time.
    static thread_local std::vector<char> buffer(kChunkBytes);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, buffer.data(), kChunkBytes, &got, nullptr)) return Win32Result(false, "CopyFile");
        // A successful read of 0 bytes is the end of the file; an empty source gets here at once
        // and is a valid copy.
        if (got == 0) return CResult();
        DWORD put = 0;
        if (!WriteFile(out, buffer.data(), got, &put, nullptr)) return Win32Result(false, "CopyFile");
        // A write that succeeds but takes fewer bytes sets no error of its own, so a code is
        // supplied.
        if (put != got) return CResult::Failure(ERROR_DISK_FULL, "CopyFile");
    }
}

}  // namespace

CResult Win32CopyNewHeld(const std::string& source, const std::string& target,
                         std::uint64_t expectedSize, ICopyProgress& progress, CFileStamp& stamp,
                         std::unique_ptr<IWrittenCopy>& copy) {
    copy.reset();
    std::wstring from;
    std::wstring to;
    if (!ToWidePath(source, &from) || !ToWidePath(target, &to)) return Win32Result(false, "CopyFile");
    if (expectedSize >= kLargeCopyFrom) {
        if (!Win32CopyLargeFile(source, target, expectedSize, progress))
            return Win32Result(false, "CopyFile");
        // FlushFileBuffers needs write access, hence GENERIC_WRITE for a file that is already
        // complete. Others may read it while it is held, but not write or delete it.
        CFileHandle file(CreateFileW(to.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file.IsValid()) return Win32Result(false, "CreateFile");
        DWORD attributes = 0;
        const CResult stamped = StampOf(file.Get(), stamp, attributes);
        if (stamped) copy = std::make_unique<CWin32WrittenCopy>(std::move(file));
        return stamped;
    }
    // Sharing only reads keeps writers out, so the source cannot change between its stamp and its
    // last byte.
    CFileHandle in(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in.IsValid()) return Win32Result(false, "CopyFile");
    CFileStamp sourceStamp;
    DWORD sourceAttributes = 0;
    if (!Win32StampOfHandle(in.Get(), sourceStamp, sourceAttributes))
        return Win32Result(false, "CopyFile");
    if (sourceAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return CResult::Failure(ERROR_ACCESS_DENIED, "CopyFile");
    const DWORD attributes = sourceAttributes & kCopiedAttributes;
    FILETIME lastWrite;
    // The 64-bit time is split in halves: 0x01DA000012345678 gives low 0x12345678 and high
    // 0x01DA0000.
    lastWrite.dwLowDateTime = static_cast<DWORD>(sourceStamp.lastWrite);
    lastWrite.dwHighDateTime = static_cast<DWORD>(sourceStamp.lastWrite >> 32);
    // CREATE_NEW fails on a name that is taken, before the cleanup below could touch that file.
    // DELETE access is there for the cleanup. A read-only attribute given at creation does not
    // stop this handle from writing.
    CFileHandle out(CreateFileW(to.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, 0,
                                nullptr, CREATE_NEW,
                                (attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL) |
                                    FILE_FLAG_SEQUENTIAL_SCAN,
                                nullptr));
    if (!out.IsValid()) return Win32Result(false, "CopyFile");
    CResult result = CopyBytes(in.Get(), out.Get());
    // Set after the last write, which would otherwise move the time again, and before the stamp,
    // which has to show the final one.
    if (result && !SetFileTime(out.Get(), nullptr, nullptr, &lastWrite))
        result = Win32Result(false, "CopyFile");
    DWORD copiedAttributes = 0;
    if (result) result = StampOf(out.Get(), stamp, copiedAttributes);
    if (!result) {
        // What was written goes: no half-written copy stays (a read-only mark first cleared).
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(out.Get(), FileBasicInfo, &basic, sizeof basic);
        FILE_DISPOSITION_INFO disposition{TRUE};
        // The file goes when `out` closes on return. `result` was filled before the cleanup, so
        // the caller sees the first error.
        SetFileInformationByHandle(out.Get(), FileDispositionInfo, &disposition, sizeof disposition);
        return result;
    }
    copy = std::make_unique<CWin32WrittenCopy>(std::move(out));
    return result;
}

}  // namespace kest
