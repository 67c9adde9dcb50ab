// How the install run reaches its window, in two halves: what it reports (task lines, the count,
// the result, notes, error boxes) and what it asks (the destination, a file in use, whether to
// stop). The Win32 progress window implements both; the headless runner of the unattended modes
// only shows reports, and the unattended modes and /WHATIF answer the questions from the command
// line. The switches wrap either half in decorators.
#pragma once

#include <cstdint>
#include <string>

namespace kest {

// What to do about a target that another program holds open.
enum class CFileInUseAnswer {
    TryAgain,          // the user has closed the program: try the replacement again
    ReplaceAtRestart,  // leave the new file beside the target; Windows replaces it at restart
    Cancel,            // fail the group as for any file that cannot be replaced
};

// What became of one file of a group, for the log file's details.
enum class CFileOutcome {
    New,          // installed where there was none
    Replaced,     // installed over an older file
    LeftInPlace,  // the target is the source itself
    AtRestart,    // waits beside its target for Windows to restart
};

struct CFileDetail {
    std::string name;    // as the group lists it
    std::string target;  // where it went
    std::uint64_t size = 0;
    CFileOutcome outcome = CFileOutcome::New;
};

class IInstallReports {
  public:
    virtual ~IInstallReports() = default;

    // A task's log line, ending in CR LF: a task has begun, ended, or failed.
    virtual void TaskBegun(const std::string& line) = 0;
    virtual void TaskEnded(const std::string& line) = 0;
    virtual void TaskFailed(const std::string& line) = 0;
    // The number of top-level tasks: the loading of the script and one per file group.
    virtual void TaskCount(unsigned count) = 0;
    // The run's result (SETUP_RESULT_*): once when an error is reported, and once at the end.
    // `restartNeeded`: a file waits to be replaced when Windows restarts (only with success).
    virtual void Finished(int resultCode, bool restartNeeded) = 0;

    // Shows an error box (OK, error icon) owned by the window; returns when it is closed.
    virtual void ShowErrorBox(const std::string& text) = 0;

    // How far the copy of the file being installed has got: `copied` of about `total` bytes.
    // Called often (for every chunk of a large file), so it must cost next to nothing: no post,
    // no wait. Windows that show no progress inside a file ignore it.
    virtual void FileProgress(std::uint64_t /*copied*/, std::uint64_t /*total*/) {}

    // A detail that only the log file records (a `! ` line): why a script was refused, why a
    // stamp could not be written. Windows show nothing of it.
    virtual void Note(const std::string& text) = 0;

    // Details that only the log file records, each a time-stamped `! ` line: when a group begins
    // and how it ends (a SETUP_RESULT_*), what recovery does with a dead run's private folder,
    // what became of each file, the stamp written. Windows show nothing of them.
    virtual void GroupBegun(const std::string& /*name*/) {}
    virtual void GroupEnded(const std::string& /*name*/, int /*result*/) {}
    virtual void Recovering(const std::string& /*folder*/, const std::string& /*action*/) {}
    virtual void FileDone(const CFileDetail& /*file*/) {}
    virtual void StampWritten(const std::string& /*key*/, const std::string& /*value*/,
                              const std::string& /*data*/) {}
};

class IInstallQuestions {
  public:
    virtual ~IInstallQuestions() = default;

    // Asks the user to confirm or change a group's destination (the destination dialog).
    // True with `chosen` (ending in a backslash) on OK; false when the user cancelled.
    virtual bool AskDestination(const std::string& groupName, const std::string& proposed,
                                std::string& chosen) = 0;

    // Another program holds `target` open (`program` names it, or is empty), so that it cannot
    // be replaced. Asks the user what to do.
    virtual CFileInUseAnswer AskFileInUse(const std::string& target,
                                          const std::string& program) = 0;

    // True once the user has asked to stop the installation; the run then stops at the next
    // safe point (before a group, between two files, inside a large file's copy) as if
    // cancelled.
    virtual bool StopRequested() = 0;
};

// The run's window: both halves, as the run carries them from step to step.
struct CInstallWindow {
    IInstallReports& reports;
    IInstallQuestions& questions;
};

}  // namespace kest
