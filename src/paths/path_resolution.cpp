// GetPath, GetDirectories and ValidatePath of the two kinds of destination details.
#include "paths/dest_path_details.h"
#include "paths/registry_location.h"
#include "platform/platform.h"
#include "text/path_text.h"

namespace kest {

std::string CAbsolutePathDetails::GetPath() {
    const std::string userPath = GetUserPath();
    return userPath.empty() ? GetSubDir() : userPath;
}

bool CDestPathDetails::ValidatePath() {
    CDestinationDirectories directories;
    if (!GetDirectories(directories)) return false;
    if (!directories.location.empty() && !Files().IsDirectory(directories.location)) {
        return false;
    }
    return CreateDirectoryChain(directories.path);
}

// A path that is not fully qualified ("\", "Dir\", "C:Dir\") would depend on the current drive
// and directory: the setup folder's drive root or the setup folder itself. It is refused.
bool CAbsolutePathDetails::GetDirectories(CDestinationDirectories& directories) {
    const std::string path = GetPath();
    if (path == PATH_ERROR || !IsFullyQualifiedPath(path)) return false;
    directories.location.clear();
    directories.path = path;
    return true;
}

std::string CRelativePathDetails::LookupRegistryLocation() const {
    return kest::LookupRegistryLocation(m_locRegKey, m_locRegEntry);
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
bool CRelativePathDetails::GetDirectories(CDestinationDirectories& directories) {
    const std::string location = LookupRegistryLocation();
    if (location == PATH_ERROR) return false;
    directories.location = location;
    directories.path = location + GetSubDir();
    return true;
}

}  // namespace kest
