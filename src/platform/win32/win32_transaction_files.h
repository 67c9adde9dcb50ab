// The install transaction's file calls for Windows (see IFileSystem).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kest {

bool Win32MoveNoReplace(const std::string& from, const std::string& to);
bool Win32MakeHardLink(const std::string& link, const std::string& existing);
bool Win32RemoveEmptyDirectory(const std::string& path);
bool Win32ListNames(const std::string& folder, const std::string& prefix,
                    std::vector<std::string>& names);
bool Win32FreeBytes(const std::string& folder, std::uint64_t& bytes);
std::unique_ptr<IHeldFile> Win32CreateHeldFile(const std::string& path);
// The held file for an open handle; null for INVALID_HANDLE_VALUE.
std::unique_ptr<IHeldFile> Win32HeldFile(void* file);

}  // namespace kest
