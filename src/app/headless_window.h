// The window of the unattended mode: no window at all. The run's calls feed the progress-log
// model on the calling thread at once; error boxes (and, when asked for, the success box) go to
// the shell.
#pragma once

#include <functional>

#include "app/app_shell.h"
#include "app/progress_log.h"
#include "run/install_window.h"

class CHeadlessWindow : public IInstallWindow {
  public:
    CHeadlessWindow(IAppShell& shell, bool showSuccessBox)
        : m_shell(shell), m_showSuccessBox(showSuccessBox) {}

    void TaskBegun(const std::string& line) override { m_log.OnTaskBegin(line); }
    void TaskEnded(const std::string& line) override { m_log.OnTaskEnd(line); }
    void TaskFailed(const std::string& line) override { m_log.OnTaskError(line); }
    void TaskCount(unsigned count) override { m_log.OnTaskCount(count); }
    void Finished(int resultCode, bool restartNeeded) override;
    void ShowErrorBox(const std::string& text) override;
    // Nobody can be asked: a question is cancelled (the unattended mode answers it before).
    bool AskDestination(const std::string& groupName, const std::string& proposed,
                        std::string& chosen) override;
    // Nobody can be asked: a target in use is replaced at the next restart.
    CFileInUseAnswer AskFileInUse(const std::string&, const std::string&) override {
        return CFileInUseAnswer::ReplaceAtRestart;
    }
    bool StopRequested() override { return false; }
    void Note(const std::string&) override {}

    const CProgressLog& Log() const { return m_log; }

  private:
    IAppShell& m_shell;
    bool m_showSuccessBox;
    CProgressLog m_log;
};

// Runs `run` on the calling thread with a headless window.
void RunHeadless(IAppShell& shell, bool showSuccessBox,
                 const std::function<void(IInstallWindow&)>& run);
