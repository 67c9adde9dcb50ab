/*
 * Completes the folder path once, so that joining is plain concatenation.
 */
#include "text/directory_path.h"

#include "text/path_text.h"

namespace kest {

CDirectoryPath::CDirectoryPath(const std::string& path) : m_text(path) {
    if (!EndsWithBackslash(m_text)) m_text += '\\';
}

}  // namespace kest
