// What the progress window is doing, as one state with its transitions, kept apart from the
// window so that it is tested without one. The window reports events and does what the answers
// say; it opens its boxes itself (they are modal: events keep arriving while one is open).
//
// Phases and transitions:
//   Running         the run goes on; nothing of the window's own is open.
//                   close -> AskingStop (the stop question is asked);
//                   result -> ShowingOutcome (a success box) or RunOver;
//                   worker ended (without a result) -> Closed when closing by itself, else RunOver.
//   AskingStop      the stop question is open; the run goes on. A result arriving now waits.
//                   answer yes -> Stopping; no -> Running.
//                   A result that waited is shown next, without a box after a yes.
//   Stopping        the user chose to stop: the window closes once the worker has ended.
//   ShowingOutcome  the success box is open. box closed -> RunOver.
//   RunOver         the run has given its result. Its closing steps (the last error box, the
//                   clean-up, the final result) may still follow, but there is nothing left to
//                   stop: a close never asks, even one that comes while the error box closes.
//                   close -> Closed when the worker has ended, else Closing; worker ended ->
//                   Closed when closing by itself.
//   Closing         waiting for the worker to end, then Closed.
//   Closed          the window ends its dialog.
// Two facts sit beside the phase: whether a box of the worker's is open (the window is disabled
// under it, so a close while the run goes on asks nothing), and whether the run failed (the
// taskbar shows it).
#pragma once

#include <optional>
#include <string>

#include "app/progress_log.h"

namespace kest {

class CProgressWindowState {
  public:
    enum class Phase { Running, AskingStop, Stopping, ShowingOutcome, RunOver, Closing, Closed };
    enum class Taskbar { Normal, Paused, Error, None };

    // `autoClose`: the window closes by itself once the run has ended (no success box).
    explicit CProgressWindowState(bool autoClose) : m_autoClose(autoClose) {}

    Phase Current() const { return m_phase; }
    bool IsClosed() const { return m_phase == Phase::Closed; }

    // The user asked to close the window. True when the stop question must be asked now.
    bool OnCloseRequested();
    // The answer to the stop question. True when the worker must be told to stop.
    bool OnStopAnswered(bool stop);

    // The run gave a result, with what the log model made of it. After this and after a stop
    // answer, take what is to be shown next with TakeOutcomeToShow.
    void OnRunResult(int resultCode, const CFinishedOutcome& outcome);
    // The outcome to show now, if any: `showBox` says whether its box is to be shown (call
    // OnOutcomeBoxClosed after it); its line is appended after that either way.
    bool TakeOutcomeToShow(CFinishedOutcome& outcome, bool& showBox);
    void OnOutcomeBoxClosed();

    void OnWorkerBox(bool open) { m_workerBoxOpen = open; }
    void OnWorkerEnded();

    Taskbar TaskbarState() const;

  private:
    void CloseIfDone();

    const bool m_autoClose;
    Phase m_phase = Phase::Running;
    bool m_workerEnded = false;
    bool m_workerBoxOpen = false;
    bool m_failed = false;
    std::optional<CFinishedOutcome> m_waitingOutcome;
};

}  // namespace kest
