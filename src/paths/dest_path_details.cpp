/*
 * Keeps the two texts from which a destination is worked out: the script's subdirectory and the
 * path set by the user. The setters pass their text through CDirectoryPath, while the constructors
 * store the subdirectory as given. The derived kinds add only their own data.
 */
#include "paths/dest_path_details.h"

#include <utility>

#include "text/directory_path.h"

namespace kest {

const char* const PATH_ERROR = "PATH_ERROR";

CDestPathDetails::CDestPathDetails(std::string subDir) : m_subDir(std::move(subDir)) {}

CDestPathDetails::~CDestPathDetails() = default;

void CDestPathDetails::SetPath(const std::string& path) {
    m_userPath = CDirectoryPath(path).Text();
}

void CDestPathDetails::SetSubDir(const std::string& dir) { m_subDir = CDirectoryPath(dir).Text(); }

CAbsolutePathDetails::CAbsolutePathDetails(bool confirmPath, std::string subDir)
    : CDestPathDetails(std::move(subDir)), m_confirmPath(confirmPath) {}

CRelativePathDetails::CRelativePathDetails(std::string locRegKey, std::string locRegEntry,
                                           std::string subDir)
    : CDestPathDetails(std::move(subDir)),
      m_locRegKey(std::move(locRegKey)),
      m_locRegEntry(std::move(locRegEntry)) {}

}  // namespace kest
