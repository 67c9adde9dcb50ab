#include "run/installed_targets.h"

#include "paths/folder_identity.h"
#include "text/path_text.h"

namespace kest {

namespace {

bool Identity(const std::string& path, CFileIdentity& id) {
    return static_cast<bool>(Files().GetFileIdentity(path, id));
}

}  // namespace

void CInstalledTargets::BeginGroup(const std::string& destination) {
    m_destination = destination;
    if (m_setupLevels.empty()) m_setupLevels = FolderAndAbove(".");
    if (m_setupLevels.empty()) {
        // Nothing to compare with: look at every file.
        m_groupOverlaps = true;
    } else {
        // The destination overlaps the setup folder when it is the folder or one above it, or
        // when the folder is one of the destination's levels. A level that is a link or a
        // junction into the setup folder has the folder's identity too.
        const std::vector<CFileIdentity> destinationLevels = FolderAndAbove(destination);
        m_groupOverlaps = (!destinationLevels.empty() &&
                           HoldsIdentity(m_setupLevels, destinationLevels.front())) ||
                          HoldsIdentity(destinationLevels, m_setupLevels.front());
    }
    m_anyOverlaps = m_anyOverlaps || m_groupOverlaps;
}

bool CInstalledTargets::FolderOverlaps(const std::string& folder) {
    auto known = m_folderOverlaps.find(folder);
    if (known != m_folderOverlaps.end()) return known->second;
    const std::vector<CFileIdentity> levels = FolderAndAbove(folder);
    const bool overlaps = m_setupLevels.empty() ||
                          (!levels.empty() && HoldsIdentity(m_setupLevels, levels.front())) ||
                          HoldsIdentity(levels, m_setupLevels.front());
    m_anyOverlaps = m_anyOverlaps || overlaps;
    return m_folderOverlaps[folder] = overlaps;
}

void CInstalledTargets::Add(const std::string& target) {
    const std::string folder = FolderOfPath(target);
    const bool below = folder.size() > m_destination.size();
    if (!m_groupOverlaps && !(below && FolderOverlaps(folder))) return;
    CFileIdentity id;
    if (Identity(target, id)) m_targets.push_back(id);
}

void CInstalledTargets::AddInPlace(const std::string& target) {
    CFileIdentity id;
    if (!Identity(target, id)) return;
    m_targets.push_back(id);
    m_anyOverlaps = true;
}

bool CInstalledTargets::Contains(const std::string& path) const {
    if (!m_anyOverlaps || m_targets.empty()) return false;
    CFileIdentity id;
    return Identity(path, id) && HoldsIdentity(m_targets, id);
}

}  // namespace kest
