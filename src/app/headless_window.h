// The window of the unattended mode: no window at all. The run's reports feed the progress-log
// model on the calling thread at once; error boxes (and, when asked for, the success box) go to
// the shell. Nobody is there to ask: the switches answer every question.
#pragma once

#include <functional>

#include "app/app_shell.h"
#include "app/progress_log.h"
#include "run/install_window.h"

namespace kest {

class CHeadlessWindow : public IInstallReports {
  public:
    CHeadlessWindow(IAppShell& shell, bool showSuccessBox)
        : m_shell(shell), m_showSuccessBox(showSuccessBox) {}

    void TaskBegun(const std::string& line) override { m_log.OnTaskBegin(line); }
    void TaskEnded(const std::string& line) override { m_log.OnTaskEnd(line); }
    void TaskFailed(const std::string& line) override { m_log.OnTaskError(line); }
    void TaskCount(unsigned count) override { m_log.OnTaskCount(count); }
    void Finished(int resultCode, bool restartNeeded) override;
    void ShowErrorBox(const std::string& text) override;
    void Note(const std::string&) override {}  // only a log file records notes

    const CProgressLog& Log() const { return m_log; }

  private:
    IAppShell& m_shell;
    bool m_showSuccessBox;
    CProgressLog m_log;
};

// Runs `run` on the calling thread with a headless window.
void RunHeadless(IAppShell& shell, bool showSuccessBox,
                 const std::function<void(IInstallReports&)>& run);

}  // namespace kest
