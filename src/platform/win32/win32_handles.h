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

// A DLL loaded with LoadLibraryExA, freed again.
class CModuleHandle {
  public:
    explicit CModuleHandle(HMODULE module) : m_module(module) {}
    ~CModuleHandle() {
        if (m_module) FreeLibrary(m_module);
    }
    CModuleHandle(const CModuleHandle&) = delete;
    CModuleHandle& operator=(const CModuleHandle&) = delete;
    HMODULE Get() const { return m_module; }

  private:
    HMODULE m_module;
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
