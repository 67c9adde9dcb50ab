#include "run/run_plan.h"

#include "run/cleanup_marker.h"
#include "run/install_run.h"
#include "run/installed_targets.h"

namespace kest {

namespace {

// The setup files that the clean-up would try to delete and could not: deleting a file takes the
// same open as replacing it (DELETE, nobody else holding it).
std::vector<CSetupFileLeft> SetupFilesLeft(const CKestFilesRecordList& records,
                                           const std::vector<CPlannedGroup>& groups) {
    CInstalledTargets installed;
    for (const CPlannedGroup& group : groups) {
        if (!group.destinationUsable) continue;
        installed.BeginGroup(group.destination);
        for (const CPlannedFile& file : group.files) {
            if (StepOf(file) == CFileStep::LeaveInPlace) installed.AddInPlace(file.targetPath);
        }
    }
    std::vector<CSetupFileLeft> left;
    IFileSystem& files = Files();
    for (const std::string& name : SetupFilesToDelete(records, installed)) {
        CPathInfo info;
        if (!files.QueryPath(name, info)) continue;  // nothing to delete
        const CResult probed = files.ProbeAccess(name, CAccessProbe::ReplaceTarget);
        if (probed) continue;
        left.push_back({name, ErrorText(probed.Error(), CErrorTextForm::OneLine)});
    }
    return left;
}

// Why a failing file fails, as the plan saw it.
std::string FailureText(const CPlannedFile& file) {
    if (file.source == CPlannedSource::Missing) return "the source is missing";
    if (file.source == CPlannedSource::Unreadable)
        return "the source cannot be read: " + file.sourceReason;
    return file.targetReason;
}

// The run's order: the first group that fails ends it, and a file in use needs a restart.
// A script that is refused ends the run before anything else, and deletes nothing.
void Predict(CRunPlan& plan) {
    plan.predicted = CRunResult();
    plan.predicted.scriptLoaded = plan.scriptLoaded;
    plan.outcome = CPlanOutcome::Failure;
    if (!plan.scriptLoaded) {
        plan.why = plan.scriptReason;
        return;
    }
    CRunOutcome outcome;
    std::string restartWhy;
    for (const CPlannedGroup& group : plan.groups) {
        const CGroupForecast forecast = ForecastGroup(group);
        if (!outcome.Add(forecast.result)) {
            plan.predicted.result = outcome.Result();
            plan.why = forecast.why + "; the run would then delete the setup files";
            return;
        }
        if (forecast.result.restartNeeded && restartWhy.empty()) restartWhy = forecast.why;
    }
    plan.predicted.result = outcome.Result();
    plan.predicted.restartNeeded = outcome.RestartNeeded();
    plan.outcome =
        plan.predicted.restartNeeded ? CPlanOutcome::RestartNeeded : CPlanOutcome::Success;
    plan.why = restartWhy.empty() ? "every group would be installed" : restartWhy;
}

}  // namespace

std::optional<CFileIdentity> LogFileIdentity(const std::string& path) {
    // A device (NUL, CON) has no identity: nothing can be installed over it.
    CFileIdentity id;
    if (path.empty() || !Files().GetFileIdentity(path, id)) return std::nullopt;
    return id;
}

CGroupForecast ForecastGroup(const CPlannedGroup& group) {
    CGroupForecast forecast;
    const std::string where = "group " + group.name;
    if (!group.destinationUsable) {
        forecast.result.result = SETUP_RESULT_GROUP_FAILED;
        forecast.why = where + ": " + group.destinationReason;
        return forecast;
    }
    for (const CPlannedFile& file : group.files) {
        const std::string at = where + ", file " + file.name + ": ";
        switch (StepOf(file)) {
            case CFileStep::Fail:
                forecast.result = {SETUP_RESULT_GROUP_FAILED, false};
                forecast.why = at + FailureText(file);
                return forecast;
            case CFileStep::InstallAtRestart:
                // Unattended, a target still held after the retries waits for the restart.
                if (!forecast.result.restartNeeded) {
                    forecast.result.restartNeeded = true;
                    forecast.why = at + "in use, it would be replaced when Windows restarts";
                }
                break;
            case CFileStep::LeaveInPlace:
            case CFileStep::Install:
                break;
        }
    }
    return forecast;
}

CRunPlan PlanRun(const CLoadedScript& script, const CPlanRequest& request) {
    CRunPlan plan;
    // The run first finishes a clean-up that an earlier run of these setup files left.
    const CMarkerReading marker = ReadCleanUpMarker();
    if (marker.verdict == CMarkerVerdict::Finish) {
        plan.finishesEarlierCleanUp = true;
        const int result = marker.marker.result;
        plan.predicted = {true, result,
                          result == SETUP_RESULT_SUCCESS && marker.marker.restartNeeded};
        plan.outcome = result == SETUP_RESULT_SUCCESS
                           ? (plan.predicted.restartNeeded ? CPlanOutcome::RestartNeeded
                                                           : CPlanOutcome::Success)
                       : result == SETUP_RESULT_CANCELLED ? CPlanOutcome::Cancelled
                                                          : CPlanOutcome::Failure;
        plan.why =
            "an earlier run of these setup files was stopped during its clean-up: the run "
            "would finish it and end with that run's result, installing nothing";
        return plan;
    }
    plan.markerReason = marker.reason;
    plan.markerRemoved = marker.verdict == CMarkerVerdict::Discard;
    plan.scriptLoaded = script.loaded && script.records;
    plan.creator = script.creator;
    plan.scriptReason = script.refusal;
    if (plan.scriptLoaded) {
        CPlanContext context;
        context.logFile = request.logFile;
        for (const auto& record : *script.records) {
            const CDestinationLookup lookup = LookUpDestination(*record);
            const std::string destination = lookup.found && lookup.confirm
                                                ? PlannedAnswer(request.dirAnswer, lookup.path)
                                                : lookup.path;
            plan.groups.push_back(PlanGroup(*record, lookup, destination, context));
        }
        plan.setupFilesLeft = SetupFilesLeft(*script.records, plan.groups);
    }
    Predict(plan);
    return plan;
}

}  // namespace kest
