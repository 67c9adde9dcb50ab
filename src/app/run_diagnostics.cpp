/*
 * Builds the texts that describe a run in a log: a header with the facts of the session, and a
 * closing line that explains the exit code. A fact that System() returns empty is shown as
 * "unknown", so its header line is present either way.
 */
#include "app/run_diagnostics.h"

#include "app/app_main.h"
#include "kest_version.h"
#include "platform/platform.h"

namespace kest {

namespace {

std::string OrUnknown(const std::string& fact) { return fact.empty() ? "unknown" : fact; }

}  // namespace

std::string LogHeaderText(const std::string& commandLine) {
    ISystem& system = System();
    const std::string started = system.FormatLocalTime("%Y-%m-%d %H:%M:%S");
    // Lines are separated by a bare LF with none at the end, which suits CLogFile::WriteBox but
    // not WriteLines, which writes its text as it is.
    return "KestUnpack " KEST_VERSION_DISPLAY " log, started " + OrUnknown(started) +
           " (local time)\n"
           "Command line: " +
           commandLine + "\nAccount: " + OrUnknown(system.AccountName()) +
           "\nSetup folder: " + OrUnknown(system.CurrentDirectory()) +
           "\nSystem: " + OrUnknown(system.OperatingSystemVersion());
}

std::string ExitCodeMeaning(int exitCode) {
    switch (exitCode) {
        case KEST_EXIT_SUCCESS:
            return "the installation succeeded";
        case KEST_EXIT_CANCELLED:
            return "the installation was cancelled";
        case KEST_EXIT_FAILURE:
            return "the installation failed";
        case KEST_EXIT_ANOTHER_RUN:
            return "another run is using this setup folder";
        case KEST_EXIT_BAD_COMMAND_LINE:
            return "the command line is invalid";
        case KEST_EXIT_RESTART_NEEDED:
            return "installed; Windows must be restarted to complete the installation";
        default:
            return "unknown exit code";
    }
}

std::string ExitLineText(int exitCode) {
    // For 1603 this gives "Exit code 1603: the installation failed."
    return "Exit code " + std::to_string(exitCode) + ": " + ExitCodeMeaning(exitCode) + ".";
}

}  // namespace kest
