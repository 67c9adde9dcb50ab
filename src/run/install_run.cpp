#include "run/install_run.h"

#include <cstdio>
#include <memory>

#include "platform/platform.h"
#include "run/file_group_install.h"
#include "run/setup_messages.h"
#include "run/status_messages.h"
#include "script/client_kest_script.h"
#include "script/script_diagnostic.h"
#include "text/path_text.h"

const char* const kScriptFileName = "Setup.qsx";
const char* const kParseErrorMessage =
    "An error occured while trying to parse the setup file\n"
    "please ensure that you have a complete and uncorrupted set of setup files\n"
    "If this problem persists, please contact Harnor LTD.";

namespace {

const char* const kRunTaskName = "parsing setup file";

// "Finisher 1.0.0.1 - parsing setup file"; without a version resource, "Finisher - parsing ...".
std::string BannerText() {
    std::string banner = GetExecutableBaseName();
    const std::string version = GetModuleVersionString();
    if (!version.empty()) banner += " " + version;
    return banner + " - " + kRunTaskName;
}

// Deletes every listed source and the script, but never a file that a group has installed
// (a destination in the setup folder makes its targets sources too).
void DeleteSetupFiles(const CKestFilesRecordList& records, const CInstalledTargets& installed) {
    kest::IFileSystem& files = kest::Files();
    for (const auto& record : records) {
        for (const std::string& name : record->GetFiles()) {
            if (!installed.Contains(name)) files.RemoveFile(name);
        }
    }
    if (!installed.Contains(kScriptFileName)) files.RemoveFile(kScriptFileName);
}

}  // namespace

bool RunInstall(IInstallWindow& window) {
    PostTaskMessage(window, WM_SETUP_TASK_BEGIN, BannerText());

    CClientKestScript script;
    CScriptDiagnostic diagnostic;
    script.SetDiagnostic(&diagnostic);
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> records;
    if (!script.LoadScript(kScriptFileName, creator, records) || !records) {
        ReportError(window, kRunTaskName, kParseErrorMessage);
        // The box keeps the given message; the log file also learns the reader's cause.
        window.Note(ScriptDiagnosticText(diagnostic, kScriptFileName));
        return false;
    }
    PostTaskMessage(window, WM_SETUP_TASK_END,
                    std::string(kRunTaskName) + " - Script created by " + creator);
    window.TaskCount(static_cast<unsigned>(records->size() + 1));

    int result = SETUP_RESULT_SUCCESS;
    CRunState state;
    for (const auto& record : *records) {
        // A stop asked for during the last group is honoured before the next one begins.
        if (window.StopRequested()) {
            result = SETUP_RESULT_CANCELLED;
            break;
        }
        result = InstallFileGroup(window, *record, state);
        if (result != SETUP_RESULT_SUCCESS) break;
    }

    DeleteSetupFiles(*records, state.installed);
    window.Finished(result, result == SETUP_RESULT_SUCCESS && state.restartNeeded);
    return true;
}

unsigned InstallThreadProc(void* param) {
    IInstallWindow* window = static_cast<IInstallWindow*>(param);
    if (!window) return 0;
    try {
        return RunInstall(*window) ? 1 : 0;
    } catch (...) {
        // Out of memory or the like: the window still learns that the run has ended.
        window->Finished(SETUP_RESULT_GROUP_FAILED, false);
        return 0;
    }
}

std::string GetExecutableBaseName() { return BaseNameOfPath(kest::System().ModuleFileName()); }

std::string ProgramCaption() {
    const std::string name = GetExecutableBaseName();
    return name.empty() ? std::string("KestUnpack") : name;
}

std::string GetModuleVersionString() {
    std::uint16_t version[4] = {0, 0, 0, 0};
    if (!kest::System().ModuleProductVersion(version)) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", version[0], version[1], version[2], version[3]);
    return text;
}
