// The entries of one folder, for kestscript new, and a look at one listed file, for
// check --files. Names are in UTF-8, as the file system holds them (POSIX: its bytes, taken for
// UTF-8; Windows: its UTF-16 names), so that each can be converted into any script's code page.
// Folders are given as on the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/system_error.h"

namespace kest {

struct CFolderEntry {
    std::string name;  // UTF-8
    bool isDirectory = false;
};

// The entries of `folder` other than "." and "..", in no particular order. False, with the
// system's reason, when the folder cannot be listed.
bool ListFolder(const std::string& folder, std::vector<CFolderEntry>& entries, std::string& reason);

struct CSourceFileInfo {
    bool isDirectory = false;
    std::uint64_t size = 0;
};

// The file `name` (UTF-8; "\" or "/" between folder parts) in `folder` ("" for the current one,
// else ending in a separator): whether it is there and what it is, and, for a file, whether it
// opens for reading as the install run opens a source. False with the system's error.
bool ProbeSourceFile(const std::string& folder, const std::string& name, CSourceFileInfo& info,
                     CSystemError& error);

}  // namespace kest
