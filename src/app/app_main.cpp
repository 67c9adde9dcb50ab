#include "app/app_main.h"

#include <functional>
#include <optional>

#include "app/command_line.h"
#include "app/headless_window.h"
#include "app/install_window_decorators.h"
#include "app/log_file.h"
#include "app/setup_folder_lock.h"
#include "run/install_run.h"
#include "run/setup_messages.h"

namespace {

int ExitCodeFor(int lastResult, bool stopRequested) {
    if (lastResult == SETUP_RESULT_SUCCESS) return KEST_EXIT_SUCCESS;
    if (lastResult == SETUP_RESULT_CANCELLED) return KEST_EXIT_CANCELLED;
    if (lastResult < 0 && stopRequested) return KEST_EXIT_CANCELLED;
    return KEST_EXIT_FAILURE;
}

// The run with the switches' wrappers around whichever window it is given.
class CConfiguredRun {
  public:
    CConfiguredRun(const CCommandLine& options, CLogFile& log) : m_options(options), m_log(log) {}

    // `unattended`: questions are answered without a dialog even when /DIR is not given.
    void Run(IInstallWindow& window, bool unattended) {
        m_started = true;
        CResultTracker tracker(window);
        IInstallWindow* outer = &tracker;

        std::optional<CSuppressingWindow> suppressing;
        if (m_options.BoxesSuppressed()) outer = &suppressing.emplace(*outer);

        std::optional<CAnsweringWindow> answering;
        if (m_options.hasDir || unattended) {
            outer = &answering.emplace(*outer, m_options.hasDir, m_options.dir);
        }

        std::optional<CLoggingWindow> logging;
        if (m_log.IsOpen()) outer = &logging.emplace(*outer, m_log);

        InstallThreadProc(outer);
        m_lastResult = tracker.LastResult();
        m_stopRequested = tracker.StopWasRequested();
    }

    bool Started() const { return m_started; }
    int LastResult() const { return m_lastResult; }
    bool StopRequested() const { return m_stopRequested; }

  private:
    const CCommandLine& m_options;
    CLogFile& m_log;
    bool m_started = false;
    int m_lastResult = -1;
    bool m_stopRequested = false;
};

int Main(const std::string& commandLine, IAppShell& shell) {
    CCommandLine options;
    std::string error;
    if (!ParseCommandLine(commandLine, options, error)) {
        if (!options.BoxesSuppressed()) {
            shell.ShowMessage(error + "\n\n" + kUsageText, true);
        }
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
        return logOpening == CLogOpening::InSetupFolder ? KEST_EXIT_BAD_COMMAND_LINE
                                                        : KEST_EXIT_FAILURE;
    }

    CConfiguredRun run(options, log);
    int windowResult = -1;
    if (options.mode != CRunMode::VerySilent) {
        const bool silent = options.mode == CRunMode::Silent;
        windowResult = shell.RunProgressWindow(
            [&](IInstallWindow& window) { run.Run(window, silent); }, silent);
    }
    if (!run.Started()) {
        // No progress window on this platform (or /VERYSILENT): the run goes on without one,
        // taking every proposed destination. Only the plain mode shows the success box.
        const bool showSuccessBox = options.mode == CRunMode::Window;
        windowResult = RunHeadless(shell, showSuccessBox,
                                   [&](IInstallWindow& window) { run.Run(window, true); });
    }
    const int lastResult = run.LastResult() >= 0 ? run.LastResult() : windowResult;
    return ExitCodeFor(lastResult, run.StopRequested());
}

}  // namespace

int KestUnpackMain(const std::string& commandLine, IAppShell& shell) {
    try {
        return Main(commandLine, shell);
    } catch (...) {
        return KEST_EXIT_FAILURE;
    }
}
