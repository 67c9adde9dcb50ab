#include "run/installed_targets.h"

#include <algorithm>

#include "text/mbcs_search.h"
#include "text/path_text.h"

namespace {

bool Identity(const std::string& path, kest::CFileIdentity& id) {
    return kest::Files().GetFileIdentity(path, id);
}

bool Holds(const std::vector<kest::CFileIdentity>& ids, const kest::CFileIdentity& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

bool CInstalledTargets::SetupFolderAndAbove(std::vector<kest::CFileIdentity>& ids) {
    if (!m_setupLevels.empty()) {
        ids = m_setupLevels;
        return true;
    }
    // ".", "..", "..\..", ... up to the root, whose parent is itself.
    std::string level = ".";
    for (int depth = 0; depth < 256; ++depth) {
        kest::CFileIdentity id;
        if (!Identity(level, id)) break;
        if (!m_setupLevels.empty() && id == m_setupLevels.back()) break;
        m_setupLevels.push_back(id);
        level = depth == 0 ? std::string("..") : level + "\\..";
    }
    ids = m_setupLevels;
    return !ids.empty();
}

void CInstalledTargets::BeginGroup(const std::string& destination) {
    std::vector<kest::CFileIdentity> setupLevels;
    if (!SetupFolderAndAbove(setupLevels)) {
        // Nothing to compare with: look at every file.
        m_groupOverlaps = true;
    } else {
        // The destination overlaps the setup folder when it is the folder or one above it, or
        // when one of its own levels is the folder. Levels are taken as written: a level that
        // is a link or a junction into the setup folder has the folder's identity too.
        m_groupOverlaps = false;
        const CMbcsSearch search = CMbcsSearch::Active();
        std::string level = destination;
        bool first = true;
        while (!level.empty() && !m_groupOverlaps) {
            kest::CFileIdentity id;
            if (Identity(level, id)) {
                m_groupOverlaps = first ? Holds(setupLevels, id) : id == setupLevels.front();
            }
            first = false;
            // Up one level: drop the trailing backslash, then the last name.
            if (EndsWithBackslash(level)) level.pop_back();
            const std::size_t backslash = search.FindLast(level, '\\');
            if (backslash == CMbcsSearch::npos) break;
            level.erase(backslash + 1);
        }
    }
    m_anyOverlaps = m_anyOverlaps || m_groupOverlaps;
}

bool CInstalledTargets::IsSameFile(const std::string& source, const std::string& target) const {
    if (!m_groupOverlaps) return false;
    kest::CFileIdentity a;
    kest::CFileIdentity b;
    return Identity(source, a) && Identity(target, b) && a == b;
}

void CInstalledTargets::Add(const std::string& target) {
    if (!m_groupOverlaps) return;
    kest::CFileIdentity id;
    if (Identity(target, id)) m_targets.push_back(id);
}

bool CInstalledTargets::Contains(const std::string& path) const {
    if (!m_anyOverlaps || m_targets.empty()) return false;
    kest::CFileIdentity id;
    return Identity(path, id) && Holds(m_targets, id);
}
