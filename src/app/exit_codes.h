// The program's process exit codes, as deployment tools read them.
#pragma once

#include "run/run_outcome.h"

namespace kest {

constexpr int KEST_EXIT_SUCCESS = 0;
constexpr int KEST_EXIT_CANCELLED = 1602;
constexpr int KEST_EXIT_FAILURE = 1603;
constexpr int KEST_EXIT_ANOTHER_RUN = 1618;  // another run holds this setup folder
constexpr int KEST_EXIT_BAD_COMMAND_LINE = 1639;
constexpr int KEST_EXIT_RESTART_NEEDED = 3010;  // installed; a file waits for the next restart

// The exit code of a run's result: the one the run returns, or the one its plan predicts.
constexpr int ExitCodeFor(const CRunResult& run) {
    if (run.result == SETUP_RESULT_SUCCESS)
        return run.restartNeeded ? KEST_EXIT_RESTART_NEEDED : KEST_EXIT_SUCCESS;
    return run.result == SETUP_RESULT_CANCELLED ? KEST_EXIT_CANCELLED : KEST_EXIT_FAILURE;
}

}  // namespace kest
