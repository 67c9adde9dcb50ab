#include "platform/platform.h"

#include "platform/platform_default.h"

namespace kest {

namespace {
IFileSystem* g_files = nullptr;
IRegistry* g_registry = nullptr;
ISystem* g_system = nullptr;
}  // namespace

namespace {
CResult NotSupported(const char* action) { return CResult::Failure(kFileNotSupported, action); }
}  // namespace

CResult IFileSystem::GetFileIdentity(const std::string&, CFileIdentity&) {
    return NotSupported("GetFileInformationByHandle");
}

CResult IFileSystem::CreateNewFile(const std::string&) { return NotSupported("CreateFile"); }

CResult IFileSystem::CopyNew(const std::string& source, const std::string& target, std::uint64_t,
                             ICopyProgress&) {
    return CopyOver(source, target, true);
}

CResult IFileSystem::MoveNoReplace(const std::string&, const std::string&) {
    return NotSupported("MoveFileEx");
}
CResult IFileSystem::SetAttributes(const std::string&, std::uint32_t) {
    return NotSupported("SetFileAttributes");
}
CResult IFileSystem::MakeHardLink(const std::string&, const std::string&) {
    return NotSupported("CreateHardLink");
}
CResult IFileSystem::RemoveEmptyDirectory(const std::string&) {
    return NotSupported("RemoveDirectory");
}
CResult IFileSystem::ListNames(const std::string&, const std::string&,
                               std::vector<std::string>& names) {
    names.clear();
    return CResult();
}
CResult IFileSystem::FreeBytes(const std::string&, std::uint64_t&) {
    return NotSupported("GetDiskFreeSpaceEx");
}
CResult IFileSystem::LongPathName(const std::string&, std::string&) {
    return NotSupported("GetLongPathName");
}
CResult IFileSystem::CreateHeldFile(const std::string&, std::unique_ptr<IHeldFile>& file) {
    file.reset();
    return NotSupported("CreateFile");
}

CResult IFileSystem::MakePrivateDirectory(const std::string& path) { return MakeDirectory(path); }
CResult IFileSystem::GetFileStamp(const std::string&, CFileStamp&) {
    return NotSupported("GetFileInformationByHandle");
}
CResult IFileSystem::QueryAccess(const std::string&, CAccessFacts&) {
    return NotSupported("GetSecurityInfo");
}

long IRegistry::SetMultiStringValue(RegKey, const std::string&, const char*, std::uint32_t) {
    return static_cast<long>(kFileNotSupported);
}
long IRegistry::DeleteValue(RegKey, const std::string&) {
    return static_cast<long>(kFileNotSupported);
}
long IRegistry::QueryWideValue(RegKey, const std::string&, std::string& bytes,
                               std::uint32_t& type) {
    bytes.clear();
    type = 0;
    return static_cast<long>(kFileNotSupported);
}
long IRegistry::SetWideValue(RegKey, const std::string&, std::uint32_t, const std::string&) {
    return static_cast<long>(kFileNotSupported);
}

bool ISystem::AnsiToWide(const std::string& ansi, std::u16string& wide) {
    wide.clear();
    for (char c : ansi) wide += static_cast<char16_t>(static_cast<unsigned char>(c));
    return true;
}

bool ISystem::WideToAnsi(const std::u16string& wide, std::string& ansi) {
    ansi.clear();
    for (char16_t c : wide) {
        if (c > 0xFF) return false;
        ansi += static_cast<char>(c);
    }
    return true;
}

bool ISystem::ExpandEnvironment(const std::string& text, std::string& expanded) {
    expanded = text;
    return true;
}

std::string ISystem::LocalTimestamp() {
    const std::string seconds = FormatLocalTime("%Y-%m-%dT%H:%M:%S");
    return seconds.empty() ? seconds : seconds + ".000";
}

std::string ISystem::TempDirectory() { return std::string(); }

CLockAttempt ISystem::TakeNamedLock(const std::string&) {
    CLockAttempt attempt;
    attempt.result = CLockResult::Taken;
    return attempt;
}

std::string ISystem::AccountName() { return std::string(); }

std::string ISystem::OperatingSystemVersion() { return std::string(); }

std::string ISystem::CurrentDirectory() { return std::string(); }

CResult ISystem::ChangeCurrentDirectory(const std::string&) {
    return NotSupported("SetCurrentDirectory");
}

bool ISystem::HasInteractiveDesktop() { return true; }

bool ISystem::ReportApplicationEvent(const std::string&, CEventType, std::uint32_t,
                                     const std::string&) {
    return false;
}

CResult IFileSystem::ReplaceAtRestart(const std::string&, const std::string&) {
    return NotSupported("MoveFileEx");
}

CResult IFileSystem::DeleteAtRestart(const std::string&) { return NotSupported("MoveFileEx"); }

std::string IFileSystem::ProgramUsing(const std::string&) { return std::string(); }

std::string ErrorText(const CSystemError& error, CErrorTextForm form) {
    std::string text = System().ErrorText(error.code);
    if (form == CErrorTextForm::AsGiven) return text;
    for (char& c : text) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    while (!text.empty() &&
           (text.back() == ' ' || (form == CErrorTextForm::InSentence && text.back() == '.'))) {
        text.pop_back();
    }
    return text.empty() ? "error " + std::to_string(error.code) : text;
}

IFileSystem& Files() { return g_files ? *g_files : DefaultFiles(); }
IRegistry& Registry() { return g_registry ? *g_registry : DefaultRegistry(); }
ISystem& System() { return g_system ? *g_system : DefaultSystem(); }

CScopedPlatform::CScopedPlatform(IFileSystem* files, IRegistry* registry, ISystem* system)
    : m_prevFiles(g_files), m_prevRegistry(g_registry), m_prevSystem(g_system) {
    if (files) g_files = files;
    if (registry) g_registry = registry;
    if (system) g_system = system;
}

CScopedPlatform::~CScopedPlatform() {
    g_files = m_prevFiles;
    g_registry = m_prevRegistry;
    g_system = m_prevSystem;
}

}  // namespace kest
