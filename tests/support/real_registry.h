// Direct access to the Windows registry for test set-up and checks, in the same view as the
// program (the 32-bit view). Defined in win32/real_registry_win32.cpp, in the Windows build only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace kest::test {

// Deletes the key and everything below it; true when it is gone (also when it never existed).
bool RealRegDeleteTree(kest::RegKey root, const std::string& subKey);
// Creates the key as needed and writes `bytes` as a value of the given type.
bool RealRegSetValue(kest::RegKey root, const std::string& subKey, const std::string& name,
                     std::uint32_t type, const std::string& bytes);
bool RealRegGetValue(kest::RegKey root, const std::string& subKey, const std::string& name,
                     std::uint32_t* type, std::string* bytes);
bool RealRegDeleteValue(kest::RegKey root, const std::string& subKey, const std::string& name);
bool RealRegKeyExists(kest::RegKey root, const std::string& subKey);
bool RealRegCreateKey(kest::RegKey root, const std::string& subKey);

}  // namespace kest::test
