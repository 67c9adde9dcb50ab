/*
 * Keeps the log text and the bar positions up to date from the run's task reports. Begin, end and
 * error reports append their line and share a count of open tasks, which tells whether an ended
 * task was a top-level one. The Take methods hand out what is new and mark it as taken, so a
 * second call in a row gives nothing.
 */
#include "app/progress_log.h"

#include "run/setup_messages.h"

namespace kest {

const char* const kAllTasksCompletedText = "All tasks completed successfully";
const char* const kUserCancelledText = "User cancelled installation";
const char* const kRestartNeededText = "Windows must be restarted to complete the installation.";

CFinishedOutcome FinishedOutcomeFor(int resultCode, bool restartNeeded) {
    CFinishedOutcome outcome;
    if (resultCode == SETUP_RESULT_SUCCESS) {
        outcome.boxText = kAllTasksCompletedText;
        outcome.logLine = kAllTasksCompletedText;
        if (restartNeeded) {
            // The box takes a bare LF, while the log line needs CR LF inside it because
            // AppendOutcomeLine adds only the final one.
            outcome.boxText = outcome.boxText + "\n" + kRestartNeededText;
            outcome.logLine = outcome.logLine + "\r\n" + kRestartNeededText;
        }
    } else if (resultCode == SETUP_RESULT_CANCELLED) {
        outcome.logLine = kUserCancelledText;
    }
    return outcome;
}

void CProgressLog::OnTaskCount(std::uint32_t count) { m_overallRange = count; }

void CProgressLog::OnTaskBegin(const std::string& line) {
    m_stepPos = 0;
    ++m_openTasks;
    m_text += line;
}

void CProgressLog::OnTaskEnd(const std::string& line) {
    ++m_stepSweeps;
    m_stepPos = 0;
    if (m_openTasks > 0) --m_openTasks;
    // With a task inside another, the inner end brings the count from 2 to 1 and the bar stays;
    // the outer end brings it to 0 and moves the bar.
    if (m_openTasks == 0 && m_overallPos < UINT32_MAX) ++m_overallPos;
    m_text += line;
}

void CProgressLog::OnTaskError(const std::string& line) {
    m_stepPos = 0;
    // The error closes the innermost task; the tasks around it never end.
    if (m_openTasks > 0) --m_openTasks;
    m_text += line;
}

CFinishedOutcome CProgressLog::OnFinished(int resultCode, bool restartNeeded) {
    m_overallPos = 0;
    // Tasks left open by a failure end with the report.
    m_openTasks = 0;
    return FinishedOutcomeFor(resultCode, restartNeeded);
}

void CProgressLog::AppendOutcomeLine(const CFinishedOutcome& outcome) {
    if (outcome.logLine.empty()) return;
    m_text += outcome.logLine;
    m_text += "\r\n";
}

std::string CProgressLog::TakeAppended() {
    std::string appended = m_text.substr(m_painted);
    // The text only grows, so this offset stays valid for the next substr.
    m_painted = m_text.size();
    return appended;
}

unsigned CProgressLog::TakeStepSweeps() {
    unsigned sweeps = m_stepSweeps;
    m_stepSweeps = 0;
    return sweeps;
}

}  // namespace kest
