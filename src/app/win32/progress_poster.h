// The worker-thread half of the progress window. It runs the install on the worker thread and
// queues what the run reports as the window's five status messages, waking the window with one
// post when the queue turns from empty to non-empty. The boxes and dialogs the run asks for are
// owned by the window, which a posted message tells that one is open. It never touches the
// window's object: the two share only the window's handle, the queue, the stop flag and the
// progress inside a file, so that no method of the window runs on the worker thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "app/app_shell.h"
#include "app/file_step_progress.h"
#include "app/status_queue.h"
#include "run/install_window.h"

namespace kest {

// The window's own messages from the worker; clear of the status messages (WM_APP+50..54).
constexpr UINT WM_KEST_WORKER_DONE = WM_APP + 60;
constexpr UINT WM_KEST_WORKER_BOX = WM_APP + 61;     // wParam: 1 when a box opens, 0 when it closes
constexpr UINT WM_KEST_STATUS_QUEUED = WM_APP + 62;  // status messages wait in the queue

class CProgressPoster : public IInstallReports, public IInstallQuestions {
  public:
    // Posts to `window` and queues into `queue`; `stopRequested` is the window's answer to a
    // close during the run; `fileProgress` takes the progress inside a file, which the window
    // reads on a timer.
    CProgressPoster(HWND window, std::string caption, CStatusQueue& queue,
                    const std::atomic<bool>& stopRequested, CFileStepProgress& fileProgress);

    // The worker thread's body: runs `run` against this bridge, then posts WM_KEST_WORKER_DONE.
    // Nothing escapes it.
    void RunWorker(const CWindowRun& run);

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
    void FileProgress(std::uint64_t copied, std::uint64_t total) override {
        m_fileProgress.Report(copied, total);
    }
    void Note(const std::string&) override {}  // only a log file records notes

  private:
    void Queue(CStatusReport report);
    void SetBoxOpen(bool open);

    HWND m_window;
    std::string m_caption;
    CStatusQueue& m_queue;
    const std::atomic<bool>& m_stopRequested;
    CFileStepProgress& m_fileProgress;
};

}  // namespace kest
