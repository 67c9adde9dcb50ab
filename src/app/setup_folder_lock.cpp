#include "app/setup_folder_lock.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

std::string SetupFolderLockName(const kest::CFileIdentity& folder) {
    char name[64];
    std::snprintf(name, sizeof name, "Global\\KestUnpack-%08" PRIX64 "-%016" PRIX64, folder.volume,
                  folder.file);
    return name;
}

bool CSetupFolderLock::Take() {
    kest::CFileIdentity folder;
    if (!kest::Files().GetFileIdentity(".", folder)) return true;
    kest::CLockAttempt attempt = kest::System().TakeNamedLock(SetupFolderLockName(folder));
    m_lock = std::move(attempt.lock);
    return attempt.result != kest::CLockResult::HeldElsewhere;
}
