#include "paths/folder_identity.h"

#include <algorithm>

namespace kest {

namespace {

// Deeper than any real folder: a stop for a file system that never reports a root.
constexpr int kMaxFolderLevels = 256;

}  // namespace

std::vector<CFileIdentity> FolderAndAbove(const std::string& folder) {
    std::vector<CFileIdentity> ids;
    IFileSystem& files = Files();
    std::string level = folder;
    for (int depth = 0; depth < kMaxFolderLevels; ++depth) {
        CFileIdentity id;
        if (!files.GetFileIdentity(level, id)) break;
        if (!ids.empty() && id == ids.back()) break;  // a root is its own parent
        ids.push_back(id);
        level += "\\..";
    }
    return ids;
}

bool HoldsIdentity(const std::vector<CFileIdentity>& ids, const CFileIdentity& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace kest
