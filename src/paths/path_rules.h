// What a path may be before anything is created or written under it, and the one spelling of a
// destination that the plan and the run both use.
#pragma once

#include <cstdint>
#include <string>

namespace kest {

// The longest path the system takes, in characters, and the longest name of one level.
constexpr std::size_t kMaxPathLength = 32767;
constexpr std::size_t kMaxNameLength = 255;

// The longest value name the registry takes.
constexpr std::size_t kMaxRegistryValueName = 16383;

// A path as Windows compares it, without regard to case: single-byte letters upper-cased, the
// bytes of double-byte characters left as they are.
std::string PathKey(const std::string& path);

struct CPathProblem {
    std::uint32_t error = 0;  // the system error the path would meet (0: none)
    std::string reason;       // what is wrong, for the check before a run
};

// `directory` (fully qualified, ending in a backslash) as the system resolves it: "." levels
// dropped and ".." levels taken back, never above the drive's root or the share. A level that
// names a device (CON, NUL, COM1, ...), a level longer than kMaxNameLength, or a path longer than
// kMaxPathLength sets `problem` and returns the path as far as it was resolved.
std::string ResolveDirectory(const std::string& directory, CPathProblem& problem);

// The problem of a file name below a directory: a level too long, or a device name.
CPathProblem NameProblem(const std::string& name);

// Why a last-update stamp cannot be written under `subKey` as `entry` (an empty level in the key,
// a value name too long for the registry); empty when nothing stands in the way.
std::string StampKeyProblem(const std::string& subKey, const std::string& entry);

}  // namespace kest
