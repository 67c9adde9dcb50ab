// Folders held by handle for Windows. Every name is opened with the folder's handle as the root
// directory and FILE_OPEN_REPARSE_POINT, so that a link at the name is opened itself and never
// followed; renames and second names go through FileRenameInformation / FileLinkInformation
// with the target folder's handle as their root; a delete marks the entry's own handle.
#include "platform/win32/win32_folder.h"

#include <windows.h>
#include <winternl.h>

#include <vector>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_long_path.h"
#include "platform/win32/win32_private_access.h"
#include "platform/win32/win32_result.h"
#include "platform/win32/win32_transaction_files.h"

namespace kest {

namespace {

// Information classes of NtSetInformationFile (winternl.h's enum lacks some in older headers).
constexpr int kFileRenameInformation = 10;
constexpr int kFileLinkInformation = 11;
constexpr ULONG kFileDirectoryFile = 0x00000001;
// Synchronous handles need SYNCHRONIZE in the access mask, which is why every caller of Open
// includes it.
constexpr ULONG kFileSynchronousIoNonAlert = 0x00000020;
constexpr ULONG kFileNonDirectoryFile = 0x00000040;
constexpr ULONG kFileOpenReparsePoint = 0x00200000;
constexpr ULONG kFileOpen = 1;
constexpr ULONG kFileCreate = 2;

// Turns an NTSTATUS into the Win32 code that callers compare with. A taken name,
// STATUS_OBJECT_NAME_COLLISION, becomes ERROR_ALREADY_EXISTS (183), on which CreateHeldFile
// relies.
CResult NtFailure(NTSTATUS status, const char* action) {
    return CResult::Failure(RtlNtStatusToDosError(status), action);
}

// What an open name is, from its handle.
CResult EntryOf(HANDLE handle, CEntryInfo& entry) {
    DWORD attributes = 0;
    if (!Win32StampOfHandle(handle, entry.stamp, attributes))
        return Win32Result(false, "GetFileInformationByHandle");
    entry.attributes = attributes;
    // The two flags are independent: a junction is both a directory and a link, so code that must
    // not pass through links has to test isLink as well.
    entry.isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // The size the system gives for a directory does not describe its contents, so the stamp
    // carries 0.
    if (entry.isDirectory) entry.stamp.size = 0;
    return CResult();
}

// Names are looked up under m_handle, not under m_path, so the work stays in the same folder even
// if that folder is renamed or another one takes its old path. After such a rename Path() still
// gives the old text.
class CWin32Folder : public IFolder {
  public:
    // Takes over the handle. The path is made to end in a backslash so that a child's path is a
    // plain join: C:\a becomes C:\a\, and its child b becomes C:\a\b\.
    CWin32Folder(HANDLE handle, std::string path) : m_handle(handle), m_path(std::move(path)) {
        if (m_path.empty() || m_path.back() != '\\') m_path += '\\';
    }

    const std::string& Path() const override { return m_path; }

    // `id` is written only on success; after a failure it keeps the caller's value.
    CResult Identity(CFileIdentity& id) override {
        CEntryInfo entry;
        const CResult result = EntryOf(m_handle.Get(), entry);
        if (result) id = entry.stamp.id;
        return result;
    }

    // Opens a direct child and holds it the same way. kFileDirectoryFile makes the open fail on a
    // file, and `folder` stays null on every failure.
    CResult OpenFolder(const std::string& name, std::unique_ptr<IFolder>& folder) override {
        folder.reset();
        CFileHandle handle;
        const CResult opened =
            Open(name,
                 FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL |
                     SYNCHRONIZE,
                 kFileOpen, kFileDirectoryFile, handle, "NtCreateFile");
        if (!opened) return opened;
        CEntryInfo entry;
        const CResult queried = EntryOf(handle.Get(), entry);
        if (!queried) return queried;
        // Open does not follow a link but opens the link itself, so a junction gets this far and
        // has to be refused here; its handle closes on return.
        if (entry.isLink) return CResult::Failure(kFileIsALink, "NtCreateFile");
        folder = std::make_unique<CWin32Folder>(handle.Release(), m_path + name);
        return CResult();
    }

