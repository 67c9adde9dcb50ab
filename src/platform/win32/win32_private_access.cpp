#include "platform/win32/win32_private_access.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_long_path.h"
#include "platform/win32/win32_transaction_files.h"

namespace kest {

namespace {

// Rights that change a file or folder, or who may: writing, appending, attributes and extended
// attributes, deleting it or what it holds, its access list and its owner.
constexpr ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                      FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES | DELETE |
                                      WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL |
                                      MAXIMUM_ALLOWED;

// The account this process runs as; empty when it cannot be read.
std::vector<BYTE> ProcessUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    CKernelHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    std::vector<BYTE> copy(GetLengthSid(sid));
    if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) return {};
    return copy;
}

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    return CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

CPrincipal PrincipalOf(PSID sid, PSID us) {
    if (!sid || !IsValidSid(sid)) return CPrincipal::Other;
    if (us && EqualSid(sid, us)) return CPrincipal::Us;
    if (IsWellKnown(sid, WinLocalSystemSid)) return CPrincipal::System;
    if (IsWellKnown(sid, WinBuiltinAdministratorsSid)) return CPrincipal::Administrators;
    return CPrincipal::Other;
}

// The well-known accounts that may always change what the run writes: System and the
// Administrators, and the account the run runs as.
struct CPrivateAccounts {
    BYTE system[SECURITY_MAX_SID_SIZE];
    BYTE admins[SECURITY_MAX_SID_SIZE];
    std::vector<BYTE> us = ProcessUserSid();
    bool valid = false;
    CPrivateAccounts() {
        DWORD systemSize = sizeof system;
        DWORD adminsSize = sizeof admins;
        valid = CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &systemSize) &&
                CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &adminsSize);
    }
    std::vector<PSID> Sids() {
        std::vector<PSID> sids = {system, admins};
        if (!us.empty()) sids.push_back(us.data());
        return sids;
    }
};

// A protected access list: full control for System, the Administrators and us, passed on as
// `flags` says; then, for a folder, what its parent passes on to files (`parentList`'s
// object-inherited entries), passed on to files only. A file copied into the private folder so
// gets the list it would get in the destination, and keeps it when it is renamed there, while
// the folder and its sub-folders stay ours alone.
std::vector<BYTE> PrivateList(BYTE flags, PACL parentList) {
    CPrivateAccounts accounts;
    if (!accounts.valid) return {};
    std::vector<PSID> sids = accounts.Sids();
    DWORD size = sizeof(ACL);
    for (PSID sid : sids) size += sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
    std::vector<void*> inherited;
    if (parentList) {
        for (DWORD i = 0; i < parentList->AceCount; ++i) {
            void* entry = nullptr;
            if (!GetAce(parentList, i, &entry)) continue;
            const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
            if (!(header->AceFlags & OBJECT_INHERIT_ACE)) continue;
            inherited.push_back(entry);
            size += header->AceSize;
        }
    }
    std::vector<BYTE> list(size);
    PACL acl = reinterpret_cast<PACL>(list.data());
    if (!InitializeAcl(acl, size, ACL_REVISION)) return {};
    for (PSID sid : sids) {
        if (!AddAccessAllowedAceEx(acl, ACL_REVISION, flags, FILE_ALL_ACCESS, sid)) return {};
    }
    for (void* entry : inherited) {
        ACE_HEADER* header = static_cast<ACE_HEADER*>(entry);
        std::vector<BYTE> copy(reinterpret_cast<BYTE*>(header),
                               reinterpret_cast<BYTE*>(header) + header->AceSize);
        ACE_HEADER* copied = reinterpret_cast<ACE_HEADER*>(copy.data());
        copied->AceFlags = OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE;
        if (!AddAce(acl, ACL_REVISION, MAXDWORD, copy.data(), header->AceSize)) return {};
    }
    return list;
}

