#include "app/whatif_run.h"

#include "app/whatif_json.h"
#include "app/whatif_report.h"

namespace kest {

CPlanRequest PlanRequestFor(const CCommandLine& options, const CLogFile& log) {
    return {options.dir, log.IsOpen() ? LogFileIdentity(log.Path()) : std::nullopt};
}

std::string WhatIfRefusalText(const CCommandLine& options, int exitCode, const std::string& why) {
    return options.whatIfJson ? FormatRefusalJson(exitCode, why) : why + "\r\n";
}

int RunWhatIf(const CCommandLine& options, const CLoadedScript& script, CLogFile& log,
              IAppShell& shell) {
    // The plan the run would make, with the run's own facts.
    const CRunPlan plan = PlanRun(script, PlanRequestFor(options, log));
    const std::string text = FormatPlan(plan);
    if (log.IsOpen()) log.WriteLines(text);
    // The log stays a log to read: the lines; the document goes to whoever started the program.
    shell.PrintToConsole(options.whatIfJson ? FormatPlanJson(plan) : text);
    return PlanExitCode(plan);
}

}  // namespace kest
