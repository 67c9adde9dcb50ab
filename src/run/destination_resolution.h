// Deciding a file group's destination directory: from its details, confirmed by the user when the
// details ask for it, then validated (and created).
#pragma once

#include <string>

#include "run/install_window.h"
#include "script/kest_files_record.h"

// Sentinel of ResolveDestination: the user cancelled the destination question.
extern const char* const CANCEL_INSTALL;

extern const char* const kDestinationErrorMessage;
extern const char* const kRegistryErrorMessage;

// The group's destination directory (ending in a backslash), PATH_ERROR after the error has been
// reported, or CANCEL_INSTALL.
std::string ResolveDestination(IInstallWindow& window, CKestFilesRecord& record);
