// Placeholder until the registry lookup and directory creation land; replaced by the paths work.
#include "paths/dest_path_details.h"

bool CAbsolutePathDetails::ValidatePath() { return false; }
std::string CAbsolutePathDetails::GetPath() {
    return GetUserPath().empty() ? GetSubDir() : GetUserPath();
}
bool CRelativePathDetails::ValidatePath() { return false; }
std::string CRelativePathDetails::GetPath() { return PATH_ERROR; }
std::string CRelativePathDetails::LookupRegistryLocation() const { return PATH_ERROR; }
bool CreateDirectoryChain(const std::string&) { return false; }
