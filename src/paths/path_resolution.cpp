// GetPath of the two kinds of destination details.
#include "paths/dest_path_details.h"
#include "paths/registry_location.h"
#include "platform/platform.h"
#include "text/path_text.h"

namespace kest {

// A path set through SetPath wins over the script's directory; an empty one counts as not set.
std::string CAbsolutePathDetails::GetPath() {
    const std::string userPath = GetUserPath();
    return userPath.empty() ? GetSubDir() : userPath;
}

std::string CRelativePathDetails::LookupRegistryLocation() const {
    // The qualification is needed: the member of the same name would otherwise hide the free
    // function.
    return kest::LookupRegistryLocation(m_locRegKey, m_locRegEntry);
}

std::string CRelativePathDetails::GetPath() {
    const std::string userPath = GetUserPath();
    if (!userPath.empty()) return userPath;
    const std::string location = LookupRegistryLocation();
    // Tested before joining, or the sentinel would become the start of a path.
    if (location == PATH_ERROR) return location;
    // The location ends in a backslash, so none is added.
    return location + GetSubDir();
}

}  // namespace kest