    // kFileCreate fails when the name exists, so success means that this call made the folder. The
    // handle is only a by-product and closes on return.
    CResult MakeFolder(const std::string& name) override {
        CFileHandle handle;
        return Open(name, FILE_LIST_DIRECTORY | SYNCHRONIZE, kFileCreate, kFileDirectoryFile,
                    handle, "CreateDirectory");
    }

    CResult MakePrivateFolder(const std::string& name) override {
        // This failure is what the caller gets if the callback below is never run. The descriptor
        // goes into the creating call itself, so the folder does not exist for a moment with other
        // access.
        CResult made = CResult::Failure(ERROR_INVALID_SECURITY_DESCR, "CreateDirectory");
        Win32WithPrivateDescriptor(m_handle.Get(), true, [&](PSECURITY_DESCRIPTOR descriptor) {
            CFileHandle handle;
            made = Open(name, FILE_LIST_DIRECTORY | SYNCHRONIZE, kFileCreate, kFileDirectoryFile,
                        handle, "CreateDirectory", descriptor);
            return made ? TRUE : FALSE;
        });
        return made;
    }

    CResult CreateHeldFile(const std::string& name, std::unique_ptr<IHeldFile>& file) override {
        file.reset();
        CResult made = CResult::Failure(ERROR_INVALID_SECURITY_DESCR, "CreateFile");
        CFileHandle handle;
        Win32WithPrivateDescriptor(m_handle.Get(), false, [&](PSECURITY_DESCRIPTOR descriptor) {
            // The last argument, share mode 0, keeps other opens for reading, writing or deleting
            // out for as long as the file is held.
            made = Open(name, GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE, kFileCreate,
                        kFileNonDirectoryFile, handle, "CreateFile", descriptor, 0);
            return made ? TRUE : FALSE;
        });
        if (!made) {
            // CreateFile's answer for a name that is taken.
            if (made.Code() == ERROR_ALREADY_EXISTS) return CResult::Failure(ERROR_FILE_EXISTS, "CreateFile");
            return made;
        }
        // Release passes the handle on to the held file, so the local owner no longer closes it.
        file = Win32HeldFile(handle.Release());
        return made;
    }

    // Options 0 accept a file or a directory. A link is described as itself, with isLink set, and
    // not as what it points to.
    CResult Query(const std::string& name, CEntryInfo& entry) override {
        CFileHandle handle;
        const CResult opened =
            Open(name, FILE_READ_ATTRIBUTES | SYNCHRONIZE, kFileOpen, 0, handle,
                 "GetFileInformationByHandle");
        if (!opened) return opened;
        return EntryOf(handle.Get(), entry);
    }

    CResult SetAttributes(const std::string& name, std::uint32_t attributes) override {
        CFileHandle handle;
        const CResult opened = Open(name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE,
                                    kFileOpen, 0, handle, "SetFileAttributes");
        if (!opened) return opened;
        CEntryInfo entry;
        const CResult queried = EntryOf(handle.Get(), entry);
        if (!queried) return queried;
        // The handle is the link's own, so going on would change the link's attributes and leave
        // its target as it was.
        if (entry.isLink) return CResult::Failure(kFileIsALink, "SetFileAttributes");
        FILE_BASIC_INFO basic{};  // times 0: unchanged
        // In this structure 0 means unchanged for the attributes too; FILE_ATTRIBUTE_NORMAL is the
        // value that clears them.
        basic.FileAttributes = attributes;
        return Win32Result(
            SetFileInformationByHandle(handle.Get(), FileBasicInfo, &basic, sizeof basic),
            "SetFileAttributes");
    }

    // kFileNonDirectoryFile makes the open fail when the name is a directory, so nothing is marked
    // for deletion.
    CResult RemoveFile(const std::string& name) override {
        return Delete(name, kFileNonDirectoryFile, "DeleteFile");
    }

