// The worker's side of the status messages: formatting a task line and reporting it, and
// reporting an error. (A system error's text comes from ErrorText, platform/system_error.h.)
#pragma once

#include <string>

#include "run/install_window.h"

namespace kest {

// Report a task begun, ended or failed with the task's log line: the text with its first ASCII letter
// upper-cased for a begin, "Finished " + text for an end, "Error " + text for an error; each
// line ends in CR LF.
void PostTaskBegin(IInstallReports& reports, std::string text);
void PostTaskEnd(IInstallReports& reports, std::string text);
void PostTaskError(IInstallReports& reports, std::string text);

// Reports a failed task: its error line, the result SETUP_RESULT_ERROR_REPORTED, and
// (when `messageText` is not empty) an error box, in that order.
void ReportError(IInstallReports& reports, std::string taskText, std::string messageText);

}  // namespace kest
