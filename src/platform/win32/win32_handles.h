// Owners for the Win32 handles of the platform layer: each is released when its owner goes.
#pragma once

#include <windows.h>

namespace kest {

class CFileHandle {
  public:
    explicit CFileHandle(HANDLE handle) : m_handle(handle) {}
    ~CFileHandle() {
        if (IsValid()) CloseHandle(m_handle);
    }
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;
    bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE Get() const { return m_handle; }

  private:
    HANDLE m_handle;
};

// A buffer that FormatMessageA allocated (FORMAT_MESSAGE_ALLOCATE_BUFFER).
class CLocalBuffer {
  public:
    CLocalBuffer() = default;
    ~CLocalBuffer() {
        if (m_text) LocalFree(m_text);
    }
    CLocalBuffer(const CLocalBuffer&) = delete;
    CLocalBuffer& operator=(const CLocalBuffer&) = delete;
    char** Out() { return &m_text; }
    const char* Get() const { return m_text; }

  private:
    char* m_text = nullptr;
};

}  // namespace kest
