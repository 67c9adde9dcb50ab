// The check before a run (/WHATIF): the plan of every group as an unattended run would make it,
// and whether the run would succeed, found without writing anything. It reads the script as the
// run does, resolves each group's destination through the same details and answers, and plans
// each group with the run's own planner (group_plan.h), carrying over what earlier groups create.
#pragma once

#include <string>
#include <vector>

#include "run/group_plan.h"
#include "run/install_window.h"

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

struct CInstallPlan {
    bool scriptLoaded = false;
    std::string scriptReason;  // why the script was refused
    std::string creator;
    // Every group, also those after one that would fail (the run would stop before them).
    std::vector<CPlannedGroup> groups;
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

// Plans the run of the setup script in the current directory. `answers` answers the destination
// questions as the unattended run's window would (the proposed path, or /DIR); nothing else of it
// is used. `context` may name the log file. Never throws for a failure that a user can meet.
CInstallPlan PlanInstall(IInstallQuestions& answers, CPlanContext context = CPlanContext());

}  // namespace kest
