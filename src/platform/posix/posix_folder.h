// Folders held by descriptor for the native build (IFolder).
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace kest {

// Opens the folder `path` names (following whatever the path passes through) and holds it.
CResult PosixOpenFolder(const std::string& path, std::unique_ptr<IFolder>& folder);

}  // namespace kest
