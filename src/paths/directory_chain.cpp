#include "paths/dest_path_details.h"
#include "platform/platform.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

// Index from which the levels of `path` are looked for. The character at index 0 is never a
// separator. A UNC path (\\server\share\...) starts below its share: a server or a share cannot
// be created, only the folders in it.
std::size_t FirstLevelSearchStart(const std::string& path, const CMbcsSearch& search) {
    if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
        const std::size_t serverEnd = search.Find(path, 2, '\\');
        if (serverEnd == CMbcsSearch::npos) return path.size();
        const std::size_t shareEnd = search.Find(path, serverEnd + 1, '\\');
        return shareEnd == CMbcsSearch::npos ? path.size() : shareEnd + 1;
    }
    // Index 0 is a character boundary; index 1 is one too unless a double-byte character
    // starts the path, in which case its trail byte is no separator either.
    if (!path.empty() && search.IsLeadByte(static_cast<unsigned char>(path[0]))) return 2;
    return 1;
}

}  // namespace

std::vector<std::string> DirectoryChainLevels(const std::string& path) {
    std::vector<std::string> levels;
    const CMbcsSearch search = CMbcsSearch::Active();
    std::size_t from = FirstLevelSearchStart(path, search);
    while (from < path.size()) {
        const std::size_t backslash = search.Find(path, from, '\\');
        if (backslash == CMbcsSearch::npos) break;
        levels.push_back(path.substr(0, backslash + 1));
        from = backslash + 1;
    }
    return levels;
}

}  // namespace kest