// Calls `make` with security attributes that carry `list`, protected.
template <typename Make>
BOOL WithProtectedList(std::vector<BYTE>& list, Make make) {
    SECURITY_DESCRIPTOR descriptor;
    if (list.empty() || !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(list.data()), FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        return FALSE;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    return make(&attributes);
}

// Opens `path` itself, a link included, to read its facts.
CFileHandle OpenNoFollow(const std::string& path, DWORD access) {
    std::wstring wide;
    if (!ToWidePath(path, &wide)) return CFileHandle();
    return CFileHandle(CreateFileW(wide.c_str(), access,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                   nullptr));
}

}  // namespace

CAccessFacts AccessFactsOf(PSECURITY_DESCRIPTOR descriptor, PSID us) {
    CAccessFacts facts;
    PSID owner = nullptr;
    BOOL ownerDefaulted = FALSE;
    if (!descriptor || !GetSecurityDescriptorOwner(descriptor, &owner, &ownerDefaulted)) {
        return facts;
    }
    facts.owner = PrincipalOf(owner, us);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return facts;
    // No list at all grants everyone everything.
    if (!present || !dacl) return facts;
    facts.othersMayChange = false;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) {
            facts.othersMayChange = true;
            break;
        }
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // not for this object itself
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            // Denials take rights away; any other kind of grant is not one we can judge.
            if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
            facts.othersMayChange = true;
            break;
        }
        const ACCESS_ALLOWED_ACE* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if ((allowed->Mask & kChangeRights) == 0) continue;
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if (PrincipalOf(sid, us) == CPrincipal::Other) {
            facts.othersMayChange = true;
            break;
        }
    }
    return facts;
}

