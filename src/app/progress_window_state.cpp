#include "app/progress_window_state.h"

#include "run/setup_messages.h"

namespace kest {

bool CProgressWindowState::OnCloseRequested() {
    switch (m_phase) {
        case Phase::Running:
            // Over a box of the worker's (the window is disabled under it) nothing is asked.
            if (m_workerBoxOpen) return false;
            m_phase = Phase::AskingStop;
            return true;
        case Phase::RunOver:
            m_phase = m_workerEnded ? Phase::Closed : Phase::Closing;
            return false;
        default:
            // A box of the window's own is open, or the window is already on its way out.
            return false;
    }
}

bool CProgressWindowState::OnStopAnswered(bool stop) {
    if (m_phase != Phase::AskingStop) return false;
    if (stop) {
        m_phase = Phase::Stopping;
    } else {
        // A worker that ended meanwhile without a result leaves nothing to run.
        m_phase = m_workerEnded && !m_waitingOutcome ? Phase::RunOver : Phase::Running;
    }
    CloseIfDone();
    return stop;
}

void CProgressWindowState::OnRunResult(int resultCode, const CFinishedOutcome& outcome) {
    if (resultCode == SETUP_RESULT_ERROR_REPORTED || resultCode == SETUP_RESULT_GROUP_FAILED)
        m_failed = true;
    m_waitingOutcome = outcome;
}

bool CProgressWindowState::TakeOutcomeToShow(CFinishedOutcome& outcome, bool& showBox) {
    // While a box of the window's own is open, the outcome waits for it.
    if (!m_waitingOutcome || m_phase == Phase::AskingStop || m_phase == Phase::ShowingOutcome)
        return false;
    outcome = *m_waitingOutcome;
    m_waitingOutcome.reset();
    // No success box when the window is about to close anyway.
    const bool closing = m_autoClose || m_phase == Phase::Stopping || m_phase == Phase::Closing ||
                         m_phase == Phase::Closed;
    showBox = !outcome.boxText.empty() && !closing;
    if (showBox) {
        m_phase = Phase::ShowingOutcome;
    } else if (m_phase == Phase::Running) {
        m_phase = Phase::RunOver;
        CloseIfDone();
    }
    return true;
}

void CProgressWindowState::OnOutcomeBoxClosed() {
    if (m_phase != Phase::ShowingOutcome) return;
    m_phase = Phase::RunOver;
    CloseIfDone();
}

void CProgressWindowState::OnWorkerEnded() {
    m_workerEnded = true;
    m_workerBoxOpen = false;
    // A worker that ends without a result has nothing left to stop either.
    if (m_phase == Phase::Running && !m_waitingOutcome) m_phase = Phase::RunOver;
    CloseIfDone();
}

void CProgressWindowState::CloseIfDone() {
    if (!m_workerEnded) return;
    if (m_phase == Phase::Stopping || m_phase == Phase::Closing ||
        (m_autoClose && m_phase == Phase::RunOver && !m_waitingOutcome))
        m_phase = Phase::Closed;
}

CProgressWindowState::Taskbar CProgressWindowState::TaskbarState() const {
    if (m_failed) return Taskbar::Error;
    if (m_workerBoxOpen || m_phase == Phase::AskingStop || m_phase == Phase::ShowingOutcome)
        return Taskbar::Paused;
    if (m_workerEnded) return Taskbar::None;
    return Taskbar::Normal;
}

}  // namespace kest
