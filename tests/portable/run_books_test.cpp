// The install's books against what a stranger can put in a destination: journals that were not
// written by this program, links, folders that only look like a run's, and targets that another
// install has changed since. Nothing outside the destination, and nothing the run did not write,
// is ever deleted, moved or overwritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "transaction/group_transaction.h"
#include "transaction/install_journal.h"
#include "run/install_run.h"
#include "transaction/leftovers.h"
#include "run/run_plan.h"
#include "run/setup_messages.h"
#include "run_fixture.h"
#include "support/forwarding_files.h"
#include "support/recorder_window.h"
#include "support/temp_dir.h"
#include "support/test_registry.h"

namespace kest {

namespace {

using run_test::RunTest;
using test::CRecorderWindow;

struct CCopyToTheEnd : ICopyProgress {
    bool Continue(std::uint64_t, std::uint64_t) override { return true; }
};

CJournalRecord Rec(CJournalKind kind, const std::string& path, const std::string& target) {
    return {kind, path, target, 0, {}};
}

std::string JournalText(const CJournalHeader& header, const std::vector<CJournalRecord>& records) {
    CJournalWriter writer;
    std::string text = writer.Header(header);
    for (const CJournalRecord& record : records) text += writer.Record(record);
    return text;
}

CJournalHeader SomeHeader() {
    CJournalHeader header;
    header.runId = 0xfeed;
    header.folderName = "~kst0badf00d";
    header.destination = {7, 42};
    header.destinationPath = "C:\\App\\";
    return header;
}

// Journals read back whole, cut short at their last line, or not at all.
TEST(JournalReading, OnlyWholeJournalsWithNamesThatStayInPlaceAreRead) {
    const std::vector<CJournalRecord> good = {
        Rec(CJournalKind::Level, "res\\", ""), Rec(CJournalKind::Keep, "0\\k2", "a.dll"),
        Rec(CJournalKind::New, "0\\t1", "res\\b.ico"), Rec(CJournalKind::Committed, "", "")};
    const std::string text = JournalText(SomeHeader(), good);
    const std::size_t secondLine = text.find("\r\n") + 2;
    std::string flipped = text;
    flipped[secondLine + 3] ^= 1;  // a byte of the first record changed
    std::string badVersion = text;
    badVersion.replace(5, 1, "9");
    const struct {
        const char* what;
        std::string text;
        bool valid;
        std::size_t records;
    } cases[] = {
        {"whole", text, true, 4},
        {"last line cut short", text + "N\t0\\t5\ta", true, 4},
        {"last line garbled", text + "N\t0\\t5\tx.dll\t0\t0:0:0:0\t1\r\n", true, 4},
        {"a changed line before others", flipped, false, 0},
        {"no header", std::string(), false, 0},
        {"header cut short", text.substr(0, 10), false, 0},
        {"another version", badVersion, false, 0},
        {"a target outside",
         JournalText(SomeHeader(), {Rec(CJournalKind::New, "t1", "C:\\x.dll"),
                                    Rec(CJournalKind::Committed, "", "")}),
         false, 0},
        {"a target above",
         JournalText(SomeHeader(), {Rec(CJournalKind::New, "t1", "..\\x.dll"),
                                    Rec(CJournalKind::Committed, "", "")}),
         false, 0},
        {"a target in a stream",
         JournalText(SomeHeader(), {Rec(CJournalKind::New, "t1", "x.dll:s"),
                                    Rec(CJournalKind::Committed, "", "")}),
         false, 0},
        {"a copy outside the folder",
         JournalText(SomeHeader(), {Rec(CJournalKind::Keep, "..\\x.dll", "a.dll"),
                                    Rec(CJournalKind::Committed, "", "")}),
         false, 0},
        {"a copy with a full path",
         JournalText(SomeHeader(), {Rec(CJournalKind::Keep, "C:\\App\\~kst0badf00d\\k1", "a.dll"),
                                    Rec(CJournalKind::Committed, "", "")}),
         false, 0},
        {"a level above",
         JournalText(SomeHeader(),
                     {Rec(CJournalKind::Level, "..\\", ""), Rec(CJournalKind::Committed, "", "")}),
         false, 0},
        {"a target in a private folder",
         JournalText(SomeHeader(), {Rec(CJournalKind::New, "t1", "~kst00000001\\journal"),
                                    Rec(CJournalKind::Committed, "", "")}),
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CJournalReading reading = ReadJournal(c.text);
        EXPECT_EQ(reading.valid, c.valid) << reading.problem;
        EXPECT_EQ(reading.records.size(), c.records);
        if (c.valid) {
            EXPECT_EQ(reading.header.folderName, "~kst0badf00d");
            EXPECT_EQ(reading.header.destination, (CFileIdentity{7, 42}));
            EXPECT_EQ(reading.records[1].path, "0\\k2");
            EXPECT_EQ(reading.records[2].target, "res\\b.ico");
        }
    }
}

using Lines = std::vector<std::string>;

class BooksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.WriteFile("outside\\keep.txt", "not ours"));
        ASSERT_TRUE(tmp.WriteFile("dest\\a.dll", "installed"));
    }
    CFileStamp StampOf(const std::string& relative) const {
        CFileStamp stamp;
        EXPECT_TRUE(Files().GetFileStamp(tmp.Win(relative), stamp)) << relative;
        return stamp;
    }
    // A journal for `folder` in dest\, bound to `boundTo`'s identity.
    void PlantJournal(const std::string& folder, const std::vector<CJournalRecord>& records,
                      const std::string& boundTo = "dest") {
        CJournalHeader header;
        header.runId = 1;
        header.folderName = folder;
        ASSERT_TRUE(Files().GetFileIdentity(tmp.Win(boundTo), header.destination));
        ASSERT_TRUE(tmp.WriteFile("dest\\" + folder + "\\journal", JournalText(header, records)));
    }
    // Recovers every leftover of dest\ as the next run would; what each was judged.
    Lines Recover() {
        Lines described;
        std::vector<std::string> problems;
        for (const CLeftover& leftover : FindLeftovers(tmp.Win("dest\\"))) {
            described.push_back(DescribeLeftover(leftover));
            BestEffort(RecoverLeftover(tmp.Win("dest\\"), leftover, pending, problems));
        }
        return described;
    }
    std::string Contents(const std::string& relative) const {
        std::string contents;
        return tmp.ReadFile(relative, &contents) ? contents : "<missing>";
    }
    // Copies `source` in, books it, flushes and places it at `target`, as a run does one file.
    bool PlaceOne(CGroupTransaction& transaction, const std::string& source,
                  const std::string& target, CPlaceMode mode) {
        CStagedCopy copy;
        CCopyToTheEnd progress;
        CSystemError error;
        return transaction.CopyIn(tmp.Win(source), 0, progress, copy, error) &&
               transaction.Announce(copy, tmp.Win(target), mode, error) && transaction.Sync(error) &&
               transaction.Place(copy, tmp.Win(target), mode, error) == CPlaceResult::Placed;
    }
    void ExpectOutsideUntouched() {
        EXPECT_EQ(Contents("outside\\keep.txt"), "not ours");
        EXPECT_EQ(Contents("dest\\a.dll"), "installed");
    }

