// The platform seam: every call the program makes into the operating system goes through these
// small interfaces. The Win32 implementation (platform/win32/) makes the real A-function calls;
// the POSIX one (platform/posix/) serves the native build, mapping Windows paths as Wine does.
// Method names avoid the names that <windows.h> turns into macros (CopyFile, DeleteFile, ...).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/system_error.h"

namespace kest {

// A registry key handle as the registry hands it out (an HKEY's value). 0 is "no key".
using RegKey = std::uintptr_t;
constexpr RegKey kNoKey = 0;

// True for a predefined root key: HKEY_CLASSES_ROOT (0x80000000) to
// HKEY_CURRENT_USER_LOCAL_SETTINGS (0x80000007), HKEY_PERFORMANCE_TEXT (0x80000050) and
// HKEY_PERFORMANCE_NLSTEXT (0x80000060), in their 32-bit spelling or sign-extended, as a 64-bit
// HKEY holds them.
constexpr bool IsPredefinedKey(RegKey key) {
    const std::uint64_t value = key;
    const std::uint64_t high = value >> 32;
    const std::uint32_t low = static_cast<std::uint32_t>(value);
    if (high != 0 && high != 0xFFFFFFFFu) return false;
    return (low >= 0x80000000u && low <= 0x80000007u) || low == 0x80000050u || low == 0x80000060u;
}

// Registry result codes that the logic compares with (the Win32 values).
constexpr long kRegSuccess = 0;       // ERROR_SUCCESS
constexpr long kRegFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
constexpr long kRegAccessDenied = 5;  // ERROR_ACCESS_DENIED
constexpr long kRegMoreData = 234;    // ERROR_MORE_DATA

// File errors that the logic tells apart (the Win32 values).
constexpr std::uint32_t kFileNotFound = 2;           // ERROR_FILE_NOT_FOUND
constexpr std::uint32_t kFilePathNotFound = 3;       // ERROR_PATH_NOT_FOUND
constexpr std::uint32_t kFileAccessDenied = 5;       // ERROR_ACCESS_DENIED
constexpr std::uint32_t kFileNotSameDevice = 17;     // ERROR_NOT_SAME_DEVICE
constexpr std::uint32_t kFileSharingViolation = 32;  // ERROR_SHARING_VIOLATION
constexpr std::uint32_t kFileLockViolation = 33;     // ERROR_LOCK_VIOLATION
constexpr std::uint32_t kFileNotSupported = 50;      // ERROR_NOT_SUPPORTED
constexpr std::uint32_t kFileExists = 80;            // ERROR_FILE_EXISTS
constexpr std::uint32_t kFileAlreadyExists = 183;    // ERROR_ALREADY_EXISTS
constexpr std::uint32_t kFileDiskFull = 112;         // ERROR_DISK_FULL
constexpr std::uint32_t kFileInvalidName = 123;      // ERROR_INVALID_NAME
constexpr std::uint32_t kFileDirNotEmpty = 145;      // ERROR_DIR_NOT_EMPTY
constexpr std::uint32_t kFileNameTooLong = 206;      // ERROR_FILENAME_EXCED_RANGE
constexpr std::uint32_t kFileNotADirectory = 267;    // ERROR_DIRECTORY
constexpr std::uint32_t kFileUserMapped = 1224;      // ERROR_USER_MAPPED_FILE
constexpr std::uint32_t kFileCopyAborted = 1235;     // ERROR_REQUEST_ABORTED
constexpr std::uint32_t kFileIsALink = 4395;         // ERROR_REPARSE_POINT_ENCOUNTERED

constexpr std::uint32_t kAttributeReadOnly = 0x1;        // FILE_ATTRIBUTE_READONLY
constexpr std::uint32_t kAttributeNormal = 0x80;         // FILE_ATTRIBUTE_NORMAL
constexpr std::uint32_t kAttributeReparsePoint = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT

// A creation that failed because the name is taken (CREATE_NEW, CopyFile's fail-if-exists).
constexpr bool IsNameTaken(std::uint32_t error) {
    return error == kFileExists || error == kFileAlreadyExists;
}

// Registry value types that the logic tells apart (the Win32 REG_* values).
constexpr std::uint32_t kRegTypeSz = 1;        // REG_SZ
constexpr std::uint32_t kRegTypeExpandSz = 2;  // REG_EXPAND_SZ
constexpr std::uint32_t kRegTypeMultiSz = 7;   // REG_MULTI_SZ

// What tells one file or directory from another whatever the spelling of its path (case, short
// names, ".\" and ".." steps): the volume's serial number and the file's index on the volume.
struct CFileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
};
inline bool operator==(const CFileIdentity& a, const CFileIdentity& b) {
    return a.volume == b.volume && a.file == b.file;
}
inline bool operator!=(const CFileIdentity& a, const CFileIdentity& b) { return !(a == b); }

