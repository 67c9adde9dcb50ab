// A power cut at any moment of an install: a real run is recorded through the seam (every change
// of the disk and every flush), each state that a power cut can leave is built from the record on
// a fresh copy of the tree the run started from (crash_states.h says which states), and the
// machine starts again (Windows carries out the restart list as it reached the disk), the
// program's own recovery runs, and a restart carries out what it left waiting. Every target must
// then be its old file or its new one, byte for byte; a group whose commit record reached the disk
// must be new and whole; and a recovery that says it is done must leave nothing of ours behind.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/cleanup_marker.h"
#include "run/install_run.h"
#include "run/setup_messages.h"
#include "run_fixture.h"
#include "support/crash_states.h"
#include "support/recorder_window.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"
#include "transaction/install_journal.h"
#include "transaction/leftovers.h"
#include "transaction/pending_renames.h"
#include "transaction/private_folder.h"

namespace kest {

namespace {

namespace fs = std::filesystem;
using run_test::RunTest;
using test::CCrashState;
using test::CDiskOp;
using test::CRecorderWindow;

const char* const kMissing = "<missing>";

// A target of the recorded group: what it held before the run and what the run installs.
struct CTarget {
    std::string name;  // below dest\Prog
    std::string before;
    std::string after;
};

const std::vector<CTarget>& Targets() {
    static const std::vector<CTarget> targets = {
        {"old.dll", "old bytes", "new bytes"},                         // replaced
        {"ro.dll", "old read-only", "new read-only"},                  // replaced, read-only before
        {"add.dll", kMissing, "added"},                                // new
        {"sub/deep.dll", kMissing, "deep and new"},                    // new, in a new sub-folder
        {"busy.dll", "held by a program", "replaced at the restart"},  // waits for the restart
    };
    return targets;
}

std::string ReadOrMissing(const std::string& path) {
    std::string contents;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return kMissing;
    std::ifstream in(path, std::ios::binary);
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return contents;
}

// The private folders (and the clean-up marker's names) below `folder`.
std::vector<std::string> OursIn(const std::string& folder) {
    std::vector<std::string> ours;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, 4, kPrivateFolderPrefix) == 0) ours.push_back(name);
    }
    return ours;
}

// True when a journal in a private folder below `folder` holds a commit record.
bool AJournalHoldsACommit(const std::string& folder) {
    for (const std::string& name : OursIn(folder)) {
        const CJournalReading reading =
            ReadJournal(ReadOrMissing(folder + "/" + name + "/" + kJournalName));
        for (const CJournalRecord& record : reading.records) {
            if (record.kind == CJournalKind::Committed) return true;
        }
    }
    return false;
}

// What Windows does at the restart: the list's renames and deletes, in order.
void Restart() {
    CPendingRenames pending;
    for (const CPendingRename& rename : pending.Read()) {
        const std::string from = test::NativeOf(PendingPath(rename.from));
        std::error_code ec;
        if (rename.to.empty()) {
            fs::remove(from, ec);
        } else {
            fs::rename(from, test::NativeOf(PendingPath(rename.to)), ec);
        }
    }
    test::PutRestartList(false, "");
}

// What went wrong in the states, by kind: how many states and the first few of them.
class CViolations {
  public:
    void Add(const std::string& kind, const std::string& what) {
        CKind& k = m_kinds[kind];
        if (k.count++ < 3) k.examples.push_back(what);
    }
    void Report() const {
        for (const auto& [kind, k] : m_kinds) {
            std::string text = kind + ": " + std::to_string(k.count) + " states, such as";
            for (const std::string& example : k.examples) text += "\n  " + example;
            ADD_FAILURE() << text;
        }
    }

  private:
    struct CKind {
        int count = 0;
        std::vector<std::string> examples;
    };
    std::map<std::string, CKind> m_kinds;
};

