// Deciding a file group's destination directory: looked up once from its details (the script's
// folder, or the registry location below which it lies), answered as the plan assumes (/DIR or
// the proposed path), and confirmed by the user when the details ask for it, just before the
// group. The group's plan then validates it, and the run creates it.
#pragma once

#include <optional>
#include <string>

#include "run/install_window.h"
#include "script/kest_files_record.h"

namespace kest {

extern const char* const kDestinationErrorMessage;
extern const char* const kRegistryErrorMessage;

// A group's destination as its details give it, looked up once per group (a registry-relative
// group reads the registry here, and nowhere else).
struct CDestinationLookup {
    bool found = false;
    bool fromRegistry = false;  // a registry-relative group
    bool confirm = false;       // the user confirms or changes the path before the group
    std::string path;           // the proposed destination (found only)
    std::string location;       // a registry-relative group's location, which must exist
    std::string problem;        // why the registry gives no location (one line), or empty
};

CDestinationLookup LookUpDestination(const CKestFilesRecord& record);

// The message of a destination that cannot be found (the registry message for a group found from
// the registry, else the destination message).
const char* DestinationNotFoundMessage(const CDestinationLookup& lookup);

// The destination that a plan assumes for a group that asks for confirmation: `dirAnswer` (/DIR)
// when there is one, else the proposed path; as the dialog gives it, with a trailing backslash.
std::string PlannedAnswer(const std::optional<std::string>& dirAnswer, const std::string& proposed);

// The user's confirmation, when the group's details ask for it: `path` (the proposed one) becomes
// the answer, which the details keep. False when the question was cancelled.
bool ConfirmDestination(IInstallQuestions& questions, CKestFilesRecord& record, std::string& path);

}  // namespace kest
