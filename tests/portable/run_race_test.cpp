// Someone who can write the destination races the books: right after a check the program makes
// (a query of a path, a held folder's query or open), a level of the destination is renamed away
// and a link to an outside folder put in its place. The outside folder holds second names of the
// level's files, so that a stamp read through the link matches. Whatever check is raced, at
// whatever level, during an install, an undo or a recovery: nothing outside the destination
// changes, and the recovery that follows says it is done only when it is.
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
#include "run/install_run.h"
#include "run/setup_messages.h"
#include "run_fixture.h"
#include "support/race_files.h"
#include "support/recorder_window.h"
#include "support/temp_dir.h"
#include "transaction/group_transaction.h"
#include "transaction/install_journal.h"
#include "transaction/leftovers.h"
#include "transaction/pending_renames.h"
#include "transaction/private_folder.h"

namespace kest {

namespace {

namespace fs = std::filesystem;
using run_test::RunTest;
using test::CCheck;
using test::CRecorderWindow;

const char* const kMissing = "<missing>";
const char* const kMoved = ".moved";  // what the real level is renamed to

enum class CPhase { Install, Undo, Recovery };
enum class CLevel { Destination, Sub, PrivateFolder, LayoutFolder };

const char* PhaseName(CPhase phase) {
    switch (phase) {
        case CPhase::Install:
            return "install";
        case CPhase::Undo:
            return "undo";
        case CPhase::Recovery:
            return "recovery";
    }
    return "?";
}
const char* LevelName(CLevel level) {
    switch (level) {
        case CLevel::Destination:
            return "Prog itself";
        case CLevel::Sub:
            return "Prog\\sub";
        case CLevel::PrivateFolder:
            return "the private folder";
        case CLevel::LayoutFolder:
            return "the private folder's layout folder";
    }
    return "?";
}

struct CTarget {
    std::string name;  // below dest/Prog
    std::string before;
    std::string after;
};
const std::vector<CTarget>& Targets() {
    static const std::vector<CTarget> targets = {
        {"c.dll", "old c", "new c"},
        {"sub/a.dll", "old a", "new a"},
        {"sub/b.dll", kMissing, "new b"},
    };
    return targets;
}

std::string ReadOrMissing(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return kMissing;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything below a folder: each name with what it is, its mode and its bytes.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) continue;
        std::string what = S_ISLNK(st.st_mode) ? "link" : S_ISDIR(st.st_mode) ? "folder" : "file";
        what += " mode " + std::to_string(st.st_mode & 07777);
        if (S_ISREG(st.st_mode)) what += " [" + ReadOrMissing(path) + "]";
        entries[path.substr(root.size())] = what;
    }
    return entries;
}

// The first private folder (a real folder with a private folder's name) in `folder`, or empty.
std::string PrivateFolderIn(const std::string& folder) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsPrivateFolderName(name) && fs::is_directory(fs::symlink_status(it->path(), ec)))
            return it->path().string();
    }
    return std::string();
}

// Refuses every change once frozen: a run's own undo then leaves its books as a kill would.
class CFrozenFiles : public test::CForwardingFiles {
  public:
    bool frozen = false;
    CResult MoveReplace(const std::string& from, const std::string& to) override {
        return frozen ? Refused() : m_real.MoveReplace(from, to);
    }
    CResult MoveNoReplace(const std::string& from, const std::string& to) override {
        return frozen ? Refused() : m_real.MoveNoReplace(from, to);
    }
    CResult RemoveFile(const std::string& p) override {
        return frozen ? Refused() : m_real.RemoveFile(p);
    }
    CResult RemoveEmptyDirectory(const std::string& p) override {
        return frozen ? Refused() : m_real.RemoveEmptyDirectory(p);
    }
    CResult SetAttributes(const std::string& p, std::uint32_t a) override {
        return frozen ? Refused() : m_real.SetAttributes(p, a);
    }
    CResult SetNormalAttributes(const std::string& p) override {
        return frozen ? Refused() : m_real.SetNormalAttributes(p);
    }

  private:
    static CResult Refused() { return CResult::Failure(kFileAccessDenied, "fake"); }
};