// What the install's books keep of a file they placed, to know later whether a target is still
// that file: which file it is, its size and its last-write time (FILETIME ticks). The volume is
// left 0: a target is always on its own folder's volume (no link is allowed on the way).
struct CFileStamp {
    CFileIdentity id;
    std::uint64_t size = 0;
    std::uint64_t lastWrite = 0;
};
inline bool operator==(const CFileStamp& a, const CFileStamp& b) {
    return a.id == b.id && a.size == b.size && a.lastWrite == b.lastWrite;
}
inline bool operator!=(const CFileStamp& a, const CFileStamp& b) { return !(a == b); }

// Whom an owner or an access entry names, as far as the install's books need to know it.
enum class CPrincipal {
    Us,              // the account this process runs as
    System,          // LocalSystem
    Administrators,  // the Administrators group
    Other,           // anyone else
};

// Who may change a folder or file: its owner, and whether anyone other than us, System and the
// Administrators is granted a right to change it (write, append, delete, change its access list
// or owner). A missing access list grants everything to everyone.
struct CAccessFacts {
    CPrincipal owner = CPrincipal::Other;
    bool othersMayChange = true;
};

// Only what we, System or the Administrators own and nobody else may change can hold books that
// this program wrote.
inline bool IsOnlyOurs(const CAccessFacts& facts) {
    return facts.owner != CPrincipal::Other && !facts.othersMayChange;
}

// Result of taking a named lock.
enum class CLockResult {
    Taken,          // this process holds it now
    HeldElsewhere,  // another process holds it
    Failed,         // it could not be made; the attempt's error says why
};

// A named lock that this process holds: it is released when the object goes, which must be on
// the thread that took it (a Win32 mutex belongs to its thread).
class INamedLock {
  public:
    virtual ~INamedLock() = default;
};

// What taking a named lock gave: the result and, when Taken, the lock to hold.
struct CLockAttempt {
    CLockResult result = CLockResult::Failed;
    std::unique_ptr<INamedLock> lock;
    CSystemError error;  // of Failed
};

// The kind of an event-log entry (the EVENTLOG_*_TYPE values).
enum class CEventType : std::uint16_t {
    Error = 0x0001,
    Warning = 0x0002,
    Information = 0x0004,
};

// What a path names, as GetFileAttributesExA tells it.
struct CPathInfo {
    bool isDirectory = false;
    bool isReadOnly = false;
    std::uint32_t attributes = 0;  // FILE_ATTRIBUTE_* as reported
    std::uint64_t size = 0;        // of a file
};

// How ProbeAccess opens an existing path. It closes it again at once: nothing is written.
enum class CAccessProbe {
    ReadSource,      // a file to copy: GENERIC_READ, shared for reading
    ReplaceTarget,   // a file to replace: GENERIC_WRITE and DELETE (a read-only file: DELETE
                     // alone, since its attribute is reset first), shared with nobody, so
                     // that any program holding the file open fails it
    CreateInFolder,  // a directory to create files and directories in: FILE_ADD_FILE and
                     // FILE_ADD_SUBDIRECTORY
};

