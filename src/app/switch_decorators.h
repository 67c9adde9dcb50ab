// Decorators around the run's window that give the unattended switches their effect, so that
// the same run serves the progress window and the headless runner:
//   CLoggingDecorator    /LOG: every log line, box text and note into the log file, in order,
//                        with the numbers of the system errors they quote;
//   CAnsweringDecorator  /DIR, /SILENT, /VERYSILENT: destination questions answered without a
//                        dialog;
//   CBoxSuppressor       /SUPPRESSMSGBOXES: error boxes dropped;
//   CRunResultTracker    the run's last result and whether a stop was requested (the exit code).
// Each passes on what it does not handle to the window it wraps.
#pragma once

#include <cstdint>
#include <string>

#include "app/log_file.h"
#include "app/system_error_recorder.h"
#include "run/install_window.h"

class CForwardingDecorator : public IInstallWindow {
  public:
    explicit CForwardingDecorator(IInstallWindow& inner) : m_inner(inner) {}
    void TaskBegun(const std::string& line) override { m_inner.TaskBegun(line); }
    void TaskEnded(const std::string& line) override { m_inner.TaskEnded(line); }
    void TaskFailed(const std::string& line) override { m_inner.TaskFailed(line); }
    void TaskCount(unsigned count) override { m_inner.TaskCount(count); }
    void Finished(int resultCode, bool restartNeeded) override {
        m_inner.Finished(resultCode, restartNeeded);
    }
    void ShowErrorBox(const std::string& text) override { m_inner.ShowErrorBox(text); }
    bool AskDestination(const std::string& groupName, const std::string& proposed,
                        std::string& chosen) override {
        return m_inner.AskDestination(groupName, proposed, chosen);
    }
    CFileInUseAnswer AskFileInUse(const std::string& target, const std::string& program) override {
        return m_inner.AskFileInUse(target, program);
    }
    bool StopRequested() override { return m_inner.StopRequested(); }
    void FileProgress(std::uint64_t copied, std::uint64_t total) override {
        m_inner.FileProgress(copied, total);
    }
    void Note(const std::string& text) override { m_inner.Note(text); }

  protected:
    IInstallWindow& m_inner;
};

class CLoggingDecorator : public CForwardingDecorator {
  public:
    // With `errors`, a failure line, box text or note that quotes a system error's text is
    // followed by a "! System error N: text." line.
    CLoggingDecorator(IInstallWindow& inner, CLogFile& log, CSystemErrorRecorder* errors = nullptr)
        : CForwardingDecorator(inner), m_log(log), m_errors(errors) {}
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

class CAnsweringDecorator : public CForwardingDecorator {
  public:
    // With `useFixedAnswer` every destination question is answered with `answer`, else with the
    // proposed path; either way with a trailing backslash, as the dialog gives it. `unattended`:
    // a target in use is replaced at the next restart without asking.
    CAnsweringDecorator(IInstallWindow& inner, bool useFixedAnswer, std::string answer,
                        bool unattended)
        : CForwardingDecorator(inner),
          m_useFixedAnswer(useFixedAnswer),
          m_unattended(unattended),
          m_answer(std::move(answer)) {}
    bool AskDestination(const std::string& groupName, const std::string& proposed,
                        std::string& chosen) override;
    CFileInUseAnswer AskFileInUse(const std::string& target, const std::string& program) override;

  private:
    bool m_useFixedAnswer;
    bool m_unattended;
    std::string m_answer;
};

class CBoxSuppressor : public CForwardingDecorator {
  public:
    using CForwardingDecorator::CForwardingDecorator;
    void ShowErrorBox(const std::string&) override {}
};

class CRunResultTracker : public CForwardingDecorator {
  public:
    using CForwardingDecorator::CForwardingDecorator;
    void Finished(int resultCode, bool restartNeeded) override;
    bool StopRequested() override;

    // The last result the run gave, or -1 when it gave none.
    int LastResult() const { return m_lastResult; }
    // Whether that result came with a file waiting for the next restart.
    bool RestartNeeded() const { return m_restartNeeded; }
    bool StopWasRequested() const { return m_stopRequested; }

  private:
    int m_lastResult = -1;
    bool m_restartNeeded = false;
    bool m_stopRequested = false;
};
