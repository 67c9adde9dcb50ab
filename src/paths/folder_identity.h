// Folders told apart by identity, not by spelling: the chain of a folder and every folder above
// it, which answers whether one folder lies at or below another.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace kest {

// The identities of `folder` and of each folder above it ("folder\..", "folder\..\..", ...),
// nearest first, up to the root (whose parent is itself). Empty when `folder` has none.
std::vector<CFileIdentity> FolderAndAbove(const std::string& folder);

// True when `ids` holds `id`.
bool HoldsIdentity(const std::vector<CFileIdentity>& ids, const CFileIdentity& id);

}  // namespace kest