// The calls of the seam that can fail return a CResult (system_error.h): success, or the error
// taken where the call failed. "Fails with X" below means a failure whose error code is X.

// A file that this process holds open with no sharing at all: nobody else may open it until it
// is closed (when the object goes, or the process ends). Writes go straight to the file.
class IHeldFile {
  public:
    virtual ~IHeldFile() = default;
    // Writes `bytes` at the end. Fails when the write fails or writes less than all of them (a
    // full disk: ERROR_DISK_FULL, never "success").
    virtual CResult Append(const std::string& bytes) = 0;
    // FlushFileBuffers: what was appended is on the disk when this succeeds, so that it
    // survives a power cut.
    virtual CResult Flush() = 0;
};

// Told how far a copy has got; may stop it.
class ICopyProgress {
  public:
    virtual ~ICopyProgress() = default;
    // `copied` bytes of about `total` are in the new file. False stops the copy.
    [[nodiscard]] virtual bool Continue(std::uint64_t copied, std::uint64_t total) = 0;
};

// A copy that this process has just written and still holds open, so that its data can be made
// durable without opening it again. Closed when the object goes.
class IWrittenCopy {
  public:
    virtual ~IWrittenCopy() = default;
    // FlushFileBuffers on the handle that wrote it: the copy's data is on the disk when this
    // succeeds, so that a record relying on it survives a power cut.
    virtual CResult Flush() = 0;
};

// What a name in a folder is, read through the folder without following a link at that name.
struct CEntryInfo {
    bool isDirectory = false;
    bool isLink = false;           // a reparse point (symbolic link, junction, mount point)
    std::uint32_t attributes = 0;  // FILE_ATTRIBUTE_* as stored
    CFileStamp stamp;              // identity (volume left 0), size, last write
};

// True for a name that IFolder's calls take: one step, not "." or "..", with no separator.
inline bool IsOneStepName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

// A folder held open by handle. Every name given to its calls is one step inside it (no
// backslash); the calls act relative to the handle and never follow a link at that step, so a
// level renamed away and replaced by a link after it was opened redirects nothing. On Windows:
// NtCreateFile with the folder as root directory and FILE_OPEN_REPARSE_POINT, renames and links
// through FileRenameInformation / FileLinkInformation with a root directory, deletes through a
// handle on the entry itself. Natively: the *at calls with O_NOFOLLOW.
class IFolder {
  public:
    virtual ~IFolder() = default;
    // The path the folder was opened by (ending in a backslash): for texts, never for acting.
    virtual const std::string& Path() const = 0;
    // The folder's own identity (volume left 0).
    virtual CResult Identity(CFileIdentity& id) = 0;
    // Opens the sub-folder `name`. Fails with ERROR_REPARSE_POINT_ENCOUNTERED when `name` is a
    // link, and ERROR_DIRECTORY when it is a file.
    virtual CResult OpenFolder(const std::string& name, std::unique_ptr<IFolder>& folder) = 0;
    // Creates the sub-folder `name` (ERROR_ALREADY_EXISTS when the name is taken).
    virtual CResult MakeFolder(const std::string& name) = 0;
    // Creates the sub-folder `name` with a private folder's protected access list (as
    // MakePrivateDirectory does), ERROR_ALREADY_EXISTS when the name is taken.
    virtual CResult MakePrivateFolder(const std::string& name) = 0;
    // Creates the new file `name`, held without sharing, with a protected access list of its own
    // (as CreateHeldFile does); ERROR_FILE_EXISTS when the name is taken.
    virtual CResult CreateHeldFile(const std::string& name, std::unique_ptr<IHeldFile>& file) = 0;
    // What `name` itself is.
    virtual CResult Query(const std::string& name, CEntryInfo& info) = 0;
    // SetFileAttributes on `name` itself.
    virtual CResult SetAttributes(const std::string& name, std::uint32_t attributes) = 0;
    // Deletes the file `name` (a link there is deleted itself, never what it leads to).
    virtual CResult RemoveFile(const std::string& name) = 0;
    // Removes the empty sub-folder `name` (a link there is removed itself).
    virtual CResult RemoveEmptyFolder(const std::string& name) = 0;
    // Renames `name` to `toName` in `to` (on the same volume), replacing a file there when
    // `replace` says so, else failing with ERROR_ALREADY_EXISTS.
    virtual CResult Rename(const std::string& name, IFolder& to, const std::string& toName,
                           bool replace) = 0;
    // Makes `linkName` in `to` a second name of the file `name` (ERROR_ALREADY_EXISTS when taken).
    virtual CResult HardLink(const std::string& name, IFolder& to, const std::string& linkName) = 0;
    // Every name in the folder (never "." or "..").
    virtual CResult List(std::vector<std::string>& names) = 0;
};

