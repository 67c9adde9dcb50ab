/*
 * Asks the file system which folder "." is, and turns that identity into the name of the lock to
 * take.
 */
#include "app/setup_folder_lock.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

namespace kest {

std::string SetupFolderLockName(const CFileIdentity& folder) {
    // The widths are minimums; two full 16-digit numbers still give only 51 characters.
    char name[64];
    std::snprintf(name, sizeof name, "Global\\KestUnpack-%08" PRIX64 "-%016" PRIX64, folder.volume,
                  folder.file);
    return name;
}

bool CSetupFolderLock::Take() {
    CFileIdentity folder;
    if (!Files().GetFileIdentity(".", folder)) return true;
    CLockAttempt attempt = System().TakeNamedLock(SetupFolderLockName(folder));
    m_lock = std::move(attempt.lock);
    return attempt.result != CLockResult::HeldElsewhere;
}

}  // namespace kest
