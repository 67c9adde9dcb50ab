/*
 * Turns an exit code into an event-log entry and hands it to the system service; building the
 * entry touches no log, and only ReportRunEvent writes.
 */
#include "app/run_event.h"

#include "app/app_main.h"
#include "app/run_diagnostics.h"
#include "kest_version.h"

namespace kest {

CRunEvent RunEventFor(int exitCode, const std::string& setupFolder, const std::string& creator,
                      const std::string& logPath) {
    // Failure is the default: a code that matches none of the branches below stays an Error with
    // id 1003.
    CRunEvent event{CEventType::Error, KEST_EVENT_FAILED, std::string()};
    if (exitCode == KEST_EXIT_SUCCESS) {
        event = {CEventType::Information, KEST_EVENT_SUCCEEDED, std::string()};
    } else if (exitCode == KEST_EXIT_RESTART_NEEDED) {
        event = {CEventType::Warning, KEST_EVENT_RESTART_NEEDED, std::string()};
    } else if (exitCode == KEST_EXIT_CANCELLED) {
        event = {CEventType::Warning, KEST_EVENT_CANCELLED, std::string()};
    }
    // Set after the branches, since each of them replaces the whole event, text included.
    event.text = "KestUnpack " KEST_VERSION_TEXT ": " + ExitLineText(exitCode) +
                 "\r\nSetup folder: " + (setupFolder.empty() ? "unknown" : setupFolder);
    if (!creator.empty()) event.text += "\r\nScript created by: " + creator;
    if (!logPath.empty()) event.text += "\r\nLog: " + logPath;
    return event;
}

void ReportRunEvent(const CRunEvent& event) {
    (void)System().ReportApplicationEvent("KestUnpack", event.type, event.id, event.text);
}

}  // namespace kest
