/*
 * Reports a run without a window, passing its boxes to the shell, on the thread that called
 * RunHeadless.
 */
#include "app/headless_window.h"

namespace kest {

void CHeadlessWindow::Finished(int resultCode, bool restartNeeded) {
    const CFinishedOutcome outcome = m_log.OnFinished(resultCode, restartNeeded);
    // ShowMessage returns once the box is closed, so the outcome line is appended only after that.
    if (!outcome.boxText.empty() && m_showSuccessBox) m_shell.ShowMessage(outcome.boxText, false);
    m_log.AppendOutcomeLine(outcome);
}

void CHeadlessWindow::ShowErrorBox(const std::string& text) { m_shell.ShowMessage(text, true); }

void RunHeadless(IAppShell& shell, bool showSuccessBox,
                 const std::function<void(IInstallReports&)>& run) {
    CHeadlessWindow window(shell, showSuccessBox);
    run(window);
}

}  // namespace kest
