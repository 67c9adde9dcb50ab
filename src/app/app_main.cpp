#include "app/app_main.h"

#include <optional>

#include "app/command_line.h"
#include "app/headless_window.h"
#include "app/log_details.h"
#include "app/log_file.h"
#include "app/recover_run.h"
#include "app/run_diagnostics.h"
#include "app/run_event.h"
#include "app/setup_folder_lock.h"
#include "app/setup_script_facts.h"
#include "app/switch_decorators.h"
#include "app/system_error_recorder.h"
#include "app/whatif_run.h"
#include "platform/platform.h"
#include "run/install_run.h"
#include "run/loaded_script.h"
#include "run/setup_messages.h"

namespace kest {

const char* const kNoWindowMessage =
    "The installation window could not be opened, so nothing was installed: ";

const char* const kAnotherRunMessage =
    "Another KestUnpack is running in this setup folder, so nothing was checked. Run /WHATIF "
    "again when that installation has ended.";

const char* const kNoDesktopMessage =
    "Nobody can see this installation's window and questions: the program runs without an "
    "interactive desktop (as a service, or under the System account of a deployment tool), so "
    "nothing was installed. Start it there with /SILENT or /VERYSILENT.";

namespace {

// The run with the switches' decorators around whichever window it is given. It keeps the
// result that the run returns: the one place the exit code comes from.
class CConfiguredRun {
  public:
    CConfiguredRun(const CCommandLine& options, CLogFile& log, CSystemErrorRecorder& errors,
                   CLoadedScript& script)
        : m_options(options), m_log(log), m_errors(errors), m_script(script) {}

    // `window`: whom the run may ask, or none. `unattended`: questions are answered without a
    // dialog even when /DIR is not given.
    void Run(IInstallReports& reports, IInstallQuestions* window, bool unattended) {
        CSwitchAnswers answers(window, m_options.dir, unattended);
        IInstallReports* outer = &reports;

        std::optional<CBoxSuppressor> suppressing;
        if (m_options.BoxesSuppressed()) outer = &suppressing.emplace(*outer);

        std::optional<CLoggingDecorator> logging;
        std::optional<CDetailLogger> details;
        if (m_log.IsOpen()) {
            outer = &logging.emplace(*outer, m_log, &m_errors);
            outer = &details.emplace(*outer, m_log);
        }

        CInstallWindow run{*outer, answers};
        m_exitCode =
            ExitCodeFor(RunInstallGuarded(run, m_script, PlanRequestFor(m_options, m_log)));
        if (details) details->RunEnded(m_exitCode);
    }

    int ExitCode() const { return m_exitCode; }

  private:
    const CCommandLine& m_options;
    CLogFile& m_log;
    CSystemErrorRecorder& m_errors;
    CLoadedScript& m_script;
    // A run that never started, or ended without a result, has failed.
    int m_exitCode = KEST_EXIT_FAILURE;
};

// The folder that holds the running program, ending in a backslash; empty when it is not known.
std::string ProgramFolder() {
    const std::string program = System().ModuleFileName();
    const std::size_t backslash = program.find_last_of("\\/");
    return backslash == std::string::npos ? std::string() : program.substr(0, backslash + 1);
}

// One run of the program after its command line has been read: the log's last line and the
// event-log entry are added to whatever way the run ends.
class CProgramRun {
  public:
    CProgramRun(const std::string& commandLine, CCommandLine& options, IAppShell& shell)
        : m_commandLine(commandLine), m_options(options), m_shell(shell) {}

    int Run() {
        const int exitCode = RunUpToTheEnd();
        if (m_log.IsOpen()) m_log.WriteBox(ExitLineText(exitCode));
        // /WHATIF changes nothing and installs nothing: no entry for it.
        if (!m_options.whatIf) {
            ReportRunEvent(RunEventFor(exitCode, m_setupFolder, m_script.creator,
                                       m_log.IsOpen() ? m_log.Path() : std::string()));
        }
        return exitCode;
    }

  private:
    // A box when someone can see it; the text on the console for /WHATIF. Returns `exitCode`.
    int Refuse(const std::string& text, int exitCode) {
        if (!m_options.BoxesSuppressed() && System().HasInteractiveDesktop()) {
            m_shell.ShowMessage(text, true);
        }
        if (m_options.whatIf) m_shell.PrintToConsole(WhatIfRefusalText(m_options, exitCode, text));
        return exitCode;
    }

    // /WHATIF says why it planned nothing, on the console and in /LOG. The run that holds the
    // folder may be writing the very file that /LOG names here: the lines are added to it, never
    // written over it. A name in the setup folder gets nothing, as always.
    void ReportAnotherRun() {
        m_shell.PrintToConsole(
            WhatIfRefusalText(m_options, KEST_EXIT_ANOTHER_RUN, kAnotherRunMessage));
        if (!m_options.WantsLog()) return;
        std::string error;
        std::string path;
        if (m_options.logToTemp) {
            if (!m_log.CreateInTemp(path, error)) return;
        } else if (IsDeviceName(m_options.logFile) || !IsInSetupFolder(m_options.logFile)) {
            if (!m_log.Append(m_options.logFile, error)) return;
        } else {
            return;
        }
        m_log.WriteBox(LogHeaderText(m_commandLine));
        m_log.WriteBox(kAnotherRunMessage);
    }

