#include "app/progress_log.h"

#include <cstring>

#include "run/setup_messages.h"

const char* const kAllTasksCompletedText = "All tasks completed successfully";
const char* const kUserCancelledText = "User cancelled installation";

CFinishedOutcome FinishedOutcomeFor(int resultCode) {
    CFinishedOutcome outcome;
    if (resultCode == SETUP_RESULT_SUCCESS) {
        outcome.boxText = kAllTasksCompletedText;
        outcome.logLine = kAllTasksCompletedText;
    } else if (resultCode == SETUP_RESULT_CANCELLED) {
        outcome.logLine = kUserCancelledText;
    }
    return outcome;
}

void CProgressLog::AppendBuffer(std::uintptr_t wParam) {
    char* buffer = reinterpret_cast<char*>(wParam);
    if (!buffer) return;
    m_text.append(buffer, std::strlen(buffer));
    delete[] buffer;
}

void CProgressLog::OnTaskCount(std::uintptr_t wParam) {
    m_overallRange = static_cast<std::uint32_t>(wParam);
}

void CProgressLog::OnTaskBegin(std::uintptr_t wParam) {
    m_stepPos = 0;
    ++m_openTasks;
    AppendBuffer(wParam);
}

void CProgressLog::OnTaskEnd(std::uintptr_t wParam) {
    ++m_stepSweeps;
    m_stepPos = 0;
    if (m_openTasks > 0) --m_openTasks;
    if (m_openTasks == 0 && m_overallPos < UINT32_MAX) ++m_overallPos;
    AppendBuffer(wParam);
}

void CProgressLog::OnTaskError(std::uintptr_t wParam) {
    m_stepPos = 0;
    // The error closes the innermost task; the tasks around it never end.
    if (m_openTasks > 0) --m_openTasks;
    AppendBuffer(wParam);
}

CFinishedOutcome CProgressLog::OnFinished(std::uintptr_t wParam) {
    m_overallPos = 0;
    // Tasks left open by a failure end with the report.
    m_openTasks = 0;
    return FinishedOutcomeFor(static_cast<int>(wParam));
}

bool CProgressLog::Handle(unsigned message, std::uintptr_t wParam, CFinishedOutcome& outcome) {
    switch (message) {
        case WM_SETUP_TASK_COUNT:
            OnTaskCount(wParam);
            return true;
        case WM_SETUP_TASK_BEGIN:
            OnTaskBegin(wParam);
            return true;
        case WM_SETUP_TASK_END:
            OnTaskEnd(wParam);
            return true;
        case WM_SETUP_TASK_ERROR:
            OnTaskError(wParam);
            return true;
        case WM_SETUP_FINISHED:
            outcome = OnFinished(wParam);
            return true;
        default:
            return false;
    }
}

void CProgressLog::AppendOutcomeLine(const CFinishedOutcome& outcome) {
    if (outcome.logLine.empty()) return;
    m_text += outcome.logLine;
    m_text += "\r\n";
}

std::string CProgressLog::TakeAppended() {
    std::string appended = m_text.substr(m_painted);
    m_painted = m_text.size();
    return appended;
}

unsigned CProgressLog::TakeStepSweeps() {
    unsigned sweeps = m_stepSweeps;
    m_stepSweeps = 0;
    return sweeps;
}
