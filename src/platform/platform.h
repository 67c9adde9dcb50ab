// The platform seam: every call the program makes into the operating system goes through these
// small interfaces. The Win32 implementation (platform/win32/) makes the real A-function calls;
// the POSIX one (platform/posix/) serves the native build, mapping Windows paths as Wine does.
// Method names avoid the names that <windows.h> turns into macros (CopyFile, DeleteFile, ...).
#pragma once

#include <cstdint>
#include <string>

namespace kest {

// A registry key handle as the registry hands it out (an HKEY's value). 0 is "no key".
using RegKey = std::uintptr_t;
constexpr RegKey kNoKey = 0;

// Registry result codes that the logic compares with (the Win32 values).
constexpr long kRegSuccess = 0;       // ERROR_SUCCESS
constexpr long kRegFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
constexpr long kRegAccessDenied = 5;  // ERROR_ACCESS_DENIED
constexpr long kRegMoreData = 234;    // ERROR_MORE_DATA

// File errors that the logic tells apart (the Win32 values).
constexpr std::uint32_t kFileAccessDenied = 5;       // ERROR_ACCESS_DENIED
constexpr std::uint32_t kFileSharingViolation = 32;  // ERROR_SHARING_VIOLATION
constexpr std::uint32_t kFileLockViolation = 33;     // ERROR_LOCK_VIOLATION
constexpr std::uint32_t kFileNotSupported = 50;      // ERROR_NOT_SUPPORTED

// Files and directories. Paths are ANSI strings; relative ones resolve against the current
// directory. A failing call leaves its reason in the thread's last error (see ISystem).
class IFileSystem {
  public:
    virtual ~IFileSystem() = default;
    // SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL).
    virtual bool SetNormalAttributes(const std::string& path) = 0;
    // CopyFileA(source, target, failIfExists).
    virtual bool CopyOver(const std::string& source, const std::string& target,
                          bool failIfExists) = 0;
    // MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH): replaces `to`
    // in one step, so that a reader sees either the old file or the new one.
    virtual bool MoveReplace(const std::string& from, const std::string& to) = 0;
    // DeleteFileA(path).
    virtual bool RemoveFile(const std::string& path) = 0;
    // GetFileAttributesA(path) names an existing directory.
    virtual bool IsDirectory(const std::string& path) = 0;
    // CreateDirectoryA(path, NULL).
    virtual bool MakeDirectory(const std::string& path) = 0;
    // Opens the file for reading without sharing, reads all of it. False when it cannot be
    // opened or a read fails; `contents` is then empty.
    virtual bool ReadWholeFile(const std::string& path, std::string& contents) = 0;

    // MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT): `from`
    // replaces `to` when Windows next starts. A file system without restarts refuses
    // (ERROR_NOT_SUPPORTED).
    virtual bool ReplaceAtRestart(const std::string& from, const std::string& to);
    // The name of a program that holds `path` open (the Restart Manager's), or empty when none
    // can be named.
    virtual std::string ProgramUsing(const std::string& path);
};

// The registry, as far as the program uses it. Calls return the Win32 status codes.
class IRegistry {
  public:
    virtual ~IRegistry() = default;
    // RegOpenKeyExA(root, subKey, 0, KEY_READ, key). An empty sub key opens the root itself.
    virtual long OpenKeyForRead(RegKey root, const std::string& subKey, RegKey* key) = 0;
    // RegQueryValueExA(key, name, NULL, NULL, data, size): `size` in, bytes returned out.
    virtual long QueryValue(RegKey key, const std::string& name, char* data,
                            std::uint32_t* size) = 0;
    // RegCreateKeyExA(root, subKey, 0, "", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL, key).
    virtual long CreateKey(RegKey root, const std::string& subKey, RegKey* key) = 0;
    // RegSetValueExA(key, name, 0, REG_SZ, data, size).
    virtual long SetStringValue(RegKey key, const std::string& name, const char* data,
                                std::uint32_t size) = 0;
    // RegCloseKey(key).
    virtual long CloseKey(RegKey key) = 0;
};

// Process and system facts.
class ISystem {
  public:
    virtual ~ISystem() = default;
    // GetModuleFileNameA(NULL, ...): the running executable's full path, never truncated.
    virtual std::string ModuleFileName() = 0;
    // The product version of the running executable's version resource (FindResourceA,
    // LoadResource, LockResource, VS_FIXEDFILEINFO). False when there is none.
    virtual bool ModuleProductVersion(std::uint16_t version[4]) = 0;
    // GetLastError / SetLastError of the calling thread.
    virtual std::uint32_t LastError() = 0;
    virtual void SetLastErrorCode(std::uint32_t code) = 0;
    // FormatMessageA(FROM_SYSTEM | IGNORE_INSERTS | ALLOCATE_BUFFER, code, LANG_NEUTRAL /
    // SUBLANG_DEFAULT): the system's text, unchanged (it may end in CR LF). Empty if none.
    virtual std::string ErrorText(std::uint32_t code) = 0;
    // The local time formatted with strftime conversions; empty when it cannot be formatted.
    virtual std::string FormatLocalTime(const char* format) = 0;
    // The active ANSI code page (GetACP on Windows; 1252 natively unless chosen).
    virtual unsigned ActiveCodePage() = 0;
    // Sleep(milliseconds) on the calling thread.
    virtual void Pause(unsigned milliseconds) = 0;
};

// The services in use. By default the real ones of this build; tests may put others in place.
IFileSystem& Files();
IRegistry& Registry();
ISystem& System();

// Puts other implementations in place for as long as it lives (null keeps the current one).
class CScopedPlatform {
  public:
    CScopedPlatform(IFileSystem* files, IRegistry* registry, ISystem* system);
    ~CScopedPlatform();
    CScopedPlatform(const CScopedPlatform&) = delete;
    CScopedPlatform& operator=(const CScopedPlatform&) = delete;

  private:
    IFileSystem* m_prevFiles;
    IRegistry* m_prevRegistry;
    ISystem* m_prevSystem;
};

}  // namespace kest
