// The progress window's phases without a window: what a close, a stop answer, the run's result
// and the worker's end lead to.
#include <gtest/gtest.h>

#include "app/progress_window_state.h"
#include "run/setup_messages.h"

namespace kest {

using Phase = CProgressWindowState::Phase;
using Taskbar = CProgressWindowState::Taskbar;

namespace {

CFinishedOutcome Outcome(int code) { return FinishedOutcomeFor(code); }

// Delivers a result and shows what is to be shown as the window would, closing any box at once.
// Returns whether a box was shown.
bool DeliverResult(CProgressWindowState& state, int code) {
    state.OnRunResult(code, Outcome(code));
    CFinishedOutcome outcome;
    bool showBox = false;
    if (!state.TakeOutcomeToShow(outcome, showBox)) return false;
    if (showBox) state.OnOutcomeBoxClosed();
    return showBox;
}

}  // namespace

TEST(ProgressWindowState, SuccessShowsTheBoxThenWaitsForTheUser) {
    CProgressWindowState state(false);
    EXPECT_TRUE(DeliverResult(state, SETUP_RESULT_SUCCESS));
    EXPECT_EQ(state.Current(), Phase::RunOver);
    state.OnWorkerEnded();
    EXPECT_EQ(state.Current(), Phase::RunOver) << "the plain window stays for the user to read";
    EXPECT_EQ(state.TaskbarState(), Taskbar::None);
    EXPECT_FALSE(state.OnCloseRequested());
    EXPECT_TRUE(state.IsClosed());
}

// The run has given its result but its worker is still cleaning up: a close must not ask
// whether to stop a run that is over; the window goes when the worker has ended.
TEST(ProgressWindowState, CloseAfterTheResultNeverAsks) {
    for (int code : {SETUP_RESULT_SUCCESS, SETUP_RESULT_ERROR_REPORTED, SETUP_RESULT_CANCELLED}) {
        SCOPED_TRACE(code);
        CProgressWindowState state(false);
        DeliverResult(state, code);
        EXPECT_FALSE(state.OnCloseRequested());
        EXPECT_EQ(state.Current(), Phase::Closing);
        state.OnWorkerEnded();
        EXPECT_TRUE(state.IsClosed());
    }
}

// An error is reported (a result), then its box is open. A close that arrives while the box
// closes (before the window has heard that it did) asks nothing: the window goes once the worker
// has ended. Without a close the window stays for the user to read the log.
TEST(ProgressWindowState, CloseDuringAndAfterTheLastErrorBox) {
    for (bool closeDuringTheBox : {true, false}) {
        SCOPED_TRACE(closeDuringTheBox);
        CProgressWindowState state(false);
        EXPECT_FALSE(DeliverResult(state, SETUP_RESULT_ERROR_REPORTED));
        state.OnWorkerBox(true);
        EXPECT_EQ(state.TaskbarState(), Taskbar::Error);
        if (closeDuringTheBox) {
            EXPECT_FALSE(state.OnCloseRequested());
            EXPECT_EQ(state.Current(), Phase::Closing);
        }
        state.OnWorkerBox(false);
        DeliverResult(state, SETUP_RESULT_GROUP_FAILED);
        state.OnWorkerEnded();
        EXPECT_EQ(state.IsClosed(), closeDuringTheBox) << "the user reads the log first";
        EXPECT_FALSE(state.OnCloseRequested());
        EXPECT_TRUE(state.IsClosed());
    }
}

TEST(ProgressWindowState, CloseDuringAWorkerBoxDoesNothing) {
    CProgressWindowState state(false);
    state.OnWorkerBox(true);
    EXPECT_EQ(state.TaskbarState(), Taskbar::Paused);
    EXPECT_FALSE(state.OnCloseRequested());
    EXPECT_EQ(state.Current(), Phase::Running);
    state.OnWorkerBox(false);
    EXPECT_TRUE(state.OnCloseRequested()) << "once the box is closed the question is asked";
}

// A stop between groups: the question is asked, the answer yes stops the worker, the cancel
// result shows no box, and the window goes once the worker has ended.
TEST(ProgressWindowState, StopAnsweredYesClosesWhenTheWorkerEnds) {
    CProgressWindowState state(false);
    ASSERT_TRUE(state.OnCloseRequested());
    EXPECT_EQ(state.TaskbarState(), Taskbar::Paused);
    EXPECT_FALSE(state.OnCloseRequested()) << "no second question over the first";
    EXPECT_TRUE(state.OnStopAnswered(true));
    EXPECT_EQ(state.Current(), Phase::Stopping);
    EXPECT_FALSE(DeliverResult(state, SETUP_RESULT_CANCELLED));
    EXPECT_FALSE(state.IsClosed());
    state.OnWorkerEnded();
    EXPECT_TRUE(state.IsClosed());
}

// The run ends while the question is open: its outcome waits for the answer. After a no the
// success box follows; after a yes the window goes without it.
TEST(ProgressWindowState, ResultDuringTheStopQuestionWaitsForTheAnswer) {
    struct Row {
        bool stop;
        bool boxShown;
        Phase phaseAfter;
    };
    for (const Row& row : {Row{false, true, Phase::RunOver}, Row{true, false, Phase::Closed}}) {
        SCOPED_TRACE(row.stop);
        CProgressWindowState state(false);
        ASSERT_TRUE(state.OnCloseRequested());
        state.OnRunResult(SETUP_RESULT_SUCCESS, Outcome(SETUP_RESULT_SUCCESS));
        CFinishedOutcome outcome;
        bool showBox = false;
        EXPECT_FALSE(state.TakeOutcomeToShow(outcome, showBox)) << "no box over the question";
        state.OnWorkerEnded();
        EXPECT_EQ(state.OnStopAnswered(row.stop), row.stop);
        ASSERT_TRUE(state.TakeOutcomeToShow(outcome, showBox));
        EXPECT_EQ(outcome.logLine, "All tasks completed successfully");
        EXPECT_EQ(showBox, row.boxShown);
        if (showBox) state.OnOutcomeBoxClosed();
        EXPECT_EQ(state.Current(), row.phaseAfter);
    }
}

// The closing-by-itself window (/SILENT) shows no success box and goes when the worker ends,
// also when the worker ends without any result.
TEST(ProgressWindowState, AutoCloseGoesWhenTheWorkerEnds) {
    CProgressWindowState state(true);
    EXPECT_FALSE(DeliverResult(state, SETUP_RESULT_SUCCESS));
    EXPECT_FALSE(state.IsClosed());
    state.OnWorkerEnded();
    EXPECT_TRUE(state.IsClosed());

    CProgressWindowState silent(true);
    silent.OnWorkerEnded();
    EXPECT_TRUE(silent.IsClosed());
}

}  // namespace kest
