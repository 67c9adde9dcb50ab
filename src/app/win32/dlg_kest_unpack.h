// The progress window (template 102): the log of the run and its two bars. It starts the one
// worker thread that runs the install, shows what the worker posts, and owns the worker's boxes
// and dialogs. It never closes under a running worker: closing during the run asks whether to
// stop, and the window goes once the worker has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "app/progress_log.h"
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
    // The code of the last WM_SETUP_FINISHED handled, or -1.
    int LastFinishedCode() const { return m_lastFinished; }

    // IInstallWindow, called on the worker thread.
    bool Post(unsigned message, std::uintptr_t wParam) override;
    void ShowErrorBox(const std::string& text) override;
    bool AskDestination(const std::string& groupName, const std::string& proposed,
                        std::string& chosen) override;
    bool StopRequested() override { return m_stopRequested.load(); }

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override { RequestClose(); }
    void OnCancel() override { RequestClose(); }
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

  private:
    void WorkerMain();
    void OnStatusMessage(UINT message, WPARAM wParam);
    // Feeds one status message to the log model; true when it was WM_SETUP_FINISHED.
    bool Feed(UINT message, WPARAM wParam, CFinishedOutcome& outcome);
    // Brings the log, the bars and the taskbar up to date with the model.
    void PaintNow();
    void PaintLog();
    void PaintBars();
    void PaintTaskbar();
    void ShowOutcome(const CFinishedOutcome& outcome);
    void RequestClose();
    void CloseIfDone();
    bool OnPaintIconic();
    void SetWorkerBoxOpen(bool open);

    RunFunction m_run;
    const bool m_autoClose;
    HICON m_icon = nullptr;
    HICON m_smallIcon = nullptr;
    std::string m_caption;
    CProgressLog m_log;
    CTaskbarProgress m_taskbar;

    // Shared with the worker: the window it posts to (fixed before it starts) and the stop flag.
    HWND m_postTarget = nullptr;
    std::atomic<bool> m_stopRequested{false};
    std::thread m_worker;

    // Window-thread state.
    int m_lastFinished = -1;
    bool m_workerDone = false;
    bool m_closePending = false;   // the user asked to stop: close when the worker has ended
    bool m_ownBoxOpen = false;     // the stop question or the success box is open
    bool m_workerBoxOpen = false;  // an error box or the destination dialog is open
    bool m_failed = false;
    bool m_outcomePending = false;  // the run ended while the stop question was open
    CFinishedOutcome m_pendingOutcome;
    bool m_barsPainted = false;
    static constexpr UINT_PTR kPaintTimer = 1;
    static constexpr DWORD kPaintIntervalMs = 100;
    bool m_paintTimerSet = false;
    DWORD m_lastPaint = 0;
    std::uint32_t m_paintedRange = 0;
    std::uint32_t m_paintedPosition = 0;
};

