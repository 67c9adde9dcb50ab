// One group's transaction on the real disk: what a commit and an undo leave, what the next run
// makes of a dead run's private folder, and the books (journal, pending renames) as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/group_transaction.h"
#include "run/install_journal.h"
#include "run/pending_renames.h"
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
    CPlaceResult ReplaceOldWithNew(CGroupTransaction& transaction) {
        std::filesystem::remove_all(tmp.Native("dest"));
        EXPECT_TRUE(tmp.WriteFile("dest\\a.dll", "old"));
        EXPECT_TRUE(tmp.WriteFile("src\\a.dll", "new"));
        std::uint32_t error = 0;
        std::string temp;
        CCopyToTheEnd progress;
        if (!transaction.Open(tmp.Win("dest\\"), {}, error) ||
            !transaction.CopyIn(tmp.Win("src\\a.dll"), 0, progress, temp, error)) {
            ADD_FAILURE() << "the group could not be opened or the copy made: " << error;
            return CPlaceResult::Failed;
        }
        return transaction.Place(temp, tmp.Win("dest\\a.dll"), CPlaceMode::Replace, error);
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
        std::uint32_t error = 0;
        ASSERT_TRUE(transaction.Open(tmp.Win("dest\\"), {tmp.Win("dest\\Sub\\")}, error)) << error;
        const struct {
            const char* source;
            const char* target;
            CPlaceMode mode;
        } steps[] = {{"src\\old.dll", "dest\\old.dll", CPlaceMode::Replace},
                     {"src\\new.dll", "dest\\Sub\\new.dll", CPlaceMode::New}};
        for (const auto& step : steps) {
            std::string temp;
            CCopyToTheEnd progress;
            ASSERT_TRUE(transaction.CopyIn(tmp.Win(step.source), 0, progress, temp, error))
                << error;
            EXPECT_EQ(transaction.Place(temp, tmp.Win(step.target), step.mode, error),
                      CPlaceResult::Placed)
                << error;
        }
        EXPECT_EQ(Contents("dest\\old.dll"), "new bytes");  // in place before the group ends

        std::vector<std::string> problems;
        if (row.commit) {
            transaction.Commit(problems);
        } else {
            transaction.Undo(problems);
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
    bool MoveReplace(const std::string& from, const std::string& to) override {
        if (refusals > 0) {
            --refusals;
            System().SetLastErrorCode(kFileAccessDenied);
            return false;
        }
        return m_real.MoveReplace(from, to);
    }
    bool ProbeAccess(const std::string& path, CAccessProbe kind) override {
        if (probe == 0) return m_real.ProbeAccess(path, kind);
        System().SetLastErrorCode(probe);
        return false;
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

// Deletes of the kept files refused a few times, as while another run has the old file open for
// a moment: the commit waits that out and leaves neither its folder nor a delete at the restart.
class CRefusedDeletes : public test::CForwardingFiles {
  public:
    int refusals = 0;
    bool RemoveFile(const std::string& path) override {
        if (refusals > 0 && path.find("\\~kst") != std::string::npos) {
            --refusals;
            System().SetLastErrorCode(kFileSharingViolation);
            return false;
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
    std::vector<std::string> problems;
    transaction.Commit(problems);
    EXPECT_TRUE(problems.empty());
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
        ASSERT_TRUE(tmp.WriteFile("dest\\~kst0badf00d\\k2", "old bytes"));
        ASSERT_TRUE(tmp.WriteFile("dest\\Lvl\\added.dll", "added"));
        std::vector<CJournalRecord> records = {
            {CJournalKind::Level, tmp.Win("dest\\Lvl\\"), ""},
            {CJournalKind::Keep, folder + "k2", tmp.Win("dest\\old.dll")},
            {CJournalKind::Placed, folder + "t1", tmp.Win("dest\\old.dll")},
            {CJournalKind::New, folder + "t3", tmp.Win("dest\\Lvl\\added.dll")},
            {CJournalKind::Placed, folder + "t3", tmp.Win("dest\\Lvl\\added.dll")},
        };
        if (committed) records.push_back({CJournalKind::Committed, "", ""});
        std::string journal;
        for (const CJournalRecord& record : records) journal += FormatJournalRecord(record);
        ASSERT_TRUE(tmp.WriteFile("dest\\~kst0badf00d\\journal", journal));

        const std::vector<CLeftover> leftovers = FindLeftovers(tmp.Win("dest\\"));
        ASSERT_EQ(leftovers.size(), 1u);
        EXPECT_EQ(leftovers[0].folder, folder);
        EXPECT_TRUE(leftovers[0].hasJournal);
        EXPECT_EQ(leftovers[0].committed, committed);
        std::vector<std::string> problems;
        RecoverLeftover(leftovers[0], pending, problems);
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
        std::uint32_t error = 0;
        std::vector<std::string> problems;
        if (row.way == Way::Undo || row.way == Way::FailedPlace) {
            CGroupTransaction transaction(pending);
            ASSERT_TRUE(transaction.Open(tmp.Win(dest), {}, error)) << error;
            std::string temp;
            CCopyToTheEnd progress;
            ASSERT_TRUE(transaction.CopyIn(tmp.Win("src\\a.dll"), 0, progress, temp, error))
                << error;
            // A copy that has vanished cannot be put in place.
            if (row.way == Way::FailedPlace) temp += ".gone";
            const CPlaceResult placed = transaction.Place(temp, target, CPlaceMode::Replace, error);
            EXPECT_EQ(placed, row.way == Way::Undo ? CPlaceResult::Placed : CPlaceResult::Failed);
            transaction.Undo(problems);
        } else {
            // The kept file is the target's second name; the copy has replaced the target.
            const std::string folder = dest + "~kst0badf00d\\";
            CPathInfo readOnly;
            ASSERT_TRUE(Files().QueryPath(target, readOnly));
            ASSERT_TRUE(tmp.SetReadOnly(dest + "a.dll", false));
            ASSERT_TRUE(tmp.MakeDirectory(dest + "~kst0badf00d"));
            if (row.way == Way::DeadRunKept) {
                ASSERT_TRUE(Files().MoveNoReplace(target, tmp.Win(folder + "k1")));
                ASSERT_TRUE(tmp.WriteFile(dest + "a.dll", "new bytes"));
            }
            std::string journal = FormatJournalRecord(
                {CJournalKind::Keep, tmp.Win(folder + "k1"), target, readOnly.attributes});
            if (row.way == Way::DeadRunKept) {
                journal +=
                    FormatJournalRecord({CJournalKind::Placed, tmp.Win(folder + "t1"), target});
            }
            ASSERT_TRUE(tmp.WriteFile(folder + "journal", journal));
            const std::vector<CLeftover> leftovers = FindLeftovers(tmp.Win(dest));
            ASSERT_EQ(leftovers.size(), 1u);
            RecoverLeftover(leftovers[0], pending, problems);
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

// A journal's last line cut short by a kill is left out; every whole record comes back as it
// was written.
TEST_F(TransactionTest, AJournalReadsBackWithoutItsTornLastLine) {
    const std::vector<CJournalRecord> records = {
        {CJournalKind::Level, "C:\\App Dir\\", ""},
        {CJournalKind::Keep, "C:\\App Dir\\~kst01\\k1", "C:\\App Dir\\a.dll"},
        {CJournalKind::Restart, "C:\\App Dir\\~kst01\\t2", "C:\\App Dir\\b.dll"},
        {CJournalKind::Committed, "", ""},
    };
    std::string text;
    for (const CJournalRecord& record : records) text += FormatJournalRecord(record);
    for (const std::string& torn : {std::string(), std::string("N\tC:\\App Dir\\~kst01\\t3\tC:")}) {
        SCOPED_TRACE(torn);
        const std::vector<CJournalRecord> parsed = ParseJournal(text + torn);
        ASSERT_EQ(parsed.size(), records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(parsed[i].kind, records[i].kind);
            EXPECT_EQ(parsed[i].path, records[i].path);
            EXPECT_EQ(parsed[i].target, records[i].target);
        }
    }
}

}  // namespace

}  // namespace kest