    // There is no listing first: the system itself refuses to mark a folder that still has
    // entries.
    CResult RemoveEmptyFolder(const std::string& name) override {
        return Delete(name, 0, "RemoveDirectory");
    }

    CResult Rename(const std::string& name, IFolder& to, const std::string& toName,
                   bool replace) override {
        // The target's handle is needed as the root of the new name, and only this class has one;
        // any other IFolder is answered as if it were on another device.
        auto* folder = dynamic_cast<CWin32Folder*>(&to);
        if (!folder) return CResult::Failure(ERROR_NOT_SAME_DEVICE, "MoveFileEx");
        return Relink(name, *folder, toName, replace, DELETE | SYNCHRONIZE, kFileRenameInformation,
                      "MoveFileEx");
    }

    CResult HardLink(const std::string& name, IFolder& to, const std::string& linkName) override {
        auto* folder = dynamic_cast<CWin32Folder*>(&to);
        if (!folder) return CResult::Failure(ERROR_NOT_SAME_DEVICE, "CreateHardLink");
        // A second name needs no DELETE access, unlike a rename. `replace` is false, so a name
        // that is taken makes the link fail.
        return Relink(name, *folder, linkName, false, FILE_WRITE_ATTRIBUTES | SYNCHRONIZE,
                      kFileLinkInformation, "CreateHardLink");
    }

    // The names include files, folders and links alike. When a later read fails, those already
    // gathered stay in `names`, so the result must be checked before they are used.
    CResult List(std::vector<std::string>& names) override {
        names.clear();
        std::vector<unsigned char> buffer(64 * 1024);
        // The position in the listing belongs to the handle. The Restart class rewinds it on the
        // first pass, so a second List starts from the top; later passes go on from there. Two
        // threads must not list through the same object at once.
        for (FILE_INFO_BY_HANDLE_CLASS what = FileFullDirectoryRestartInfo;;
             what = FileFullDirectoryInfo) {
            if (!GetFileInformationByHandleEx(m_handle.Get(), what, buffer.data(),
                                              static_cast<DWORD>(buffer.size()))) {
                const DWORD error = GetLastError();
                // Running out of entries is reported as an error, but it is the normal end, also
                // for a folder with nothing in it.
                if (error == ERROR_NO_MORE_FILES) return CResult();
                return CResult::Failure(error, "FindFirstFile");
            }
            for (std::size_t at = 0;;) {
                const auto* entry = reinterpret_cast<const FILE_FULL_DIR_INFO*>(buffer.data() + at);
                // The name has no terminating null and its length is in bytes: 10 bytes are 5
                // characters.
                const std::wstring wide(entry->FileName, entry->FileNameLength / sizeof(WCHAR));
                std::string name;
                // A name without a spelling in the code page is never one of ours: skipped.
                if (wide != L"." && wide != L".." && AnsiFromWideExact(wide, name))
                    names.push_back(name);
                if (entry->NextEntryOffset == 0) break;
                // The offset counts from the current entry, not from the start of the buffer,
                // hence the addition; 0 marks the last one.
                at += entry->NextEntryOffset;
            }
        }
    }

  private:
    // Opens `name` relative to the folder, without following a link there.
    CResult Open(const std::string& name, ACCESS_MASK access, ULONG disposition, ULONG options,
                 CFileHandle& handle, const char* action,
                 PSECURITY_DESCRIPTOR descriptor = nullptr,
                 ULONG share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) {
        // The check comes before anything else, so that each operation stays on an entry of this
        // folder itself.
        if (!IsOneStepName(name)) return CResult::Failure(ERROR_INVALID_NAME, action);
        std::wstring wide;
        if (!WideFromAnsiExact(name, wide)) return Win32Result(false, action);
        UNICODE_STRING text;
        text.Buffer = &wide[0];
        // Lengths are in bytes without a terminator: abc gives 6. The structure only points into
        // `wide`, which must therefore outlive the NtCreateFile call.
        text.Length = static_cast<USHORT>(wide.size() * sizeof(WCHAR));
        text.MaximumLength = text.Length;
        OBJECT_ATTRIBUTES attributes;
        // With the folder's handle as root the system starts at the open folder and does not walk
        // its path again. The flag makes the lookup ignore case, as Win32 paths do.
        InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, m_handle.Get(),
                                   descriptor);
        IO_STATUS_BLOCK io{};
        HANDLE opened = nullptr;
        const NTSTATUS status =
            NtCreateFile(&opened, access, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                         disposition,
                         options | kFileOpenReparsePoint | kFileSynchronousIoNonAlert, nullptr, 0);
        // Warnings and errors are negative as signed values; zero and positive statuses are
        // successes.
        if (status < 0) return NtFailure(status, action);
        handle = CFileHandle(opened);
        return CResult();
    }

