// What the switches do to the run's window, so that the same run serves the progress window and
// the headless runner:
//   CLoggingDecorator  /LOG: every log line, box text and note into the log file, in order,
//                      with the numbers of the system errors they quote;
//   CBoxSuppressor     /SUPPRESSMSGBOXES: error boxes dropped;
//   CSwitchAnswers     /DIR, /SILENT, /VERYSILENT and /WHATIF: questions answered without a
//                      dialog.
// Each decorator passes on what it does not handle to the half of the window it wraps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/log_file.h"
#include "app/system_error_recorder.h"
#include "run/install_window.h"

namespace kest {

class CForwardingReports : public IInstallReports {
  public:
    explicit CForwardingReports(IInstallReports& inner) : m_reports(inner) {}
    void TaskBegun(const std::string& line) override { m_reports.TaskBegun(line); }
    void TaskEnded(const std::string& line) override { m_reports.TaskEnded(line); }
    void TaskFailed(const std::string& line) override { m_reports.TaskFailed(line); }
    void TaskCount(unsigned count) override { m_reports.TaskCount(count); }
    void Finished(int resultCode, bool restartNeeded) override {
        m_reports.Finished(resultCode, restartNeeded);
    }
    void ShowErrorBox(const std::string& text) override { m_reports.ShowErrorBox(text); }
    void FileProgress(std::uint64_t copied, std::uint64_t total) override {
        m_reports.FileProgress(copied, total);
    }
    void Note(const std::string& text) override { m_reports.Note(text); }
    void GroupBegun(const std::string& name) override { m_reports.GroupBegun(name); }
    void GroupEnded(const std::string& name, int result) override {
        m_reports.GroupEnded(name, result);
    }
    void Recovering(const std::string& folder, const std::string& action) override {
        m_reports.Recovering(folder, action);
    }
    void FileDone(const CFileDetail& file) override { m_reports.FileDone(file); }
    void StampWritten(const std::string& key, const std::string& value,
                      const std::string& data) override {
        m_reports.StampWritten(key, value, data);
    }

  protected:
    IInstallReports& m_reports;
};

class CForwardingQuestions : public IInstallQuestions {
  public:
    explicit CForwardingQuestions(IInstallQuestions& inner) : m_questions(inner) {}
    bool AskDestination(const std::string& groupName, const std::string& proposed,
                        std::string& chosen) override {
        return m_questions.AskDestination(groupName, proposed, chosen);
    }
    CFileInUseAnswer AskFileInUse(const std::string& target, const std::string& program) override {
        return m_questions.AskFileInUse(target, program);
    }
    bool StopRequested() override { return m_questions.StopRequested(); }

  protected:
    IInstallQuestions& m_questions;
};

class CLoggingDecorator : public CForwardingReports {
  public:
    // With `errors`, a failure line, box text or note that quotes a system error's text is
    // followed by a "! System error N: text." line.
    CLoggingDecorator(IInstallReports& inner, CLogFile& log, CSystemErrorRecorder* errors = nullptr)
        : CForwardingReports(inner), m_log(log), m_errors(errors) {}
    void TaskBegun(const std::string& line) override;
    void TaskEnded(const std::string& line) override;
    void TaskFailed(const std::string& line) override;
    // The run's outcome as the window will show it: box text, then line.
    void Finished(int resultCode, bool restartNeeded) override;
    void ShowErrorBox(const std::string& text) override;
    void Note(const std::string& text) override;

  private:
    void WriteSystemErrorsIn(const std::string& text);

    CLogFile& m_log;
    CSystemErrorRecorder* m_errors;
};

class CBoxSuppressor : public CForwardingReports {
  public:
    using CForwardingReports::CForwardingReports;
    void ShowErrorBox(const std::string&) override {}
};

class CSwitchAnswers : public IInstallQuestions {
  public:
    // With an `answer` (/DIR) every destination question is answered with it; `unattended`
    // answers it with the proposed path and replaces a target in use at the next restart. Either
    // way the answer has a trailing backslash, as the dialog gives it. What the switches leave
    // open goes to `window`; without one (nobody to ask) a question is cancelled and no stop is
    // ever requested.
    CSwitchAnswers(IInstallQuestions* window, std::optional<std::string> answer, bool unattended)
        : m_window(window), m_unattended(unattended), m_answer(std::move(answer)) {}
    bool AskDestination(const std::string& groupName, const std::string& proposed,
                        std::string& chosen) override;
    CFileInUseAnswer AskFileInUse(const std::string& target, const std::string& program) override;
    bool StopRequested() override { return m_window && m_window->StopRequested(); }

  private:
    IInstallQuestions* m_window;
    bool m_unattended;
    std::optional<std::string> m_answer;
};

}  // namespace kest