class PowerCutTest : public RunTest {
  protected:
    // One group into dest\Prog that replaces two files (one read-only), adds one there and one in
    // a new sub-folder, and replaces a file that a program holds at the restart; the run then
    // deletes its setup files. Its record goes to `ops`, the tree it started from to `initial`.
    // `groupFails`: the last file cannot be copied, and the group is undone.
    void RecordTheRun(bool groupFails) {
        const std::string prog = "dest\\Prog\\";
        for (const CTarget& target : Targets()) {
            const std::string name = WinName(target.name);
            if (target.before != kMissing) {
                ASSERT_TRUE(tmp.WriteFile(prog + name, target.before));
            }
            WriteSource(name, target.after);
        }
        ASSERT_TRUE(tmp.SetReadOnly(prog + "ro.dll", true));
        std::vector<std::string> files;
        for (const CTarget& target : Targets()) files.push_back(WinName(target.name));
        WriteScript({OneGroup(Dest("Prog"), files, reg.KeyPath("Stamp"))});
        initial = test::SnapshotTree(tmp.NativePath());

        test::CRecordingFiles recorder;
        recorder.busyTarget = Dest("Prog\\busy.dll");
        if (groupFails) recorder.refusedSource = "busy.dll";
        test::CRecordingRegistry registry(recorder);
        {
            CScopedPlatform scope(&recorder, &registry, nullptr);
            CRecorderWindow window;
            window.AnswerFileInUse(CFileInUseAnswer::ReplaceAtRestart);
            EXPECT_TRUE(RunInstall(window).scriptLoaded);
            const std::vector<int> finished =
                groupFails
                    ? std::vector<int>{SETUP_RESULT_ERROR_REPORTED, SETUP_RESULT_GROUP_FAILED}
                    : std::vector<int>{SETUP_RESULT_SUCCESS};
            EXPECT_EQ(window.FinishedCodes(), finished) << window.LogText();
        }
        ops = recorder.ops;
        ASSERT_FALSE(ops.empty());
        // The run itself left what it should: the new files (one waiting for the restart), or
        // the old ones.
        Restart();
        for (const CTarget& target : Targets()) {
            EXPECT_EQ(ReadOrMissing(tmp.Native("dest/Prog/" + target.name)),
                      groupFails ? target.before : target.after)
                << target.name;
        }
    }

    // Builds each state in a folder of its own and calls `check` on it (the state's root).
    template <class Check>
    std::size_t ForEachState(Check check) {
        const std::vector<CCrashState> states = test::CrashStates(ops);
        for (const CCrashState& state : states) {
            test::CTempDir replay;
            std::map<std::uint64_t, std::uint64_t> identities;
            if (!test::BuildCrashState(initial, tmp.NativePath(), ops, state, replay.NativePath(),
                                       identities)) {
                return 0;
            }
            check(state, replay, identities, test::Describe(state, ops, tmp.NativePath()));
        }
        return states.size();
    }

    static std::string WinName(std::string name) {
        for (char& c : name) {
            if (c == '/') c = '\\';
        }
        return name;
    }

    // Recovers every state of the recorded run and checks what it leaves.
    void CheckEveryRecoveredState();

    std::vector<test::CTreeEntry> initial;
    std::vector<CDiskOp> ops;
};

TEST_F(PowerCutTest, RecoveryAfterAPowerCutLeavesAnInstalledGroupOldOrNewAndWhole) {
    RecordTheRun(false);
    EXPECT_LE(test::CommitDurableAt(ops), ops.size()) << "the commit never reached the disk";
    CheckEveryRecoveredState();
}

// The run's own undo of a group that failed, cut short: its put-backs and removals.
TEST_F(PowerCutTest, RecoveryAfterAPowerCutLeavesAnUndoneGroupOldOrNewAndWhole) {
    RecordTheRun(true);
    EXPECT_GT(test::CommitDurableAt(ops), ops.size()) << "a failed group was committed";
    CheckEveryRecoveredState();
}

