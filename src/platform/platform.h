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

// What a path names, as GetFileAttributesExA tells it.
struct CPathInfo {
    bool isDirectory = false;
    bool isReadOnly = false;
    std::uint64_t size = 0;  // of a file
};

// How ProbeAccess opens an existing path. It closes it again at once: nothing is written.
enum class CAccessProbe {
    ReadSource,      // a file to copy: GENERIC_READ, shared for reading
    ReplaceTarget,   // a file to replace: GENERIC_WRITE and DELETE (a read-only file: DELETE
                     // alone, since its attribute is reset first), shared with everyone
    CreateInFolder,  // a directory to create files and directories in: FILE_ADD_FILE and
                     // FILE_ADD_SUBDIRECTORY
};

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

    // Queries that change nothing, for a check before a run.
    // GetFileAttributesExA(path): false, with the reason in the last error, when it names nothing.
    virtual bool QueryPath(const std::string& path, CPathInfo& info) = 0;
    // Opens the existing path as `probe` says and closes it again. False, with the reason in the
    // last error (ERROR_SHARING_VIOLATION for a file another program holds), when it cannot.
    virtual bool ProbeAccess(const std::string& path, CAccessProbe probe) = 0;
};

// The access that OpenKeyWithAccess asks for.
enum class CKeyAccess {
    Write,         // what CreateKey asks for (KEY_ALL_ACCESS): the key may be written
    CreateSubKey,  // KEY_CREATE_SUB_KEY: missing keys may be created below it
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

    // RegOpenKeyExA(root, subKey, 0, access, key) of an existing key, to learn without writing
    // anything whether the key may be written or have keys created below it.
    virtual long OpenKeyWithAccess(RegKey root, const std::string& subKey, CKeyAccess access,
                                   RegKey* key) = 0;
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
