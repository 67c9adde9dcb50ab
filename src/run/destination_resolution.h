// Deciding a file group's destination directory: from its details, confirmed by the user when the
// details ask for it. The group's plan then validates it, and the run creates it.
#pragma once

#include <string>

#include "run/install_window.h"
#include "script/kest_files_record.h"

namespace kest {

// Sentinel of ResolveDestination: the user cancelled the destination question.
extern const char* const CANCEL_INSTALL;

extern const char* const kDestinationErrorMessage;
extern const char* const kRegistryErrorMessage;

// The group's destination directory (ending in a backslash) as found and confirmed, PATH_ERROR
// after the error has been reported, or CANCEL_INSTALL.
std::string ResolveDestination(const CInstallWindow& window, CKestFilesRecord& record);

// The steps of ResolveDestination that a check before a run takes too:
// the message of a destination that cannot be found (the registry message for a group found from
// the registry, else the destination message);
const char* DestinationNotFoundMessage(const CKestFilesRecord& record);
// the user's confirmation, when the group's details ask for it: `path` (the proposed one) becomes
// the answer, which the details keep. False when the question was cancelled.
bool ConfirmDestination(IInstallQuestions& questions, CKestFilesRecord& record, std::string& path);

}  // namespace kest
