// The copy of one file over its target: the target is either the old file or the whole new one,
// and a target that another program holds open is waited for, asked about, or replaced at the
// next restart.
#pragma once

#include <cstdint>
#include <string>

#include "run/install_window.h"

// Suffix of the temporary file, beside the target, that a file is copied into before it
// replaces the target.
extern const char* const kPartialFileSuffix;

// The pauses, in milliseconds, between the tries to replace a target in use before the user is
// asked: growing, about two seconds in all, time for a closing program to let go of its files.
extern const unsigned kInUseRetryPausesMs[5];

// True when a replacement failed because another program holds the target: a sharing or lock
// violation, or access denied on a target that exists and is not read-only.
bool IsTargetInUse(std::uint32_t error, bool writableTargetExists);

enum class CReplaceResult {
    Replaced,           // the target holds the new file
    ReplacedAtRestart,  // the new file waits beside the target for the next restart
    Failed,             // `errorText` holds the failing call's system text; target untouched
};

// Copies `source` over `target`. A missing target is copied to directly. An existing one is
// replaced through a partial file beside it, which then replaces it in one step; a read-only
// target is replaced all the same. When the target is in
// use, the window is asked what to do (the answer "at restart" reports the scheduled replacement
// as a task of its own).
CReplaceResult ReplaceTargetFile(IInstallWindow& window, const std::string& source,
                                 const std::string& target, std::string& errorText);
