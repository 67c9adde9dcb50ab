// The entries of one folder, for kestscript new.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kest {

struct CFolderEntry {
    std::string name;  // in the ANSI code page on Windows, as the folder's bytes elsewhere
    bool isDirectory = false;
};

// The entries of `folder` other than "." and "..", in no particular order. False, with the
// system's reason, when the folder cannot be listed.
bool ListFolder(const std::string& folder, std::vector<CFolderEntry>& entries, std::string& reason);

}  // namespace kest
