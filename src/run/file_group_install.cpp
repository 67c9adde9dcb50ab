#include "run/file_group_install.h"

#include <algorithm>
#include <chrono>

#include "paths/dest_path_details.h"
#include "paths/path_rules.h"
#include "paths/registry_key.h"
#include "paths/registry_location.h"
#include "run/destination_resolution.h"
#include "run/group_plan.h"
#include "run/setup_messages.h"
#include "run/status_messages.h"
#include "transaction/group_transaction.h"
#include "transaction/leftovers.h"

namespace kest {

const char* const kStampFormat = "%H:%M %d-%m-%Y";
const unsigned kInUseRetryPausesMs[5] = {100, 200, 300, 500, 900};

namespace {

// Writes the time of the update under the group's REG_KEY as REG_ENTRY. A stamp that cannot be
// written does not fail the group; the log file learns why.
void WriteLastUpdateStamp(const CInstallWindow& window, const CKestFilesRecord& record) {
    const std::string stamp = System().FormatLocalTime(kStampFormat);
    const std::string what = "The last-update stamp " + record.GetRegKey() + "\\" +
                             record.GetRegEntry() + " could not be written: ";
    const CStampTarget target = StampTargetOf(record.GetRegKey(), record.GetRegEntry());
    if (target.problem == CStampTarget::CProblem::UnknownRoot) {
        window.reports.Note(what + "\"" + target.rootName + "\" is not a registry root key.");
        return;
    }
    if (target.problem == CStampTarget::CProblem::BadKeyOrEntry) {
        window.reports.Note(what + target.reason + ".");
        return;
    }

    IRegistry& registry = Registry();
    CRegistryKey key(registry);
    const char* action = "RegCreateKeyEx";
    long status = registry.CreateKey(target.root, target.subKey, key.Out());
    // REG_SZ data include the terminating zero.
    if (status == kRegSuccess) {
        action = "RegSetValueEx";
        status = registry.SetStringValue(key.Get(), record.GetRegEntry(), stamp.c_str(),
                                         static_cast<std::uint32_t>(stamp.size() + 1));
    }
    if (status != kRegSuccess) {
        window.reports.Note(what +
                            ErrorText(RegistryError(status, action), CErrorTextForm::OneLine));
        return;
    }
    window.reports.StampWritten(record.GetRegKey(), record.GetRegEntry(), stamp);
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

// A file this large is copied in a batch of its own, with its task begun first, so that the bar
// that follows its bytes belongs to it.
constexpr std::uint64_t kAloneFrom = 8u << 20;
// A batch ends with this many files or once its copies have taken this long: the journal is
// flushed once per batch, and the files wait no longer than that for their renames.
constexpr std::size_t kBatchFiles = 256;
constexpr std::chrono::milliseconds kBatchTime{100};

// Carries out one group's plan in a transaction; the file tasks are reported as they go.
// Files go in batches: their copies are made, what each will do is booked and flushed to the
// journal once, and then they are renamed into place one after the other, each with its task.
class CGroupInstaller {
  public:
    CGroupInstaller(const CInstallWindow& window, CRunState& state, const CPlannedGroup& plan)
        : m_window(window), m_state(state), m_plan(plan), m_transaction(state.pending) {}

    // The levels, the private folder and its journal.
    bool Open() {
        CSystemError error;
        if (m_transaction.Open(m_plan.destination, m_plan.levels, error)) return true;
        m_window.reports.Note("The destination " + m_plan.destination + " could not be prepared: " +
                              ErrorText(error, CErrorTextForm::OneLine));
        return false;
    }

    int InstallFiles() {
        std::vector<CBatchItem> batch;
        auto started = std::chrono::steady_clock::now();
        for (const CPlannedFile& file : m_plan.files) {
            // A stop is honoured between files and inside a large file's copy; either way the
            // group is put back, and the file being copied is never installed.
            if (m_window.questions.StopRequested()) {
                PostCopied(batch);
                return Undo(SETUP_RESULT_CANCELLED);
            }
            CBatchItem item{&file, CStagedCopy(), false};
            const bool alone = file.size >= kAloneFrom;
            if (alone && !batch.empty()) {
                const int result = ApplyBatch(batch);
                if (result != SETUP_RESULT_SUCCESS) return result;
            }
            if (batch.empty()) started = std::chrono::steady_clock::now();
            if (alone) {
                PostTaskBegin(m_window.reports, FileText(file));
                item.begun = true;
            }
            CSystemError error;
            if (!CopyIn(item, error)) {
                // The files copied before it are reported as they would have gone: the group is
                // put back all the same.
                PostCopied(batch);
                if (!item.begun) PostTaskBegin(m_window.reports, FileText(file));
                return FailFile(file, error);
            }
            batch.push_back(item);
            if (alone || batch.size() >= kBatchFiles ||
                std::chrono::steady_clock::now() - started >= kBatchTime) {
                const int result = ApplyBatch(batch);
                if (result != SETUP_RESULT_SUCCESS) return result;
            }
        }
        return ApplyBatch(batch);
    }

    // The group's result: SETUP_RESULT_GROUP_FAILED (reported) when the commit could not be
    // recorded and the group was put back.
    CGroupResult Commit() {
        std::vector<std::string> problems;
        CSystemError error;
        const bool committed = m_transaction.Commit(problems, error);
        if (committed) {
            NoteProblems(problems);
            NoteProblems(m_state.pending.TakeNotes());
            return {SETUP_RESULT_SUCCESS, m_restartNeeded};
        }
        const std::string text =
            "committing group " + m_plan.name + " : " + ErrorText(error, CErrorTextForm::AsGiven);
        ReportError(m_window.reports, text, "Error " + text);
        m_window.reports.Note(UndoneText(true));
        NoteProblems(problems);
        NoteProblems(m_state.pending.TakeNotes());
        return {SETUP_RESULT_GROUP_FAILED, false};
    }

    int Undo(int result) {
        std::vector<std::string> problems;
        const bool complete = m_transaction.Undo(problems);
        m_window.reports.Note(UndoneText(complete));
        NoteProblems(problems);
        NoteProblems(m_state.pending.TakeNotes());
        return result;
    }

  private:
    struct CBatchItem {
        const CPlannedFile* file;
        CStagedCopy copy;
        bool begun;
    };

    static std::string FileText(const CPlannedFile& file) { return "moving file " + file.name; }

    std::string UndoneText(bool complete) const {
        if (complete) return "The files of group " + m_plan.name + " were put back as they were.";
        return "The files of group " + m_plan.name +
               " are not yet put back as they were: the next run into " + m_plan.destination +
               " (or KestUnpack /RECOVER) finishes it.";
    }

    static CPlaceMode ModeOf(const CPlannedFile& file) {
        return file.target == CPlannedTarget::New     ? CPlaceMode::New
               : file.target == CPlannedTarget::InUse ? CPlaceMode::InUse
                                                      : CPlaceMode::Replace;
    }

    // False with `error` set when the file fails the group.
    bool CopyIn(CBatchItem& item, CSystemError& error) {
        const CPlannedFile& file = *item.file;
        const CFileStep step = StepOf(file);
        if (step == CFileStep::LeaveInPlace) return true;
        if (step == CFileStep::Fail) {
            if (file.source == CPlannedSource::Present) {
                m_window.reports.Note(file.targetPath +
                                      " cannot be installed: " + file.targetReason + ".");
            }
            error = CSystemError{FailureErrorOf(file), "CopyFile"};
            return false;
        }
        CCopyProgressToWindow progress(m_window);
        return m_transaction.CopyIn(file.name, file.size, progress, item.copy, error);
    }

    // The tasks of files that were copied but not placed, for a group that is put back.
    void PostCopied(std::vector<CBatchItem>& batch) {
        for (const CBatchItem& item : batch) {
            if (!item.begun) PostTaskBegin(m_window.reports, FileText(*item.file));
            PostTaskEnd(m_window.reports, FileText(*item.file));
        }
        batch.clear();
    }

    int FailFile(const CPlannedFile& file, const CSystemError& error) {
        if (error.code == kFileCopyAborted) return Undo(SETUP_RESULT_CANCELLED);
        // The system's text as it gives it, line end and all, as the log has always shown it.
        const std::string text = FileText(file) + " : " + ErrorText(error, CErrorTextForm::AsGiven);
        ReportError(m_window.reports, text, "Error " + text);
        return Undo(SETUP_RESULT_GROUP_FAILED);
    }

    // Books the batch's steps, flushes them once, then places each file.
    int ApplyBatch(std::vector<CBatchItem>& batch) {
        CSystemError error;
        bool booked = true;
        for (CBatchItem& item : batch) {
            if (StepOf(*item.file) == CFileStep::LeaveInPlace) continue;
            booked = booked && m_transaction.Announce(item.copy, item.file->targetPath,
                                                      ModeOf(*item.file), error);
        }
        if (booked) booked = m_transaction.Sync(error);
        for (CBatchItem& item : batch) {
            const CPlannedFile& file = *item.file;
            if (m_window.questions.StopRequested()) {
                batch.clear();
                return Undo(SETUP_RESULT_CANCELLED);
            }
            if (!item.begun) PostTaskBegin(m_window.reports, FileText(file));
            if (!booked || !Place(item, error)) {
                batch.clear();
                return FailFile(file, error);
            }
            PostTaskEnd(m_window.reports, FileText(file));
            m_window.reports.FileDone({file.name, file.targetPath, file.size, m_placedAs});
        }
        batch.clear();
        return SETUP_RESULT_SUCCESS;
    }

    // False with `error` set when the file fails the group (also when the user cancelled in the
    // file-in-use box: the error is then the target's sharing violation).
    bool Place(CBatchItem& item, CSystemError& error) {
        const CPlannedFile& file = *item.file;
        if (StepOf(file) == CFileStep::LeaveInPlace) {
            m_state.installed.AddInPlace(file.targetPath);
            m_placedAs = CFileOutcome::LeftInPlace;
            return true;
        }
        m_placedAs =
            file.target == CPlannedTarget::New ? CFileOutcome::New : CFileOutcome::Replaced;
        CPlaceResult placed = m_transaction.Place(item.copy, file.targetPath, ModeOf(file), error);
        for (unsigned pause : kInUseRetryPausesMs) {
            if (placed != CPlaceResult::InUse) break;
            System().Pause(pause);
            placed = m_transaction.Place(item.copy, file.targetPath, CPlaceMode::InUse, error);
        }
        while (placed == CPlaceResult::InUse) {
            const std::string program = Files().ProgramUsing(file.targetPath);
            const CFileInUseAnswer answer =
                m_window.questions.AskFileInUse(file.targetPath, program);
            // The group then fails as for any file that cannot be replaced.
            if (answer == CFileInUseAnswer::Cancel) return false;
            if (answer == CFileInUseAnswer::ReplaceAtRestart) {
                if (!m_transaction.PlaceAtRestart(item.copy, file.targetPath, error)) {
                    NoteProblems(m_state.pending.TakeNotes());
                    return false;
                }
                const std::string text =
                    "scheduling " + file.targetPath + " to be replaced when Windows restarts";
                PostTaskBegin(m_window.reports, text);
                PostTaskEnd(m_window.reports, text);
                m_restartNeeded = true;
                m_placedAs = CFileOutcome::AtRestart;
                break;
            }
            placed = m_transaction.Place(item.copy, file.targetPath, CPlaceMode::InUse, error);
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
    CFileOutcome m_placedAs = CFileOutcome::New;  // what Place made of the last file
};

// Recovers what dead runs left in `destination` before the group plans there, so that the plan
// sees the files as they are after the recovery. Folders that are not provably ours are named
// and left alone.
// Recovers the leftovers of dead runs in `destination`; true when there were any.
bool RecoverDestination(const CInstallWindow& window, CRunState& state,
                        const std::string& destination) {
    CPathInfo info;
    if (!Files().QueryPath(destination, info) || !info.isDirectory) return false;
    std::vector<std::string> problems;
    const std::vector<CLeftover> leftovers = FindLeftovers(destination);
    for (const CLeftover& leftover : leftovers) {
        window.reports.Recovering(leftover.folder, DescribeLeftover(leftover));
        BestEffort(RecoverLeftover(destination, leftover, state.pending, problems));
    }
    for (const std::string& problem : problems) window.reports.Note(problem);
    for (const std::string& note : state.pending.TakeNotes()) window.reports.Note(note);
    return !leftovers.empty();
}

}  // namespace

std::vector<std::string> PlanDifferences(const CPlannedGroup& planned,
                                         const CPlannedGroup& replanned) {
    std::vector<std::string> lines;
    // A folder that the user chose has a plan of its own: that is no drift.
    if (planned.destination != replanned.destination) return lines;
    if (planned.destinationUsable != replanned.destinationUsable) {
        lines.push_back(replanned.destinationUsable
                            ? "the destination can now be used"
                            : "the destination cannot be used now: " + replanned.destinationReason);
    }
    if (planned.levels != replanned.levels) lines.push_back("the folders to create changed");
    const std::size_t count = std::min(planned.files.size(), replanned.files.size());
    for (std::size_t i = 0; i < count; ++i) {
        const char* was = PlannedFileWord(planned.files[i]);
        const char* now = PlannedFileWord(replanned.files[i]);
        if (std::string(was) == now) continue;
        lines.push_back("file " + replanned.files[i].name + ": " + now + ", planned " + was);
    }
    return lines;
}

CGroupResult InstallFileGroup(const CInstallWindow& window, CKestFilesRecord& record,
                              const CPlannedGroup& planned, CRunState& state) {
    constexpr CGroupResult kFailed{SETUP_RESULT_GROUP_FAILED, false};
    constexpr CGroupResult kCancelled{SETUP_RESULT_CANCELLED, false};
    const std::string groupText = "processing " + record.GetGroupName();
    PostTaskBegin(window.reports, groupText);

    // The destination as the plan looked it up: the registry is not read again.
    const CDestinationLookup& lookup = planned.lookup;
    const std::string lookupText =
        std::string("getting destination path ") + (lookup.fromRegistry ? "from the registry" : "");
    PostTaskBegin(window.reports, lookupText);
    if (!lookup.found) {
        // The box keeps its text; the log file also learns what was wrong with the location.
        if (!lookup.problem.empty()) window.reports.Note(lookup.problem);
        ReportError(window.reports, lookupText, DestinationNotFoundMessage(lookup));
        return kFailed;
    }
    PostTaskEnd(window.reports, lookupText);
    std::string resolved = lookup.path;
    if (!ConfirmDestination(window.questions, record, resolved)) return kCancelled;

    // Dead runs' leftovers first: the plan sees what recovering them leaves.
    const bool recovered = RecoverDestination(window, state, resolved);
    // The run's plan holds unless the world moved under it in a way it could not foresee: the
    // user chose another folder, or a dead run's leftovers were recovered (the plan predicted
    // that, but an undo may stop short). The group is then planned again against the disk as
    // it is now, through the same function. A change that no plan can see (another program
    // writing into the destination) meets the transaction, which fails the group whole.
    const bool replan = recovered || resolved != planned.answered;
    CPlannedGroup replanned;
    if (replan) {
        CPlanContext context;
        context.logFile = state.logFile;
        replanned = PlanGroup(record, lookup, resolved, context);
        for (const std::string& difference : PlanDifferences(planned, replanned)) {
            window.reports.Note("The plan of group " + replanned.name +
                                " changed before it was installed: " + difference + ".");
        }
    }
    const CPlannedGroup& plan = replan ? replanned : planned;

    const std::string validateText = "validating destination path";
    PostTaskBegin(window.reports, validateText);
    if (!plan.destinationUsable) {
        window.reports.Note("The destination " + resolved +
                            " cannot be used: " + plan.destinationReason);
        ReportError(window.reports, validateText, kDestinationErrorMessage);
        return kFailed;
    }
    CGroupInstaller installer(window, state, plan);
    if (!installer.Open()) {
        ReportError(window.reports, validateText, kDestinationErrorMessage);
        return kFailed;
    }
    PostTaskEnd(window.reports, validateText);
    state.installed.BeginGroup(plan.destination);

    const std::string movingText = "moving files into " + plan.destination;
    PostTaskBegin(window.reports, movingText);
    const int result = installer.InstallFiles();
    if (result != SETUP_RESULT_SUCCESS) return {result, false};

    if (window.questions.StopRequested()) return {installer.Undo(SETUP_RESULT_CANCELLED), false};
    // Committed first: a stamp must never outlive a group that a kill lets the next run undo.
    const CGroupResult committed = installer.Commit();
    if (committed.result != SETUP_RESULT_SUCCESS) return committed;
    WriteLastUpdateStamp(window, record);

    PostTaskEnd(window.reports, movingText);
    PostTaskEnd(window.reports, groupText);
    return committed;
}

}  // namespace kest
