/*
 * Works out how an install run would end by asking the run's own questions in the run's own order,
 * without carrying out the steps. PlanInstall first looks for an earlier clean-up to finish, and
 * such a marker settles the whole plan at once. Otherwise it loads the script, resolves and plans
 * each group in script order, and gathers the setup files that could not be deleted. Decide comes
 * last, because it reads only what the plan already holds and turns it into one outcome with its
 * reason.
 */
#include "run/install_plan.h"

#include <memory>

#include "paths/dest_path_details.h"
#include "platform/platform.h"
#include "run/cleanup_marker.h"
#include "run/destination_resolution.h"
#include "run/install_run.h"
#include "run/setup_messages.h"
#include "script/client_kest_script.h"

namespace kest {

namespace {

// Without a line break find gives npos, so a one-line text comes back whole; "a\nb" gives "a".
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The destination as an unattended run resolves it: PATH_ERROR with `reason` when there is none.
std::string ResolveForPlan(IInstallQuestions& answers, CKestFilesRecord& record,
                           std::string& reason) {
    // A record without details is treated like one whose path is PATH_ERROR. The caller recognises
    // either failure by a filled `reason`, so each failing return must set it.
    CDestPathDetails* details = record.GetDetails();
    std::string path = details ? details->GetPath() : std::string(PATH_ERROR);
    if (path == PATH_ERROR) {
        reason = FirstLine(DestinationNotFoundMessage(record));
        return path;
    }
    if (!ConfirmDestination(answers, record, path)) {
        reason = "nobody can confirm the destination";
        return PATH_ERROR;
    }
    return path;
}

// The run's order: the first group that fails ends it, and a file in use needs a restart.
// A script that is refused ends the run before anything else, and deletes nothing.
void Decide(CInstallPlan& plan) {
    const std::string cleanUp = "; the run would then delete the setup files";
    // Failure is set first so that each early return below leaves it standing; only a walk through
    // all groups replaces it.
    plan.outcome = CPlanOutcome::Failure;
    if (!plan.scriptLoaded) {
        plan.why = plan.scriptReason;
        return;
    }
    std::string restartWhy;
    for (const CPlannedGroup& group : plan.groups) {
        const std::string where = "group " + group.name;
        if (!group.destinationUsable) {
            plan.why = where + ": " + group.destinationReason + cleanUp;
            return;
        }
        for (const CPlannedFile& file : group.files) {
            const std::string at = where + ", file " + file.name + ": ";
            // This test comes before the source checks, so a file left in place cannot fail the
            // plan whatever its source state says.
            if (file.target == CPlannedTarget::InPlace) continue;
            if (file.source == CPlannedSource::Missing) {
                plan.why = at + "the source is missing" + cleanUp;
                return;
            }
            if (file.source == CPlannedSource::Unreadable) {
                plan.why = at + "the source cannot be read: " + file.sourceReason + cleanUp;
                return;
            }
            if (file.target == CPlannedTarget::Blocked) {
                plan.why = at + file.targetReason + cleanUp;
                return;
            }
            // Only the first file in use is remembered, and the walk goes on because a later
            // failure outranks a restart: with file 1 in use and file 2 missing its source, the
            // outcome is Failure and `why` names file 2.
            if (file.target == CPlannedTarget::InUse && restartWhy.empty()) {
                restartWhy = at + "in use, it would be replaced when Windows restarts";
            }
        }
    }
    plan.outcome = restartWhy.empty() ? CPlanOutcome::Success : CPlanOutcome::RestartNeeded;
    plan.why = restartWhy.empty() ? "every group would be installed" : restartWhy;
}

// The setup files that the clean-up would try to delete and could not: deleting a file takes the
// same open as replacing it (DELETE, nobody else holding it).
std::vector<CSetupFileLeft> SetupFilesLeft(const CKestFilesRecordList& records,
                                           const std::vector<CPlannedGroup>& groups) {
    // Nothing has been installed yet, so only files already in place are recorded. They keep
    // SetupFilesToDelete from listing a source that is also its group's target.
    CInstalledTargets installed;
    for (const CPlannedGroup& group : groups) {
        if (!group.destinationUsable) continue;
        installed.BeginGroup(group.destination);
        for (const CPlannedFile& file : group.files) {
            if (file.target == CPlannedTarget::InPlace) installed.AddInPlace(file.targetPath);
        }
    }
    std::vector<CSetupFileLeft> left;
    IFileSystem& files = Files();
    for (const std::string& name : SetupFilesToDelete(records, installed)) {
        CPathInfo info;
        if (!files.QueryPath(name, info)) continue;  // nothing to delete
        if (files.ProbeAccess(name, CAccessProbe::ReplaceTarget)) continue;
        // The error is read right after the refused probe, before another system call can replace
        // it.
        left.push_back({name, SystemErrorText(System().LastError())});
    }
    return left;
}

}  // namespace

CInstallPlan PlanInstall(IInstallQuestions& answers, CPlanContext context) {
    CInstallPlan plan;
    // The run first finishes a clean-up that an earlier run of these setup files left.
    const CMarkerReading marker = ReadCleanUpMarker();
    if (marker.verdict == CMarkerVerdict::Finish) {
        plan.finishesEarlierCleanUp = true;
        const int result = marker.marker.result;
        // A waiting restart counts only with a successful result: success with restartNeeded gives
        // RestartNeeded, while a cancelled run stays Cancelled whatever the flag says.
        plan.outcome = result == SETUP_RESULT_SUCCESS
                           ? (marker.marker.restartNeeded ? CPlanOutcome::RestartNeeded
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
    CClientKestScript script;
    CScriptDiagnostic diagnostic;
    script.SetDiagnostic(&diagnostic);
    std::unique_ptr<CKestFilesRecordList> records;
    // Both a true return and a filled `records` are needed, since the loop below dereferences the
    // pointer.
    plan.scriptLoaded = script.LoadScript(kScriptFileName, plan.creator, records) && records;
    if (!plan.scriptLoaded) {
        plan.scriptReason = ScriptDiagnosticText(diagnostic, kScriptFileName);
    } else {
        for (const auto& record : *records) {
            std::string reason;
            const std::string destination = ResolveForPlan(answers, *record, reason);
            // The group is planned even when its destination is PATH_ERROR, so that it still
            // appears in the plan. The same `context` goes to every call, which makes the script's
            // order matter.
            CPlannedGroup group = PlanGroup(*record, destination, context);
            // The resolver's reason replaces whatever the planner said about the destination.
            // `reason` starts empty for each group, so one failure does not mark the next.
            if (!reason.empty()) {
                group.destinationUsable = false;
                group.destinationReason = reason;
            }
            plan.groups.push_back(group);
        }
        // This needs the finished groups, and it is done even when one of them would fail, because
        // the run cleans up after a failed group too.
        plan.setupFilesLeft = SetupFilesLeft(*records, plan.groups);
    }
    Decide(plan);
    return plan;
}

}  // namespace kest
