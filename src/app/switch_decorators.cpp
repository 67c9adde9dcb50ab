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
    WriteSystemErrorsIn(line);
    m_inner.TaskFailed(line);
}

void CLoggingDecorator::Finished(int resultCode, bool restartNeeded) {
    const CFinishedOutcome outcome = FinishedOutcomeFor(resultCode, restartNeeded);
    if (!outcome.boxText.empty()) m_log.WriteBox(outcome.boxText);
    if (!outcome.logLine.empty()) m_log.WriteLines(outcome.logLine + "\r\n");
    m_inner.Finished(resultCode, restartNeeded);
}

void CLoggingDecorator::ShowErrorBox(const std::string& text) {
    m_log.WriteBox(text);
    WriteSystemErrorsIn(text);
    m_inner.ShowErrorBox(text);
}

void CLoggingDecorator::Note(const std::string& text) {
    m_log.WriteBox(text);
    WriteSystemErrorsIn(text);
    m_inner.Note(text);
}

void CLoggingDecorator::WriteSystemErrorsIn(const std::string& text) {
    if (!m_errors) return;
    for (const std::string& entry : m_errors->TakeErrorsIn(text)) m_log.WriteBox(entry);
}

bool CAnsweringDecorator::AskDestination(const std::string&, const std::string& proposed,
                                         std::string& chosen) {
    chosen = AddTrailingBackslash(m_useFixedAnswer ? m_answer : proposed);
    return true;
}

CFileInUseAnswer CAnsweringDecorator::AskFileInUse(const std::string& target,
                                                   const std::string& program) {
    if (m_unattended) return CFileInUseAnswer::ReplaceAtRestart;
    return m_inner.AskFileInUse(target, program);
}

void CRunResultTracker::Finished(int resultCode, bool restartNeeded) {
    m_lastResult = resultCode;
    m_restartNeeded = restartNeeded;
    m_inner.Finished(resultCode, restartNeeded);
}

bool CRunResultTracker::StopRequested() {
    const bool stop = m_inner.StopRequested();
    if (stop) m_stopRequested = true;
    return stop;
}
