#include "run/install_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "paths/path_rules.h"
#include "platform/platform.h"
#include "run/cleanup_marker.h"
#include "run/file_group_install.h"
#include "run/setup_messages.h"
#include "run/status_messages.h"
#include "text/mbcs_search.h"
#include "text/path_text.h"

namespace kest {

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

// Deletes a setup file, read-only or not. A file that stays is named in the log file. The
// read-only mark is cleared only when the delete is refused: setup files copied from a disc have
// it, most have not, and it costs a call per file.
void DeleteSetupFile(const CInstallWindow& window, const std::string& name) {
    IFileSystem& files = Files();
    CResult removed = files.RemoveFile(name);
    if (removed) return;
    if (removed.Code() == kFileAccessDenied) {
        BestEffort(files.SetNormalAttributes(name));
        removed = files.RemoveFile(name);
        if (removed) return;
    }
    const std::uint32_t error = removed.Code();
    if (error == kFileNotFound || error == kFilePathNotFound) return;
    window.reports.Note("The setup file " + name + " could not be deleted: " +
                        ErrorText(removed.Error(), CErrorTextForm::OneLine));
}

// Deletes `names` (the script last), then the sub-folders that the script's names have emptied.
void DeleteSetupFiles(const CInstallWindow& window, const std::vector<std::string>& names,
                      const std::vector<std::string>& subFolders) {
    for (const std::string& name : names) {
        if (name != kScriptFileName) DeleteSetupFile(window, name);
    }
    // Only emptied folders go; one that still holds files stays.
    for (const std::string& folder : subFolders) BestEffort(Files().RemoveEmptyDirectory(folder));
    for (const std::string& name : names) {
        if (name == kScriptFileName) DeleteSetupFile(window, name);
    }
}

// Finishes the clean-up of a run that was killed during it, with the names that run chose, and
// gives that run's result; none when there is none to finish. A marker that may not be acted on
// is removed, and the run goes on as if there were none.
std::optional<CRunResult> FinishEarlierCleanUp(const CInstallWindow& window) {
    const CMarkerReading reading = ReadCleanUpMarker();
    if (reading.verdict != CMarkerVerdict::Finish) {
        if (!reading.reason.empty()) {
            window.reports.Note("A clean-up marker " + std::string(kCleanUpMarker) +
                                " was found and not used: " + reading.reason + ".");
        }
        if (reading.verdict == CMarkerVerdict::Discard) RemoveCleanUpMarker();
        return std::nullopt;
    }
    const CCleanUpMarker& marker = reading.marker;
    const std::string text = "finishing the clean-up of an earlier run";
    PostTaskBegin(window.reports, text);
    DeleteSetupFiles(window, marker.names, marker.subFolders);
    RemoveCleanUpMarker();  // where it stays, the next start finishes this clean-up again
    PostTaskEnd(window.reports, text);
    const CRunResult earlier{true, marker.result,
                             marker.result == SETUP_RESULT_SUCCESS && marker.restartNeeded};
    window.reports.Finished(earlier.result, earlier.restartNeeded);
    return earlier;
}

// Marks the clean-up as begun, so that a run killed during it is finished by the next start. The
// marker is bound to the script that is about to be deleted; without a whole marker there is
// none, and the clean-up goes on all the same.
void BeginCleanUp(const CCleanUpMarker& marker) {
    RemoveCleanUpMarker();
    std::string script;
    if (!Files().ReadWholeFile(kScriptFileName, script)) return;
    BestEffort(WriteCleanUpMarker(FormatCleanUpMarker(marker, IdentityOfScript(script))));
}

}  // namespace

std::vector<std::string> SetupFilesToDelete(const CKestFilesRecordList& records,
                                            const CInstalledTargets& installed) {
    std::vector<std::string> names;
    for (const auto& record : records) {
        for (const std::string& name : record->GetFiles()) {
            // One spelling of each name ("/" as "\"), as the clean-up marker records it.
            if (!installed.Contains(name)) names.push_back(InstalledName(name));
        }
    }
    if (!installed.Contains(kScriptFileName)) names.push_back(kScriptFileName);
    return names;
}

CRunResult RunInstall(const CInstallWindow& window, CLoadedScript& script,
                      const CPlanRequest& request) {
    PostTaskBegin(window.reports, BannerText());
    if (const std::optional<CRunResult> earlier = FinishEarlierCleanUp(window)) return *earlier;

    if (!script.loaded || !script.records) {
        ReportError(window.reports, kRunTaskName, kParseErrorMessage);
        // The box keeps the given message; the log file also learns the reader's cause.
        window.reports.Note(script.refusal);
        return {false, SETUP_RESULT_ERROR_REPORTED, false};
    }
    const CKestFilesRecordList& records = *script.records;
    PostTaskEnd(window.reports,
                std::string(kRunTaskName) + " - Script created by " + script.creator);
    window.reports.TaskCount(static_cast<unsigned>(records.size() + 1));

    // The plan that /WHATIF would print, which the run carries out group by group.
    const CRunPlan plan = PlanRun(script, request);
    CRunOutcome outcome;
    CRunState state;
    state.logFile = request.logFile;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A stop asked for during the last group is honoured before the next one begins.
        if (window.questions.StopRequested()) {
            outcome.Stop();
            break;
        }
        const std::string name = records[i]->GetGroupName();
        window.reports.GroupBegun(name);
        const CGroupResult result = InstallFileGroup(window, *records[i], plan.groups[i], state);
        window.reports.GroupEnded(name, result.result);
        if (!outcome.Add(result)) break;
    }

    const CRunResult run{true, outcome.Result(), outcome.RestartNeeded()};
    const std::vector<std::string> names = SetupFilesToDelete(records, state.installed);
    const std::vector<std::string> subFolders = SetupSubFolders(records);
    BeginCleanUp({run.result, run.restartNeeded, names, subFolders});
    DeleteSetupFiles(window, names, subFolders);
    RemoveCleanUpMarker();  // where it stays, the next start finishes this clean-up again
    window.reports.Finished(run.result, run.restartNeeded);
    return run;
}

CRunResult RunInstall(const CInstallWindow& window, const std::string& logFile) {
    CLoadedScript script = LoadSetupScript();
    return RunInstall(window, script, {std::nullopt, LogFileIdentity(logFile)});
}

CRunResult RunInstallGuarded(const CInstallWindow& window, CLoadedScript& script,
                             const CPlanRequest& request) {
    try {
        return RunInstall(window, script, request);
    } catch (...) {
        // Out of memory or the like: the window still learns that the run has ended.
        window.reports.Finished(SETUP_RESULT_GROUP_FAILED, false);
        return {script.loaded, SETUP_RESULT_GROUP_FAILED, false};
    }
}

std::string GetExecutableBaseName() { return BaseNameOfPath(System().ModuleFileName()); }

std::string ProgramCaption() {
    const std::string name = GetExecutableBaseName();
    return name.empty() ? std::string("KestUnpack") : name;
}

std::string GetModuleVersionString() {
    std::uint16_t version[4] = {0, 0, 0, 0};
    if (!System().ModuleProductVersion(version)) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", version[0], version[1], version[2], version[3]);
    return text;
}

}  // namespace kest