namespace {

// NtQueryInformationFile and the two answers it gives here, declared as documented: the file's
// index and its times and size, without its volume, which Wine fetches from its mount manager
// at ten times the cost of an open.
struct CNtIoStatus {
    union {
        LONG status;
        PVOID pointer;
    };
    ULONG_PTR information;
};
struct CNtNetworkOpenInformation {
    LARGE_INTEGER creationTime;
    LARGE_INTEGER lastAccessTime;
    LARGE_INTEGER lastWriteTime;
    LARGE_INTEGER changeTime;
    LARGE_INTEGER allocationSize;
    LARGE_INTEGER endOfFile;
    ULONG fileAttributes;
};
struct CNtInternalInformation {
    LARGE_INTEGER indexNumber;
};
using NtQueryInformationFileFn = LONG(NTAPI*)(HANDLE, CNtIoStatus*, PVOID, ULONG, int);
constexpr int kFileInternalInformation = 6;
constexpr int kFileNetworkOpenInformation = 34;

bool QueryFile(HANDLE file, void* answer, ULONG size, int what) {
    static const NtQueryInformationFileFn query =
        Function<NtQueryInformationFileFn>(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile");
    CNtIoStatus status{};
    return query && query(file, &status, answer, size, what) >= 0;
}

}  // namespace

bool Win32StampOfHandle(HANDLE file, CFileStamp& stamp, DWORD& attributes) {
    CNtNetworkOpenInformation open{};
    CNtInternalInformation internal{};
    if (QueryFile(file, &open, sizeof open, kFileNetworkOpenInformation) &&
        QueryFile(file, &internal, sizeof internal, kFileInternalInformation)) {
        stamp.id.volume = 0;  // a target is on its folder's volume
        stamp.id.file = static_cast<std::uint64_t>(internal.indexNumber.QuadPart);
        stamp.size = static_cast<std::uint64_t>(open.endOfFile.QuadPart);
        stamp.lastWrite = static_cast<std::uint64_t>(open.lastWriteTime.QuadPart);
        attributes = open.fileAttributes;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return false;
    stamp.id.volume = 0;
    stamp.id.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.lastWrite = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                      info.ftLastWriteTime.dwLowDateTime;
    attributes = info.dwFileAttributes;
    return true;
}

bool Win32GetFileStamp(const std::string& path, CFileStamp& stamp) {
    CFileHandle file = OpenNoFollow(path, FILE_READ_ATTRIBUTES);
    if (!file.IsValid()) return false;
    CNtNetworkOpenInformation open{};
    CNtInternalInformation internal{};
    if (QueryFile(file.Get(), &open, sizeof open, kFileNetworkOpenInformation) &&
        QueryFile(file.Get(), &internal, sizeof internal, kFileInternalInformation)) {
        stamp.id.volume = 0;  // a target is on its folder's volume
        stamp.id.file = static_cast<std::uint64_t>(internal.indexNumber.QuadPart);
        stamp.size = static_cast<std::uint64_t>(open.endOfFile.QuadPart);
        stamp.lastWrite = static_cast<std::uint64_t>(open.lastWriteTime.QuadPart);
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.Get(), &info)) return false;
    stamp.id.volume = 0;
    stamp.id.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.lastWrite = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                      info.ftLastWriteTime.dwLowDateTime;
    return true;
}

bool Win32MakePrivateDirectory(const std::string& path) {
    std::wstring wide;
    if (!ToWidePath(path, &wide)) return false;
    while (!wide.empty() && wide.back() == L'\\') wide.pop_back();
    std::wstring parent = wide.substr(0, wide.find_last_of(L'\\') + 1);
    PACL parentList = nullptr;
    PSECURITY_DESCRIPTOR parentDescriptor = nullptr;
    if (GetNamedSecurityInfoW(&parent[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &parentList, nullptr, &parentDescriptor) != ERROR_SUCCESS) {
        parentList = nullptr;  // nothing passed on: files get what the process gives them
    }
    std::vector<BYTE> list = PrivateList(CONTAINER_INHERIT_ACE, parentList);
    if (parentDescriptor) LocalFree(parentDescriptor);
    if (list.empty()) return false;
    return WithProtectedList(list, [&](SECURITY_ATTRIBUTES* attributes) {
        return CreateDirectoryW(wide.c_str(), attributes);
    }) != FALSE;
}

BOOL Win32WithPrivateDescriptor(HANDLE parent, bool folder,
                                const std::function<BOOL(PSECURITY_DESCRIPTOR)>& make) {
    PACL parentList = nullptr;
    PSECURITY_DESCRIPTOR parentDescriptor = nullptr;
    if (folder && GetSecurityInfo(parent, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &parentList, nullptr,
                                  &parentDescriptor) != ERROR_SUCCESS) {
        parentList = nullptr;  // nothing passed on: files get what the process gives them
    }
    std::vector<BYTE> list = PrivateList(folder ? CONTAINER_INHERIT_ACE : 0, parentList);
    if (parentDescriptor) LocalFree(parentDescriptor);
    return WithProtectedList(list, [&](SECURITY_ATTRIBUTES* attributes) {
        return make(attributes->lpSecurityDescriptor);
    });
}

std::unique_ptr<IHeldFile> Win32CreateProtectedHeldFile(const std::wstring& path) {
    std::vector<BYTE> list = PrivateList(0, nullptr);
    HANDLE file = INVALID_HANDLE_VALUE;
    WithProtectedList(list, [&](SECURITY_ATTRIBUTES* attributes) {
        file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, attributes, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        return file != INVALID_HANDLE_VALUE;
    });
    return Win32HeldFile(file);
}

bool Win32QueryAccess(const std::string& path, CAccessFacts& facts) {
    CFileHandle file = OpenNoFollow(path, READ_CONTROL);
    if (!file.IsValid()) return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD status = GetSecurityInfo(file.Get(), SE_FILE_OBJECT,
                                         OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                         nullptr, nullptr, nullptr, nullptr, &descriptor);
    if (status != ERROR_SUCCESS) {
        SetLastError(status);
        return false;
    }
    std::vector<BYTE> us = ProcessUserSid();
    facts = AccessFactsOf(descriptor, us.empty() ? nullptr : us.data());
    LocalFree(descriptor);
    return true;
}

}  // namespace kest
