#include "app/headless_window.h"

#include "app/install_window_decorators.h"

bool CHeadlessWindow::Post(unsigned message, std::uintptr_t wParam) {
    CFinishedOutcome outcome;
    if (!m_log.Handle(message, wParam, outcome)) return false;
    if (!outcome.boxText.empty() && m_showSuccessBox) m_shell.ShowMessage(outcome.boxText, false);
    m_log.AppendOutcomeLine(outcome);
    return true;
}

void CHeadlessWindow::ShowErrorBox(const std::string& text) { m_shell.ShowMessage(text, true); }

bool CHeadlessWindow::AskDestination(const std::string&, const std::string&, std::string&) {
    return false;
}

int RunHeadless(IAppShell& shell, bool showSuccessBox,
                const std::function<void(IInstallWindow&)>& run) {
    CHeadlessWindow window(shell, showSuccessBox);
    CResultTracker tracker(window);
    run(tracker);
    return tracker.LastResult();
}
