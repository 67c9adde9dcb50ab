// GetPath and ValidatePath of the two kinds of destination details.
#include "paths/dest_path_details.h"
#include "paths/registry_location.h"
#include "platform/platform.h"
#include "text/path_text.h"

std::string CAbsolutePathDetails::GetPath() {
    const std::string userPath = GetUserPath();
    return userPath.empty() ? GetSubDir() : userPath;
}

// A path that is not fully qualified ("\", "Dir\", "C:Dir\") would depend on the current drive
// and directory: the setup folder's drive root or the setup folder itself. It is refused.
bool CAbsolutePathDetails::ValidatePath() {
    const std::string path = GetPath();
    if (path == PATH_ERROR || !IsFullyQualifiedPath(path)) return false;
    return CreateDirectoryChain(path);
}

std::string CRelativePathDetails::LookupRegistryLocation() const {
    return ::LookupRegistryLocation(m_locRegKey, m_locRegEntry);
}

std::string CRelativePathDetails::GetPath() {
    const std::string userPath = GetUserPath();
    if (!userPath.empty()) return userPath;
    const std::string location = LookupRegistryLocation();
    if (location == PATH_ERROR) return location;
    return location + GetSubDir();
}

// Works from the registry location and the sub directory alone: the location must exist already
// (a file standing there does not count), only the levels below it are created.
bool CRelativePathDetails::ValidatePath() {
    const std::string location = LookupRegistryLocation();
    if (location == PATH_ERROR) return false;
    if (!kest::Files().IsDirectory(location)) return false;
    return CreateDirectoryChain(location + GetSubDir());
}
