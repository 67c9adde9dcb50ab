#include "run/file_group_install.h"

#include "paths/dest_path_details.h"
#include "paths/registry_key.h"
#include "paths/registry_location.h"
#include "run/destination_resolution.h"
#include "run/group_plan.h"
#include "run/group_transaction.h"
#include "run/path_rules.h"
#include "run/setup_messages.h"
#include "run/status_messages.h"

namespace kest {

const char* const kStampFormat = "%H:%M %d-%m-%Y";
const unsigned kInUseRetryPausesMs[5] = {100, 200, 300, 500, 900};

namespace {

// Writes the time of the update under the group's REG_KEY as REG_ENTRY. A stamp that cannot be
// written does not fail the group; the log file learns why.
void WriteLastUpdateStamp(const CInstallWindow& window, const CKestFilesRecord& record) {
    const std::string stamp = System().FormatLocalTime(kStampFormat);
    std::string rootName, subKey;
    SplitRegistryKeyPath(record.GetRegKey(), &rootName, &subKey);
    const std::string what = "The last-update stamp " + record.GetRegKey() + "\\" +
                             record.GetRegEntry() + " could not be written: ";
    const RegKey root = RootKeyFromName(rootName);
    if (root == kNoKey) {
        window.reports.Note(what + "\"" + rootName + "\" is not a registry root key.");
        return;
    }
    const std::string problem = StampKeyProblem(subKey, record.GetRegEntry());
    if (!problem.empty()) {
        window.reports.Note(what + problem + ".");
        return;
    }

    IRegistry& registry = Registry();
    CRegistryKey key(registry);
    long status = registry.CreateKey(root, subKey, key.Out());
    // REG_SZ data include the terminating zero.
    if (status == kRegSuccess) {
        status = registry.SetStringValue(key.Get(), record.GetRegEntry(), stamp.c_str(),
                                         static_cast<std::uint32_t>(stamp.size() + 1));
    }
    if (status != kRegSuccess)
        window.reports.Note(what + SystemErrorText(static_cast<std::uint32_t>(status)));
}

// Tells the window how far a copy has got, and stops the copy once the user has asked to stop.
class CCopyProgressToWindow : public ICopyProgress {
  public:
    explicit CCopyProgressToWindow(const CInstallWindow& window) : m_window(window) {}
    bool Continue(std::uint64_t copied, std::uint64_t total) override {
        m_window.reports.FileProgress(copied, total);
        return !m_window.questions.StopRequested();
    }

  private:
    const CInstallWindow& m_window;
};

// Carries out one group's plan in a transaction; the file tasks are reported as they go.
class CGroupInstaller {
  public:
    CGroupInstaller(const CInstallWindow& window, CRunState& state, const CPlannedGroup& plan)
        : m_window(window), m_state(state), m_plan(plan), m_transaction(state.pending) {}

    // Dead runs' leftovers first, then the levels, the private folder and its journal.
    bool Open() {
        std::vector<std::string> problems;
        for (const CLeftover& leftover : m_plan.leftovers) {
            m_window.reports.Note("Recovering " + leftover.folder + ": " +
                                  DescribeLeftover(leftover));
            RecoverLeftover(leftover, m_state.pending, problems);
        }
        NoteProblems(problems);
        NoteProblems(m_state.pending.TakeNotes());
        std::uint32_t error = 0;
        if (m_transaction.Open(m_plan.destination, m_plan.levels, error)) return true;
        m_window.reports.Note("The destination " + m_plan.destination +
                              " could not be prepared: " + SystemErrorText(error));
        return false;
    }

    int InstallFiles() {
        for (const CPlannedFile& file : m_plan.files) {
            // A stop is honoured between files and inside a large file's copy; either way the
            // group is put back, and the file being copied is never installed.
            if (m_window.questions.StopRequested()) return Undo(SETUP_RESULT_CANCELLED);
            const std::string fileText = "moving file " + file.name;
            PostTaskBegin(m_window.reports, fileText);
            std::uint32_t error = 0;
            if (!InstallFile(file, error)) {
                if (error == kFileCopyAborted) return Undo(SETUP_RESULT_CANCELLED);
                const std::string text = fileText + " : " + System().ErrorText(error);
                ReportError(m_window.reports, text, "Error " + text);
                return Undo(SETUP_RESULT_GROUP_FAILED);
            }
            PostTaskEnd(m_window.reports, fileText);
        }
        return SETUP_RESULT_SUCCESS;
    }

    void Commit() {
        std::vector<std::string> problems;
        m_transaction.Commit(problems);
        NoteProblems(problems);
        NoteProblems(m_state.pending.TakeNotes());
        if (m_restartNeeded) m_state.restartNeeded = true;
    }

    int Undo(int result) {
        std::vector<std::string> problems;
        m_transaction.Undo(problems);
        m_window.reports.Note("The files of group " + m_plan.name + " were put back as they were.");
        NoteProblems(problems);
        NoteProblems(m_state.pending.TakeNotes());
        return result;
    }

