// Copying a large file ourselves rather than through CopyFile: in chunks, so that the caller
// learns how far it has got and may stop it, and, for the largest files, past the system's file
// cache, which a file read once and written once only fills and then has to flush. The next chunk
// is read while the last is written, as CopyFile overlaps them. (Wine's CopyFileEx calls no
// progress routine and takes no stop, so that it could give neither.)
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace kest {

// Files from this size on are copied here; smaller ones take a moment, and CopyFile serves them.
constexpr std::uint64_t kLargeCopyFrom = 8u << 20;

// Copies `source` to the new file `target` as IFileSystem::CopyNew says. `expectedSize` chooses
// whether the cache is bypassed; what is read is what is copied, whatever the size.
bool Win32CopyLargeFile(const std::string& source, const std::string& target,
                        std::uint64_t expectedSize, ICopyProgress& progress);

}  // namespace kest
