// The file queries of a check before a run (IFileSystem::QueryPath and ProbeAccess) through the
// Win32 A functions. They open and close, and never write.
#pragma once

#include <string>

#include "platform/platform.h"

namespace kest {

bool Win32QueryPath(const std::string& path, CPathInfo& info);
bool Win32ProbeAccess(const std::string& path, CAccessProbe probe);

}  // namespace kest
