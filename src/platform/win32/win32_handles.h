// The Win32 handles the program holds, each owned by CUniqueResource with what closes it.
#pragma once

#include <objbase.h>
#include <windows.h>

#include "platform/unique_resource.h"

namespace kest {

// A file opened with CreateFile (INVALID_HANDLE_VALUE when it failed).
struct CFileHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) { CloseHandle(handle); }
};
using CFileHandle = CUniqueResource<CFileHandleTraits>;

// A kernel object whose creation returns null on failure (a mutex, an event, a process, ...).
struct CKernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle handle) { CloseHandle(handle); }
};
using CKernelHandle = CUniqueResource<CKernelHandleTraits>;

// A mutex this thread has taken: released, then closed.
struct CHeldMutexTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle handle) {
        ReleaseMutex(handle);
        CloseHandle(handle);
    }
};
using CHeldMutex = CUniqueResource<CHeldMutexTraits>;

// A registry key opened with the RegOpenKeyEx family.
struct CRegKeyTraits {
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle handle) { RegCloseKey(handle); }
};
using CRegKeyHandle = CUniqueResource<CRegKeyTraits>;

// A DLL loaded with LoadLibraryExA.
struct CModuleTraits {
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle handle) { FreeLibrary(handle); }
};
using CModuleHandle = CUniqueResource<CModuleTraits>;

// The function `name` of a loaded module as the type `Fn`: null when the module is null or does
// not export it.
template <typename Fn>
Fn Function(HMODULE module, const char* name) {
    if (!module) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A buffer that the system allocated with LocalAlloc (FormatMessageA's
// FORMAT_MESSAGE_ALLOCATE_BUFFER).
struct CLocalBufferTraits {
    using Handle = char*;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle handle) { LocalFree(handle); }
};
using CLocalBuffer = CUniqueResource<CLocalBufferTraits>;

// A GDI object (a bitmap, a font, a brush): DeleteObject.
template <typename T>
struct CGdiObjectTraits {
    using Handle = T;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle handle) { DeleteObject(handle); }
};
template <typename T>
using CGdiObject = CUniqueResource<CGdiObjectTraits<T>>;

// Memory from the COM task allocator (a shell item list, for one): CoTaskMemFree.
template <typename T>
struct CTaskMemoryTraits {
    using Handle = T*;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle handle) { CoTaskMemFree(handle); }
};
template <typename T>
using CTaskMemory = CUniqueResource<CTaskMemoryTraits<T>>;

// A COM interface pointer: Release.
template <typename T>
struct CComInterfaceTraits {
    using Handle = T*;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle handle) { handle->Release(); }
};
template <typename T>
using CComInterface = CUniqueResource<CComInterfaceTraits<T>>;

}  // namespace kest
