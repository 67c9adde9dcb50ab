// Wrappers around the run's window that give the unattended switches their effect, so that the
// same run serves the progress window and the headless runner:
//   CLoggingWindow     /LOG: every log line and box text into the log file, in the run's order;
//   CAnsweringWindow   /DIR, /SILENT, /VERYSILENT: destination questions answered without a dialog;
//   CSuppressingWindow /SUPPRESSMSGBOXES: error boxes dropped;
//   CResultTracker     the run's last result and whether a stop was requested, for the exit code.
// Each passes on what it does not handle to the window it wraps.
#pragma once

#include <string>

#include "app/log_file.h"
#include "run/install_window.h"

class CForwardingWindow : public IInstallWindow {
  public:
    explicit CForwardingWindow(IInstallWindow& inner) : m_inner(inner) {}
    bool Post(unsigned message, std::uintptr_t wParam) override;
    void ShowErrorBox(const std::string& text) override;
    bool AskDestination(const std::string& groupName, const std::string& proposed,
                        std::string& chosen) override;
    bool StopRequested() override;

  protected:
    IInstallWindow& m_inner;
};

class CLoggingWindow : public CForwardingWindow {
  public:
    CLoggingWindow(IInstallWindow& inner, CLogFile& log) : CForwardingWindow(inner), m_log(log) {}
    // Logs a task line before the post hands its buffer over; logs the run's outcome (box text,
    // then line) as the window will show it.
    bool Post(unsigned message, std::uintptr_t wParam) override;
    void ShowErrorBox(const std::string& text) override;

  private:
    CLogFile& m_log;
};

class CAnsweringWindow : public CForwardingWindow {
  public:
    // With `useFixedAnswer` every question is answered with `answer`, else with the proposed
    // path; either way with a trailing backslash, as the dialog gives it.
    CAnsweringWindow(IInstallWindow& inner, bool useFixedAnswer, std::string answer)
        : CForwardingWindow(inner), m_useFixedAnswer(useFixedAnswer), m_answer(std::move(answer)) {}
    bool AskDestination(const std::string& groupName, const std::string& proposed,
                        std::string& chosen) override;

  private:
    bool m_useFixedAnswer;
    std::string m_answer;
};

class CSuppressingWindow : public CForwardingWindow {
  public:
    using CForwardingWindow::CForwardingWindow;
    void ShowErrorBox(const std::string& text) override;
};

class CResultTracker : public CForwardingWindow {
  public:
    using CForwardingWindow::CForwardingWindow;
    bool Post(unsigned message, std::uintptr_t wParam) override;
    bool StopRequested() override;

    // The code of the last WM_SETUP_FINISHED the run posted, or -1.
    int LastResult() const { return m_lastResult; }
    bool StopWasRequested() const { return m_stopRequested; }

  private:
    int m_lastResult = -1;
    bool m_stopRequested = false;
};
