#include "run/destination_resolution.h"

#include "paths/dest_path_details.h"
#include "paths/registry_location.h"
#include "run/setup_messages.h"
#include "run/status_messages.h"
#include "text/directory_path.h"

namespace kest {

const char* const CANCEL_INSTALL = "CANCEL_INSTALL";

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

namespace {

bool IsRegistryKind(const CKestFilesRecord& record) {
    const CDestPathDetails* details = record.GetDetails();
    return details && details->Kind() == CDestKind::Relative;
}

}  // namespace

const char* DestinationNotFoundMessage(const CKestFilesRecord& record) {
    return IsRegistryKind(record) ? kRegistryErrorMessage : kDestinationErrorMessage;
}

bool ConfirmDestination(IInstallQuestions& questions, CKestFilesRecord& record, std::string& path) {
    CDestPathDetails* details = record.GetDetails();
    if (!details->ConfirmPath()) return true;
    std::string chosen;
    if (!questions.AskDestination(record.GetGroupName(), path, chosen)) return false;
    // The stop question may have been answered while the dialog was open: nothing is created
    // after a stop.
    if (questions.StopRequested()) return false;
    // Whatever the window gave, the path names a directory: file names are appended to it.
    path = CDirectoryPath(chosen).Text();
    details->SetPath(path);
    return true;
}

std::string ResolveDestination(const CInstallWindow& window, CKestFilesRecord& record) {
    CDestPathDetails* details = record.GetDetails();
    std::string taskText = "getting destination path ";
    if (IsRegistryKind(record)) taskText += "from the registry";
    PostTaskBegin(window.reports, taskText);

    std::string path = details ? details->GetPath() : std::string(PATH_ERROR);
    if (path == PATH_ERROR) {
        // The box keeps its text; the log file also learns what was wrong with the location.
        if (IsRegistryKind(record)) {
            const auto& relative = static_cast<const CRelativePathDetails&>(*details);
            const std::string problem =
                RegistryLocationProblem(relative.GetLocRegKey(), relative.GetLocRegEntry());
            if (!problem.empty()) window.reports.Note(problem);
        }
        ReportError(window.reports, taskText, DestinationNotFoundMessage(record));
        return PATH_ERROR;
    }
    PostTaskEnd(window.reports, taskText);

    if (!ConfirmDestination(window.questions, record, path)) return CANCEL_INSTALL;
    return path;
}

}  // namespace kest
