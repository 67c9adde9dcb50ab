#include "paths/folder_identity.h"

#include <algorithm>

namespace {

// Deeper than any real folder: a stop for a file system that never reports a root.
constexpr int kMaxFolderLevels = 256;

}  // namespace

std::vector<kest::CFileIdentity> FolderAndAbove(const std::string& folder) {
    std::vector<kest::CFileIdentity> ids;
    kest::IFileSystem& files = kest::Files();
    std::string level = folder;
    for (int depth = 0; depth < kMaxFolderLevels; ++depth) {
        kest::CFileIdentity id;
        if (!files.GetFileIdentity(level, id)) break;
        if (!ids.empty() && id == ids.back()) break;  // a root is its own parent
        ids.push_back(id);
        level += "\\..";
    }
    return ids;
}

bool HoldsIdentity(const std::vector<kest::CFileIdentity>& ids, const kest::CFileIdentity& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
