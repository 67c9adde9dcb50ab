// The progress window (template 102): the log of the run and its two bars. It starts the one
// worker thread that runs the install, turns what the worker reports into its five posted status
// messages, shows them, and owns the worker's boxes and dialogs. It never closes under a running
// worker: closing during the run asks whether to stop, and the window goes once the worker has
// ended. Its phases are CProgressWindowState's.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "app/progress_log.h"
#include "app/progress_window_state.h"
#include "dialog.h"
#include "run/install_window.h"
#include "taskbar_progress.h"

class CDlgKestUnpack : public CDialog, public IInstallWindow {
  public:
    using RunFunction = std::function<void(IInstallWindow&)>;

    // `autoClose`: no success box, and the window closes itself when the run has ended (the run
    // answers its own questions in that mode).
    CDlgKestUnpack(RunFunction run, bool autoClose);
    ~CDlgKestUnpack() override;

    // Waits for the worker (after the modal loop has ended).
    void JoinWorker();
    // True once the worker thread has been started (the window was created).
    bool WorkerStarted() const { return m_workerStarted; }

    // IInstallWindow, called on the worker thread: each call becomes a posted status message.
    void TaskBegun(const std::string& line) override;
    void TaskEnded(const std::string& line) override;
    void TaskFailed(const std::string& line) override;
    void TaskCount(unsigned count) override;
    void Finished(int resultCode, bool restartNeeded) override;
    void ShowErrorBox(const std::string& text) override;
    bool AskDestination(const std::string& groupName, const std::string& proposed,
                        std::string& chosen) override;
    CFileInUseAnswer AskFileInUse(const std::string& target, const std::string& program) override;
    bool StopRequested() override { return m_stopRequested.load(); }
    void Note(const std::string&) override {}

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override { RequestClose(); }
    void OnCancel() override { RequestClose(); }
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

  private:
    void WorkerMain();
    // Posts a task message whose wParam is a new[] copy of `line`; the window frees it.
    void PostTaskLine(UINT message, const std::string& line);
    void OnStatusMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Feeds one status message to the log model; true when it was WM_SETUP_FINISHED.
    bool Feed(UINT message, WPARAM wParam, LPARAM lParam);
    // Brings the log, the bars and the taskbar up to date with the model.
    void PaintNow();
    void PaintLog();
    void PaintBars();
    void PaintTaskbar();
    void ShowWaitingOutcome();
    void RequestClose();
    void EndIfClosed();
    void SetWorkerBoxOpen(bool open);

    RunFunction m_run;
    HICON m_icon = nullptr;
    HICON m_smallIcon = nullptr;
    std::string m_caption;
    CProgressLog m_log;
    CProgressWindowState m_state;
    CTaskbarProgress m_taskbar;

    // Shared with the worker: the window it posts to (fixed before it starts) and the stop flag.
    HWND m_postTarget = nullptr;
    std::atomic<bool> m_stopRequested{false};
    std::thread m_worker;
    bool m_workerStarted = false;

    // Painting.
    static constexpr UINT_PTR kPaintTimer = 1;
    static constexpr DWORD kPaintIntervalMs = 100;
    bool m_paintTimerSet = false;
    DWORD m_lastPaint = 0;
    bool m_barsPainted = false;
    std::uint32_t m_paintedRange = 0;
    std::uint32_t m_paintedPosition = 0;
};
