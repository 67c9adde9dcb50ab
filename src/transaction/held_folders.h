// The folders a group's books act in, each held open by handle: the destination, the levels
// below it, the run's private folder and its layout sub-folders. A level is opened from the one
// above it without following a link, once, and kept, so that a level renamed away and replaced
// by a link after it was opened redirects nothing; every rename, delete and attribute change is
// made relative to these handles (IFolder). A private folder of any run is never a level on the
// way to a target: told by identity, whatever the spelling (case, trailing dots, 8.3 names).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kest {

// A name resolved through the held folders: the folder that holds it, and its last step.
struct CHeldName {
    IFolder* folder = nullptr;
    std::string leaf;
};

class CHeldFolders {
  public:
    // Opens the destination (by its path, ending in a backslash: the caller chose it) and notes
    // the identities of the private folders in it; `privateName` is the books' own private folder
    // ("" when there is none yet).
    CResult Open(const std::string& destination, const std::string& privateName);
    // Opens the books' own private folder once it exists (after Open with "").
    CResult OpenPrivate(const std::string& privateName);
    bool IsOpen() const { return m_root != nullptr; }

    IFolder& Root() { return *m_root; }
    // The level `relative` below the destination (ending in a backslash; "" is the destination).
    CResult Level(const std::string& relative, IFolder*& folder);
    // The folder that holds `relative` (a name below the destination) and the name's last step.
    CResult ParentOf(const std::string& relative, IFolder*& folder, std::string& leaf);
    // The folder of the private folder that holds `name` ("t1" or "0\t1") and its last step.
    CResult InPrivate(const std::string& name, IFolder*& folder, std::string& leaf);
    CResult InPrivate(const std::string& name, CHeldName& at) {
        return InPrivate(name, at.folder, at.leaf);
    }
    CResult ParentOf(const std::string& relative, CHeldName& at) {
        return ParentOf(relative, at.folder, at.leaf);
    }
    // The private folder itself, and its layout sub-folder `sub`.
    CResult Private(IFolder*& folder);
    CResult PrivateSub(const std::string& sub, IFolder*& folder);

    // Creates the level `relative` (ending in a backslash) in the level above it.
    CResult MakeLevel(const std::string& relative);
    // Creates the layout sub-folder `sub` of the private folder.
    CResult MakePrivateSub(const std::string& sub);
    // Closes what is held at and below the level `relative` (ending in a backslash; "" closes
    // everything), so that it can be removed.
    void Forget(const std::string& relative);
    // Closes the private folder and its sub-folders, or one sub-folder, so that they can be
    // removed.
    void ForgetPrivate();
    void ForgetPrivateSub(const std::string& sub) { m_subs.erase(sub); }

  private:
    CResult OpenLevelStep(const std::string& key, IFolder& parent, const std::string& step,
                          IFolder*& folder);

    std::unique_ptr<IFolder> m_root;
    std::string m_privateName;
    std::unique_ptr<IFolder> m_private;
    std::map<std::string, std::unique_ptr<IFolder>> m_levels;   // by their names below the root
    std::map<std::string, std::unique_ptr<IFolder>> m_subs;     // the private layout sub-folders
    std::vector<CFileIdentity> m_privateFolders;  // of every run, in the destination
};

}  // namespace kest