// Files and directories. Paths are ANSI strings; relative ones resolve against the current
// directory. A failing call returns its reason.
class IFileSystem {
  public:
    virtual ~IFileSystem() = default;
    // SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL).
    virtual CResult SetNormalAttributes(const std::string& path) = 0;
    // CopyFileA(source, target, failIfExists).
    virtual CResult CopyOver(const std::string& source, const std::string& target,
                             bool failIfExists) = 0;
    // Copies `source` to the new file `target` (ERROR_FILE_EXISTS when the name is taken), as
    // CopyOver does, telling `progress` as the bytes go when the file is large enough for that
    // to matter (`expectedSize`, the size the caller knows, chooses the way). A copy that fails
    // or is stopped leaves no `target`; a stopped one fails with ERROR_REQUEST_ABORTED.
    // Stand-in: CopyOver(source, target, true), without progress.
    virtual CResult CopyNew(const std::string& source, const std::string& target,
                            std::uint64_t expectedSize, ICopyProgress& progress);
    // MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH): replaces `to`
    // in one step, so that a reader sees either the old file or the new one.
    virtual CResult MoveReplace(const std::string& from, const std::string& to) = 0;
    // DeleteFileA(path).
    virtual CResult RemoveFile(const std::string& path) = 0;
    // GetFileAttributesA(path) names an existing directory.
    [[nodiscard]] virtual bool IsDirectory(const std::string& path) = 0;
    // CreateDirectoryA(path, NULL).
    virtual CResult MakeDirectory(const std::string& path) = 0;
    // Opens the file for reading without sharing, reads all of it. Fails when it cannot be
    // opened or a read fails; `contents` is then empty.
    virtual CResult ReadWholeFile(const std::string& path, std::string& contents) = 0;

    // MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT): `from`
    // replaces `to` when Windows next starts. A file system without restarts refuses
    // (ERROR_NOT_SUPPORTED).
    virtual CResult ReplaceAtRestart(const std::string& from, const std::string& to);
    // MoveFileExA(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT): `path` (a file, or an empty
    // directory) is deleted when Windows next starts. Stand-in: ERROR_NOT_SUPPORTED.
    virtual CResult DeleteAtRestart(const std::string& path);
    // The name of a program that holds `path` open (the Restart Manager's), or empty when none
    // can be named.
    virtual std::string ProgramUsing(const std::string& path);
    // The identity of an existing file or directory: GetFileInformationByHandle on a handle
    // opened with no access rights, sharing read, write and delete, and
    // FILE_FLAG_BACKUP_SEMANTICS, so that directories and files in use have one too. (A
    // stand-in that does not provide it knows no identities: it fails with
    // ERROR_NOT_SUPPORTED.)
    virtual CResult GetFileIdentity(const std::string& path, CFileIdentity& id);
    // GetLongPathNameW(path): the path of an existing file or directory with every 8.3 short
    // name spelled long (case and the rest as given). Fails (ERROR_FILE_NOT_FOUND or
    // ERROR_PATH_NOT_FOUND for a path that names nothing) when it cannot be had or has no ANSI
    // spelling. Stand-in: fails with ERROR_NOT_SUPPORTED.
    virtual CResult LongPathName(const std::string& path, std::string& longPath);
    // CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_NEW, ...): makes a new,
    // empty file; fails with ERROR_FILE_EXISTS when the name is taken, so that two processes
    // never both get it. (A stand-in that does not provide it fails with ERROR_NOT_SUPPORTED.)
    virtual CResult CreateNewFile(const std::string& path);

