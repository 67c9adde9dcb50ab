// Environment, temporary folder and named locks through Win32, for the system service.
#pragma once

#include <string>

#include "platform/platform.h"

namespace kest {

bool Win32ExpandEnvironment(const std::string& text, std::string& expanded);
std::string Win32TempDirectory();
CLockAttempt Win32TakeNamedLock(const std::string& name);

}  // namespace kest
