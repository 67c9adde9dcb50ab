/*
 * Formats task lines and passes them to the reports interface; ReportError builds on PostTaskError
 * and adds the result and an optional error box.
 */
#include "run/status_messages.h"

#include "platform/platform.h"
#include "run/setup_messages.h"

namespace kest {

void PostTaskBegin(IInstallReports& reports, std::string text) {
    // Changes plain ASCII letters only, whatever the locale: "copying x" becomes "Copying x",
    // while empty text is left alone.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = text[0] - 'a' + 'A';
    reports.TaskBegun(text + "\r\n");
}

void PostTaskEnd(IInstallReports& reports, std::string text) {
    reports.TaskEnded("Finished " + text + "\r\n");
}

void PostTaskError(IInstallReports& reports, std::string text) {
    reports.TaskFailed("Error " + text + "\r\n");
}

void ReportError(IInstallReports& reports, std::string taskText, std::string messageText) {
    PostTaskError(reports, std::move(taskText));
    reports.Finished(SETUP_RESULT_ERROR_REPORTED, false);
    if (!messageText.empty()) reports.ShowErrorBox(messageText);
}

}  // namespace kest