    // The calls below serve the install transaction. Their stand-ins fail with
    // ERROR_NOT_SUPPORTED (ListNames and FreeBytes: see there).

    // MoveFileExA(from, to, MOVEFILE_WRITE_THROUGH): renames without replacing anything; fails
    // with ERROR_ALREADY_EXISTS when `to` is taken.
    virtual CResult MoveNoReplace(const std::string& from, const std::string& to);
    // SetFileAttributesA(path, attributes): attributes read with QueryPath put back as they were.
    virtual CResult SetAttributes(const std::string& path, std::uint32_t attributes);
    // CreateHardLinkA(link, existing, NULL): a second name for the same file.
    virtual CResult MakeHardLink(const std::string& link, const std::string& existing);
    // RemoveDirectoryA(path): an empty directory only.
    virtual CResult RemoveEmptyDirectory(const std::string& path);
    // FindFirstFileA / FindNextFileA of `folder` + "\" + `prefix` + "*": the names (never "."
    // or "..") that start with `prefix` (any case). An empty list when there are none.
    // Stand-in: none.
    virtual CResult ListNames(const std::string& folder, const std::string& prefix,
                              std::vector<std::string>& names);
    // GetDiskFreeSpaceExA(folder): the bytes the caller may still write on its volume.
    // Stand-in: fails (ERROR_NOT_SUPPORTED), so that nothing is refused for want of space.
    virtual CResult FreeBytes(const std::string& folder, std::uint64_t& bytes);
    // CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_NEW, ...): a new file held
    // without sharing (see IHeldFile), with a protected access list of its own (System, the
    // Administrators and us), put in `file`; `file` is null when the call fails. Writes are
    // buffered by the system until Flush.
    virtual CResult CreateHeldFile(const std::string& path, std::unique_ptr<IHeldFile>& file);

    // Copies `source` to the new file `target` as CopyNew does and keeps the new file open in
    // `copy`, for its flush; `stamp` is the copy's, read from the handle that wrote it.
    // Stand-in: CopyNew and GetFileStamp, and a flush that does nothing (a stand-in keeps no
    // cache that a power cut could lose).
    virtual CResult CopyNewHeld(const std::string& source, const std::string& target,
                                std::uint64_t expectedSize, ICopyProgress& progress,
                                CFileStamp& stamp, std::unique_ptr<IWrittenCopy>& copy);
    // Opens the folder `path` (whatever its path passes through: the caller chose it) and holds
    // it in `folder`. Fails with ERROR_DIRECTORY for a file. Stand-in: a folder whose calls go
    // to this file system's own path calls (MoveNoReplace, RemoveFile, QueryPath, ...), so that
    // a file system which overrides those sees every act; it refuses links where QueryPath
    // tells them, but a swap between its check and its act is not kept out.
    virtual CResult OpenFolder(const std::string& path, std::unique_ptr<IFolder>& folder);

    // Calls that keep the install's books to what this program wrote.

