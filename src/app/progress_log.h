// The progress window's state, without a window: the log text, the step bar, the overall bar and
// the outcome of the run. The Win32 window forwards the run's reports here and paints what
// the model says; the headless runner feeds the same model, so both show the same log.
#pragma once

#include <cstdint>
#include <string>

namespace kest {

// What the run's result leads to: first a box with `boxText` (when not empty), and only after it
// has been closed the log line `logLine` (when not empty; without its CR LF).
struct CFinishedOutcome {
    std::string boxText;
    std::string logLine;
};

// The outcome for a result code: 0 gives the success box and line (each followed by the restart
// text when a file waits for the next restart), 3 the cancel line, others nothing.
CFinishedOutcome FinishedOutcomeFor(int resultCode, bool restartNeeded = false);

// Texts of the outcome.
extern const char* const kAllTasksCompletedText;  // "All tasks completed successfully"
extern const char* const kUserCancelledText;      // "User cancelled installation"
extern const char* const kRestartNeededText;      // "Windows must be restarted to complete ..."

class CProgressLog {
  public:
    static constexpr int kStepMax = 100;

    // The run's reports, in the order they arrive. A task line is appended as it is.
    void OnTaskCount(std::uint32_t count);
    void OnTaskBegin(const std::string& line);
    void OnTaskEnd(const std::string& line);
    void OnTaskError(const std::string& line);
    // Resets the overall bar and returns what to show; the caller shows the box (if any), then
    // calls AppendOutcomeLine.
    CFinishedOutcome OnFinished(int resultCode, bool restartNeeded = false);

    // Adds the outcome's log line (its lines) with CR LF (nothing when it has none).
    void AppendOutcomeLine(const CFinishedOutcome& outcome);

    // The whole log so far. The log only grows: lines are appended, never rewritten.
    const std::string& Text() const { return m_text; }
    // The text appended since the last call (for an append at the end of the edit control).
    std::string TakeAppended();
    bool HasAppended() const { return m_painted < m_text.size(); }

    // Step bar, range 0..kStepMax. Every task end sweeps it from 0 to kStepMax and back to 0;
    // the sweeps since the last call let a window animate them or coalesce them.
    int StepPosition() const { return m_stepPos; }
    unsigned TakeStepSweeps();

    // Overall bar: a 32-bit range set by the task count; it moves on by one when a top-level
    // task ends (the loading and each group), never beyond its range. The loading ends before
    // the count arrives: its step shows as soon as the range is known.
    std::uint32_t OverallRange() const { return m_overallRange; }
    std::uint32_t OverallPosition() const {
        return m_overallPos < m_overallRange ? m_overallPos : m_overallRange;
    }

  private:
    std::string m_text;
    std::size_t m_painted = 0;
    int m_stepPos = 0;
    unsigned m_stepSweeps = 0;
    std::uint32_t m_overallRange = 0;
    std::uint32_t m_overallPos = 0;
    // Tasks begun and not yet ended or failed; a task end that closes the last one is top-level.
    unsigned m_openTasks = 0;
};

}  // namespace kest
