// What a path may be before anything is created or written under it, and the one spelling of a
// destination that the plan and the run both use. kestscript check applies the same functions to
// a script, so that a name it lets through is one the run can create.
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

// The rule every name in a path meets, a folder level of a destination and each part of a file
// name alike: no character that Windows refuses in a name (< > : " | ? * and control
// characters), no device name (CON, NUL, COM1, ...), no trailing dot or blank (Windows drops
// them, so the folder or file would get another name than the script gives), at most
// kMaxNameLength characters.
CPathProblem LevelProblem(const std::string& level);

// A group's file name as the run installs it below the destination: "/" separates folders as
// "\" does, as Windows takes it.
std::string InstalledName(const std::string& name);

// The problem of a group's file name below its destination: an empty part (a doubled or a final
// separator), or a part that breaks LevelProblem.
CPathProblem FileNameProblem(const std::string& name);

// `directory` (fully qualified, ending in a backslash) as the system resolves it: "/" taken as
// "\", "." levels dropped and ".." levels taken back, never above the drive's root or the share.
// A level that breaks LevelProblem, or a path longer than kMaxPathLength, sets `problem` and
// returns the path as far as it was resolved.
std::string ResolveDirectory(const std::string& directory, CPathProblem& problem);

// A group's destination as the check of a script, the plan and the run all take it.
struct CDestinationCheck {
    std::string resolved;  // as the run uses it (as far as it was resolved)
    CPathProblem problem;  // why the run fails the group before it creates anything
    // A registry-relative destination that ".." levels take out of its location.
    bool leavesLocation = false;
};

// The destination of a group: with an empty `location`, `path` is the folder itself (the
// script's absolute SUB_DIR, or the user's answer), which must be fully qualified; else `path`
// is the SUB_DIR below the registry location `location` (ending in a backslash), which may name
// no drive and hold no colon.
CDestinationCheck CheckDestination(const std::string& location, const std::string& path);

// Why a last-update stamp cannot be written under `subKey` as `entry` (an empty level in the key,
// a value name too long for the registry); empty when nothing stands in the way.
std::string StampKeyProblem(const std::string& subKey, const std::string& entry);

}  // namespace kest