void PowerCutTest::CheckEveryRecoveredState() {
    const std::size_t commitAt = test::CommitDurableAt(ops);

    CViolations violations;
    const std::size_t tried = ForEachState(
        [&](const CCrashState& state, const test::CTempDir& replay,
            const std::map<std::uint64_t, std::uint64_t>& ids, const std::string& described) {
            const std::string prog = replay.Native("dest/Prog");
            const bool committed = state.reached >= commitAt || AJournalHoldsACommit(prog);
            // The machine starts again: Windows carries out the restart list before anything
            // runs.
            Restart();
            bool saidDone = true;
            std::string problems;
            {
                test::CRecordedIdentities files(ids);
                CScopedPlatform scope(&files, nullptr, nullptr);
                CPendingRenames pending;
                const std::string destination = replay.Win("dest\\Prog\\");
                for (const CLeftover& leftover : FindLeftovers(destination)) {
                    std::vector<std::string> lines;
                    problems += DescribeLeftover(leftover) + "; ";
                    saidDone = RecoverLeftover(destination, leftover, pending, lines) && saidDone;
                    for (const std::string& line : lines) problems += line + " ";
                }
            }
            // And a restart carries out what the recovery left waiting for one.
            Restart();
            int oldOnes = 0;
            int newOnes = 0;
            for (const CTarget& target : Targets()) {
                const std::string now = ReadOrMissing(prog + "/" + target.name);
                if (now == target.before) {
                    ++oldOnes;
                } else if (now == target.after) {
                    ++newOnes;
                } else {
                    violations.Add("a target is neither its old file nor its new one",
                                   described + ": " + target.name + " holds " +
                                       std::to_string(now.size()) + " other bytes; " + problems);
                }
            }
            if (committed && newOnes != static_cast<int>(Targets().size())) {
                violations.Add("a committed group is not new and whole",
                               described + ": " + std::to_string(newOnes) + " of " +
                                   std::to_string(Targets().size()) + " new; " + problems);
            }
            if (!saidDone) return;
            if (oldOnes != 0 && newOnes != 0) {
                violations.Add("recovery said it was done with the group half new",
                               described + ": " + std::to_string(newOnes) + " new, " +
                                   std::to_string(oldOnes) + " old; " + problems);
            }
            if (!OursIn(prog).empty()) {
                violations.Add("recovery said it was done and left a private folder",
                               described + ": " + OursIn(prog)[0] + "; " + problems);
            }
        });
    std::cout << "power-cut states tried: " << tried << " (" << ops.size() << " recorded ops, "
              << (commitAt <= ops.size()
                      ? "the commit on the disk after op " + std::to_string(commitAt)
                      : std::string("no commit"))
              << ")" << std::endl;
    RecordProperty("states", static_cast<int>(tried));
    EXPECT_GT(tried, ops.size());
    violations.Report();
}

// The run's clean-up of its setup folder: once it has deleted a setup file, the next start must
// be able to finish it (a whole clean-up marker made for the script), or it has already ended.
TEST_F(PowerCutTest, ACleanUpOfTheSetupFolderCutShortCanBeFinished) {
    RecordTheRun(false);
    CViolations violations;
    std::vector<std::string> setupFiles = {"Setup.qsx"};
    for (const CTarget& target : Targets()) setupFiles.push_back(target.name);
    const std::size_t tried = ForEachState([&](const CCrashState&, const test::CTempDir& replay,
                                               const std::map<std::uint64_t, std::uint64_t>&,
                                               const std::string& described) {
        std::size_t gone = 0;
        for (const std::string& name : setupFiles) {
            const std::string now = ReadOrMissing(replay.Native("setup/" + name));
            if (now == kMissing) ++gone;
        }
        if (gone == 0 || gone == setupFiles.size()) return;
        const fs::path previous = fs::current_path();
        fs::current_path(replay.Native("setup"));
        const CMarkerReading reading = ReadCleanUpMarker();
        fs::current_path(previous);
        if (reading.verdict != CMarkerVerdict::Finish) {
            violations.Add("setup files half deleted and no clean-up marker to finish them",
                           described + ": " + std::to_string(gone) + " of " +
                               std::to_string(setupFiles.size()) + " gone; the marker: " +
                               (reading.reason.empty() ? "none" : reading.reason));
        }
    });
    std::cout << "power-cut states of the setup folder tried: " << tried << std::endl;
    violations.Report();
}

}  // namespace

}  // namespace kest

#endif
