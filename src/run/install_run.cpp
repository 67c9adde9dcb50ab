#include "run/install_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/platform.h"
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

// Written into the setup folder before the clean-up begins and removed when it has ended: a run
// killed in between is finished by the next start, which then ends with this run's result.
const char* const kCleanUpMarker = "~kstclean";

// Deletes a setup file, read-only or not. A file that stays is named in the log file. The
// read-only mark is cleared only when the delete is refused: setup files copied from a disc have
// it, most have not, and it costs a call per file.
void DeleteSetupFile(const CInstallWindow& window, const std::string& name) {
    IFileSystem& files = Files();
    if (files.RemoveFile(name)) return;
    if (System().LastError() == kFileAccessDenied) {
        BestEffort(files.SetNormalAttributes(name));
        if (files.RemoveFile(name)) return;
    }
    const std::uint32_t error = System().LastError();
    if (error == kFileNotFound || error == kFilePathNotFound) return;
    window.reports.Note("The setup file " + name +
                        " could not be deleted: " + SystemErrorText(error));
}

// The folders of the setup folder that the script's names pass through ("res\" of
// "res\a.ico"), deepest first.
std::vector<std::string> SetupSubFolders(const CKestFilesRecordList& records) {
    std::set<std::string> folders;
    const CMbcsSearch search = CMbcsSearch::Active();
    for (const auto& record : records) {
        for (const std::string& name : record->GetFiles()) {
            std::size_t backslash = search.FindLast(name, '\\');
            while (backslash != CMbcsSearch::npos && backslash > 0) {
                const std::string folder = name.substr(0, backslash);
                folders.insert(folder);
                backslash = search.FindLast(folder, '\\');
            }
        }
    }
    std::vector<std::string> deepestFirst(folders.begin(), folders.end());
    std::sort(deepestFirst.begin(), deepestFirst.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return deepestFirst;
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

// The marker holds the run's result and every name that its clean-up deletes, one per line.
std::string MarkerText(int result, bool restartNeeded, const std::vector<std::string>& names,
                       const std::vector<std::string>& subFolders) {
    std::string text = std::to_string(result) + (restartNeeded ? " restart" : "") + "\r\n";
    for (const std::string& name : names) text += "F\t" + name + "\r\n";
    for (const std::string& folder : subFolders) text += "D\t" + folder + "\r\n";
    return text;
}

// Finishes the clean-up of a run that was killed during it, with the names that run chose, and
// gives that run's result; none when there is none to finish.
std::optional<CRunResult> FinishEarlierCleanUp(const CInstallWindow& window) {
    IFileSystem& files = Files();
    std::string marker;
    if (!files.ReadWholeFile(kCleanUpMarker, marker)) return std::nullopt;
    const int result = std::atoi(marker.c_str());
    const std::string firstLine = marker.substr(0, marker.find("\r\n"));
    const bool restartNeeded = firstLine.find("restart") != std::string::npos;
    std::vector<std::string> names;
    std::vector<std::string> subFolders;
    std::size_t from = marker.find("\r\n");
    while (from != std::string::npos && from + 2 < marker.size()) {
        const std::size_t end = marker.find("\r\n", from + 2);
        if (end == std::string::npos) break;  // a line cut short by the kill
        const std::string line = marker.substr(from + 2, end - from - 2);
        if (line.compare(0, 2, "F\t") == 0) names.push_back(line.substr(2));
        if (line.compare(0, 2, "D\t") == 0) subFolders.push_back(line.substr(2));
        from = end;
    }
    const std::string text = "finishing the clean-up of an earlier run";
    PostTaskBegin(window.reports, text);
    DeleteSetupFiles(window, names, subFolders);
    BestEffort(files.RemoveFile(
        kCleanUpMarker));  // where it stays, the next start finishes this clean-up again
    PostTaskEnd(window.reports, text);
    const CRunResult earlier{true, result, result == SETUP_RESULT_SUCCESS && restartNeeded};
    window.reports.Finished(earlier.result, earlier.restartNeeded);
    return earlier;
}

// Marks the clean-up as begun, so that a run killed during it is finished by the next start.
void BeginCleanUp(const std::string& text) {
    IFileSystem& files = Files();
    BestEffort(files.RemoveFile(kCleanUpMarker));  // an earlier one that stays: no new one
    std::unique_ptr<IHeldFile> marker = files.CreateHeldFile(kCleanUpMarker);
    // A marker cut short would tell the next start of a clean-up with a wrong result and no
    // files: without a whole marker there is none. The clean-up goes on all the same.
    if (marker && !marker->Append(text)) {
        marker.reset();
        BestEffort(files.RemoveFile(kCleanUpMarker));
    }
}

}  // namespace

std::vector<std::string> SetupFilesToDelete(const CKestFilesRecordList& records,
                                            const CInstalledTargets& installed) {
    std::vector<std::string> names;
    for (const auto& record : records) {
        for (const std::string& name : record->GetFiles()) {
            if (!installed.Contains(name)) names.push_back(name);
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

    // The plan that /WHATIF would print; each group is planned again just before it.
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
        if (!outcome.Add(InstallFileGroup(window, *records[i], plan.groups[i], state))) break;
    }

    const CRunResult run{true, outcome.Result(), outcome.RestartNeeded()};
    const std::vector<std::string> names = SetupFilesToDelete(records, state.installed);
    const std::vector<std::string> subFolders = SetupSubFolders(records);
    BeginCleanUp(MarkerText(run.result, run.restartNeeded, names, subFolders));
    DeleteSetupFiles(window, names, subFolders);
    BestEffort(Files().RemoveFile(
        kCleanUpMarker));  // where it stays, the next start finishes this clean-up again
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