struct CCopyToTheEnd : ICopyProgress {
    bool Continue(std::uint64_t, std::uint64_t) override { return true; }
};

class RaceTest : public RunTest {
  protected:
    // dest\Prog holds c.dll and sub\a.dll; the setup folder the new files and the script; the
    // recovery's case finds a dead run's books there as well. Nothing is outside but keep.txt.
    void Prepare(CPhase phase) {
        std::error_code ec;
        fs::remove_all(tmp.Native("dest/Prog"), ec);
        fs::remove_all(tmp.Native("dest/Prog") + kMoved, ec);
        fs::remove_all(tmp.Native("outside"), ec);
        ASSERT_TRUE(tmp.WriteFile("outside\\keep.txt", "not ours"));
        std::vector<std::string> files;
        for (const CTarget& target : Targets()) {
            const std::string name = WinName(target.name);
            if (target.before != kMissing) {
                ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\" + name, target.before));
            }
            WriteSource(name, target.after);
            files.push_back(name);
        }
        WriteScript({OneGroup(Dest("Prog"), files, reg.KeyPath("Stamp"))});
        if (phase == CPhase::Recovery) {
            // A group that died once every file was placed: its books stay as they were, since
            // its own undo finds everything refused.
            CFrozenFiles frozen;
            CScopedPlatform scope(&frozen, nullptr, nullptr);
            CGroupTransaction transaction(pending);
            ASSERT_TRUE(PlaceAll(transaction));
            frozen.frozen = true;
        }
    }

    // Runs `phase` with `files` in place; true when it says it is done. `armed` is set once what
    // comes before the phase (the undo's placing) is over.
    bool RunPhase(CPhase phase, test::CRaceFiles& files, bool& armed) {
        CScopedPlatform scope(&files, nullptr, nullptr);
        switch (phase) {
            case CPhase::Install: {
                armed = true;
                CRecorderWindow window;
                RunInstall(window);
                return window.FinishedCodes() == std::vector<int>{SETUP_RESULT_SUCCESS};
            }
            case CPhase::Undo: {
                CGroupTransaction transaction(pending);
                if (!PlaceAll(transaction)) return false;
                armed = true;
                std::vector<std::string> problems;
                return transaction.Undo(problems);
            }
            case CPhase::Recovery: {
                armed = true;
                bool done = true;
                for (const CLeftover& leftover : FindLeftovers(Dest("Prog\\"))) {
                    std::vector<std::string> problems;
                    done = RecoverLeftover(Dest("Prog\\"), leftover, pending, problems) && done;
                }
                return done;
            }
        }
        return false;
    }

    // The level as it is now, natively; empty when it is not there as a real folder.
    std::string LevelPath(CLevel level) const {
        std::string path;
        if (level == CLevel::Destination) {
            path = tmp.Native("dest/Prog");
        } else if (level == CLevel::Sub) {
            path = tmp.Native("dest/Prog/sub");
        } else {
            path = PrivateFolderIn(tmp.Native("dest/Prog"));
            if (!path.empty() && level == CLevel::LayoutFolder) path += "/0";
        }
        std::error_code ec;
        return !path.empty() && fs::is_directory(fs::symlink_status(path, ec)) ? path : "";
    }

