// The progress window (template 102): the log of the run and its two bars. It starts the one
// worker thread that runs the install through a CProgressPoster, which queues what the run
// reports as the five status messages; the window takes them in and shows them, and owns the
// worker's boxes and dialogs. It never closes under a running worker: closing during the run
// asks whether to stop, and the window goes once the worker has ended. Its phases are
// CProgressWindowState's.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "app/file_step_progress.h"
#include "app/progress_log.h"
#include "app/progress_window_state.h"
#include "app/status_queue.h"
#include "dialog.h"
#include "progress_poster.h"
#include "taskbar_progress.h"

namespace kest {

class CDlgKestUnpack : public CDialog {
  public:
    // `autoClose`: no success box, and the window closes itself when the run has ended (the run
    // answers its own questions in that mode).
    CDlgKestUnpack(CWindowRun run, bool autoClose);
    ~CDlgKestUnpack() override;

    // Waits for the worker (after the modal loop has ended).
    void JoinWorker();
    // True once the worker thread has been started (the window was created).
    bool WorkerStarted() const { return m_workerStarted; }

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override { RequestClose(); }
    void OnCancel() override { RequestClose(); }
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

  private:
    void OnStatusQueued();
    // Takes in every status message that the worker has queued, in order, and paints.
    void TakeInQueued();
    // Feeds one report to the log model; true when it was the run's result.
    bool Feed(const CStatusReport& report);
    bool StatusWaiting() const { return !m_received.empty() || !m_queue.Empty(); }
    // Brings the log, the bars and the taskbar up to date with the model.
    void PaintNow();
    void PaintLog();
    void PaintBars();
    void PaintTaskbar();
    void PaintFileProgress();
    void ShowWaitingOutcome();
    void RequestClose();
    void EndIfClosed();

    CWindowRun m_run;
    HICON m_icon = nullptr;
    HICON m_smallIcon = nullptr;
    std::string m_caption;
    CProgressLog m_log;
    CProgressWindowState m_state;
    CTaskbarProgress m_taskbar;

    // Shared with the worker: its reports, the stop flag, the progress inside a file, and the
    // bridge it reports through (made before it starts, gone after it has ended).
    CStatusQueue m_queue;
    std::atomic<bool> m_stopRequested{false};
    CFileStepProgress m_fileProgress;
    std::unique_ptr<CProgressPoster> m_poster;
    std::thread m_worker;
    bool m_workerStarted = false;
    // Taken from the queue and not yet fed: what follows a result waits for its box.
    std::deque<CStatusReport> m_received;

    // Painting.
    static constexpr UINT_PTR kPaintTimer = 1;
    static constexpr DWORD kPaintIntervalMs = 100;
    // A paint may take at most this share of the time between paints (1 in kPaintCostShare):
    // an edit control whose appends cost more as its text grows (Wine's, measured) then paints
    // less often instead of competing ever more with the worker.
    static constexpr DWORD kPaintCostShare = 10;
    // ... but never less often than this, so that one paint slowed down by the machine does not
    // keep the log still for long.
    static constexpr DWORD kPaintIntervalMaxMs = 1000;
    DWORD PaintIntervalMs() const;
    bool m_paintTimerSet = false;
    DWORD m_lastPaintCost = 0;
    // The step bar follows a large file's copy a few times a second, from its own timer.
    static constexpr UINT_PTR kFileProgressTimer = 2;
    static constexpr DWORD kFileProgressIntervalMs = 250;
    DWORD m_lastPaint = 0;
    bool m_barsPainted = false;
    std::uint32_t m_paintedRange = 0;
    std::uint32_t m_paintedPosition = 0;
};

}  // namespace kest
