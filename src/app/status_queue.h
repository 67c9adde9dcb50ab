// The worker's reports on their way to the progress window, in order. The worker adds one at a
// time and wakes the window only when nothing was waiting; the window takes everything at once.
// A window that is busy painting thus costs the worker no post at all, and a fast worker at most
// one post for each time the window takes what has come.
#pragma once

#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace kest {

// A task's log line: a task has begun, ended or failed.
struct CTaskLineReport {
    enum class CKind { Begun, Ended, Failed };
    CKind kind = CKind::Begun;
    std::string line;
};

// The number of top-level tasks.
struct CTaskCountReport {
    unsigned count = 0;
};

// The run's result (SETUP_RESULT_*), and whether a file waits for the next restart.
struct CRunFinishedReport {
    int resultCode = 0;
    bool restartNeeded = false;
};

// One report, with exactly what its kind carries.
using CStatusReport = std::variant<CTaskLineReport, CTaskCountReport, CRunFinishedReport>;

class CStatusQueue {
  public:
    // Adds a report after those waiting. True when the queue was empty: the caller must then
    // wake the window, which has nothing else left to take.
    bool Push(CStatusReport report);
    // Everything waiting, oldest first; the queue is empty afterwards.
    std::vector<CStatusReport> TakeAll();
    bool Empty() const;

  private:
    mutable std::mutex m_lock;
    std::vector<CStatusReport> m_reports;
};

}  // namespace kest
