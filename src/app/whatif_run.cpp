#include "app/whatif_run.h"

#include "app/switch_decorators.h"
#include "app/whatif_report.h"
#include "run/install_plan.h"

namespace {

// Nobody to show anything to or to ask: the answering decorator around it answers every
// destination question, as it does for an unattended run.
class CNoWindow : public IInstallWindow {
  public:
    void TaskBegun(const std::string&) override {}
    void TaskEnded(const std::string&) override {}
    void TaskFailed(const std::string&) override {}
    void TaskCount(unsigned) override {}
    void Finished(int, bool) override {}
    void ShowErrorBox(const std::string&) override {}
    bool AskDestination(const std::string&, const std::string&, std::string&) override {
        return false;
    }
    CFileInUseAnswer AskFileInUse(const std::string&, const std::string&) override {
        return CFileInUseAnswer::ReplaceAtRestart;
    }
    bool StopRequested() override { return false; }
    void Note(const std::string&) override {}
};

}  // namespace

int RunWhatIf(const CCommandLine& options, CLogFile& log, IAppShell& shell) {
    CNoWindow nobody;
    CAnsweringDecorator answers(nobody, options.hasDir, options.dir, true);
    const CInstallPlan plan = PlanInstall(answers);
    const std::string text = FormatPlan(plan);
    if (log.IsOpen()) log.WriteLines(text);
    shell.PrintToConsole(text);
    return PlanExitCode(plan);
}