    // CreateDirectory with an explicit, protected access list: full control for us, System and
    // the Administrators (passed on to the folders made inside), nothing for anyone else; and
    // passed on to files only, what the parent folder passes on to its files, so that a file
    // copied in and renamed into the parent has the list it would have had there.
    // Stand-in: MakeDirectory.
    virtual CResult MakePrivateDirectory(const std::string& path);
    // The stamp of the file or directory `path` names itself: a link at that name is not
    // followed. Stand-in: fails with ERROR_NOT_SUPPORTED.
    virtual CResult GetFileStamp(const std::string& path, CFileStamp& stamp);
    // The owner and access list of `path` itself (a link is not followed), as CAccessFacts.
    // Stand-in: fails with ERROR_NOT_SUPPORTED.
    virtual CResult QueryAccess(const std::string& path, CAccessFacts& facts);

    // Queries that change nothing, for a check before a run.
    // GetFileAttributesExA(path): fails when it names nothing.
    virtual CResult QueryPath(const std::string& path, CPathInfo& info) = 0;
    // Opens the existing path as `probe` says and closes it again. Fails when it cannot
    // (ERROR_SHARING_VIOLATION for a file another program holds).
    virtual CResult ProbeAccess(const std::string& path, CAccessProbe probe) = 0;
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
    [[nodiscard]] virtual long OpenKeyForRead(RegKey root, const std::string& subKey,
                                              RegKey* key) = 0;
    // RegQueryValueExA(key, name, NULL, type, data, size): `size` in, bytes returned out;
    // `type` (when not null) receives the value's type.
    [[nodiscard]] virtual long QueryValue(RegKey key, const std::string& name, char* data,
                                          std::uint32_t* size, std::uint32_t* type = nullptr) = 0;
    // RegCreateKeyExA(root, subKey, 0, "", REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL, key).
    [[nodiscard]] virtual long CreateKey(RegKey root, const std::string& subKey, RegKey* key) = 0;
    // RegSetValueExA(key, name, 0, REG_SZ, data, size).
    [[nodiscard]] virtual long SetStringValue(RegKey key, const std::string& name, const char* data,
                                              std::uint32_t size) = 0;
    // RegCloseKey(key).
    virtual long CloseKey(RegKey key) = 0;

    // RegOpenKeyExA(root, subKey, 0, access, key) of an existing key, to learn without writing
    // anything whether the key may be written or have keys created below it.
    [[nodiscard]] virtual long OpenKeyWithAccess(RegKey root, const std::string& subKey,
                                                 CKeyAccess access, RegKey* key) = 0;

    // RegSetValueExA(key, name, 0, REG_MULTI_SZ, data, size). Stand-in: ERROR_NOT_SUPPORTED.
    [[nodiscard]] virtual long SetMultiStringValue(RegKey key, const std::string& name,
                                                   const char* data, std::uint32_t size);
    // RegDeleteValueA(key, name). Stand-in: ERROR_NOT_SUPPORTED.
    [[nodiscard]] virtual long DeleteValue(RegKey key, const std::string& name);

    // The wide calls, for values that other programs share with this one: their text is kept
    // as stored (UTF-16LE), whatever the code page. `name` is ASCII.
    // RegQueryValueExW(key, name): the value's type and its bytes as stored, whole (the buffer
    // grows until they fit). Stand-in: ERROR_NOT_SUPPORTED.
    [[nodiscard]] virtual long QueryWideValue(RegKey key, const std::string& name,
                                              std::string& bytes, std::uint32_t& type);
    // RegSetValueExW(key, name, 0, type, bytes, size): `bytes` stored as given. Stand-in:
    // ERROR_NOT_SUPPORTED.
    [[nodiscard]] virtual long SetWideValue(RegKey key, const std::string& name, std::uint32_t type,
                                            const std::string& bytes);
};

