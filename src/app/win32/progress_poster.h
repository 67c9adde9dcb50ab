// The worker-thread half of the progress window. It runs the install on the worker thread and
// turns what the run reports into the window's posted status messages, each line in a heap
// buffer that the window takes over. The boxes and dialogs the run asks for are owned by the
// window, which a posted message tells that one is open. It never touches the window's object:
// the two share only the window's handle, the stop flag and the progress inside a file, so that no
// method of the window runs on the worker thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/file_step_progress.h"
#include "run/install_window.h"

// The window's own messages from the worker; clear of the status messages (WM_APP+50..54).
constexpr UINT WM_KEST_WORKER_DONE = WM_APP + 60;
constexpr UINT WM_KEST_WORKER_BOX = WM_APP + 61;  // wParam: 1 when a box opens, 0 when it closes

class CProgressPoster : public IInstallWindow {
  public:
    using RunFunction = std::function<void(IInstallWindow&)>;

    // Posts to `window`; `stopRequested` is the window's answer to a close during the run;
    // `fileProgress` takes the progress inside a file, which the window reads on a timer.
    CProgressPoster(HWND window, std::string caption, const std::atomic<bool>& stopRequested,
                    CFileStepProgress& fileProgress);

    // The worker thread's body: runs `run` against this bridge, then posts WM_KEST_WORKER_DONE.
    // Nothing escapes it.
    void RunWorker(const RunFunction& run);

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
    // Posts a task message whose wParam is a new[] copy of `line`.
    void PostLine(UINT message, const std::string& line);
    void SetBoxOpen(bool open);

    HWND m_window;
    std::string m_caption;
    const std::atomic<bool>& m_stopRequested;
    CFileStepProgress& m_fileProgress;
};

// The line of a posted task message (WM_SETUP_TASK_BEGIN, _END, _ERROR), taken over from its
// wParam; null when it carries none.
std::unique_ptr<char[]> TakePostedLine(WPARAM wParam);
