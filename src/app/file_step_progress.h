// Progress inside a file, from the worker to the progress window without a message: the worker
// stores the step bar's position for the file being copied, as often as it likes and at the cost
// of one store; the window takes it on a timer of its own, a few times a second.
#pragma once

#include <atomic>
#include <cstdint>

namespace kest {

// The step bar's position (0 to CProgressLog::kStepMax) for `copied` of `total` bytes.
int StepPositionForBytes(std::uint64_t copied, std::uint64_t total);

class CFileStepProgress {
  public:
    static constexpr int kNone = -1;

    // Worker: `copied` of about `total` bytes of the file being copied are in place.
    void Report(std::uint64_t copied, std::uint64_t total) {
        m_position.store(StepPositionForBytes(copied, total), std::memory_order_relaxed);
    }
    // Window: the position reported since the last Take or Discard, or kNone.
    int Take() { return m_position.exchange(kNone, std::memory_order_relaxed); }
    // Window: forgets what was reported before the task message just taken in. That message
    // was posted after it, so its own step position is the newer one.
    void Discard() { m_position.store(kNone, std::memory_order_relaxed); }

  private:
    std::atomic<int> m_position{kNone};
};

}  // namespace kest
