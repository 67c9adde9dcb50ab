// Registry key paths as a setup script writes them ("HKEY_LOCAL_MACHINE\SOFTWARE\Example"): the
// root names, the split into root name and sub key, and the location lookup of registry-relative
// destinations. The install run's last-update stamp uses the same names and split.
#pragma once

#include <string>

#include "platform/platform.h"

namespace kest {

// The predefined key that a root name stands for, compared exactly (case-sensitive):
// HKEY_CLASSES_ROOT 0x80000000, HKEY_CURRENT_CONFIG 0x80000005, HKEY_CURRENT_USER 0x80000001,
// HKEY_LOCAL_MACHINE 0x80000002, HKEY_USERS 0x80000003. Any other name gives kNoKey (0).
RegKey RootKeyFromName(const std::string& name);

// Root name: the text before the first backslash (all of it when there is none). Sub key: the
// text after that backslash, possibly empty.
void SplitRegistryKeyPath(const std::string& keyPath, std::string* rootName, std::string* subKey);

// Reads the value `valueName` under `keyPath` (whole, up to 64 KB; read as text up to the first
// zero byte; a REG_EXPAND_SZ value with its environment variables expanded) and returns what
// stands before its last backslash, followed by one backslash: the directory of the file that
// the value names. PATH_ERROR when the root name is unknown, the key cannot be opened, the value
// cannot be read, is neither REG_SZ nor REG_EXPAND_SZ, or gives no fully qualified folder (an
// empty value, a bare file name, "\dir\file"). The key is always closed before it returns.
std::string LookupRegistryLocation(const std::string& keyPath, const std::string& valueName);

// Why LookupRegistryLocation gives PATH_ERROR for the key and value, on one line that names
// them: "The registry location HKEY_CURRENT_USER\Software\App, value "Path": the value is missing
// (system error 2: ...)." (also: an unknown root, a key that cannot be opened, a value of another
// type or too long, a path that is not fully qualified). Empty when the lookup succeeds.
std::string RegistryLocationProblem(const std::string& keyPath, const std::string& valueName);

}  // namespace kest
