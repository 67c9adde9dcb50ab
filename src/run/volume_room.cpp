#include "run/volume_room.h"

#include "paths/path_rules.h"
#include "text/path_text.h"
#include "transaction/install_journal.h"

namespace kest {

namespace {

// A file takes whole clusters; this much is counted for each at least, so that a plan does not
// promise space that the copies then miss.
constexpr std::uint64_t kClusterBytes = 4096;

std::uint64_t Clusters(std::uint64_t bytes) {
    return (bytes + kClusterBytes - 1) / kClusterBytes * kClusterBytes;
}

// The group's journal lies beside its copies until the group ends and takes room of its own:
// its header, and for each file the records that announce it and confirm it, counted as wide as
// they can be.
std::uint64_t JournalHeaderBytes(const std::string& destination) {
    CJournalHeader header;
    header.runId = ~std::uint64_t{0};
    header.folderName = "~kst00000000";
    header.destination = {~std::uint64_t{0}, ~std::uint64_t{0}};
    header.destinationPath = destination;
    return CJournalWriter().Header(header).size();
}

std::uint64_t JournalBytesOf(const std::string& name) {
    CFileStamp widest;
    widest.id = {~std::uint64_t{0}, ~std::uint64_t{0}};
    widest.size = ~std::uint64_t{0};
    widest.lastWrite = ~std::uint64_t{0};
    const CJournalRecord record{CJournalKind::Keep, "99999\\k4294967295", name, ~0u, widest};
    return 2 * CJournalWriter().Record(record).size();
}

}  // namespace

const std::optional<CFileIdentity>& FolderIdentityOf(CPlanContext& context, IFileSystem& files,
                                                     const std::string& folder) {
    auto known = context.folderIdentities.find(PathKey(folder));
    if (known != context.folderIdentities.end()) return known->second;
    std::optional<CFileIdentity> identity;
    CFileIdentity id;
    if (files.GetFileIdentity(folder, id)) identity = id;
    return context.folderIdentities.emplace(PathKey(folder), identity).first->second;
}

std::optional<std::uint64_t> CVolumeRoom::VolumeOf(const std::string& folder) {
    return FolderVolume(folder).volume;
}

const CPlanContext::CFolderVolume& CVolumeRoom::FolderVolume(const std::string& folder) {
    auto found = m_context.folderVolumes.find(PathKey(folder));
    if (found != m_context.folderVolumes.end()) return found->second;
    CPlanContext::CFolderVolume volume;
    std::string existing = folder;
    // The same identities that tell whether a target may be its source: asked once a folder.
    while (!FolderIdentityOf(m_context, m_files, existing)) {
        const std::string up = FolderOfLevel(existing);
        if (up.empty() || up == existing || up == ".\\") break;
        existing = up;
    }
    if (const std::optional<CFileIdentity>& id = FolderIdentityOf(m_context, m_files, existing))
        volume.volume = id->volume;
    volume.existing = existing;
    return m_context.folderVolumes.emplace(PathKey(folder), volume).first->second;
}

std::string CVolumeRoom::Take(const std::string& destination, const std::string& folder,
                              const std::string& name, std::uint64_t size) {
    const CPlanContext::CFolderVolume& volume = FolderVolume(folder);
    if (!volume.volume) return std::string();  // unknown: nothing is refused
    auto known = m_context.freeBytes.find(*volume.volume);
    if (known == m_context.freeBytes.end()) {
        std::uint64_t bytes = 0;
        if (!m_files.FreeBytes(volume.existing, bytes)) return std::string();  // unknown
        known = m_context.freeBytes.emplace(*volume.volume, bytes).first;
    }
    if (m_journalBytes == 0) m_journalBytes = JournalHeaderBytes(destination);
    const std::uint64_t journalBytes = m_journalBytes + JournalBytesOf(name);
    const std::uint64_t journal = Clusters(journalBytes) - m_journalCounted;
    const std::uint64_t needed = Clusters(size) + journal;
    if (needed > known->second) {
        return "the volume of " + folder + " has " + std::to_string(known->second) +
               " bytes left for the group's files and its journal";
    }
    known->second -= needed;
    m_journalBytes = journalBytes;
    m_journalCounted += journal;
    m_journalVolume = *volume.volume;
    return std::string();
}

void CVolumeRoom::ReleaseJournal() {
    if (m_journalCounted != 0) m_context.freeBytes[m_journalVolume] += m_journalCounted;
    m_journalCounted = 0;
}

}  // namespace kest
