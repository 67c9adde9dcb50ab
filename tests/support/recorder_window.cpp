/*
 * Every report goes into one ordered list of posts and is then passed on to the progress log
 * model, so a test can compare the raw calls with the text a user would see. Questions are noted
 * first and then answered from queues filled beforehand, with cancel as the answer once a queue is
 * empty. The stop flag is worked out afresh at each request from the counters that ended tasks and
 * copy progress leave behind.
 */
#include "support/recorder_window.h"

namespace kest::test {

namespace {
bool IsTaskLine(CReport report) {
    return report == CReport::TaskBegun || report == CReport::TaskEnded ||
           report == CReport::TaskFailed;
}
}  // namespace

void CRecorderWindow::Record(CReport report, std::uintptr_t code, const std::string& line,
                             bool restartNeeded) {
    m_posts.push_back(CRecordedPost{report, code, line, restartNeeded});
}

void CRecorderWindow::TaskBegun(const std::string& line) {
    Record(CReport::TaskBegun, 0, line);
    m_log.OnTaskBegin(line);
}

void CRecorderWindow::TaskEnded(const std::string& line) {
    Record(CReport::TaskEnded, 0, line);
    // The prefix has to match the log line exactly, trailing space included; other ended tasks do
    // not count towards the file limit.
    if (line.rfind("Finished moving file ", 0) == 0) ++m_filesEnded;
    m_log.OnTaskEnd(line);
}

void CRecorderWindow::TaskFailed(const std::string& line) {
    Record(CReport::TaskFailed, 0, line);
    m_log.OnTaskError(line);
}

void CRecorderWindow::TaskCount(unsigned count) {
    Record(CReport::TaskCount, count, std::string());
    m_log.OnTaskCount(count);
}

void CRecorderWindow::Finished(int resultCode, bool restartNeeded) {
    // A negative code survives the trip through the unsigned field: -1 is stored as all ones, and
    // FinishedCodes casts it back to -1.
    Record(CReport::Finished, static_cast<std::uintptr_t>(resultCode), std::string(),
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
    // On a cancel, scripted or by default, `chosen` keeps the value the caller passed in.
    if (answer.ok) chosen = answer.chosen;
    return answer.ok;
}

bool CRecorderWindow::StopRequested() {
    // Compares the latest progress report, not a sum over files: with a limit of 100, two copies
    // of 60 bytes each do not raise the flag.
    if (m_stopAfterBytes != 0 && m_reportedCopied >= m_stopAfterBytes) return true;
    // A limit of 0 files stops the run at its first request; the initial -1 switches the check
    // off.
    return m_stopAfterFiles >= 0 && m_filesEnded >= m_stopAfterFiles;
}

void CRecorderWindow::FileProgress(std::uint64_t copied, std::uint64_t total) {
    m_reportedCopied = copied;
    m_reportedTotal = total;
}

std::vector<int> CRecorderWindow::FinishedCodes() const {
    std::vector<int> codes;
    for (const CRecordedPost& post : m_posts) {
        if (post.report == CReport::Finished) codes.push_back(static_cast<int>(post.code));
    }
    return codes;
}

std::vector<std::string> CRecorderWindow::TaskLines() const {
    std::vector<std::string> lines;
    for (const CRecordedPost& post : m_posts) {
        if (IsTaskLine(post.report)) lines.push_back(post.line);
    }
    return lines;
}

}  // namespace kest::test
