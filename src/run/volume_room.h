// The room that a group's copies and its journal take on the volumes they go to, counted against
// what each volume has left. The plan's context keeps the count from group to group, so that the
// groups of one run together never take more than a volume has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "run/group_plan.h"

namespace kest {

// A folder's identity (none where it has none), asked once per folder for the whole plan.
const std::optional<CFileIdentity>& FolderIdentityOf(CPlanContext& context, IFileSystem& files,
                                                     const std::string& folder);

class CVolumeRoom {
  public:
    CVolumeRoom(CPlanContext& context, IFileSystem& files) : m_context(context), m_files(files) {}

    // The volume of a target folder, through its nearest existing level (a folder that the run
    // creates is not there yet); none when it cannot be found. Looked up once per folder.
    std::optional<std::uint64_t> VolumeOf(const std::string& folder);

    // Takes the room for the copy of `name` (`size` bytes) in `folder`, and for its records in
    // the journal of the group's private folder in `destination`. Empty when it fits (or the room
    // is unknown: nothing is refused then); else why not.
    std::string Take(const std::string& destination, const std::string& folder,
                     const std::string& name, std::uint64_t size);

    // The journal goes when the group ends: later groups have its room again.
    void ReleaseJournal();

  private:
    const CPlanContext::CFolderVolume& FolderVolume(const std::string& folder);

    CPlanContext& m_context;
    IFileSystem& m_files;
    std::uint64_t m_journalBytes = 0;    // the group's journal so far (0: not begun)
    std::uint64_t m_journalCounted = 0;  // the room counted for it
    std::uint64_t m_journalVolume = 0;
};

}  // namespace kest
