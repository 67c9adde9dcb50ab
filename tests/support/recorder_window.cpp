#include "support/recorder_window.h"

#include <cstring>

#include "run/setup_messages.h"

namespace kest_test {

namespace {
bool IsTaskMessage(unsigned message) {
    return message == WM_SETUP_TASK_BEGIN || message == WM_SETUP_TASK_END ||
           message == WM_SETUP_TASK_ERROR;
}
}  // namespace

bool CRecorderWindow::Post(unsigned message, std::uintptr_t wParam) {
    if (m_failPosts) {
        ++m_failedPosts;
        return false;
    }
    CRecordedPost post;
    post.message = message;
    if (IsTaskMessage(message)) {
        const char* buffer = reinterpret_cast<const char*>(wParam);
        post.line = buffer ? std::string(buffer) : std::string();
        if (message == WM_SETUP_TASK_END && post.line.rfind("Finished moving file ", 0) == 0) {
            ++m_filesEnded;
        }
    } else {
        post.code = wParam;
    }
    m_posts.push_back(post);
    // The model frees the buffer, as the window does.
    CFinishedOutcome outcome;
    m_log.Handle(message, wParam, outcome);
    m_log.AppendOutcomeLine(outcome);
    return true;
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
    return m_stopAfterFiles >= 0 && m_filesEnded >= m_stopAfterFiles;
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

}  // namespace kest_test
