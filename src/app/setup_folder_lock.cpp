#include "app/setup_folder_lock.h"

#include <cinttypes>
#include <cstdio>

std::string SetupFolderLockName(const kest::CFileIdentity& folder) {
    char name[64];
    std::snprintf(name, sizeof name, "Global\\KestUnpack-%08" PRIX64 "-%016" PRIX64, folder.volume,
                  folder.file);
    return name;
}

CSetupFolderLock::~CSetupFolderLock() {
    if (m_taken) kest::System().ReleaseNamedLock(m_lock);
}

bool CSetupFolderLock::Take() {
    kest::CFileIdentity folder;
    if (!kest::Files().GetFileIdentity(".", folder)) return true;
    const kest::CLockResult result =
        kest::System().TakeNamedLock(SetupFolderLockName(folder), m_lock);
    m_taken = result == kest::CLockResult::Taken;
    return result != kest::CLockResult::HeldElsewhere;
}
