// The clean-up marker "~kstclean" in the setup folder: written just before the run deletes the
// setup files and removed when it has, so that a run killed in between is finished by the next
// start, which then ends with that run's result. A marker is acted on only when it is whole and
// provably made for the setup files present: it records the size and hash of the Setup.qsx it
// was made for, and names only that script's own files and sub-folders, all inside the setup
// folder. Anything else is never acted on: an empty, torn or unreadable marker counts as none, and
// a stale one (another script), or one that names anything outside the setup folder or not of the
// script, is removed and the package installs as if there were none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/kest_files_record.h"

namespace kest {

extern const char* const kCleanUpMarker;  // "~kstclean"

// What a clean-up deletes, and the result of the run it belongs to.
struct CCleanUpMarker {
    int result = 0;  // a SETUP_RESULT_* code
    bool restartNeeded = false;
    std::vector<std::string> names;       // setup files, relative to the setup folder
    std::vector<std::string> subFolders;  // folders the script's names pass through
};

// What tells one script from another: its size and a hash (FNV-1a, 64 bits) of its bytes.
struct CScriptIdentity {
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
};
inline bool operator==(const CScriptIdentity& a, const CScriptIdentity& b) {
    return a.size == b.size && a.hash == b.hash;
}
CScriptIdentity IdentityOfScript(const std::string& bytes);

// The folders of the setup folder that the script's names pass through ("res\" of
// "res\a.ico"), deepest first.
std::vector<std::string> SetupSubFolders(const CKestFilesRecordList& records);

std::string FormatCleanUpMarker(const CCleanUpMarker& marker, const CScriptIdentity& script);

enum class CMarkerVerdict {
    None,     // no marker, or an empty, torn or unreadable one: nothing to finish
    Finish,   // the clean-up of an earlier run of these setup files: finish it
    Discard,  // stale, or naming what it may not: removed, and the package installs
};

struct CMarkerReading {
    CMarkerVerdict verdict = CMarkerVerdict::None;
    CCleanUpMarker marker;  // of Finish
    std::string reason;     // of Discard (and of a None that found a marker), for the log
};

// Judges the marker text `text` against the script's bytes (`scriptPresent` false: there is no
// script) and the script's own records (null when it cannot be read).
CMarkerReading JudgeCleanUpMarker(const std::string& text, bool scriptPresent,
                                  const std::string& scriptBytes,
                                  const CKestFilesRecordList* scriptRecords);
// Reads the marker and the script of the current directory and judges them; changes nothing.
CMarkerReading ReadCleanUpMarker();

// Writes the marker whole or not at all: under a temporary name, then renamed over any earlier
// one. False when it could not be (the clean-up then goes on without one).
bool WriteCleanUpMarker(const std::string& text);
// Removes the marker and any temporary one.
void RemoveCleanUpMarker();

}  // namespace kest
