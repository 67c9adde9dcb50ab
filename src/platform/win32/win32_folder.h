// Folders held by handle for Windows (IFolder).
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace kest {

// Opens the folder `path` names (following whatever the path passes through) and holds it.
CResult Win32OpenFolder(const std::string& path, std::unique_ptr<IFolder>& folder);

}  // namespace kest
