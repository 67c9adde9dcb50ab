// The results that applying a plan returns: each group's, and the run's from its groups' in
// order. The run adds what its groups returned; the plan adds what it predicts for them. Both
// come out of the same rule.
#pragma once

#include "run/setup_messages.h"

namespace kest {

struct CGroupResult {
    int result = SETUP_RESULT_SUCCESS;  // SETUP_RESULT_*
    // A file of the group waits to be replaced when Windows restarts.
    bool restartNeeded = false;
};

class CRunOutcome {
  public:
    // The next group's result. False once the run ends: the first group that does not succeed
    // ends it.
    bool Add(const CGroupResult& group) {
        m_result = group.result;
        if (group.result != SETUP_RESULT_SUCCESS) return false;
        m_restartNeeded = m_restartNeeded || group.restartNeeded;
        return true;
    }
    // A stop before a group ends the run as cancelled.
    void Stop() { m_result = SETUP_RESULT_CANCELLED; }

    int Result() const { return m_result; }
    // Only a run that succeeded waits for a restart.
    bool RestartNeeded() const { return m_result == SETUP_RESULT_SUCCESS && m_restartNeeded; }

  private:
    int m_result = SETUP_RESULT_SUCCESS;
    bool m_restartNeeded = false;
};

// What the run returns.
struct CRunResult {
    bool scriptLoaded = false;  // false: the script was refused (the result says failed)
    int result = SETUP_RESULT_GROUP_FAILED;
    bool restartNeeded = false;
};

}  // namespace kest
