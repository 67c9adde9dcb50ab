// The window of the unattended mode: no window at all. Posts feed the progress-log model on the
// calling thread at once; error boxes (and, when asked for, the success box) go to the shell.
#pragma once

#include <functional>

#include "app/app_shell.h"
#include "app/progress_log.h"
#include "run/install_window.h"

class CHeadlessWindow : public IInstallWindow {
  public:
    CHeadlessWindow(IAppShell& shell, bool showSuccessBox)
        : m_shell(shell), m_showSuccessBox(showSuccessBox) {}

    bool Post(unsigned message, std::uintptr_t wParam) override;
    void ShowErrorBox(const std::string& text) override;
    // Nobody can be asked: a question is cancelled (the unattended mode answers it before).
    bool AskDestination(const std::string& groupName, const std::string& proposed,
                        std::string& chosen) override;
    bool StopRequested() override { return false; }

    const CProgressLog& Log() const { return m_log; }

  private:
    IAppShell& m_shell;
    bool m_showSuccessBox;
    CProgressLog m_log;
};

// Runs `run` on the calling thread with a headless window; returns the last result it posted
// (or -1).
int RunHeadless(IAppShell& shell, bool showSuccessBox,
                const std::function<void(IInstallWindow&)>& run);
