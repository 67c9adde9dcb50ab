// Settings of the native build's platform services, for tests and tools. Windows paths are
// mapped as Wine maps them: each drive letter's root is a directory ("Z:" is "/" unless changed),
// backslashes become slashes, relative paths stay relative, and UNC paths map to nothing.
#pragma once

#include <string>

namespace kest {

// Maps drive `letter` (either case) to `directory`; an empty directory unmaps the letter.
void SetPosixDriveRoot(char letter, const std::string& directory);
// Only "Z:" mapped, to "/".
void ResetPosixDriveRoots();
// Back to the start: only "Z:" mapped (to "/"), code page 1252, module name of /proc/self/exe.
void ResetPosixPlatform();
// The code page that ActiveCodePage() reports (1252 by default; 932, 936, 949, 950 for tests).
void SetPosixActiveCodePage(unsigned codePage);
// The name ModuleFileName() reports instead of the running executable's ("" undoes it).
void SetPosixModuleFileName(const std::string& windowsPath);

// The native path for a Windows path. False, with the thread's last error set (for example
// ERROR_PATH_NOT_FOUND for an unmapped drive, ERROR_BAD_NETPATH for a UNC path), when there is
// none.
bool PosixPathFromWindows(const std::string& path, std::string* native);
// The Windows form of an absolute native path, through the drive whose root is its longest
// prefix ("/tmp/x" is "Z:\tmp\x"); empty when no drive holds it.
std::string WindowsPathFromPosix(const std::string& native);

}  // namespace kest
