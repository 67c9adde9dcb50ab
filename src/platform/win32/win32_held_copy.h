// A copy into a new file that the program writes with its own loop and keeps open, so that the
// same handle gives the copy's stamp and, later, its flush: one open of the new file per copy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace kest {

// Copies `source` to the new file `target` (ERROR_FILE_EXISTS when the name is taken), with the
// attributes and last-write time that CopyFile gives it, and hands out the open file. A large
// file goes through the large-file copy and is opened once more. A copy that fails leaves no
// `target`.
CResult Win32CopyNewHeld(const std::string& source, const std::string& target,
                         std::uint64_t expectedSize, ICopyProgress& progress, CFileStamp& stamp,
                         std::unique_ptr<IWrittenCopy>& copy);

}  // namespace kest
