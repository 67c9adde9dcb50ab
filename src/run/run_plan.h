// The run's plan, built by one function from the script (read once), the answers (/DIR, or the
// proposed paths) and the run's facts (its /LOG file, what recovery of dead runs will do, the
// restart list, free space, every target's state). /WHATIF prints it; the run applies it group
// by group, planning a group again through PlanGroup where the world moved under the plan. The predicted outcome comes
// from the rule that the run's own results go through (run_outcome.h) and the file steps that
// the run takes (StepOf).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/group_plan.h"
#include "run/loaded_script.h"
#include "run/run_outcome.h"

namespace kest {

enum class CPlanOutcome {
    Success,
    RestartNeeded,  // it would succeed, with files replaced when Windows restarts
    Failure,
    Cancelled,  // it would end as cancelled (an earlier run's clean-up that it finishes)
};

struct CSetupFileLeft {
    std::string name;
    std::string reason;
};

// What the plan is made with besides the script.
struct CPlanRequest {
    // The answer to every destination confirmation (/DIR); without it, the proposed path.
    std::optional<std::string> dirAnswer;
    // The file that the run writes its log to: never a target.
    std::optional<CFileIdentity> logFile;
};

struct CRunPlan {
    bool scriptLoaded = false;
    std::string scriptReason;  // why the script was refused
    std::string creator;
    // Every group, also those after one that would fail (the run would stop before them).
    std::vector<CPlannedGroup> groups;
    // The predicted result, as the run's results are combined.
    CRunResult predicted;
    CPlanOutcome outcome = CPlanOutcome::Failure;
    std::string why;  // where and why the run would fail or need a restart
    // The setup files that the clean-up at the end could not delete (on a read-only medium, or
    // held by another program), with the system's reason: they would stay.
    std::vector<CSetupFileLeft> setupFilesLeft;
    // The clean-up marker of an earlier run: the run would only finish that clean-up and end with
    // its result, installing nothing.
    bool finishesEarlierCleanUp = false;
    // A marker that the run would not use, and why (empty: none was found); a discarded one
    // would be removed.
    std::string markerReason;
    bool markerRemoved = false;
};

// The identity of the log file at `path`; none for no path or a device (NUL, CON).
std::optional<CFileIdentity> LogFileIdentity(const std::string& path);

// Plans the run of `script`. Nothing is written. Never throws for a failure a user can meet.
CRunPlan PlanRun(const CLoadedScript& script, const CPlanRequest& request);

// What the run would return for one planned group, and where and why (for a failure or a
// restart; empty otherwise).
struct CGroupForecast {
    CGroupResult result;
    std::string why;
};
CGroupForecast ForecastGroup(const CPlannedGroup& group);

}  // namespace kest
