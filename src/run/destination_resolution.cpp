/*
 * Finds the directory a file group goes to and lets the user change it. LookUpDestination reads
 * the record's details into a CDestinationLookup; when it fails, `fromRegistry` still tells
 * DestinationNotFoundMessage which text to give. PlannedAnswer and ConfirmDestination both pass
 * their path through CDirectoryPath, so the same input gives the same text in a plan and in an
 * answer. ConfirmDestination changes the details, so the lookup has to come first.
 */
#include "run/destination_resolution.h"

#include "paths/dest_path_details.h"
#include "paths/registry_location.h"
#include "text/directory_path.h"

namespace kest {

const char* const kDestinationErrorMessage =
    "Error - Could not locate the destination directory.\n"
    "please ensure that you have a complete and uncorrupted set of setup files.\n"
    "If this problem persists, please reinstall the parent application.\n"
    "If the problem still persists then please contact Harnor LTD.";

const char* const kRegistryErrorMessage =
    "Error - Could not locate the required destination directory registry entry.\n"
    "please ensure that you have a complete and uncorrupted set of setup files.\n"
    "If this problem persists, please reinstall the parent application.\n"
    "If the problem still persists then please contact Harnor LTD.";

CDestinationLookup LookUpDestination(const CKestFilesRecord& record) {
    CDestinationLookup lookup;
    CDestPathDetails* details = record.GetDetails();
    if (!details) return lookup;
    lookup.confirm = details->ConfirmPath();
    if (details->Kind() != CDestKind::Relative) {
        lookup.path = details->GetPath();
        lookup.found = lookup.path != PATH_ERROR;
        // PATH_ERROR is a marker value, cleared so that no caller takes it for a path.
        if (!lookup.found) lookup.path.clear();
        return lookup;
    }
    lookup.fromRegistry = true;
    // The cast relies on the test above: every other kind has already returned.
    const auto& relative = static_cast<const CRelativePathDetails&>(*details);
    lookup.location = relative.LookupRegistryLocation();
    if (lookup.location == PATH_ERROR) {
        lookup.location.clear();
        // Only a failed lookup asks again, for the log's reason.
        lookup.problem =
            RegistryLocationProblem(relative.GetLocRegKey(), relative.GetLocRegEntry());
        return lookup;
    }
    lookup.found = true;
    // Joined without a separator, so the backslash must come from one of the two parts.
    lookup.path = lookup.location + relative.GetSubDir();
    return lookup;
}

const char* DestinationNotFoundMessage(const CDestinationLookup& lookup) {
    return lookup.fromRegistry ? kRegistryErrorMessage : kDestinationErrorMessage;
}

std::string PlannedAnswer(const std::optional<std::string>& dirAnswer,
                          const std::string& proposed) {
    // An answer that is present but empty still wins over the proposed path.
    return CDirectoryPath(dirAnswer ? *dirAnswer : proposed).Text();
}

bool ConfirmDestination(IInstallQuestions& questions, CKestFilesRecord& record, std::string& path) {
    // Not checked for null: call this only after a successful lookup, which a record without
    // details never gives.
    CDestPathDetails* details = record.GetDetails();
    if (!details->ConfirmPath()) return true;
    std::string chosen;
    // On either false return, `path` and the details keep their earlier values.
    if (!questions.AskDestination(record.GetGroupName(), path, chosen)) return false;
    // The stop question may have been answered while the dialog was open: nothing is created
    // after a stop.
    if (questions.StopRequested()) return false;
    // Whatever the window gave, the path names a directory: file names are appended to it.
    path = CDirectoryPath(chosen).Text();
    details->SetPath(path);
    return true;
}

}  // namespace kest
