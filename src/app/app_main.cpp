#include "app/app_main.h"

#include <optional>

#include "app/command_line.h"
#include "app/headless_window.h"
#include "app/log_file.h"
#include "app/setup_folder_lock.h"
#include "app/switch_decorators.h"
#include "app/whatif_run.h"
#include "run/install_run.h"
#include "run/setup_messages.h"

const char* const kNoWindowMessage =
    "The installation window could not be opened, so nothing was installed: ";

namespace {

int ExitCodeFor(int lastResult, bool restartNeeded, bool stopRequested) {
    if (lastResult == SETUP_RESULT_SUCCESS)
        return restartNeeded ? KEST_EXIT_RESTART_NEEDED : KEST_EXIT_SUCCESS;
    if (lastResult == SETUP_RESULT_CANCELLED) return KEST_EXIT_CANCELLED;
    if (lastResult < 0 && stopRequested) return KEST_EXIT_CANCELLED;
    return KEST_EXIT_FAILURE;
}

// The run with the switches' decorators around whichever window it is given. It keeps the
// run's result: the one place the exit code comes from.
class CConfiguredRun {
  public:
    CConfiguredRun(const CCommandLine& options, CLogFile& log) : m_options(options), m_log(log) {}

    // `window`: whom the run may ask, or none. `unattended`: questions are answered without a
    // dialog even when /DIR is not given.
    void Run(IInstallReports& reports, IInstallQuestions* window, bool unattended) {
        CSwitchAnswers answers(window, m_options.hasDir, m_options.dir, unattended);
        CRunResultTracker tracker(reports, answers);
        IInstallReports* outer = &tracker;

        std::optional<CBoxSuppressor> suppressing;
        if (m_options.BoxesSuppressed()) outer = &suppressing.emplace(*outer);

        std::optional<CLoggingDecorator> logging;
        if (m_log.IsOpen()) outer = &logging.emplace(*outer, m_log);

        CInstallWindow run{*outer, tracker};
        InstallThreadProc(&run);
        m_exitCode =
            ExitCodeFor(tracker.LastResult(), tracker.RestartNeeded(), tracker.StopWasRequested());
    }

    int ExitCode() const { return m_exitCode; }

  private:
    const CCommandLine& m_options;
    CLogFile& m_log;
    // A run that never started, or ended without a result, has failed.
    int m_exitCode = KEST_EXIT_FAILURE;
};

int Main(const std::string& commandLine, IAppShell& shell) {
    CCommandLine options;
    std::string error;
    if (!ParseCommandLine(commandLine, options, error)) {
        if (!options.BoxesSuppressed()) {
            shell.ShowMessage(error + "\n\n" + kUsageText, true);
        }
        if (options.whatIf) shell.PrintToConsole(error + "\r\n");
        return KEST_EXIT_BAD_COMMAND_LINE;
    }
    if (options.help) {
        shell.ShowMessage(kUsageText, false);
        return KEST_EXIT_SUCCESS;
    }

    // A second run in this setup folder leaves everything, the log included, to the first.
    CSetupFolderLock folderLock;
    if (!folderLock.Take()) return KEST_EXIT_ANOTHER_RUN;

    CLogFile log;
    const CLogOpening logOpening =
        options.WantsLog() ? OpenRequestedLog(options, log, error) : CLogOpening::Opened;
    if (logOpening != CLogOpening::Opened) {
        if (!options.BoxesSuppressed()) shell.ShowMessage(error, true);
        if (options.whatIf) shell.PrintToConsole(error + "\r\n");
        return logOpening == CLogOpening::InSetupFolder ? KEST_EXIT_BAD_COMMAND_LINE
                                                        : KEST_EXIT_FAILURE;
    }
    if (options.whatIf) return RunWhatIf(options, log, shell);

    CConfiguredRun run(options, log);
    if (options.mode == CRunMode::VerySilent) {
        RunHeadless(shell, false,
                    [&](IInstallReports& reports) { run.Run(reports, nullptr, true); });
        return run.ExitCode();
    }
    const bool silent = options.mode == CRunMode::Silent;
    const CWindowRun inWindow = [&](IInstallReports& reports, IInstallQuestions& questions) {
        run.Run(reports, &questions, silent);
    };
    if (shell.RunProgressWindow(inWindow, silent, error)) {
        return run.ExitCode();
    }
    if (silent) {
        // /SILENT asks nothing anyway: without its window the run goes on unattended.
        RunHeadless(shell, false,
                    [&](IInstallReports& reports) { run.Run(reports, nullptr, true); });
        return run.ExitCode();
    }
    // The plain mode must be able to ask its questions: without a window nothing is installed
    // and nothing is deleted.
    const std::string text = kNoWindowMessage + error;
    if (log.IsOpen()) log.WriteBox(text);
    shell.ShowMessage(text, true);
    return KEST_EXIT_FAILURE;
}

}  // namespace

int KestUnpackMain(const std::string& commandLine, IAppShell& shell) {
    try {
        return Main(commandLine, shell);
    } catch (...) {
        return KEST_EXIT_FAILURE;
    }
}