    int RunUpToTheEnd() {
        if (m_options.exeFolder) {
            const std::string folder = ProgramFolder();
            // (An empty folder: the program's own path could not be had.)
            const CResult changed = folder.empty()
                                        ? CResult::Failure(kFilePathNotFound, "GetModuleFileName")
                                        : System().ChangeCurrentDirectory(folder);
            if (!changed) {
                return Refuse("The folder of KestUnpack.exe (" + folder +
                                  ") cannot be made the setup folder, so nothing was installed: " +
                                  ErrorText(changed.Error(), CErrorTextForm::OneLine),
                              KEST_EXIT_FAILURE);
            }
        }
        m_setupFolder = System().CurrentDirectory();

        // The silent modes never wait for a click that nobody can give: where no desktop is
        // seen (a service, a deployment under the System account), their boxes are dropped.
        if (m_options.mode != CRunMode::Window && !m_options.BoxesSuppressed() &&
            !System().HasInteractiveDesktop()) {
            m_options.suppressMsgBoxes = true;
        }

        // A second run in this setup folder leaves everything, the log included, to the first.
        CSetupFolderLock folderLock;
        if (!folderLock.Take()) {
            if (m_options.whatIf) ReportAnotherRun();
            return KEST_EXIT_ANOTHER_RUN;
        }

        // The numbers of the system errors whose texts the run reports, for the log; from the
        // script's reading on, which may quote one.
        CSystemErrorRecorder errors(System());
        CScopedPlatform recording(nullptr, nullptr, &errors);
        // The script is read once, here: the log's checks, the plan and the run take it.
        m_script = LoadSetupScript();
        std::string error;
        const CLogOpening logOpening =
            m_options.WantsLog()
                ? OpenRequestedLog(m_options, KnownTargets(m_script, m_options), m_log, error)
                : CLogOpening::Opened;
        if (logOpening != CLogOpening::Opened) {
            return Refuse(error, logOpening == CLogOpening::Failed ? KEST_EXIT_FAILURE
                                                                   : KEST_EXIT_BAD_COMMAND_LINE);
        }
        if (m_log.IsOpen()) m_log.WriteBox(LogHeaderText(m_commandLine));

        if (m_options.recover) return RunRecover(m_options, m_log, m_shell);
        if (m_options.whatIf) return RunWhatIf(m_options, m_script, m_log, m_shell);
        return RunInstallation(errors);
    }

    int RunInstallation(CSystemErrorRecorder& errors) {
        CConfiguredRun run(m_options, m_log, errors, m_script);
        std::string error;
        if (m_options.mode == CRunMode::VerySilent) {
            RunHeadless(m_shell, false,
                        [&](IInstallReports& reports) { run.Run(reports, nullptr, true); });
            return run.ExitCode();
        }
        const bool silent = m_options.mode == CRunMode::Silent;
        // The plain mode asks its questions in boxes and dialogs: where nobody sees them it
        // would wait until the deployment tool gives up. Nothing is installed or deleted.
        if (!silent && !System().HasInteractiveDesktop()) {
            if (m_log.IsOpen()) m_log.WriteBox(kNoDesktopMessage);
            return KEST_EXIT_FAILURE;
        }
        const CWindowRun inWindow = [&](IInstallReports& reports, IInstallQuestions& questions) {
            run.Run(reports, &questions, silent);
        };
        if (m_shell.RunProgressWindow(inWindow, silent, error)) {
            return run.ExitCode();
        }
        if (silent) {
            // /SILENT asks nothing anyway: without its window the run goes on unattended.
            RunHeadless(m_shell, false,
                        [&](IInstallReports& reports) { run.Run(reports, nullptr, true); });
            return run.ExitCode();
        }
        // The plain mode must be able to ask its questions: without a window nothing is
        // installed and nothing is deleted.
        const std::string text = kNoWindowMessage + error;
        if (m_log.IsOpen()) m_log.WriteBox(text);
        m_shell.ShowMessage(text, true);
        return KEST_EXIT_FAILURE;
    }

    const std::string& m_commandLine;
    CCommandLine& m_options;
    IAppShell& m_shell;
    std::string m_setupFolder;
    CLoadedScript m_script;
    CLogFile m_log;
};

int Main(const std::string& commandLine, IAppShell& shell) {
    CCommandLine options;
    std::string error;
    if (!ParseCommandLine(commandLine, options, error)) {
        if (!options.BoxesSuppressed() && System().HasInteractiveDesktop()) {
            shell.ShowMessage(error + "\n\n" + kUsageText, true);
        }
        if (options.whatIf) {
            shell.PrintToConsole(WhatIfRefusalText(options, KEST_EXIT_BAD_COMMAND_LINE, error));
        }
        return KEST_EXIT_BAD_COMMAND_LINE;
    }
    if (options.help) {
        if (System().HasInteractiveDesktop()) {
            shell.ShowMessage(kUsageText, false);
        } else {
            shell.PrintToConsole(std::string(kUsageText) + "\r\n");
        }
        return KEST_EXIT_SUCCESS;
    }
    CProgramRun run(commandLine, options, shell);
    return run.Run();
}

}  // namespace

int KestUnpackMain(const std::string& commandLine, IAppShell& shell) {
    try {
        return Main(commandLine, shell);
    } catch (...) {
        return KEST_EXIT_FAILURE;
    }
}

}  // namespace kest
