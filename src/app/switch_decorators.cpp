/*
 * Stands between a run and its window: reports are logged before they are passed on, and questions
 * go to the window only when the switches leave them open. The logging half forwards what it was
 * given unchanged. The answering half keeps no state from one question to the next.
 */
#include "app/switch_decorators.h"

#include "app/progress_log.h"
#include "run/destination_resolution.h"

namespace kest {

void CLoggingDecorator::TaskBegun(const std::string& line) {
    m_log.WriteLines(line);
    m_reports.TaskBegun(line);
}

void CLoggingDecorator::TaskEnded(const std::string& line) {
    m_log.WriteLines(line);
    m_reports.TaskEnded(line);
}

void CLoggingDecorator::TaskFailed(const std::string& line) {
    m_log.WriteLines(line);
    // After the line, so that the numbers stand directly beneath the text that quotes them.
    WriteSystemErrorsIn(line);
    m_reports.TaskFailed(line);
}

void CLoggingDecorator::Finished(int resultCode, bool restartNeeded) {
    // Worked out here only for the log; the inner reports get the raw result.
    const CFinishedOutcome outcome = FinishedOutcomeFor(resultCode, restartNeeded);
    if (!outcome.boxText.empty()) m_log.WriteBox(outcome.boxText);
    if (!outcome.logLine.empty()) m_log.WriteLines(outcome.logLine + "\r\n");
    m_reports.Finished(resultCode, restartNeeded);
}

void CLoggingDecorator::ShowErrorBox(const std::string& text) {
    m_log.WriteBox(text);
    WriteSystemErrorsIn(text);
    m_reports.ShowErrorBox(text);
}

void CLoggingDecorator::Note(const std::string& text) {
    m_log.WriteBox(text);
    WriteSystemErrorsIn(text);
    m_reports.Note(text);
}

void CLoggingDecorator::WriteSystemErrorsIn(const std::string& text) {
    if (!m_errors) return;
    for (const std::string& entry : m_errors->TakeErrorsIn(text)) m_log.WriteBox(entry);
}

bool CSwitchAnswers::AskDestination(const std::string& groupName, const std::string& proposed,
                                    std::string& chosen) {
    if (m_answer || m_unattended) {
        chosen = PlannedAnswer(m_answer, proposed);
        return true;
    }
    // Without a window this is false and `chosen` stays untouched.
    return m_window && m_window->AskDestination(groupName, proposed, chosen);
}

CFileInUseAnswer CSwitchAnswers::AskFileInUse(const std::string& target,
                                              const std::string& program) {
    // A /DIR answer alone does not settle this question: the window is still asked.
    if (m_unattended || !m_window) return CFileInUseAnswer::ReplaceAtRestart;
    return m_window->AskFileInUse(target, program);
}

}  // namespace kest
