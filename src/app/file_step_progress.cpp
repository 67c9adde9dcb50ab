#include "app/file_step_progress.h"

#include "app/progress_log.h"

namespace kest {

int StepPositionForBytes(std::uint64_t copied, std::uint64_t total) {
    // A file that grew while it was copied is shown full, not beyond.
    if (total == 0 || copied >= total) return CProgressLog::kStepMax;
    return static_cast<int>(static_cast<double>(copied) / static_cast<double>(total) *
                            CProgressLog::kStepMax);
}

}  // namespace kest
