// Environment, temporary folder and named locks through Win32, for the system service.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace kest {

bool Win32ExpandEnvironment(const std::string& text, std::string& expanded);
std::string Win32TempDirectory();
CLockResult Win32TakeNamedLock(const std::string& name, std::uintptr_t& lock);
void Win32ReleaseNamedLock(std::uintptr_t lock);

}  // namespace kest
