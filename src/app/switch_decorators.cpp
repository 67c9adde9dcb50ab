#include "app/switch_decorators.h"

#include "app/progress_log.h"
#include "text/path_text.h"

void CLoggingDecorator::TaskBegun(const std::string& line) {
    m_log.WriteLines(line);
    m_inner.TaskBegun(line);
}

void CLoggingDecorator::TaskEnded(const std::string& line) {
    m_log.WriteLines(line);
    m_inner.TaskEnded(line);
}

void CLoggingDecorator::TaskFailed(const std::string& line) {
    m_log.WriteLines(line);
    m_inner.TaskFailed(line);
}

void CLoggingDecorator::Finished(int resultCode) {
    const CFinishedOutcome outcome = FinishedOutcomeFor(resultCode);
    if (!outcome.boxText.empty()) m_log.WriteBox(outcome.boxText);
    if (!outcome.logLine.empty()) m_log.WriteLines(outcome.logLine + "\r\n");
    m_inner.Finished(resultCode);
}

void CLoggingDecorator::ShowErrorBox(const std::string& text) {
    m_log.WriteBox(text);
    m_inner.ShowErrorBox(text);
}

void CLoggingDecorator::Note(const std::string& text) {
    m_log.WriteBox(text);
    m_inner.Note(text);
}

bool CAnsweringDecorator::AskDestination(const std::string&, const std::string& proposed,
                                         std::string& chosen) {
    chosen = AddTrailingBackslash(m_useFixedAnswer ? m_answer : proposed);
    return true;
}

void CRunResultTracker::Finished(int resultCode) {
    m_lastResult = resultCode;
    m_inner.Finished(resultCode);
}

bool CRunResultTracker::StopRequested() {
    const bool stop = m_inner.StopRequested();
    if (stop) m_stopRequested = true;
    return stop;
}
