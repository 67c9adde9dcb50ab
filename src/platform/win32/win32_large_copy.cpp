#include "platform/win32/win32_large_copy.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_long_path.h"

namespace kest {

namespace {

// From this size on the copy bypasses the file cache (FILE_FLAG_NO_BUFFERING on both files): a
// file read once and written once only fills the cache and then has to flush it.
constexpr std::uint64_t kUnbufferedFrom = 64u << 20;
// Bytes per read and write: large enough that the calls cost nothing beside the disk, small
// enough that a stop is seen within a fraction of a second (two chunks are in flight at most).
constexpr DWORD kChunkBytes = 4u << 20;
// Unbuffered transfers go in whole sectors: a multiple of every sector size in use.
constexpr DWORD kSectorMultiple = 64u << 10;

// Memory from VirtualAlloc: page-aligned, as unbuffered transfers need.
struct CVirtualMemoryTraits {
    using Handle = void*;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle memory) { VirtualFree(memory, 0, MEM_RELEASE); }
};
using CVirtualMemory = CUniqueResource<CVirtualMemoryTraits>;

// The attributes a copy takes from its source, as CopyFile gives them.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                    FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Reads a file ahead of its writer, on a thread of its own, into two buffers in turn: while the
// caller writes one chunk, the next is being read, so that the disk reads and writes at once
// instead of by turns. Without a thread (it could not be started) the reads are made in Next.
class CReadAhead {
  public:
    // One chunk read: `bytes` from `data`; `bytes` 0 at the end of the file. `error` is set when
    // the read failed.
    struct CChunk {
        char* data = nullptr;
        DWORD bytes = 0;
        DWORD error = ERROR_SUCCESS;
    };

    CReadAhead(HANDLE file, char* buffers)
        : m_file(file), m_buffers{buffers, buffers + kChunkBytes} {
        try {
            m_thread = std::thread([this] { ReadAll(); });
        } catch (...) {
            // Reads are then made by the writer, one chunk at a time.
        }
    }
    ~CReadAhead() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }
    CReadAhead(const CReadAhead&) = delete;
    CReadAhead& operator=(const CReadAhead&) = delete;

    // The next chunk, in order. The one handed out before is given back: its buffer may be read
    // into again.
    CChunk Next() {
        const int slot = m_taken++ % 2;
        if (!m_thread.joinable()) {
            if (m_taken > 1) m_full[1 - slot] = false;
            return Read(slot);
        }
        std::unique_lock<std::mutex> guard(m_lock);
        if (m_taken > 1) m_full[1 - slot] = false;
        m_changed.notify_all();
        m_changed.wait(guard, [&] { return m_full[slot]; });
        return m_chunks[slot];
    }

  private:
    CChunk Read(int slot) {
        CChunk chunk;
        chunk.data = m_buffers[slot];
        if (!ReadFile(m_file, chunk.data, kChunkBytes, &chunk.bytes, nullptr)) {
            chunk.error = GetLastError();
            chunk.bytes = 0;
        }
        return chunk;
    }

    // The reading thread: fills the buffers in turn until the end, a failure or a stop.
    void ReadAll() {
        for (int slot = 0;; slot = 1 - slot) {
            {
                std::unique_lock<std::mutex> guard(m_lock);
                m_changed.wait(guard, [&] { return m_stop || !m_full[slot]; });
                if (m_stop) return;
            }
            const CChunk chunk = Read(slot);
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_chunks[slot] = chunk;
                m_full[slot] = true;
            }
            m_changed.notify_all();
            if (chunk.bytes == 0) return;  // the end, or a failure: nothing more to read
        }
    }

    const HANDLE m_file;
    char* const m_buffers[2];
    unsigned m_taken = 0;  // chunks handed out so far (the writer's own count)
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_full[2] = {false, false};
    CChunk m_chunks[2];
    bool m_stop = false;
    std::thread m_thread;  // last: it starts once everything it uses is there
};

// A copy that cannot go on: what it wrote goes, and the error stays the one that stopped it.
bool Abandon(CFileHandle& out, const std::wstring& to, DWORD error) {
    out.Reset();
    DeleteFileW(to.c_str());
    SetLastError(error);
    return false;
}

