#include "dlg_kest_unpack.h"

#include <commctrl.h>

#include <memory>
#include <utility>
#include <variant>

#include "resource.h"
#include "run/install_run.h"

namespace kest {

namespace {

constexpr char kStopQuestion[] =
    "The installation is still in progress.\n\n"
    "Stop it now? The file being copied is not installed, and the files of the group being "
    "installed are put back as they were; groups already installed stay in place. The setup "
    "files are deleted, as after any cancelled installation.";

BOOL CALLBACK RedrawIfVisible(HWND window, LPARAM) {
    if (IsWindowVisible(window))
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return TRUE;
}

// Paints what is waiting to be painted in this thread's windows (the progress window and any
// box of its own). A worker that keeps the message queue busy keeps it from ever running empty,
// and the system sends WM_PAINT only to an empty queue.
void PaintThreadWindowsNow() { EnumThreadWindows(GetCurrentThreadId(), RedrawIfVisible, 0); }

}  // namespace

CDlgKestUnpack::CDlgKestUnpack(CWindowRun run, bool autoClose)
    : CDialog(IDD_KESTUNPACK_DIALOG),
      m_run(std::move(run)),
      m_caption(ProgramCaption()),
      m_state(autoClose) {
    m_icon = LoadIconA(ProgramInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    m_smallIcon = static_cast<HICON>(LoadImageA(ProgramInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME),
                                                IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    if (!m_smallIcon) m_smallIcon = m_icon;
}

CDlgKestUnpack::~CDlgKestUnpack() {
    // The worker holds a reference to this object: it must be gone first.
    m_stopRequested = true;
    JoinWorker();
}

void CDlgKestUnpack::JoinWorker() {
    if (m_worker.joinable()) m_worker.join();
}

BOOL CDlgKestUnpack::OnInitDialog() {
    HWND hwnd = Handle();
    CenterWindow();
    SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));
    SendDlgItemMessageA(hwnd, IDC_STEP_PROGRESS, PBM_SETRANGE32, 0, CProgressLog::kStepMax);
    // The log grows without bound: lift the edit's default limit of 32K characters.
    SendDlgItemMessageA(hwnd, IDC_LOG, EM_SETLIMITTEXT, 0, 0);
    m_taskbar.Attach(hwnd);

    try {
        m_poster = std::make_unique<CProgressPoster>(hwnd, m_caption, m_queue, m_stopRequested,
                                                     m_fileProgress);
        m_worker = std::thread([poster = m_poster.get(), run = m_run] { poster->RunWorker(run); });
        m_workerStarted = true;
    } catch (...) {
        // No worker, no run: the window goes at once and the caller learns that nothing ran.
        EndDialog(IDABORT);
        return TRUE;
    }
    SetTimer(hwnd, kFileProgressTimer, kFileProgressIntervalMs, nullptr);
    PaintTaskbar();
    return TRUE;  // the focus goes to the first tab stop, the log
}

bool CDlgKestUnpack::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR&) {
    switch (message) {
        case WM_KEST_STATUS_QUEUED:
            OnStatusQueued();
            return true;
        case WM_TIMER:
            if (wParam == kFileProgressTimer) {
                PaintFileProgress();
                return true;
            }
            if (wParam != kPaintTimer) return false;
            TakeInQueued();
            return true;
        case WM_KEST_WORKER_DONE:
            KillTimer(Handle(), kFileProgressTimer);
            // What the worker reported before it ended comes first.
            TakeInQueued();
            m_state.OnWorkerEnded();
            PaintTaskbar();
            EndIfClosed();
            return true;
        case WM_KEST_WORKER_BOX:
            TakeInQueued();
            m_state.OnWorkerBox(wParam != 0);
            PaintTaskbar();
            return true;
        default:
            if (message == TaskbarButtonCreatedMessage()) {
                m_taskbar.Attach(Handle());
                PaintTaskbar();
                return true;
            }
            return false;
    }
}

bool CDlgKestUnpack::Feed(const CStatusReport& report) {
    if (const auto* count = std::get_if<CTaskCountReport>(&report)) {
        m_log.OnTaskCount(count->count);
        return false;
    }
    if (const auto* finished = std::get_if<CRunFinishedReport>(&report)) {
        m_state.OnRunResult(finished->resultCode,
                            m_log.OnFinished(finished->resultCode, finished->restartNeeded));
        return true;
    }
    // A task line sets the step bar itself: an older progress inside a file is dropped.
    m_fileProgress.Discard();
    const CTaskLineReport& task = std::get<CTaskLineReport>(report);
    switch (task.kind) {
        case CTaskLineReport::CKind::Begun:
            m_log.OnTaskBegin(task.line);
            break;
        case CTaskLineReport::CKind::Ended:
            m_log.OnTaskEnd(task.line);
            break;
        case CTaskLineReport::CKind::Failed:
            m_log.OnTaskError(task.line);
            break;
    }
    return false;
}

void CDlgKestUnpack::OnStatusQueued() {
    // Painting (an edit append, the bars) costs far more under load than taking in a message,
    // and competes with the worker for the processor: take in and paint at most every
    // PaintIntervalMs. Until then the worker queues without posting, and the user's input
    // (a close, a click) is not kept waiting behind its messages.
    const DWORD interval = PaintIntervalMs();
    const DWORD since = GetTickCount() - m_lastPaint;
    if (since >= interval) {
        TakeInQueued();
    } else if (!m_paintTimerSet) {
        m_paintTimerSet = SetTimer(Handle(), kPaintTimer, interval - since, nullptr) != 0;
        // Without a timer nothing would wake the window again: take in now.
        if (!m_paintTimerSet) TakeInQueued();
    }
}