    test::CTempDir tmp;
    test::CTestRegistry reg;
    CPendingRenames pending;
};

// Journals that would make a run delete or replace what is not its own: each is left alone
// whole, and named as such.
TEST_F(BooksTest, AForeignJournalIsLeftAlone) {
    const CFileStamp installed = StampOf("dest\\a.dll");
    ASSERT_TRUE(tmp.WriteFile("dest\\~kst00c0ffee\\0\\k1", "planted"));
    const struct {
        const char* what;
        std::vector<CJournalRecord> records;
        const char* boundTo;
        const char* folderInHeader;
    } cases[] = {
        {"bound to another destination",
         {{CJournalKind::New, "0\\t1", "a.dll", 0, installed}},
         "outside",
         "~kst00c0ffee"},
        {"naming another folder",
         {{CJournalKind::New, "0\\t1", "a.dll", 0, installed}},
         "dest",
         "~kst0badf00d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CJournalHeader header;
        header.folderName = c.folderInHeader;
        ASSERT_TRUE(Files().GetFileIdentity(tmp.Win(c.boundTo), header.destination));
        ASSERT_TRUE(tmp.WriteFile("dest\\~kst00c0ffee\\journal", JournalText(header, c.records)));
        const Lines described = Recover();
        ASSERT_EQ(described.size(), 1u);
        EXPECT_EQ(described[0].rfind("left alone: ", 0), 0u) << described[0];
        ExpectOutsideUntouched();
        EXPECT_EQ(Contents("dest\\~kst00c0ffee\\0\\k1"), "planted");
    }
}

// A journal whose files are not where it says (a kept file planted over an installed target
// with a stamp that is not the target's): the target is not the group's file, so it stays.
TEST_F(BooksTest, ATargetThatIsNotTheGroupsFileStays) {
    ASSERT_TRUE(tmp.WriteFile("dest\\~kst00c0ffee\\0\\k1", "planted"));
    PlantJournal("~kst00c0ffee",
                 {{CJournalKind::Keep, "0\\k1", "a.dll", 0, StampOf("outside\\keep.txt")},
                  {CJournalKind::New, "0\\t2", "b.dll", 0, StampOf("outside\\keep.txt")}});
    ASSERT_TRUE(tmp.WriteFile("dest\\b.dll", "someone's"));
    EXPECT_EQ(Recover(), Lines{"a run that died left its group half done: it is undone"});
    ExpectOutsideUntouched();
    EXPECT_EQ(Contents("dest\\b.dll"), "someone's");
    EXPECT_FALSE(tmp.IsDirectory("dest\\~kst00c0ffee"));  // our own books are tidied away
}

// Names that only look like a private folder's are no business of the run's.
TEST_F(BooksTest, NamesThatOnlyLookLikeOursAreNotTouched) {
    for (const char* name : {"~kstuff", "~KSTemp", "~kst0badf00d.bak", "~KST0BADF00D"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(tmp.WriteFile(std::string("dest\\") + name + "\\user.txt", "theirs"));
        EXPECT_TRUE(Recover().empty());
        EXPECT_EQ(Contents(std::string("dest\\") + name + "\\user.txt"), "theirs");
    }
}

#ifndef _WIN32
// Links at a private folder's name, at its journal, and on the way to a target: each leftover is
// left alone, and nothing behind the link is touched. (Wine shows a linked folder as a reparse
// point too; the black-box cases prove that under Wine.)
TEST_F(BooksTest, LinksAreNeverFollowed) {
    namespace fs = std::filesystem;
    const CFileStamp outside = StampOf("outside\\keep.txt");
    // The outside folder as a private folder: with a journal that would remove keep.txt.
    ASSERT_TRUE(tmp.WriteFile("outside\\journal", ""));
    CJournalHeader header;
    header.folderName = "~kst0badf00d";
    ASSERT_TRUE(Files().GetFileIdentity(tmp.Win("dest"), header.destination));
    ASSERT_TRUE(tmp.WriteFile("outside\\journal", JournalText(header, {{CJournalKind::Keep, "0\\k1",
                                                                        "a.dll", 0, outside}})));
    fs::create_directory_symlink(tmp.Native("outside"), tmp.Native("dest/~kst0badf00d"));
    Lines described = Recover();
    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described[0], "left alone: it is a link, not a folder of ours");
    ExpectOutsideUntouched();
    EXPECT_TRUE(tmp.IsFile("outside\\journal"));
    fs::remove(tmp.Native("dest/~kst0badf00d"));

    // A sub-folder of the destination that links outside, named as a target's folder.
    fs::create_directory_symlink(tmp.Native("outside"), tmp.Native("dest/sub"));
    PlantJournal("~kst00c0ffee", {{CJournalKind::New, "0\\t1", "sub\\keep.txt", 0, outside}});
    described = Recover();
    ASSERT_EQ(described.size(), 1u);
    EXPECT_EQ(described[0], "left alone: a link stands on the way to sub\\keep.txt");
    ExpectOutsideUntouched();
}

// Swaps made after a leftover was judged, and links where the books act: the books reach every
// name through the folders they opened themselves, so nothing behind a link is moved, deleted or
// changed, and books that cannot be finished stay for later (never a false success).
TEST_F(BooksTest, TheBooksActOnlyThroughFoldersTheyOpened) {
    namespace fs = std::filesystem;
    const auto outsideNames = [&]() {
        Lines names;
        for (const auto& entry : fs::directory_iterator(tmp.Native("outside")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto recoverEach = [&](bool& allDone) {
        allDone = true;
        std::vector<std::string> problems;
        for (const CLeftover& leftover : FindLeftovers(tmp.Win("dest\\")))
            allDone = RecoverLeftover(tmp.Win("dest\\"), leftover, pending, problems) && allDone;
        return problems;
    };

    // A level renamed away and replaced by a link once the leftover was judged: the kept file is
    // not put back through it.
    ASSERT_TRUE(tmp.WriteFile("dest\\sub\\a.dll", "group's"));
    ASSERT_TRUE(tmp.WriteFile("dest\\~kst00c0ffee\\0\\k1", "kept"));
    PlantJournal("~kst00c0ffee",
                 {{CJournalKind::Keep, "0\\k1", "sub\\a.dll", 0, StampOf("dest\\sub\\a.dll")}});
    const std::vector<CLeftover> judged = FindLeftovers(tmp.Win("dest\\"));
    ASSERT_EQ(judged.size(), 1u);
    ASSERT_EQ(judged[0].action, CLeftoverAction::Undo);
    fs::rename(tmp.Native("dest/sub"), tmp.Native("dest/sub-away"));
    fs::create_directory_symlink(tmp.Native("outside"), tmp.Native("dest/sub"));
    std::vector<std::string> problems;
    EXPECT_FALSE(RecoverLeftover(tmp.Win("dest\\"), judged[0], pending, problems));
    EXPECT_EQ(outsideNames(), Lines{"keep.txt"});
    EXPECT_EQ(Contents("dest\\~kst00c0ffee\\0\\k1"), "kept");
    fs::remove(tmp.Native("dest/sub"));
    fs::rename(tmp.Native("dest/sub-away"), tmp.Native("dest/sub"));
    bool allDone = false;
    recoverEach(allDone);
    EXPECT_TRUE(allDone);
    EXPECT_EQ(Contents("dest\\sub\\a.dll"), "kept");

    // A layout sub-folder of a committed group's private folder that links outside: the clean-up
    // never enters it.
    ASSERT_TRUE(tmp.WriteFile("outside\\t1", "outside t1"));
    ASSERT_TRUE(tmp.WriteFile("outside\\k2", "outside k2"));
    ASSERT_TRUE(tmp.MakeDirectory("dest\\~kst00c0ffe1"));
    fs::create_directory_symlink(tmp.Native("outside"), tmp.Native("dest/~kst00c0ffe1/1"));
    PlantJournal("~kst00c0ffe1", {{CJournalKind::Committed, "", "", 0, {}}});
    recoverEach(allDone);
    EXPECT_EQ(outsideNames(), (Lines{"k2", "keep.txt", "t1"}));
    fs::remove(tmp.Native("dest/~kst00c0ffe1/1"));
    recoverEach(allDone);

    // A target whose own name is a link to an outside file: its marks are never restored
    // through it, and the books stay.
    fs::create_symlink(tmp.Native("outside/keep.txt"), tmp.Native("dest/link.dll"));
    PlantJournal("~kst00c0ffe2",
                 {{CJournalKind::Keep, "0\\k1", "link.dll", kAttributeReadOnly, StampOf("dest\\a.dll")}});
    problems = recoverEach(allDone);
    EXPECT_FALSE(allDone);
    const auto perms = fs::status(tmp.Native("outside/keep.txt")).permissions();
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
    ExpectOutsideUntouched();
}

#endif  // the links above are made natively

#ifndef _WIN32
// A folder or journal that someone else may change is not provably the run's.
TEST_F(BooksTest, BooksOthersMayChangeAreLeftAlone) {
    namespace fs = std::filesystem;
    PlantJournal("~kst00c0ffee",
                 {{CJournalKind::New, "0\\t1", "a.dll", 0, StampOf("dest\\a.dll")}});
    for (const char* path : {"dest/~kst00c0ffee", "dest/~kst00c0ffee/journal"}) {
        SCOPED_TRACE(path);
        fs::permissions(tmp.Native(path), fs::perms::others_write, fs::perm_options::add);
        const Lines described = Recover();
        ASSERT_EQ(described.size(), 1u);
        EXPECT_NE(described[0].find("may change it"), std::string::npos) << described[0];
        ExpectOutsideUntouched();
        fs::permissions(tmp.Native(path), fs::perms::others_write, fs::perm_options::remove);
    }
}
#endif

// A target named through another run's private folder, in any spelling, is never acted on.
TEST_F(BooksTest, APrivateFolderIsNeverTheWayToATarget) {
    ASSERT_TRUE(tmp.WriteFile("dest\\~kst0000cafe\\0\\t1", "another run's copy"));
    const CFileStamp copy = StampOf("dest\\~kst0000cafe\\0\\t1");
    PlantJournal("~kst0badf00d", {{CJournalKind::New, "0\\t1", "~KST0000CAFE\\0\\t1", 0, copy}});
    Recover();
    EXPECT_EQ(Contents("dest\\~kst0000cafe\\0\\t1"), "another run's copy");
    ExpectOutsideUntouched();
}


// Another package installs the same targets while a group is open; the group then fails. Its
// undo leaves the other package's files as they are: a newer install stands.
TEST_F(BooksTest, AnUndoLeavesANewerInstallStanding) {
    ASSERT_TRUE(tmp.WriteFile("src\\a.dll", "group's"));
    ASSERT_TRUE(tmp.WriteFile("src\\x.dll", "group's new"));
    CGroupTransaction transaction(pending);
    CSystemError error;
    ASSERT_TRUE(transaction.Open(tmp.Win("dest\\"), {}, error)) << error.code;
    const struct {
        const char* source;
        const char* target;
        CPlaceMode mode;
    } steps[] = {{"src\\a.dll", "dest\\a.dll", CPlaceMode::Replace},
                 {"src\\x.dll", "dest\\x.dll", CPlaceMode::New}};
    for (const auto& step : steps) {
        ASSERT_TRUE(PlaceOne(transaction, step.source, step.target, step.mode));
    }
    // The other package's files: new files of their own at both names.
    for (const char* target : {"a.dll", "x.dll"}) {
        ASSERT_TRUE(Files().RemoveFile(tmp.Win(std::string("dest\\") + target)));
        ASSERT_TRUE(tmp.WriteFile(std::string("dest\\") + target, "other package's"));
    }
    std::vector<std::string> problems;
    EXPECT_TRUE(transaction.Undo(problems));
    EXPECT_EQ(Contents("dest\\a.dll"), "other package's");
    EXPECT_EQ(Contents("dest\\x.dll"), "other package's");
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("installed again since"), std::string::npos);
}

// A kept file that cannot be put back stays with the journal; the next run puts it back.
class CRefusedPutBack : public test::CForwardingFiles {
  public:
    bool refuse = true;
    CResult MoveReplace(const std::string& from, const std::string& to) override {
        if (refuse && from.find("\\k") != std::string::npos) {
            return CResult::Failure(kFileAccessDenied, "fake");
        }
        return m_real.MoveReplace(from, to);
    }
};

TEST_F(BooksTest, AnUndoThatCannotFinishKeepsWhatItNeeds) {
    ASSERT_TRUE(tmp.WriteFile("src\\a.dll", "group's"));
    CRefusedPutBack files;
    {
        CScopedPlatform scope(&files, nullptr, nullptr);
        CGroupTransaction transaction(pending);
        CSystemError error;
        ASSERT_TRUE(transaction.Open(tmp.Win("dest\\"), {}, error));
        ASSERT_TRUE(PlaceOne(transaction, "src\\a.dll", "dest\\a.dll", CPlaceMode::Replace));
        std::vector<std::string> problems;
        EXPECT_FALSE(transaction.Undo(problems));
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("could not be put back yet"), std::string::npos);
    }
    EXPECT_EQ(Contents("dest\\a.dll"), "group's");
    EXPECT_EQ(Recover(), Lines{"a run that died left its group half done: it is undone"});
    EXPECT_EQ(Contents("dest\\a.dll"), "installed");
    EXPECT_TRUE(FindLeftovers(tmp.Win("dest\\")).empty());
}

// A journal that runs out of room reports the real cause, and a commit that cannot be recorded
// undoes the group.
class CFullJournal : public test::CForwardingFiles {
  public:
    int appendsLeft = 1000;
    class CHeld : public IHeldFile {
      public:
        CHeld(std::unique_ptr<IHeldFile> real, int& left) : m_real(std::move(real)), m_left(left) {}
        CResult Append(const std::string& bytes) override {
            if (m_left-- > 0) return m_real->Append(bytes);
            return CResult::Failure(kFileDiskFull, "fake");
        }
        CResult Flush() override { return m_real->Flush(); }

      private:
        std::unique_ptr<IHeldFile> m_real;
        int& m_left;
    };
    CResult CreateHeldFile(const std::string& p, std::unique_ptr<IHeldFile>& file) override {
        const CResult created = m_real.CreateHeldFile(p, file);
        if (created) file = std::make_unique<CHeld>(std::move(file), appendsLeft);
        return created;
    }
};

TEST_F(BooksTest, ACommitThatCannotBeRecordedUndoesTheGroup) {
    ASSERT_TRUE(tmp.WriteFile("src\\a.dll", "group's"));
    CFullJournal files;
    CScopedPlatform scope(&files, nullptr, nullptr);
    CGroupTransaction transaction(pending);
    CSystemError error;
    ASSERT_TRUE(transaction.Open(tmp.Win("dest\\"), {}, error));
    ASSERT_TRUE(PlaceOne(transaction, "src\\a.dll", "dest\\a.dll", CPlaceMode::Replace));
    files.appendsLeft = 0;
    std::vector<std::string> problems;
    EXPECT_FALSE(transaction.Commit(problems, error));
    EXPECT_EQ(error.code, kFileDiskFull);
    EXPECT_FALSE(transaction.IsOpen());
    EXPECT_EQ(Contents("dest\\a.dll"), "installed");
}

// A retry after a kill inside a group that had made the destination and a sub-folder and placed
// new files there: the check before it and the retry itself both see the files as the recovery
// leaves them (gone), and the retry installs every file.
TEST_F(RunTest, ARetryAfterAKillSeesWhatTheRecoveryLeaves) {
    WriteSource("new.dll", "new");
    ASSERT_TRUE(tmp.MakeDirectory("setup\\sub"));
    WriteSource("sub\\b.dll", "b");
    WriteScript({OneGroup(Dest("Prog"), {"new.dll", "sub\\b.dll"}, reg.KeyPath("Stamp"))});
    // What the killed run left: its levels, its new files in place, its books.
    ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\new.dll", "new"));
    ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\sub\\b.dll", "b"));
    ASSERT_TRUE(tmp.MakeDirectory("dest\\Prog\\~kst0badf00d"));
    CJournalHeader header;
    header.folderName = "~kst0badf00d";
    ASSERT_TRUE(Files().GetFileIdentity(Dest("Prog"), header.destination));
    const auto stamp = [&](const std::string& name) {
        CFileStamp s;
        EXPECT_TRUE(Files().GetFileStamp(Dest("Prog\\" + name), s));
        return s;
    };
    ASSERT_TRUE(tmp.WriteFile(
        "dest\\Prog\\~kst0badf00d\\journal",
        JournalText(header, {{CJournalKind::Level, "", "", 0, {}},
                             {CJournalKind::Level, "sub\\", "", 0, {}},
                             {CJournalKind::New, "0\\t1", "new.dll", 0, stamp("new.dll")},
                             {CJournalKind::Placed, "0\\t1", "new.dll", 0, stamp("new.dll")},
                             {CJournalKind::New, "0\\t2", "sub\\b.dll", 0, stamp("sub\\b.dll")}})));

    CRecorderWindow window;
    const CRunPlan plan = PlanRun(LoadSetupScript(), CPlanRequest());
    EXPECT_EQ(plan.outcome, CPlanOutcome::Success) << plan.why;
    ASSERT_EQ(plan.groups.size(), 1u);
    ASSERT_EQ(plan.groups[0].files.size(), 2u);
    for (const CPlannedFile& file : plan.groups[0].files) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(file.target, CPlannedTarget::New) << file.targetReason;
    }

    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_SUCCESS});
    EXPECT_EQ(DestFile("Prog\\new.dll"), "new");
    EXPECT_EQ(DestFile("Prog\\sub\\b.dll"), "b");
    EXPECT_EQ(FilesIn("dest\\Prog"), (std::vector<std::string>{"new.dll", "sub"}));
}

}  // namespace

}  // namespace kest
