/*
 * Carries the install on the worker thread and turns everything the run reports or asks into
 * traffic for the window. Task lines, counts and the result go through Queue into the shared
 * status queue, in the order the run makes them. Error boxes and questions run their modal loop
 * right here on the worker, so the install stands still until the user has answered. Each of them
 * is bracketed by a pair of posted box messages, and the end of the run is posted last of all.
 */
#include "progress_poster.h"

#include <optional>
#include <utility>

#include "com_apartment.h"
#include "dlg_dest_path.h"
#include "dlg_file_in_use.h"

namespace kest {

CProgressPoster::CProgressPoster(HWND window, std::string caption, CStatusQueue& queue,
                                 const std::atomic<bool>& stopRequested,
                                 CFileStepProgress& fileProgress)
    : m_window(window),
      m_caption(std::move(caption)),
      m_queue(queue),
      m_stopRequested(stopRequested),
      m_fileProgress(fileProgress) {}

void CProgressPoster::RunWorker(const CWindowRun& run) {
    try {
        // Lives inside the try block, so the apartment is left on this same thread, before the
        // done message goes out, also when the run throws.
        CComApartment com;  // the folder chooser's shell browser runs on this thread
        run(*this, *this);
    } catch (...) {
        // The run reports its own failures; nothing may escape the thread.
    }
    // Stands after the catch, so that it is posted for a run that threw as well; the window waits
    // for the worker's end before it goes.
    PostMessageA(m_window, WM_KEST_WORKER_DONE, 0, 0);
}

void CProgressPoster::Queue(CStatusReport report) {
    // A window that has not yet taken what is waiting will take this too: no post needed.
    if (m_queue.Push(std::move(report))) PostMessageA(m_window, WM_KEST_STATUS_QUEUED, 0, 0);
}

void CProgressPoster::TaskBegun(const std::string& line) {
    Queue(CTaskLineReport{CTaskLineReport::CKind::Begun, line});
}

void CProgressPoster::TaskEnded(const std::string& line) {
    Queue(CTaskLineReport{CTaskLineReport::CKind::Ended, line});
}

void CProgressPoster::TaskFailed(const std::string& line) {
    Queue(CTaskLineReport{CTaskLineReport::CKind::Failed, line});
}

void CProgressPoster::TaskCount(unsigned count) { Queue(CTaskCountReport{count}); }

void CProgressPoster::Finished(int resultCode, bool restartNeeded) {
    Queue(CRunFinishedReport{resultCode, restartNeeded});
}

// Posted and not sent: the worker does not wait for the window to handle it. Messages posted by
// one thread to one window keep their order, so the opening arrives before the closing.
void CProgressPoster::SetBoxOpen(bool open) {
    PostMessageA(m_window, WM_KEST_WORKER_BOX, open ? 1 : 0, 0);
}

void CProgressPoster::ShowErrorBox(const std::string& text) {
    SetBoxOpen(true);
    MessageBoxA(m_window, text.c_str(), m_caption.c_str(), MB_OK | MB_ICONERROR);
    SetBoxOpen(false);
}

CFileInUseAnswer CProgressPoster::AskFileInUse(const std::string& target,
                                               const std::string& program) {
    SetBoxOpen(true);
    const CFileInUseAnswer answer = RunFileInUseDialog(m_window, target, program);
    SetBoxOpen(false);
    return answer;
}

bool CProgressPoster::AskDestination(const std::string& groupName, const std::string& proposed,
                                     std::string& chosen) {
    SetBoxOpen(true);
    std::optional<std::string> result =
        RunDestPathDialog(m_window, CDestPathArgs{groupName, proposed});
    SetBoxOpen(false);
    // No result means no directory was chosen; `chosen` then keeps what the caller had in it.
    if (!result) return false;
    chosen = std::move(*result);
    return true;
}

}  // namespace kest
