// One run per setup folder: a named lock keyed on the identity of the current directory, held
// from the program's start to its end. A second run started in the same folder (under any
// spelling of its path) finds it held and leaves everything to the first.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace kest {

// "Global\KestUnpack-<volume serial, 8 hex digits>-<file index, 16 hex digits>". Global: the
// folder is shared by every session of the machine (a deployment service in session 0, users
// logged on beside it), so one lock must cover them all.
std::string SetupFolderLockName(const CFileIdentity& folder);

class CSetupFolderLock {
  public:
    CSetupFolderLock() = default;
    CSetupFolderLock(const CSetupFolderLock&) = delete;
    CSetupFolderLock& operator=(const CSetupFolderLock&) = delete;

    // Takes the lock of the current directory. False only when another run holds it; when the
    // folder's identity or the lock cannot be had at all, the run goes on without one (it then
    // fails on its own if the folder is unusable).
    bool Take();

  private:
    std::unique_ptr<INamedLock> m_lock;  // null: not taken
};

}  // namespace kest
