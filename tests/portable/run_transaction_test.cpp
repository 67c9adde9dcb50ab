// One group's transaction on the real disk: what a commit and an undo leave, what the next run
// makes of a dead run's private folder, and the books (journal, pending renames) as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "transaction/group_transaction.h"
#include "transaction/install_journal.h"
#include "transaction/leftovers.h"
#include "transaction/pending_renames.h"
#include "support/forwarding_files.h"
#include "support/temp_dir.h"
#include "support/test_registry.h"

namespace kest {

namespace {

using Lines = std::vector<std::string>;

struct CCopyToTheEnd : ICopyProgress {
    bool Continue(std::uint64_t, std::uint64_t) override { return true; }
};

class TransactionTest : public ::testing::Test {
  protected:
    // The entries of a folder below the temporary folder, sorted; "<none>" when it is not there.
    Lines Entries(const std::string& relative) const {
        Lines names;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(tmp.Native(relative), ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            names.push_back(it->path().filename().string());
        }
        if (ec) names.push_back("<none>");
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Contents(const std::string& relative) const {
        std::string contents;
        return tmp.ReadFile(relative, &contents) ? contents : "<missing>";
    }

    // dest\a.dll holds "old" and src\a.dll "new": opens `transaction` on dest\ and replaces the
    // one with the other, through whatever file system is in place. What the placing gave.
    CPlaceResult ReplaceOldWithNew(CGroupTransaction& transaction, int triesWhileInUse = 0) {
        std::filesystem::remove_all(tmp.Native("dest"));
        EXPECT_TRUE(tmp.WriteFile("dest\\a.dll", "old"));
        EXPECT_TRUE(tmp.WriteFile("src\\a.dll", "new"));
        CSystemError error;
        CStagedCopy copy;
        CCopyToTheEnd progress;
        const std::string target = tmp.Win("dest\\a.dll");
        if (!transaction.Open(tmp.Win("dest\\"), {}, error) ||
            !transaction.CopyIn(tmp.Win("src\\a.dll"), 0, progress, copy, error) ||
            !transaction.Announce(copy, target, CPlaceMode::Replace, error) ||
            !transaction.Sync(error)) {
            ADD_FAILURE() << "the group could not be opened or the copy made: " << error.code;
            return CPlaceResult::Failed;
        }
        CPlaceResult placed = transaction.Place(copy, target, CPlaceMode::Replace, error);
        while (placed == CPlaceResult::InUse && triesWhileInUse-- > 0)
            placed = transaction.Place(copy, target, CPlaceMode::InUse, error);
        return placed;
    }

    CFileStamp StampOf(const std::string& relative) const {
        CFileStamp stamp;
        EXPECT_TRUE(Files().GetFileStamp(tmp.Win(relative), stamp)) << relative;
        return stamp;
    }

    // The journal that a run which died left in `dest`'s private folder "~kst0badf00d": a header
    // bound to `dest`, then `records`, each with its checksum.
    std::string DeadRunsJournal(const std::string& dest,
                                const std::vector<CJournalRecord>& records) const {
        CJournalHeader header;
        header.runId = 0x1234;
        header.folderName = "~kst0badf00d";
        header.destinationPath = tmp.Win(dest);
        EXPECT_TRUE(Files().GetFileIdentity(tmp.Win(dest), header.destination));
        CJournalWriter writer;
        std::string text = writer.Header(header);
        for (const CJournalRecord& record : records) text += writer.Record(record);
        return text;
    }
    void WriteDeadRunsJournal(const std::string& dest,
                              const std::vector<CJournalRecord>& records) {
        ASSERT_TRUE(tmp.WriteFile(dest + "~kst0badf00d\\journal", DeadRunsJournal(dest, records)));
    }

    static std::vector<std::string> Commit(CGroupTransaction& transaction) {
        std::vector<std::string> problems;
        CSystemError error;
        EXPECT_TRUE(transaction.Commit(problems, error)) << error.code;
        return problems;
    }

    test::CTempDir tmp;
    test::CTestRegistry reg;
    CPendingRenames pending;
};

// A group that replaces old.dll and adds Sub\new.dll in a level it creates: a commit leaves the
// new files only, an undo the old bytes only; neither leaves a private folder.
TEST_F(TransactionTest, CommitKeepsTheNewFilesUndoTheOldOnes) {
    struct Row {
        bool commit;
        Lines destAfter;
        std::string oldDll;
    };
    const Row rows[] = {
        {true, {"Sub", "old.dll"}, "new bytes"},
        {false, {"old.dll"}, "old bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.commit ? "commit" : "undo");
        std::filesystem::remove_all(tmp.Native("dest"));
        ASSERT_TRUE(tmp.WriteFile("dest\\old.dll", "old bytes"));
        ASSERT_TRUE(tmp.WriteFile("src\\old.dll", "new bytes"));
        ASSERT_TRUE(tmp.WriteFile("src\\new.dll", "added"));

        CGroupTransaction transaction(pending);
        CSystemError error;
        ASSERT_TRUE(transaction.Open(tmp.Win("dest\\"), {tmp.Win("dest\\Sub\\")}, error))
            << error.code;
        const struct {
            const char* source;
            const char* target;
            CPlaceMode mode;
        } steps[] = {{"src\\old.dll", "dest\\old.dll", CPlaceMode::Replace},
                     {"src\\new.dll", "dest\\Sub\\new.dll", CPlaceMode::New}};
        for (const auto& step : steps) {
            CStagedCopy copy;
            CCopyToTheEnd progress;
            ASSERT_TRUE(transaction.CopyIn(tmp.Win(step.source), 0, progress, copy, error))
                << error.code;
            ASSERT_TRUE(transaction.Announce(copy, tmp.Win(step.target), step.mode, error));
            ASSERT_TRUE(transaction.Sync(error));
            EXPECT_EQ(transaction.Place(copy, tmp.Win(step.target), step.mode, error),
                      CPlaceResult::Placed)
                << error.code;
        }
        EXPECT_EQ(Contents("dest\\old.dll"), "new bytes");  // in place before the group ends

        std::vector<std::string> problems;
        if (row.commit) {
            problems = Commit(transaction);
        } else {
            EXPECT_TRUE(transaction.Undo(problems));
        }
        EXPECT_TRUE(problems.empty()) << problems[0];
        EXPECT_FALSE(transaction.IsOpen());
        EXPECT_EQ(Entries("dest"), row.destAfter);
        EXPECT_EQ(Contents("dest\\old.dll"), row.oldDll);
        EXPECT_EQ(Contents("dest\\Sub\\new.dll"), row.commit ? "added" : "<missing>");
    }
}

// Renames over the target refused as access denied, as some systems refuse one while another
// program has the file open; the replacement's own open answers as that program would.
class CDeniedRenames : public test::CForwardingFiles {
  public:
    int refusals = 0;         // renames over the target refused before one goes through
    std::uint32_t probe = 0;  // what the replacement's open meets: 0 (nobody) or an error
    CResult MoveReplace(const std::string& from, const std::string& to) override {
        if (refusals > 0) {
            --refusals;
            return CResult::Failure(kFileAccessDenied, "fake");
        }
        return m_real.MoveReplace(from, to);
    }
    CResult ProbeAccess(const std::string& path, CAccessProbe kind) override {
        if (probe == 0) return m_real.ProbeAccess(path, kind);
        return CResult::Failure(probe, "fake");
    }
};

// Another run's brief look at the target is waited out; a program that holds the target makes
// it in use. The target is the old file or the new one, and an undo puts the old one back.
TEST_F(TransactionTest, ARenameRefusedWhileTheTargetIsOpenIsToldApart) {
    struct Row {
        const char* what;
        int refusals;
        std::uint32_t probe;
        CPlaceResult result;
        const char* target;
    };
    const Row rows[] = {
        {"a look that was over at once", 2, 0, CPlaceResult::Placed, "new"},
        {"a program holding the target", 1, 32, CPlaceResult::InUse, "old"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CDeniedRenames files;
        files.refusals = row.refusals;
        files.probe = row.probe;
        CScopedPlatform scope(&files, nullptr, nullptr);
        CGroupTransaction transaction(pending);
        EXPECT_EQ(ReplaceOldWithNew(transaction), row.result);
        EXPECT_EQ(Contents("dest\\a.dll"), row.target);
        std::vector<std::string> problems;
        transaction.Undo(problems);
        EXPECT_EQ(Contents("dest\\a.dll"), "old");
        EXPECT_EQ(Entries("dest"), Lines{"a.dll"});
    }
}

// A target that another program keeps mapped into its memory: nobody has it open, but renames
// over it are refused as access denied, and so are deletes of any name of it (some systems
// instead take the delete and drop the name only once the file is unmapped). It is renamed aside
// and replaced, an undo puts it back, and its names in the private folder go at the restart.
class CMappedTarget : public test::CForwardingFiles {
  public:
    bool deferDeletes = false;
    int asideRefusals = 0;   // renames of the target aside refused as in use before one goes
    Lines deletedAtRestart;  // the names in the private folder, as "0\\k2"
    CResult MoveNoReplace(const std::string& from, const std::string& to) override {
        if (asideRefusals > 0 && IsMapped(from)) {
            --asideRefusals;
            return CResult::Failure(kFileSharingViolation, "fake");
        }
        return m_real.MoveNoReplace(from, to);
    }
    CResult MoveReplace(const std::string& from, const std::string& to) override {
        if (IsMapped(to)) return Refuse();
        return m_real.MoveReplace(from, to);
    }
    CResult RemoveFile(const std::string& path) override {
        if (IsMapped(path)) return deferDeletes ? CResult() : Refuse();
        return m_real.RemoveFile(path);
    }
    CResult DeleteAtRestart(const std::string& path) override {
        deletedAtRestart.push_back(path.substr(path.find("~kst") + 13));
        return CResult::Failure(kFileNotSupported, "fake");
    }

  private:
    bool IsMapped(const std::string& path) {
        std::string contents;
        return m_real.ReadWholeFile(path, contents) && contents == "old";
    }
    static CResult Refuse() { return CResult::Failure(kFileAccessDenied, "fake"); }
};

TEST_F(TransactionTest, AMappedTargetIsRenamedAsideAndItsOldNamesGoAtTheRestart) {
    const struct {
        const char* what;
        bool deferDeletes;
        int asideRefusals;
        bool commit;
        Lines deletedAtRestart;  // the copy was t1, the kept name k2; renamed aside to k3
    } rows[] = {
        {"deletes refused, commit", false, 0, true, {"0\\k2", "0\\k3"}},
        // The kept name goes back to the target.
        {"deletes refused, undo", false, 0, false, {"0\\k3"}},
        {"deletes wait, commit", true, 0, true, {"0\\k2", "0\\k3"}},
        {"deletes wait, undo", true, 0, false, {"0\\k3"}},
        // In use for a moment: the next try keeps the kept name and renames aside to k4.
        {"in use once, commit", false, 1, true, {"0\\k2", "0\\k4"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CMappedTarget files;
        files.deferDeletes = row.deferDeletes;
        files.asideRefusals = row.asideRefusals;
        CScopedPlatform scope(&files, nullptr, nullptr);
        CGroupTransaction transaction(pending);
        EXPECT_EQ(ReplaceOldWithNew(transaction, row.asideRefusals), CPlaceResult::Placed);
        EXPECT_EQ(Contents("dest\\a.dll"), "new");
        std::vector<std::string> problems;
        if (row.commit) {
            problems = Commit(transaction);
        } else {
            EXPECT_TRUE(transaction.Undo(problems));
        }
        EXPECT_EQ(Contents("dest\\a.dll"), row.commit ? "new" : "old");
        std::sort(files.deletedAtRestart.begin(), files.deletedAtRestart.end());
        EXPECT_EQ(files.deletedAtRestart, row.deletedAtRestart);
    }
}

// Deletes of the kept files refused a few times, as while another run has the old file open for
// a moment: the commit waits that out and leaves neither its folder nor a delete at the restart.
class CRefusedDeletes : public test::CForwardingFiles {
  public:
    int refusals = 0;
    CResult RemoveFile(const std::string& path) override {
        if (refusals > 0 && path.find("\\~kst") != std::string::npos) {
            --refusals;
            return CResult::Failure(kFileSharingViolation, "fake");
        }
        return m_real.RemoveFile(path);
    }
};

TEST_F(TransactionTest, ACommitWaitsOutAnotherRunsBriefLookAtAKeptFile) {
    CRefusedDeletes files;
    CScopedPlatform scope(&files, nullptr, nullptr);
    CGroupTransaction transaction(pending);
    ASSERT_EQ(ReplaceOldWithNew(transaction), CPlaceResult::Placed);
    files.refusals = 3;
    EXPECT_TRUE(Commit(transaction).empty());
    EXPECT_EQ(Entries("dest"), Lines{"a.dll"});
    EXPECT_EQ(Contents("dest\\a.dll"), "new");
    EXPECT_TRUE(pending.Read().empty());
}

// A private folder of a run that died: the next run finds it by its readable journal, undoes a
// group that had not committed (kept file back, added file and level removed) and finishes one
// that had (kept file deleted); the folder goes either way.
TEST_F(TransactionTest, ADeadRunsGroupIsUndoneOrFinished) {
    for (const bool committed : {false, true}) {
        SCOPED_TRACE(committed ? "committed" : "half done");
        std::filesystem::remove_all(tmp.Native("dest"));
        const std::string folder = tmp.Win("dest\\~kst0badf00d\\");
        ASSERT_TRUE(tmp.WriteFile("dest\\old.dll", "new bytes"));
        ASSERT_TRUE(tmp.WriteFile("dest\\~kst0badf00d\\0\\k2", "old bytes"));
        ASSERT_TRUE(tmp.WriteFile("dest\\Lvl\\added.dll", "added"));
        std::vector<CJournalRecord> records = {
            {CJournalKind::Level, "Lvl\\", "", 0, {}},
            {CJournalKind::Keep, "0\\k2", "old.dll", 0, StampOf("dest\\old.dll")},
            {CJournalKind::Placed, "0\\t1", "old.dll", 0, StampOf("dest\\old.dll")},
            {CJournalKind::New, "0\\t3", "Lvl\\added.dll", 0, StampOf("dest\\Lvl\\added.dll")},
            {CJournalKind::Placed, "0\\t3", "Lvl\\added.dll", 0, StampOf("dest\\Lvl\\added.dll")},
        };
        if (committed) records.push_back({CJournalKind::Committed, "", "", 0, {}});
        WriteDeadRunsJournal("dest\\", records);

        const std::vector<CLeftover> leftovers = FindLeftovers(tmp.Win("dest\\"));
        ASSERT_EQ(leftovers.size(), 1u);
        EXPECT_EQ(leftovers[0].folder, folder);
        EXPECT_EQ(leftovers[0].action,
                  committed ? CLeftoverAction::Finish : CLeftoverAction::Undo);
        std::vector<std::string> problems;
        EXPECT_TRUE(RecoverLeftover(tmp.Win("dest\\"), leftovers[0], pending, problems));
        EXPECT_TRUE(problems.empty()) << problems[0];

        EXPECT_EQ(Contents("dest\\old.dll"), committed ? "new bytes" : "old bytes");
        EXPECT_EQ(Entries("dest"), committed ? (Lines{"Lvl", "old.dll"}) : (Lines{"old.dll"}));
        EXPECT_TRUE(FindLeftovers(tmp.Win("dest\\")).empty());
    }
}

// A read-only target is made writable to be replaced; wherever it is put back, it is read-only
// again: an undo, a replacement that fails, and a dead run's group undone by the next run, with
// its kept file or (killed between the journal's record and the link) without it.
TEST_F(TransactionTest, APutBackTargetKeepsItsAttributes) {
    enum class Way { Undo, FailedPlace, DeadRunKept, DeadRunNotYetKept };
    const struct {
        const char* what;
        Way way;
    } rows[] = {{"undo", Way::Undo},
                {"failed replacement", Way::FailedPlace},
                {"dead run, kept file", Way::DeadRunKept},
                {"dead run, before the kept file", Way::DeadRunNotYetKept}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A folder per row: a read-only file left by a failing row cannot spoil the next.
        const std::string dest = "dest" + std::to_string(++n) + "\\";
        const std::string target = tmp.Win(dest + "a.dll");
        ASSERT_TRUE(tmp.WriteFile(dest + "a.dll", "old bytes"));
        ASSERT_TRUE(tmp.WriteFile("src\\a.dll", "new bytes"));
        CPathInfo before;
        ASSERT_TRUE(Files().QueryPath(target, before));
        ASSERT_TRUE(tmp.SetReadOnly(dest + "a.dll", true));
        CSystemError error;
        std::vector<std::string> problems;
        if (row.way == Way::Undo || row.way == Way::FailedPlace) {
            CGroupTransaction transaction(pending);
            ASSERT_TRUE(transaction.Open(tmp.Win(dest), {}, error)) << error.code;
            CStagedCopy copy;
            CCopyToTheEnd progress;
            ASSERT_TRUE(transaction.CopyIn(tmp.Win("src\\a.dll"), 0, progress, copy, error))
                << error.code;
            ASSERT_TRUE(transaction.Announce(copy, target, CPlaceMode::Replace, error));
            ASSERT_TRUE(transaction.Sync(error));
            // A copy that has vanished cannot be put in place.
            if (row.way == Way::FailedPlace) copy.name += ".gone";
            const CPlaceResult placed = transaction.Place(copy, target, CPlaceMode::Replace, error);
            EXPECT_EQ(placed, row.way == Way::Undo ? CPlaceResult::Placed : CPlaceResult::Failed);
            EXPECT_TRUE(transaction.Undo(problems));
        } else {
            // The kept file is the target's second name; the copy has replaced the target.
            const std::string folder = dest + "~kst0badf00d\\";
            CPathInfo readOnly;
            ASSERT_TRUE(Files().QueryPath(target, readOnly));
            ASSERT_TRUE(tmp.SetReadOnly(dest + "a.dll", false));
            ASSERT_TRUE(tmp.MakeDirectory(dest + "~kst0badf00d"));
            ASSERT_TRUE(tmp.MakeDirectory(folder + "0"));
            if (row.way == Way::DeadRunKept) {
                ASSERT_TRUE(Files().MoveNoReplace(target, tmp.Win(folder + "0\\k1")));
                ASSERT_TRUE(tmp.WriteFile(dest + "a.dll", "new bytes"));
            }
            const CFileStamp placed = row.way == Way::DeadRunKept ? StampOf(dest + "a.dll")
                                                                  : CFileStamp();
            std::vector<CJournalRecord> records = {
                {CJournalKind::Keep, "0\\k1", "a.dll", readOnly.attributes, placed}};
            if (row.way == Way::DeadRunKept) {
                records.push_back({CJournalKind::Placed, "0\\t1", "a.dll", 0, placed});
            }
            WriteDeadRunsJournal(dest, records);
            const std::vector<CLeftover> leftovers = FindLeftovers(tmp.Win(dest));
            ASSERT_EQ(leftovers.size(), 1u);
            EXPECT_TRUE(RecoverLeftover(tmp.Win(dest), leftovers[0], pending, problems));
        }
        EXPECT_TRUE(problems.empty()) << problems[0];
        EXPECT_EQ(Contents(dest + "a.dll"), "old bytes");
        EXPECT_EQ(Entries(dest.substr(0, dest.size() - 1)), Lines{"a.dll"});
        CPathInfo after;
        ASSERT_TRUE(Files().QueryPath(target, after));
        EXPECT_TRUE(after.isReadOnly);
        EXPECT_EQ(after.attributes, (before.attributes & ~kAttributeNormal) | kAttributeReadOnly);
    }
}

}  // namespace

}  // namespace kest
