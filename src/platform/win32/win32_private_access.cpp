#include "platform/win32/win32_private_access.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "platform/win32/win32_handles.h"
#include "platform/win32/win32_long_path.h"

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

// "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;<us>)": protected, so nothing of the
// destination's own list comes in.
std::wstring PrivateDescriptorText() {
    std::wstring text = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    const std::vector<BYTE> us = ProcessUserSid();
    LPWSTR usText = nullptr;
    if (!us.empty() && ConvertSidToStringSidW(const_cast<BYTE*>(us.data()), &usText)) {
        text += L"(A;OICI;FA;;;" + std::wstring(usText) + L")";
        LocalFree(usText);
    }
    return text;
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

bool Win32GetFileStamp(const std::string& path, CFileStamp& stamp) {
    CFileHandle file = OpenNoFollow(path, FILE_READ_ATTRIBUTES);
    if (!file.IsValid()) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.Get(), &info)) return false;
    stamp.id.volume = info.dwVolumeSerialNumber;
    stamp.id.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.lastWrite = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                      info.ftLastWriteTime.dwLowDateTime;
    return true;
}

bool Win32MakePrivateDirectory(const std::string& path) {
    std::wstring wide;
    if (!ToWidePath(path, &wide)) return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            PrivateDescriptorText().c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const BOOL made = CreateDirectoryW(wide.c_str(), &attributes);
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    SetLastError(error);
    return made != FALSE;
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

bool Win32InheritAccess(const std::string& path) {
    std::wstring wide;
    if (!ToWidePath(path, &wide)) return false;
    // An empty list that is not protected: the file keeps only what its folder passes on.
    ACL empty;
    if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return false;
    const DWORD status = SetNamedSecurityInfoW(
        &wide[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
        nullptr, nullptr, &empty, nullptr);
    if (status == ERROR_SUCCESS) return true;
    SetLastError(status);
    return false;
}

}  // namespace kest
