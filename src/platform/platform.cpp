#include "platform/platform.h"

#include "platform/platform_default.h"

namespace kest {

namespace {
IFileSystem* g_files = nullptr;
IRegistry* g_registry = nullptr;
ISystem* g_system = nullptr;
}  // namespace

bool IFileSystem::GetFileIdentity(const std::string&, CFileIdentity&) {
    System().SetLastErrorCode(kFileNotSupported);
    return false;
}

bool IFileSystem::CreateNewFile(const std::string&) {
    System().SetLastErrorCode(kFileNotSupported);
    return false;
}

bool ISystem::ExpandEnvironment(const std::string& text, std::string& expanded) {
    expanded = text;
    return true;
}

std::string ISystem::TempDirectory() { return std::string(); }

CLockResult ISystem::TakeNamedLock(const std::string&, std::uintptr_t& lock) {
    lock = 0;
    return CLockResult::Taken;
}

void ISystem::ReleaseNamedLock(std::uintptr_t) {}

std::string ISystem::AccountName() { return std::string(); }

std::string ISystem::OperatingSystemVersion() { return std::string(); }

std::string ISystem::CurrentDirectory() { return std::string(); }

bool ISystem::ChangeCurrentDirectory(const std::string&) {
    SetLastErrorCode(kFileNotSupported);
    return false;
}

bool ISystem::HasInteractiveDesktop() { return true; }

bool ISystem::ReportApplicationEvent(const std::string&, CEventType, std::uint32_t,
                                     const std::string&) {
    return false;
}

bool IFileSystem::ReplaceAtRestart(const std::string&, const std::string&) {
    System().SetLastErrorCode(kFileNotSupported);
    return false;
}

std::string IFileSystem::ProgramUsing(const std::string&) { return std::string(); }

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