void CDlgKestUnpack::TakeInQueued() {
    for (CStatusReport& report : m_queue.TakeAll()) m_received.push_back(std::move(report));
    // A finished message may show a box: the lines before it are painted first, and the box
    // comes before the lines after it. Boxes are modal, so this may run again while one is open;
    // it then goes on with what is left.
    bool unpainted = true;
    while (!m_received.empty()) {
        const CStatusReport report = std::move(m_received.front());
        m_received.pop_front();
        unpainted = true;
        if (Feed(report)) {
            PaintNow();
            unpainted = false;
            ShowWaitingOutcome();
        }
    }
    if (unpainted) PaintNow();
}

DWORD CDlgKestUnpack::PaintIntervalMs() const {
    const DWORD paced = m_lastPaintCost * kPaintCostShare;
    if (paced < kPaintIntervalMs) return kPaintIntervalMs;
    return paced < kPaintIntervalMaxMs ? paced : kPaintIntervalMaxMs;
}

void CDlgKestUnpack::PaintNow() {
    if (m_paintTimerSet) {
        KillTimer(Handle(), kPaintTimer);
        m_paintTimerSet = false;
    }
    const DWORD start = GetTickCount();
    PaintLog();
    PaintBars();
    PaintTaskbar();
    PaintThreadWindowsNow();
    m_lastPaint = GetTickCount();
    m_lastPaintCost = m_lastPaint - start;
}

void CDlgKestUnpack::ShowWaitingOutcome() {
    CFinishedOutcome outcome;
    bool showBox = false;
    if (!m_state.TakeOutcomeToShow(outcome, showBox)) return;
    if (showBox) {
        PaintTaskbar();
        MessageBoxA(Handle(), outcome.boxText.c_str(), m_caption.c_str(), MB_OK);
        m_state.OnOutcomeBoxClosed();
    }
    m_log.AppendOutcomeLine(outcome);
    PaintLog();
    PaintTaskbar();
    EndIfClosed();
}

void CDlgKestUnpack::PaintLog() {
    if (!m_log.HasAppended()) return;
    // Append at the end: copying the whole log for every line would be quadratic.
    std::string text = m_log.TakeAppended();
    HWND edit = Item(IDC_LOG);
    LRESULT end = SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0);
    SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    end = SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0);
    SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

void CDlgKestUnpack::PaintBars() {
    HWND step = Item(IDC_STEP_PROGRESS);
    // The sweep of a finished task is only worth its cost when nothing else is waiting.
    if (m_log.TakeStepSweeps() > 0 && !StatusWaiting()) {
        for (int position = 0; position <= CProgressLog::kStepMax; ++position)
            SendMessageA(step, PBM_SETPOS, static_cast<WPARAM>(position), 0);
    }
    SendMessageA(step, PBM_SETPOS, static_cast<WPARAM>(m_log.StepPosition()), 0);

    std::uint32_t range = m_log.OverallRange();
    std::uint32_t position = m_log.OverallPosition();
    HWND overall = Item(IDC_OVERALL_PROGRESS);
    if (range > 0 && range != m_paintedRange) {
        SendMessageA(overall, PBM_SETRANGE32, 0, static_cast<LPARAM>(range));
        m_paintedRange = range;
        m_barsPainted = false;
    }
    if (!m_barsPainted || position != m_paintedPosition) {
        SendMessageA(overall, PBM_SETPOS, static_cast<WPARAM>(position), 0);
        m_paintedPosition = position;
        m_barsPainted = true;
    }
}

void CDlgKestUnpack::PaintFileProgress() {
    const int position = m_fileProgress.Take();
    if (position == CFileStepProgress::kNone) return;
    SendDlgItemMessageA(Handle(), IDC_STEP_PROGRESS, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void CDlgKestUnpack::PaintTaskbar() {
    using State = CTaskbarProgress::State;
    using Taskbar = CProgressWindowState::Taskbar;
    const Taskbar taskbar = m_state.TaskbarState();
    State state = State::Normal;
    if (taskbar == Taskbar::Error)
        state = State::Error;
    else if (taskbar == Taskbar::Paused)
        state = State::Paused;
    else if (taskbar == Taskbar::None)
        state = State::None;
    std::uint32_t range = m_log.OverallRange();
    // After a failure the bar is back at 0; the error shows over a full bar.
    std::uint32_t position = taskbar == Taskbar::Error ? range : m_log.OverallPosition();
    m_taskbar.Show(state, position, range);
}

void CDlgKestUnpack::RequestClose() {
    if (m_state.OnCloseRequested()) {
        PaintTaskbar();
        const int answer = MessageBoxA(Handle(), kStopQuestion, m_caption.c_str(),
                                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        // The worker stops at its next safe point and ends the run as cancelled.
        if (m_state.OnStopAnswered(answer == IDYES)) m_stopRequested = true;
        PaintTaskbar();
        ShowWaitingOutcome();
    }
    EndIfClosed();
}

void CDlgKestUnpack::EndIfClosed() {
    if (m_state.IsClosed()) EndDialog(IDCANCEL);
}

}  // namespace kest
