#include "app/whatif_run.h"

#include "app/switch_decorators.h"
#include "app/whatif_report.h"
#include "run/install_plan.h"

namespace kest {

int RunWhatIf(const CCommandLine& options, CLogFile& log, IAppShell& shell) {
    // Nobody is asked: the questions are answered as in an unattended run.
    CSwitchAnswers answers(nullptr, options.dir, true);
    const CInstallPlan plan = PlanInstall(answers);
    const std::string text = FormatPlan(plan);
    if (log.IsOpen()) log.WriteLines(text);
    shell.PrintToConsole(text);
    return PlanExitCode(plan);
}

}  // namespace kest
