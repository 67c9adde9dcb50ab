#include "support/recorder_window.h"

#include "run/setup_messages.h"

namespace kest::test {

namespace {
bool IsTaskMessage(unsigned message) {
    return message == WM_SETUP_TASK_BEGIN || message == WM_SETUP_TASK_END ||
           message == WM_SETUP_TASK_ERROR;
}
}  // namespace

void CRecorderWindow::Record(unsigned message, std::uintptr_t code, const std::string& line,
                             bool restartNeeded) {
    m_posts.push_back(CRecordedPost{message, code, line, restartNeeded});
}

void CRecorderWindow::TaskBegun(const std::string& line) {
    Record(WM_SETUP_TASK_BEGIN, 0, line);
    m_log.OnTaskBegin(line);
}

void CRecorderWindow::TaskEnded(const std::string& line) {
    Record(WM_SETUP_TASK_END, 0, line);
    if (line.rfind("Finished moving file ", 0) == 0) ++m_filesEnded;
    m_log.OnTaskEnd(line);
}

void CRecorderWindow::TaskFailed(const std::string& line) {
    Record(WM_SETUP_TASK_ERROR, 0, line);
    m_log.OnTaskError(line);
}

void CRecorderWindow::TaskCount(unsigned count) {
    Record(WM_SETUP_TASK_COUNT, count, std::string());
    m_log.OnTaskCount(count);
}

void CRecorderWindow::Finished(int resultCode, bool restartNeeded) {
    Record(WM_SETUP_FINISHED, static_cast<std::uintptr_t>(resultCode), std::string(),
           restartNeeded);
    m_log.AppendOutcomeLine(m_log.OnFinished(resultCode, restartNeeded));
}

CFileInUseAnswer CRecorderWindow::AskFileInUse(const std::string& target,
                                               const std::string& program) {
    m_inUseQuestions.push_back({target, program});
    if (m_inUseAnswers.empty()) return CFileInUseAnswer::Cancel;
    const CFileInUseAnswer answer = m_inUseAnswers.front();
    m_inUseAnswers.pop_front();
    return answer;
}

void CRecorderWindow::ShowErrorBox(const std::string& text) { m_boxes.push_back(text); }

bool CRecorderWindow::AskDestination(const std::string& groupName, const std::string& proposed,
                                     std::string& chosen) {
    m_questions.push_back({groupName, proposed});
    if (m_answers.empty()) return false;
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    if (answer.ok) chosen = answer.chosen;
    return answer.ok;
}

bool CRecorderWindow::StopRequested() {
    if (m_stopAfterBytes != 0 && m_reportedCopied >= m_stopAfterBytes) return true;
    return m_stopAfterFiles >= 0 && m_filesEnded >= m_stopAfterFiles;
}

void CRecorderWindow::FileProgress(std::uint64_t copied, std::uint64_t total) {
    m_reportedCopied = copied;
    m_reportedTotal = total;
}

std::vector<int> CRecorderWindow::FinishedCodes() const {
    std::vector<int> codes;
    for (const CRecordedPost& post : m_posts) {
        if (post.message == WM_SETUP_FINISHED) codes.push_back(static_cast<int>(post.code));
    }
    return codes;
}

std::vector<std::string> CRecorderWindow::TaskLines() const {
    std::vector<std::string> lines;
    for (const CRecordedPost& post : m_posts) {
        if (IsTaskMessage(post.message)) lines.push_back(post.line);
    }
    return lines;
}

}  // namespace kest::test