    // Renames the level away and puts a link to an outside folder in its place; that folder holds
    // second names of the level's files. False when the level is not there (yet, or any more).
    bool Swap(CLevel level) {
        const std::string path = LevelPath(level);
        if (path.empty()) return false;
        const std::string mirror = tmp.Native("outside/mirror");
        std::error_code ec;
        fs::create_directory(mirror, ec);
        for (auto it = fs::recursive_directory_iterator(path, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const std::string to = mirror + it->path().string().substr(path.size());
            std::error_code linkError;
            if (it->is_directory()) {
                fs::create_directory(to, linkError);
            } else if (it->path().filename() == kJournalName) {
                // The journal the program holds open and appends to through its handle: a second
                // name of it would change with every record without anything being redirected.
                fs::copy_file(it->path(), to, linkError);
            } else {
                fs::create_hard_link(it->path(), to, linkError);
            }
        }
        fs::rename(path, path + kMoved, ec);
        if (ec) return false;
        fs::create_directory_symlink(mirror, path, ec);
        return !ec;
    }

    // Where the destination really is once `level` was swapped ("dest/Prog" renamed away).
    static std::string RealDestination(CLevel level, bool swapped) {
        return swapped && level == CLevel::Destination ? "dest/Prog" + std::string(kMoved)
                                                       : "dest/Prog";
    }

    // Where a target's file really is once `level` was swapped: the level renamed away.
    std::string RealTarget(const CTarget& target, CLevel level, bool swapped) const {
        std::string name = target.name;
        if (swapped && level == CLevel::Sub && name.compare(0, 4, "sub/") == 0)
            name = "sub" + std::string(kMoved) + name.substr(3);
        return tmp.Native(RealDestination(level, swapped) + "/" + name);
    }

    // Copies every file in, books it and places it, as a run does.
    bool PlaceAll(CGroupTransaction& transaction) {
        CSystemError error;
        if (!transaction.Open(Dest("Prog\\"), {}, error)) return false;
        for (const CTarget& target : Targets()) {
            const std::string name = WinName(target.name);
            const CPlaceMode mode =
                target.before == kMissing ? CPlaceMode::New : CPlaceMode::Replace;
            CStagedCopy copy;
            CCopyToTheEnd progress;
            if (!transaction.CopyIn(tmp.Win("setup\\" + name), 0, progress, copy, error) ||
                !transaction.Announce(copy, Dest("Prog\\" + name), mode, error) ||
                !transaction.Sync(error) ||
                transaction.Place(copy, Dest("Prog\\" + name), mode, error) != CPlaceResult::Placed)
                return false;
        }
        return true;
    }

    static std::string WinName(std::string name) {
        for (char& c : name) {
            if (c == '/') c = '\\';
        }
        return name;
    }

    CPendingRenames pending;
};

TEST_F(RaceTest, ALevelSwappedForALinkAfterACheckRedirectsNothing) {
    const struct {
        CPhase phase;
        CLevel level;
    } rows[] = {
        {CPhase::Install, CLevel::Destination},
        {CPhase::Undo, CLevel::Destination},
        {CPhase::Recovery, CLevel::Destination},
        {CPhase::Install, CLevel::Sub},
        {CPhase::Install, CLevel::PrivateFolder},
        {CPhase::Install, CLevel::LayoutFolder},
        {CPhase::Undo, CLevel::Sub},
        {CPhase::Undo, CLevel::PrivateFolder},
        {CPhase::Undo, CLevel::LayoutFolder},
        {CPhase::Recovery, CLevel::Sub},
        {CPhase::Recovery, CLevel::PrivateFolder},
        {CPhase::Recovery, CLevel::LayoutFolder},
    };
    const std::string dest = Dest("Prog");
    const auto inDest = [&](const CCheck& check) {
        return check.path.compare(0, dest.size(), dest) == 0;
    };
    for (const auto& row : rows) {
        const std::string label = std::string(PhaseName(row.phase)) + ", " + LevelName(row.level);
        SCOPED_TRACE(label);
        // The checks the phase makes in the destination, counted on a run without a race.
        std::vector<CCheck> checks;
        {
            Prepare(row.phase);
            bool armed = false;
            test::CRaceFiles files;
            files.afterCheck = [&](const CCheck& check) {
                if (armed && inDest(check)) checks.push_back(check);
            };
            RunPhase(row.phase, files, armed);
        }
        int raced = 0;
        int outsideChanged = 0;
        int falseSuccesses = 0;
        // A link that stood at the level before the program ever looked at it is no race: the
        // race begins once the level, or a path through it, has been checked. (The private
        // folder and its layout folder are the program's own from the start.)
        std::size_t firstRaced = 0;
        if (row.level == CLevel::Sub) {
            const std::string sub = Dest("Prog\\sub");
            while (firstRaced < checks.size() &&
                   checks[firstRaced].path.compare(0, sub.size(), sub) != 0) {
                ++firstRaced;
            }
        }
        // The destination is opened by the path the caller chose, whatever it passes through:
        // its race begins once it is held (an undo's transaction holds it from the start).
        if (row.level == CLevel::Destination && row.phase != CPhase::Undo) {
            while (firstRaced < checks.size() && checks[firstRaced].call != "OpenFolder")
                ++firstRaced;
        }
        for (std::size_t i = firstRaced; i < checks.size(); ++i) {
            const std::string where = label + ", after check " + std::to_string(i + 1) + " of " +
                                      std::to_string(checks.size()) + " (" + checks[i].call + " " +
                                      checks[i].path.substr(dest.size()) + ")";
            Prepare(row.phase);
            bool armed = false;
            std::size_t seen = 0;
            bool swapped = false;
            std::map<std::string, std::string> outsideBefore;
            test::CRaceFiles files;
            files.afterCheck = [&](const CCheck& check) {
                if (!armed || !inDest(check) || seen++ != i) return;
                swapped = Swap(row.level);
                outsideBefore = Snapshot(tmp.Native("outside"));
            };
            bool saidDone = RunPhase(row.phase, files, armed);
            if (!swapped) continue;  // the level was not there at that check
            ++raced;
            // The recovery a later run makes, without a race.
            std::string recovery;
            // It finds the destination where it really is now (its books are bound to it).
            const std::string realDest =
                tmp.Win(WinName(RealDestination(row.level, swapped)) + "\\");
            for (const CLeftover& leftover : FindLeftovers(realDest)) {
                std::vector<std::string> problems;
                const bool done = RecoverLeftover(realDest, leftover, pending, problems);
                saidDone = done && saidDone;
                recovery += DescribeLeftover(leftover) + (done ? " (done)" : " (left for later)");
                for (const std::string& problem : problems) recovery += "; " + problem;
                recovery += "\n";
                if (done && leftover.action == CLeftoverAction::LeaveAlone &&
                    row.level != CLevel::PrivateFolder && row.level != CLevel::LayoutFolder &&
                    falseSuccesses++ < 3) {
                    ADD_FAILURE() << where << ": a group left alone, and the recovery says done:\n"
                                  << recovery;
                }
            }
            const std::map<std::string, std::string> outsideAfter = Snapshot(tmp.Native("outside"));
            if (outsideAfter != outsideBefore && outsideChanged++ < 3) {
                std::string changes;
                for (const auto& [name, what] : outsideBefore) {
                    const auto now = outsideAfter.find(name);
                    if (now == outsideAfter.end())
                        changes += "  gone: " + name + " " + what + "\n";
                    else if (now->second != what)
                        changes += "  changed: " + name + " " + now->second + "\n";
                }
                for (const auto& [name, what] : outsideAfter) {
                    if (!outsideBefore.count(name)) changes += "  new: " + name + " " + what + "\n";
                }
                ADD_FAILURE() << where << ": the outside folder changed\n" << changes << recovery;
            }
            if (!saidDone) continue;
            int oldOnes = 0;
            int newOnes = 0;
            for (const CTarget& target : Targets()) {
                const std::string now = ReadOrMissing(RealTarget(target, row.level, swapped));
                oldOnes += now == target.before;
                newOnes += now == target.after;
            }
            const bool whole = (oldOnes == 3 || newOnes == 3);
            const bool tidy =
                PrivateFolderIn(tmp.Native(RealDestination(row.level, swapped))).empty();
            if ((!whole || !tidy) && falseSuccesses++ < 3) {
                ADD_FAILURE() << where << ": done was said, with " << newOnes << " new and "
                              << oldOnes << " old of 3" << (tidy ? "" : ", a private folder left")
                              << "\n"
                              << recovery;
            }
        }
        std::cout << label << ": " << checks.size() << " checks, " << raced << " raced, "
                  << outsideChanged << " changed the outside, " << falseSuccesses
                  << " false successes" << std::endl;
        EXPECT_GT(raced, 0);
        EXPECT_EQ(outsideChanged, 0);
        EXPECT_EQ(falseSuccesses, 0);
    }
}

}  // namespace

}  // namespace kest

#endif