// Writes every chunk that `reader` hands out to `out`, telling `progress`; the error that
// stopped it, or ERROR_SUCCESS. `copied` is what was read and written. Unbuffered, the whole
// sectors of the last piece are written and the rest is left in `tail` for WriteTail: written
// in whole sectors, it could need more room than the file takes.
DWORD CopyChunks(CReadAhead& reader, HANDLE out, bool unbuffered, std::uint64_t size,
                 ICopyProgress& progress, std::uint64_t& copied, std::string& tail) {
    for (;;) {
        const CReadAhead::CChunk chunk = reader.Next();
        if (chunk.error != ERROR_SUCCESS) return chunk.error;
        if (chunk.bytes == 0) return ERROR_SUCCESS;
        DWORD length = chunk.bytes;
        if (unbuffered && chunk.bytes % kSectorMultiple != 0) {
            length = chunk.bytes / kSectorMultiple * kSectorMultiple;
            tail.assign(chunk.data + length, chunk.bytes - length);
        }
        DWORD put = 0;
        if (length != 0 && !WriteFile(out, chunk.data, length, &put, nullptr)) return GetLastError();
        if (put != length) return ERROR_WRITE_FAULT;
        copied += length;
        // A short read is the end of the file.
        if (!tail.empty()) return ERROR_SUCCESS;
        if (!progress.Continue(copied, size)) return ERROR_REQUEST_ABORTED;
    }
}

// Appends `tail` through the file cache: `out` is closed and the file opened again, as alone as
// before, without FILE_FLAG_NO_BUFFERING. The error, or ERROR_SUCCESS.
DWORD WriteTail(CFileHandle& out, const std::wstring& to, const std::string& tail) {
    out.Reset();  // before the open, which its sharing would refuse
    out.Reset(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out.IsValid()) return GetLastError();
    LARGE_INTEGER none;
    none.QuadPart = 0;
    if (!SetFilePointerEx(out.Get(), none, nullptr, FILE_END)) return GetLastError();
    DWORD put = 0;
    const DWORD length = static_cast<DWORD>(tail.size());
    if (!WriteFile(out.Get(), tail.data(), length, &put, nullptr)) return GetLastError();
    return put == length ? ERROR_SUCCESS : ERROR_DISK_FULL;
}

}  // namespace

bool Win32CopyLargeFile(const std::string& source, const std::string& target,
                        std::uint64_t expectedSize, ICopyProgress& progress) {
    std::wstring from;
    std::wstring to;
    if (!ToWidePath(source, &from) || !ToWidePath(target, &to)) return false;
    const bool unbuffered = expectedSize >= kUnbufferedFrom;
    const DWORD cacheFlag = unbuffered ? FILE_FLAG_NO_BUFFERING : FILE_FLAG_SEQUENTIAL_SCAN;
    // The source is shared as CopyFile shares it.
    CFileHandle in(CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, cacheFlag, nullptr));
    if (!in.IsValid()) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(in.Get(), &info)) return false;
    const std::uint64_t size =
        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    CVirtualMemory memory(
        VirtualAlloc(nullptr, 2 * kChunkBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!memory.IsValid()) return false;

    CFileHandle out(CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | cacheFlag, nullptr));
    if (!out.IsValid()) return false;  // a name that is taken fails here, as CopyFile fails
    std::uint64_t copied = 0;
    std::string tail;
    DWORD error = ERROR_SUCCESS;
    {
        // The reader is gone (its thread joined) before the handles and buffers it uses.
        CReadAhead reader(in.Get(), static_cast<char*>(memory.Get()));
        error = CopyChunks(reader, out.Get(), unbuffered, size, progress, copied, tail);
    }
    if (error == ERROR_SUCCESS && !tail.empty()) {
        error = WriteTail(out, to, tail);
        copied += tail.size();
        if (error == ERROR_SUCCESS && !progress.Continue(copied, size)) error = ERROR_REQUEST_ABORTED;
    }
    if (error != ERROR_SUCCESS) return Abandon(out, to, error);
    // The copy keeps the source's last-write time and attributes, as CopyFile does.
    if (!SetFileTime(out.Get(), nullptr, nullptr, &info.ftLastWriteTime))
        return Abandon(out, to, GetLastError());
    if (!CloseHandle(out.Release())) return Abandon(out, to, GetLastError());
    const DWORD attributes = info.dwFileAttributes & kCopiedAttributes;
    if (attributes != 0 && !SetFileAttributesW(to.c_str(), attributes))
        return Abandon(out, to, GetLastError());
    return true;
}

}  // namespace kest
