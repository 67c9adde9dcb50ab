// Both halves of a window for tests: records every report in order, every error box, note and destination question, answers the questions from a script of
// answers, and raises its stop flag after a given number of copied files or bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/progress_log.h"
#include "run/install_window.h"

namespace kest::test {

// The kinds of report a run makes to its window.
enum class CReport { TaskBegun, TaskEnded, TaskFailed, TaskCount, Finished };

struct CRecordedPost {
    CReport report = CReport::TaskBegun;
    std::uintptr_t code = 0;     // the count of TaskCount, the result code of Finished
    std::string line;            // the line of a task report
    bool restartNeeded = false;  // with Finished
};

struct CRecordedQuestion {
    std::string groupName;
    std::string proposed;
};

class CRecorderWindow : public IInstallReports, public IInstallQuestions {
  public:
    // The run takes the recorder as both halves.
    operator CInstallWindow() { return CInstallWindow{*this, *this}; }

    void TaskBegun(const std::string& line) override;
    void TaskEnded(const std::string& line) override;
    void TaskFailed(const std::string& line) override;
    void TaskCount(unsigned count) override;
    void Finished(int resultCode, bool restartNeeded) override;
    CFileInUseAnswer AskFileInUse(const std::string& target, const std::string& program) override;
    void Note(const std::string& text) override { m_notes.push_back(text); }
    void ShowErrorBox(const std::string& text) override;
    bool AskDestination(const std::string& groupName, const std::string& proposed,
                        std::string& chosen) override;
    bool StopRequested() override;
    void FileProgress(std::uint64_t copied, std::uint64_t total) override;

    // Scripted answers to the destination questions, in order; without one the question is
    // cancelled.
    void AnswerOk(const std::string& chosen) { m_answers.push_back({true, chosen}); }
    void AnswerCancel() { m_answers.push_back({false, std::string()}); }
    // Scripted answers to the file-in-use questions, in order; without one: Cancel.
    void AnswerFileInUse(CFileInUseAnswer answer) { m_inUseAnswers.push_back(answer); }
    // The stop flag goes up once this many "moving file" tasks have ended.
    void StopAfterFiles(int files) { m_stopAfterFiles = files; }
    // The stop flag goes up once a copy has reported this many bytes.
    void StopAfterBytes(std::uint64_t bytes) { m_stopAfterBytes = bytes; }
    // The last progress a copy reported: bytes copied of about `total`.
    std::uint64_t ReportedCopied() const { return m_reportedCopied; }
    std::uint64_t ReportedTotal() const { return m_reportedTotal; }

    const std::vector<CRecordedPost>& Posts() const { return m_posts; }
    const std::vector<std::string>& Boxes() const { return m_boxes; }
    const std::vector<std::string>& Notes() const { return m_notes; }
    const std::vector<CRecordedQuestion>& Questions() const { return m_questions; }
    // The file-in-use questions: the target as groupName, the program as proposed.
    const std::vector<CRecordedQuestion>& InUseQuestions() const { return m_inUseQuestions; }

    // The log as the progress window shows it (its model fed with every report; boxes count as
    // closed at once).
    const std::string& LogText() const { return m_log.Text(); }
    // The result code of each Finished, in order.
    std::vector<int> FinishedCodes() const;
    // The lines of the task messages, in order.
    std::vector<std::string> TaskLines() const;

  private:
    struct Answer {
        bool ok;
        std::string chosen;
    };
    std::vector<CRecordedPost> m_posts;
    void Record(CReport report, std::uintptr_t code, const std::string& line,
                bool restartNeeded = false);

    std::vector<std::string> m_boxes;
    std::vector<std::string> m_notes;
    std::vector<CRecordedQuestion> m_questions;
    std::deque<Answer> m_answers;
    std::vector<CRecordedQuestion> m_inUseQuestions;
    std::deque<CFileInUseAnswer> m_inUseAnswers;
    CProgressLog m_log;
    int m_stopAfterFiles = -1;
    int m_filesEnded = 0;
    std::uint64_t m_stopAfterBytes = 0;  // 0: never
    std::uint64_t m_reportedCopied = 0;
    std::uint64_t m_reportedTotal = 0;
};

}  // namespace kest::test
