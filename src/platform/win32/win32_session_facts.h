// The account, operating system, current directory and desktop of the process, through Win32,
// for the system service.
#pragma once

#include <string>

namespace kest {

std::string Win32AccountName();
std::string Win32OperatingSystemVersion();
std::string Win32CurrentDirectory();
bool Win32ChangeCurrentDirectory(const std::string& path);
bool Win32HasInteractiveDesktop();

}  // namespace kest