// Process and system facts.
class ISystem {
  public:
    virtual ~ISystem() = default;
    // GetModuleFileNameA(NULL, ...): the running executable's full path, never truncated.
    virtual std::string ModuleFileName() = 0;
    // The product version of the running executable's version resource (FindResourceA,
    // LoadResource, LockResource, VS_FIXEDFILEINFO). False when there is none.
    [[nodiscard]] virtual bool ModuleProductVersion(std::uint16_t version[4]) = 0;
    // FormatMessageA(FROM_SYSTEM | IGNORE_INSERTS | ALLOCATE_BUFFER, code, LANG_NEUTRAL /
    // SUBLANG_DEFAULT): the system's text, unchanged (it may end in CR LF). Empty if none.
    // The program shows it through ErrorText(CSystemError, form) (system_error.h).
    virtual std::string ErrorText(std::uint32_t code) = 0;
    // The local time formatted with strftime conversions; empty when it cannot be formatted.
    virtual std::string FormatLocalTime(const char* format) = 0;
    // The local time to the millisecond in ISO 8601, "2026-12-18T06:45:12.345" (GetLocalTime on
    // Windows). Stand-in: FormatLocalTime's seconds and ".000".
    virtual std::string LocalTimestamp();
    // The active ANSI code page (GetACP on Windows; 1252 natively unless chosen).
    virtual unsigned ActiveCodePage() = 0;
    // Sleep(milliseconds) on the calling thread.
    virtual void Pause(unsigned milliseconds) = 0;

    // Text of the active code page to UTF-16 and back (MultiByteToWideChar and
    // WideCharToMultiByte with CP_ACP). False when `ansi` is not valid in the code page, or when
    // `wide` has a character that the code page cannot spell: nothing is ever replaced by a
    // look-alike or "?". Stand-in: each byte is the character of the same number (ISO 8859-1),
    // which is exact for ASCII.
    [[nodiscard]] virtual bool AnsiToWide(const std::string& ansi, std::u16string& wide);
    [[nodiscard]] virtual bool WideToAnsi(const std::u16string& wide, std::string& ansi);

    // The calls below have stand-ins here for the tests' partial systems; the real systems of
    // both builds implement them.

    // ExpandEnvironmentStringsA: every %NAME% of a variable that is set replaced by its value
    // (others are kept as written). False when it fails. Stand-in: the text unchanged.
    [[nodiscard]] virtual bool ExpandEnvironment(const std::string& text, std::string& expanded);
    // GetTempPathA: the folder for temporary files, ending in a backslash (natively: its POSIX
    // path, ending in "/"); empty when there is none. Stand-in: empty.
    virtual std::string TempDirectory();
    // Creates the named mutex `name` (CreateMutexA) and takes it without waiting. While this
    // process holds it (until the attempt's lock goes or the process ends), any other process
    // gets HeldElsewhere. Stand-in: Taken, with no lock to hold.
    [[nodiscard]] virtual CLockAttempt TakeNamedLock(const std::string& name);

    // Facts for the head of a log. The account the process runs as ("DOMAIN\user"). Stand-in:
    // empty.
    virtual std::string AccountName();
    // The version of the operating system as it really is ("Windows 10.0.19045"), not as it is
    // shown to programs without a compatibility entry. Stand-in: empty.
    virtual std::string OperatingSystemVersion();
    // GetCurrentDirectoryA, ending in a backslash; empty when it cannot be had. Stand-in: empty.
    virtual std::string CurrentDirectory();
    // SetCurrentDirectoryA(path). Stand-in: fails with ERROR_NOT_SUPPORTED.
    virtual CResult ChangeCurrentDirectory(const std::string& path);
    // False when nobody can see this process's windows or answer its boxes: a process of
    // session 0 (services, deployment agents under the System account) or one on a window
    // station that is not visible. Stand-in: true.
    [[nodiscard]] virtual bool HasInteractiveDesktop();
    // Writes one entry to the Application event log under `source`, whether or not the source
    // is registered (RegisterEventSourceA, ReportEventA). False when it could not be written.
    // Stand-in: false.
    [[nodiscard]] virtual bool ReportApplicationEvent(const std::string& source, CEventType type,
                                                      std::uint32_t eventId,
                                                      const std::string& text);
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