  private:
    // False with `error` set when the file fails the group (also when the user cancelled in the
    // file-in-use box: the error is then the target's sharing violation).
    bool InstallFile(const CPlannedFile& file, std::uint32_t& error) {
        if (file.target == CPlannedTarget::InPlace) {
            m_state.installed.AddInPlace(file.targetPath);
            return true;
        }
        if (file.source != CPlannedSource::Present || file.target == CPlannedTarget::Blocked) {
            if (file.source == CPlannedSource::Present) {
                m_window.reports.Note(file.targetPath +
                                      " cannot be replaced: " + file.targetReason + ".");
            }
            error = file.error ? file.error : kFileAccessDenied;
            return false;
        }
        std::string temp;
        CCopyProgressToWindow progress(m_window);
        if (!m_transaction.CopyIn(file.name, file.size, progress, temp, error)) return false;
        const CPlaceMode mode = file.target == CPlannedTarget::New     ? CPlaceMode::New
                                : file.target == CPlannedTarget::InUse ? CPlaceMode::InUse
                                                                       : CPlaceMode::Replace;
        CPlaceResult placed = m_transaction.Place(temp, file.targetPath, mode, error);
        for (unsigned pause : kInUseRetryPausesMs) {
            if (placed != CPlaceResult::InUse) break;
            System().Pause(pause);
            placed = m_transaction.Place(temp, file.targetPath, CPlaceMode::InUse, error);
        }
        while (placed == CPlaceResult::InUse) {
            const std::string program = Files().ProgramUsing(file.targetPath);
            const CFileInUseAnswer answer =
                m_window.questions.AskFileInUse(file.targetPath, program);
            // The group then fails as for any file that cannot be replaced.
            if (answer == CFileInUseAnswer::Cancel) return false;
            if (answer == CFileInUseAnswer::ReplaceAtRestart) {
                if (!m_transaction.PlaceAtRestart(temp, file.targetPath, error)) {
                    NoteProblems(m_state.pending.TakeNotes());
                    return false;
                }
                const std::string text =
                    "scheduling " + file.targetPath + " to be replaced when Windows restarts";
                PostTaskBegin(m_window.reports, text);
                PostTaskEnd(m_window.reports, text);
                m_restartNeeded = true;
                break;
            }
            placed = m_transaction.Place(temp, file.targetPath, CPlaceMode::InUse, error);
        }
        if (placed == CPlaceResult::Failed) return false;
        m_state.installed.Add(file.targetPath);
        return true;
    }

    void NoteProblems(const std::vector<std::string>& problems) {
        for (const std::string& problem : problems) m_window.reports.Note(problem);
    }

    const CInstallWindow m_window;
    CRunState& m_state;
    const CPlannedGroup& m_plan;
    CGroupTransaction m_transaction;
    bool m_restartNeeded = false;
};

}  // namespace

int InstallFileGroup(const CInstallWindow& window, CKestFilesRecord& record, CRunState& state) {
    const std::string groupText = "processing " + record.GetGroupName();
    PostTaskBegin(window.reports, groupText);

    const std::string resolved = ResolveDestination(window, record);
    if (resolved == PATH_ERROR) return SETUP_RESULT_GROUP_FAILED;
    if (resolved == CANCEL_INSTALL) return SETUP_RESULT_CANCELLED;

    // The run plans each group against the disk as it is now.
    CPlanContext context;
    context.logFile = state.logFile;
    const CPlannedGroup plan = PlanGroup(record, resolved, context);

    const std::string validateText = "validating destination path";
    PostTaskBegin(window.reports, validateText);
    if (!plan.destinationUsable) {
        window.reports.Note("The destination " + resolved +
                            " cannot be used: " + plan.destinationReason);
        ReportError(window.reports, validateText, kDestinationErrorMessage);
        return SETUP_RESULT_GROUP_FAILED;
    }
    CGroupInstaller installer(window, state, plan);
    if (!installer.Open()) {
        ReportError(window.reports, validateText, kDestinationErrorMessage);
        return SETUP_RESULT_GROUP_FAILED;
    }
    PostTaskEnd(window.reports, validateText);
    state.installed.BeginGroup(plan.destination);

    const std::string movingText = "moving files into " + plan.destination;
    PostTaskBegin(window.reports, movingText);
    const int result = installer.InstallFiles();
    if (result != SETUP_RESULT_SUCCESS) return result;

    if (window.questions.StopRequested()) return installer.Undo(SETUP_RESULT_CANCELLED);
    // Committed first: a stamp must never outlive a group that a kill lets the next run undo.
    installer.Commit();
    WriteLastUpdateStamp(window, record);

    PostTaskEnd(window.reports, movingText);
    PostTaskEnd(window.reports, groupText);
    return SETUP_RESULT_SUCCESS;
}

}  // namespace kest
