/*
 * Each wrapper overrides the calls it cares about and inherits plain forwarding for the rest, so
 * wrappers can be stacked around one window. A call travels from the outermost wrapper inwards, so
 * one that does not forward, as in CAnsweringWindow and CSuppressingWindow, hides it from those
 * further in.
 */
#include "app/install_window_decorators.h"

#include "app/progress_log.h"
#include "text/path_text.h"
#include "run/setup_messages.h"

bool CForwardingWindow::Post(unsigned message, std::uintptr_t wParam) {
    return m_inner.Post(message, wParam);
}

void CForwardingWindow::ShowErrorBox(const std::string& text) { m_inner.ShowErrorBox(text); }

bool CForwardingWindow::AskDestination(const std::string& groupName, const std::string& proposed,
                                       std::string& chosen) {
    return m_inner.AskDestination(groupName, proposed, chosen);
}

bool CForwardingWindow::StopRequested() { return m_inner.StopRequested(); }

bool CLoggingWindow::Post(unsigned message, std::uintptr_t wParam) {
    if (message == WM_SETUP_TASK_BEGIN || message == WM_SETUP_TASK_END ||
        message == WM_SETUP_TASK_ERROR) {
        // For the three task messages wParam carries a pointer to the line's text; it is read
        // before the post below, which gives the buffer away.
        const char* line = reinterpret_cast<const char*>(wParam);
        if (line) m_log.WriteLines(line);
    } else if (message == WM_SETUP_FINISHED) {
        const CFinishedOutcome outcome = FinishedOutcomeFor(static_cast<int>(wParam));
        if (!outcome.boxText.empty()) m_log.WriteBox(outcome.boxText);
        if (!outcome.logLine.empty()) m_log.WriteLines(outcome.logLine + "\r\n");
    }
    return m_inner.Post(message, wParam);
}

void CLoggingWindow::ShowErrorBox(const std::string& text) {
    m_log.WriteBox(text);
    m_inner.ShowErrorBox(text);
}

bool CAnsweringWindow::AskDestination(const std::string&, const std::string& proposed,
                                      std::string& chosen) {
    // The inner window is not asked, and returning true counts as a dialog closed with OK.
    chosen = AddTrailingBackslash(m_useFixedAnswer ? m_answer : proposed);
    return true;
}

void CSuppressingWindow::ShowErrorBox(const std::string&) {}

bool CResultTracker::Post(unsigned message, std::uintptr_t wParam) {
    if (message == WM_SETUP_FINISHED) m_lastResult = static_cast<int>(wParam);
    return m_inner.Post(message, wParam);
}

bool CResultTracker::StopRequested() {
    const bool stop = m_inner.StopRequested();
    // Once seen, a stop stays recorded even if a later query answers false.
    if (stop) m_stopRequested = true;
    return stop;
}
