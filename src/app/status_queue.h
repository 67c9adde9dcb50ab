// The worker's reports on their way to the progress window, in order. The worker adds one at a
// time and wakes the window only when nothing was waiting; the window takes everything at once.
// A window that is busy painting thus costs the worker no post at all, and a fast worker at most
// one post for each time the window takes what has come.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kest {

// One of the five status messages, as the window's handlers take it.
struct CStatusMessage {
    unsigned message = 0;       // WM_SETUP_TASK_COUNT .. WM_SETUP_TASK_ERROR
    std::uintptr_t wParam = 0;  // the task count, or the result code
    std::intptr_t lParam = 0;   // with WM_SETUP_FINISHED: 1 when a file waits for the restart
    std::string line;           // the line of a task message
};

class CStatusQueue {
  public:
    // Adds a message after those waiting. True when the queue was empty: the caller must then
    // wake the window, which has nothing else left to take.
    bool Push(CStatusMessage message);
    // Everything waiting, oldest first; the queue is empty afterwards.
    std::vector<CStatusMessage> TakeAll();
    bool Empty() const;

  private:
    mutable std::mutex m_lock;
    std::vector<CStatusMessage> m_messages;
};

}  // namespace kest