    // Marks the entry through its own handle, so what was opened is what goes. The name disappears
    // when the last handle to it closes, at the earliest when this one does on return. A read-only
    // entry is refused.
    CResult Delete(const std::string& name, ULONG options, const char* action) {
        CFileHandle handle;
        const CResult opened =
            Open(name, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, kFileOpen, options, handle,
                 action);
        if (!opened) return opened;
        FILE_DISPOSITION_INFO disposition{TRUE};
        return Win32Result(SetFileInformationByHandle(handle.Get(), FileDispositionInfo,
                                                      &disposition, sizeof disposition),
                           action);
    }

    CResult Relink(const std::string& name, CWin32Folder& to, const std::string& toName,
                   bool replace, ACCESS_MASK access, int what, const char* action) {
        // Checked here because the new name does not pass through Open; the old one is checked
        // there.
        if (!IsOneStepName(toName)) return CResult::Failure(ERROR_INVALID_NAME, action);
        std::wstring wide;
        if (!WideFromAnsiExact(toName, wide)) return Win32Result(false, action);
        CFileHandle handle;
        const CResult opened = Open(name, access, kFileOpen, 0, handle, action);
        if (!opened) return opened;
        // The same layout for a rename and a link: a flag, the root folder, the name.
        std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + wide.size() * sizeof(WCHAR));
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        info->ReplaceIfExists = replace ? TRUE : FALSE;
        // The new name is taken relative to the target folder's handle, so that folder's path is
        // not walked again either.
        info->RootDirectory = to.m_handle.Get();
        // In bytes and without a terminator: log.txt is 7 characters, so 14.
        info->FileNameLength = static_cast<DWORD>(wide.size() * sizeof(WCHAR));
        wide.copy(info->FileName, wide.size());
        IO_STATUS_BLOCK io{};
        const NTSTATUS status =
            NtSetInformationFile(handle.Get(), &io, info, static_cast<ULONG>(buffer.size()),
                                 static_cast<FILE_INFORMATION_CLASS>(what));
        if (status < 0) return NtFailure(status, action);
        return CResult();
    }

    // Owned: closed with the object, and the root of every lookup above.
    CFileHandle m_handle;
    std::string m_path;
};

}  // namespace

// The one place here that starts from a full path. Unlike the class's own opens it follows a link
// at the end of the path, so the folder held is the link's target.
CResult Win32OpenFolder(const std::string& path, std::unique_ptr<IFolder>& folder) {
    folder.reset();
    std::wstring wide;
    if (!ToWidePath(path, &wide)) return Win32Result(false, "CreateFile");
    // CreateFile opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. Sharing everything lets
    // other programs go on using, renaming or deleting the folder while it is held.
    CFileHandle handle(CreateFileW(wide.c_str(),
                                   FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES |
                                       READ_CONTROL | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.IsValid()) return Win32Result(false, "CreateFile");
    CEntryInfo entry;
    const CResult queried = EntryOf(handle.Get(), entry);
    if (!queried) return queried;
    // The same flag opens plain files as well, so a file has to be turned away here.
    if (!entry.isDirectory) return CResult::Failure(ERROR_DIRECTORY, "CreateFile");
    folder = std::make_unique<CWin32Folder>(handle.Release(), path);
    return CResult();
}

}  // namespace kest
