#include "progress_poster.h"

#include <cstring>
#include <optional>
#include <utility>

#include "com_apartment.h"
#include "dlg_dest_path.h"
#include "dlg_file_in_use.h"
#include "run/setup_messages.h"

CProgressPoster::CProgressPoster(HWND window, std::string caption,
                                 const std::atomic<bool>& stopRequested,
                                 CFileStepProgress& fileProgress)
    : m_window(window),
      m_caption(std::move(caption)),
      m_stopRequested(stopRequested),
      m_fileProgress(fileProgress) {}

void CProgressPoster::RunWorker(const RunFunction& run) {
    try {
        CComApartment com;  // the folder chooser's shell browser runs on this thread
        run(*this);
    } catch (...) {
        // The run reports its own failures; nothing may escape the thread.
    }
    PostMessageA(m_window, WM_KEST_WORKER_DONE, 0, 0);
}

void CProgressPoster::PostLine(UINT message, const std::string& line) {
    auto buffer = std::make_unique<char[]>(line.size() + 1);
    std::memcpy(buffer.get(), line.c_str(), line.size() + 1);
    // The window owns the buffer once the post has gone out; a failed post leaves it here.
    if (PostMessageA(m_window, message, reinterpret_cast<WPARAM>(buffer.get()), 0))
        buffer.release();
}

std::unique_ptr<char[]> TakePostedLine(WPARAM wParam) {
    return std::unique_ptr<char[]>(reinterpret_cast<char*>(wParam));
}

void CProgressPoster::TaskBegun(const std::string& line) { PostLine(WM_SETUP_TASK_BEGIN, line); }

void CProgressPoster::TaskEnded(const std::string& line) { PostLine(WM_SETUP_TASK_END, line); }

void CProgressPoster::TaskFailed(const std::string& line) { PostLine(WM_SETUP_TASK_ERROR, line); }

void CProgressPoster::TaskCount(unsigned count) {
    PostMessageA(m_window, WM_SETUP_TASK_COUNT, static_cast<WPARAM>(count), 0);
}

void CProgressPoster::Finished(int resultCode, bool restartNeeded) {
    // lParam, unused by the result itself, carries the pending restart.
    PostMessageA(m_window, WM_SETUP_FINISHED, static_cast<WPARAM>(resultCode),
                 restartNeeded ? 1 : 0);
}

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
    if (!result) return false;
    chosen = std::move(*result);
    return true;
}
