// The real services of this build, defined by platform/win32/ or platform/posix/.
#pragma once

#include "platform/platform.h"

namespace kest {
IFileSystem& DefaultFiles();
IRegistry& DefaultRegistry();
ISystem& DefaultSystem();
}  // namespace kest
