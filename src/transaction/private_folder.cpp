#include "transaction/private_folder.h"

#include <vector>

#include "text/mbcs_search.h"

namespace kest {

const char* const kPrivateFolderPrefix = "~kst";

namespace {

bool IsLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The path's last components (at most `count`), last first. A trailing backslash is dropped.
std::vector<std::string> LastComponents(std::string path, std::size_t count) {
    const CMbcsSearch search = CMbcsSearch::Active();
    std::vector<std::string> components;
    if (!path.empty() && search.FindLast(path, '\\') == path.size() - 1) path.pop_back();
    while (components.size() < count) {
        const std::size_t backslash = search.FindLast(path, '\\');
        if (backslash == CMbcsSearch::npos) {
            components.push_back(path);
            break;
        }
        components.push_back(path.substr(backslash + 1));
        path.erase(backslash);
    }
    return components;
}

}  // namespace

bool IsPrivateFolderName(const std::string& name) {
    if (name.size() != 12 || name.compare(0, 4, kPrivateFolderPrefix) != 0) return false;
    for (std::size_t i = 4; i < name.size(); ++i) {
        if (!IsLowerHexDigit(name[i])) return false;
    }
    return true;
}

bool IsPrivateSubFolderName(const std::string& name) {
    if (name.empty() || name.size() > 5 || (name[0] == '0' && name.size() > 1)) return false;
    for (char c : name) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool LiesInPrivateFolder(const std::string& path) {
    // Up to three levels matter: the private folder, a layout sub-folder, a file.
    const std::vector<std::string> last = LastComponents(path, 4);
    // The components above the candidate private folder must exist: a destination is a full path.
    const auto privateAt = [&](std::size_t i) {
        return i + 1 < last.size() && IsPrivateFolderName(last[i]);
    };
    if (privateAt(0)) return true;  // the folder itself
    if (privateAt(1)) return true;  // a file or a layout sub-folder directly in it
    // A file in a layout sub-folder.
    return privateAt(2) && IsPrivateSubFolderName(last[1]);
}

}  // namespace kest
