// What keeps an installed file from being lost when a destination lies in the setup folder: a
// file whose source and target are one file is left in place, and the clean-up deletes no
// source that is also the installed target of a group. Files are told apart by their identity
// (volume and file index), so that case, short names and ".\" spellings cannot slip through.
// Destinations apart from the setup folder, the usual case, cost one look at each of their
// levels and at the levels of the setup folder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kest {

class CInstalledTargets {
  public:
    // Starts a group that installs into `destination` (a full directory path ending in a
    // backslash). Until the next group, the checks below look at files only when the
    // destination overlaps the setup folder (the current directory): it is the folder, lies
    // below it, or lies above it.
    void BeginGroup(const std::string& destination);

    // Records an installed target of the current group.
    void Add(const std::string& target);
    // Records a target that is its own source (left in place): always, however the folders on
    // its way are linked.
    void AddInPlace(const std::string& target);
    // True when `path` is an installed target of some group.
    bool Contains(const std::string& path) const;

  private:
    // Whether `folder` (a target's folder below the destination) overlaps the setup folder: a
    // sub-folder may be a link into it even where the destination is not.
    bool FolderOverlaps(const std::string& folder);

    // The identities of the setup folder and of each folder above it, nearest first.
    std::vector<CFileIdentity> m_setupLevels;
    bool m_groupOverlaps = false;
    bool m_anyOverlaps = false;
    std::vector<CFileIdentity> m_targets;
    std::string m_destination;
    std::map<std::string, bool> m_folderOverlaps;
};

}  // namespace kest
