// The restart list shared with other programs: its parsing and rewriting, byte for byte and
// wide; which entries are ours; paths that meet by identity or long spelling; a list that is not
// well formed and is therefore never written; and an edit that another program's write
// interrupts. The list lives in the test's registry natively, and in the test prefix's registry
// under Wine, where it is put back as it was after each test.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "transaction/pending_list.h"
#include "transaction/pending_path_key.h"
#include "transaction/pending_renames.h"
#include "support/forwarding_files.h"
#include "support/temp_dir.h"
#include "support/test_registry.h"

namespace kest {

namespace {

constexpr RegKey kMachine = 0x80000002u;  // HKEY_LOCAL_MACHINE
const char* const kValue = "PendingFileRenameOperations";

// The bytes of a multi-string holding `strings`, each with its terminating zero (UTF-16LE).
std::string Multi(std::initializer_list<std::u16string> strings) {
    std::string bytes;
    for (const std::u16string& text : strings) {
        for (char16_t c : text) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        bytes += std::string(2, '\0');
    }
    return bytes;
}

std::u16string Wide(const std::string& ansi) {
    std::u16string wide;
    EXPECT_TRUE(System().AnsiToWide(ansi, wide));
    return wide;
}

bool Contains(const std::vector<std::string>& notes, const std::string& part) {
    for (const std::string& note : notes) {
        if (note.find(part) != std::string::npos) return true;
    }
    return false;
}

TEST(PendingListTest, ParsedAsStoredAndWrittenBackByteForByte) {
    struct Row {
        const char* label;
        std::uint32_t type;
        std::string bytes;
        bool wellFormed;
        std::size_t entries;
    };
    const Row rows[] = {
        {"names outside the code page", kRegTypeMultiSz,
         Multi({u"\\??\\C:\\a\\новый.dll", u"!\\??\\C:\\b\\日本語.tmp", u""}), true, 1},
        {"a replacement and a deletion", kRegTypeMultiSz,
         Multi({u"\\??\\C:\\a\\t1", u"!\\??\\C:\\a\\x.dll", u"\\??\\C:\\a\\t2", u"", u""}), true,
         2},
        {"only the closing string", kRegTypeMultiSz, Multi({u""}), true, 0},
        {"no bytes at all", kRegTypeMultiSz, "", true, 0},
        {"REG_SZ", kRegTypeSz, Multi({u"\\??\\C:\\a\\t1", u"", u""}), false, 0},
        {"REG_EXPAND_SZ", kRegTypeExpandSz, Multi({u"\\??\\C:\\a\\t1", u"", u""}), false, 0},
        {"an odd number of bytes", kRegTypeMultiSz, Multi({u"\\??\\C:\\a\\t1", u"", u""}) + "x",
         false, 0},
        {"an empty string in the middle", kRegTypeMultiSz,
         Multi({u"\\??\\C:\\a\\t1", u"!\\??\\C:\\a\\x.dll", u"", u"\\??\\C:\\b", u"!\\??\\C:\\c",
                u""}),
         false, 0},
        {"no closing string", kRegTypeMultiSz, Multi({u"\\??\\C:\\a\\t1", u"!\\??\\C:\\a\\x.dll"}),
         false, 0},
        {"a last string without its zero", kRegTypeMultiSz,
         Multi({u"\\??\\C:\\a\\t1", u""}) + std::string("a\0", 2), false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<CPendingEntry> entries;
        std::string problem;
        EXPECT_EQ(ParsePendingList(row.bytes, row.type, entries, problem), row.wellFormed);
        EXPECT_EQ(problem.empty(), row.wellFormed) << problem;
        ASSERT_EQ(entries.size(), row.entries);
        if (row.wellFormed && !row.bytes.empty()) {
            EXPECT_EQ(FormatPendingList(entries), row.bytes);
        }
    }
    std::vector<CPendingEntry> entries;
    std::string problem;
    ASSERT_TRUE(ParsePendingList(rows[0].bytes, kRegTypeMultiSz, entries, problem));
    EXPECT_EQ(PendingEntryPath(entries[0].to), u"C:\\b\\日本語.tmp");
    EXPECT_EQ(PendingEntryPath(u"\\\\?\\UNC\\srv\\share\\x"), u"\\\\srv\\share\\x");
}

// Short names through a file system that knows one: "SHORTN~1" is the folder "ShortNamed".
class CShortNames : public test::CForwardingFiles {
  public:
    CResult LongPathName(const std::string& path, std::string& longPath) override {
        std::string spelled = path;
        const std::size_t at = spelled.find("SHORTN~1");
        if (at != std::string::npos) spelled.replace(at, 8, "ShortNamed");
        return m_real.LongPathName(spelled, longPath);
    }
};

TEST(PendingPathTest, OneFileHasOneKeyHoweverItIsSpelled) {
    test::CTempDir tmp;
    ASSERT_TRUE(tmp.WriteFile("ShortNamed\\a.dll", "a"));
    ASSERT_TRUE(tmp.WriteFile("ShortNamed\\b.dll", "b"));
    ASSERT_TRUE(
        Files().MakeHardLink(tmp.Win("ShortNamed\\second.dll"), tmp.Win("ShortNamed\\a.dll")));
    CShortNames files;
    CScopedPlatform use(&files, nullptr, nullptr);
    const std::string a = tmp.Win("ShortNamed\\a.dll");
    struct Row {
        std::string other;
        bool same;
    };
    const Row rows[] = {
        {a, true},
        {"\\??\\" + a, true},
        {"!\\??\\" + a, true},
        {"\\\\?\\" + a, true},
        {tmp.Win("SHORTNAMED\\A.DLL"), true},
        {tmp.Win("ShortNamed\\sub\\..\\.\\a.dll"), true},
        {tmp.Win("SHORTN~1\\a.dll"), true},
        {tmp.Win("ShortNamed\\second.dll"), true},  // a second name of the same file
        {tmp.Win("ShortNamed\\b.dll"), false},
        {tmp.Win("ShortNamed\\a.dl"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.other);
        EXPECT_EQ(SamePendingPath(a, row.other), row.same);
    }
    // Files that do not exist (yet, or any more) meet by their long, normalised spelling.
    const std::string gone = tmp.Win("ShortNamed\\gone.dll");
    EXPECT_TRUE(SamePendingPath(gone, tmp.Win("SHORTN~1\\GONE.DLL")));
    EXPECT_TRUE(
        SamePendingPath(tmp.Win("ShortNamed\\new\\"), "\\??\\" + tmp.Win("shortnamed\\NEW")));
    EXPECT_FALSE(SamePendingPath(gone, tmp.Win("ShortNamed\\gone2.dll")));
    EXPECT_EQ(LongSpelling(tmp.Win("SHORTN~1\\gone.dll")), gone);
}

// The list of the machine, saved before each test and put back after it.
class PendingRenamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegKey key = kNoKey;
        if (Registry().OpenKeyForRead(kMachine, kPendingRenamesKey, &key) != kRegSuccess) return;
        m_savedExists = Registry().QueryWideValue(key, kValue, m_saved, m_savedType) == kRegSuccess;
        Registry().CloseKey(key);
    }
    void TearDown() override {
        if (m_savedExists) {
            SetList(m_savedType, m_saved);
        } else {
            RegKey key = kNoKey;
            if (Registry().CreateKey(kMachine, kPendingRenamesKey, &key) != kRegSuccess) return;
            BestEffort(Registry().DeleteValue(key, kValue) == kRegSuccess);
            Registry().CloseKey(key);
        }
    }
    void SetList(std::uint32_t type, const std::string& bytes) {
        RegKey key = kNoKey;
        ASSERT_EQ(Registry().CreateKey(kMachine, kPendingRenamesKey, &key), kRegSuccess);
        EXPECT_EQ(Registry().SetWideValue(key, kValue, type, bytes), kRegSuccess);
        Registry().CloseKey(key);
    }
    // The list's bytes; "<none>" when there is no list.
    std::string List() {
        RegKey key = kNoKey;
        if (Registry().OpenKeyForRead(kMachine, kPendingRenamesKey, &key) != kRegSuccess) {
            return "<none>";
        }
        std::string bytes;
        std::uint32_t type = 0;
        const long rc = Registry().QueryWideValue(key, kValue, bytes, type);
        Registry().CloseKey(key);
        return rc == kRegSuccess ? bytes : "<none>";
    }
    std::u16string Entry(const std::string& relative) {
        return u"\\??\\" + Wide(tmp.Win(relative));
    }
    std::u16string Replaces(const std::string& relative) {
        return u"!\\??\\" + Wide(tmp.Win(relative));
    }

    test::CTempDir tmp;
    test::CTestRegistry reg;
    CPendingRenames pending;

  private:
    bool m_savedExists = false;
    std::string m_saved;
    std::uint32_t m_savedType = 0;
};

// Another program's entries, with names outside the code page or replacing a file that the run
// installs, stay byte for byte and in their order; only entries whose file lies in one of our
// private folders are withdrawn, and only their files are deleted, unless another entry names
// them.
TEST_F(PendingRenamesTest, OnlyOurEntriesAreEverWithdrawn) {
    for (const char* file :
         {"dest\\x.dll", "staged\\x.dll", "dest\\~kst0badf00d\\t1", "dest\\~kst12345678\\t1",
          "dest\\~kst87654321\\t1", "notours\\t9", "elsewhere\\c.dat"}) {
        ASSERT_TRUE(tmp.WriteFile(file, file));
    }
    const CPendingEntry unicode{u"\\??\\C:\\other\\новый.dll", u"!\\??\\C:\\other\\日本語.tmp"};
    const CPendingEntry current{Entry("dest\\~kst0badf00d\\t1"), Replaces("dest\\x.dll")};
    const CPendingEntry otherProgram{Entry("staged\\x.dll"), Replaces("DEST\\X.DLL")};
    const CPendingEntry earlierRun{Entry("dest\\~kst12345678\\t1"), Replaces("dest\\x.dll")};
    const CPendingEntry earlierNamed{Entry("dest\\~kst87654321\\t1"), Replaces("dest\\x.dll")};
    const CPendingEntry namesIt{Entry("elsewhere\\c.dat"), Replaces("dest\\~kst87654321\\t1")};
    const CPendingEntry notOurs{Entry("notours\\t9"), Replaces("dest\\y.dll")};
    SetList(kRegTypeMultiSz, FormatPendingList({unicode, current, otherProgram, earlierRun,
                                                earlierNamed, namesIt, notOurs}));

    CSystemError error;
    ASSERT_TRUE(
        pending.Withdraw({tmp.Win("dest\\~kst0badf00d\\t1"), tmp.Win("notours\\t9")}, error))
        << error.code;
    EXPECT_EQ(List(), FormatPendingList(
                          {unicode, otherProgram, earlierRun, earlierNamed, namesIt, notOurs}));

    ASSERT_TRUE(pending.Overtake({tmp.Win("dest\\x.dll")}, {}, error)) << error.code;
    EXPECT_EQ(List(), FormatPendingList({unicode, otherProgram, namesIt, notOurs}));
    EXPECT_TRUE(tmp.IsFile("staged\\x.dll"));
    EXPECT_FALSE(tmp.IsFile("dest\\~kst12345678\\t1"));
    EXPECT_FALSE(tmp.IsDirectory("dest\\~kst12345678"));
    EXPECT_TRUE(tmp.IsFile("dest\\~kst87654321\\t1"));  // another entry names it
    const std::vector<std::string> notes = pending.TakeNotes();
    EXPECT_TRUE(Contains(notes, "Another program has scheduled " + tmp.Win("DEST\\X.DLL") +
                                    " to be replaced by " + tmp.Win("staged\\x.dll")))
        << ::testing::PrintToString(notes);
    EXPECT_TRUE(Contains(notes, "its file replaces this installation's then"));
    EXPECT_EQ(reg.OpenKeyCount(), 0);

    // Read spells only what the code page can spell; the rest is nobody's of ours.
    const std::vector<CPendingRename> read = pending.Read();
    ASSERT_EQ(read.size(), 3u);
    EXPECT_TRUE(SamePendingPath(read[0].from, tmp.Win("staged\\x.dll")));
    EXPECT_TRUE(read[0].replace);
}

// A list that is not well formed is never written: nothing is withdrawn from it or scheduled into
// it, each attempt fails with a true error, and the log learns why.
TEST_F(PendingRenamesTest, AListThatIsNotWellFormedIsNeverWritten) {
    ASSERT_TRUE(tmp.WriteFile("dest\\~kst0badf00d\\t1", "new"));
    ASSERT_TRUE(tmp.WriteFile("dest\\x.dll", "old"));
    const std::u16string ours = Entry("dest\\~kst0badf00d\\t1");
    struct Row {
        const char* label;
        std::uint32_t type;
        std::string bytes;
    };
    const Row rows[] = {
        {"REG_SZ", kRegTypeSz, Multi({ours, Replaces("dest\\x.dll"), u""})},
        {"an empty string in the middle", kRegTypeMultiSz,
         Multi({u"\\??\\C:\\a", u"", u"", ours, Replaces("dest\\x.dll"), u""})},
        {"an odd length", kRegTypeMultiSz, Multi({ours, Replaces("dest\\x.dll"), u""}) + "!"},
        {"no closing string", kRegTypeMultiSz, Multi({ours, Replaces("dest\\x.dll")})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        SetList(row.type, row.bytes);
        EXPECT_NE(PendingListProblem().find("is not well formed"), std::string::npos);
        CSystemError error;
        EXPECT_FALSE(pending.Withdraw({tmp.Win("dest\\~kst0badf00d\\t1")}, error));
        EXPECT_EQ(error.code, 13u);
        error = CSystemError();
        EXPECT_FALSE(pending.Overtake({tmp.Win("dest\\x.dll")}, {}, error));
        EXPECT_EQ(error.code, 13u);
        error = CSystemError();
        EXPECT_FALSE(pending.ScheduleReplace(tmp.Win("dest\\~kst0badf00d\\t1"),
                                             tmp.Win("dest\\x.dll"), error));
        EXPECT_EQ(error.code, 13u);
        EXPECT_NE(ErrorText(error, CErrorTextForm::OneLine),
                  ErrorText(CSystemError{}, CErrorTextForm::OneLine));
        EXPECT_EQ(List(), row.bytes);
        EXPECT_TRUE(tmp.IsFile("dest\\~kst0badf00d\\t1"));
        const std::vector<std::string> notes = pending.TakeNotes();
        ASSERT_EQ(notes.size(), 3u);
        EXPECT_TRUE(Contains(notes, "is not well formed")) << notes[0];
    }
}

// Another program writes the list between this run's read and its write: the edit starts over
// from the new list and keeps the other program's entry; a list that never holds still is left
// alone after a few tries.
class CMeddlingRegistry : public test::CCountingRegistry {
  public:
    explicit CMeddlingRegistry(IRegistry& inner) : CCountingRegistry(inner) {}
    long QueryWideValue(RegKey key, const std::string& name, std::string& bytes,
                        std::uint32_t& type) override {
        // Every second read is the one just before a write.
        if (++m_reads % 2 == 0 && meddles > 0) {
            --meddles;
            foreign.push_back(
                {u"\\??\\C:\\other\\n" + std::u16string(1, u'0' + static_cast<char16_t>(meddles)),
                 u"!\\??\\C:\\other\\x.dll"});
            std::vector<CPendingEntry> now = base;
            now.insert(now.end(), foreign.begin(), foreign.end());
            // Through a key of its own, opened for writing, as another program would.
            RegKey writable = kNoKey;
            if (CCountingRegistry::CreateKey(kMachine, kPendingRenamesKey, &writable) ==
                kRegSuccess) {
                EXPECT_EQ(CCountingRegistry::SetWideValue(writable, name, kRegTypeMultiSz,
                                                          FormatPendingList(now)),
                          kRegSuccess);
                CCountingRegistry::CloseKey(writable);
            }
        }
        return CCountingRegistry::QueryWideValue(key, name, bytes, type);
    }
    int meddles = 0;
    std::vector<CPendingEntry> base;
    std::vector<CPendingEntry> foreign;

  private:
    int m_reads = 0;
};

TEST_F(PendingRenamesTest, AnEditThatAnotherProgramInterruptsStartsOver) {
    ASSERT_TRUE(tmp.WriteFile("dest\\~kst0badf00d\\t1", "new"));
    const CPendingEntry ours{Entry("dest\\~kst0badf00d\\t1"), Replaces("dest\\x.dll")};
    const CPendingEntry other{u"\\??\\C:\\other\\a", u""};
    for (int meddles : {1, 5}) {
        SCOPED_TRACE(meddles);
        SetList(kRegTypeMultiSz, FormatPendingList({other, ours}));
        CMeddlingRegistry meddling(Registry());
        meddling.meddles = meddles;
        meddling.base = {other, ours};
        CSystemError error;
        bool withdrawn = false;
        {
            CScopedPlatform use(nullptr, &meddling, nullptr);
            withdrawn = pending.Withdraw({tmp.Win("dest\\~kst0badf00d\\t1")}, error);
        }
        std::vector<CPendingEntry> expected = {other};
        if (!withdrawn) expected.push_back(ours);
        expected.insert(expected.end(), meddling.foreign.begin(), meddling.foreign.end());
        EXPECT_EQ(List(), FormatPendingList(expected));
        const std::vector<std::string> notes = pending.TakeNotes();
        EXPECT_TRUE(Contains(notes, "was changed by another program"));
        if (meddles == 1) {
            EXPECT_TRUE(withdrawn) << error.code;
        } else {
            EXPECT_FALSE(withdrawn);
            EXPECT_EQ(error.code, 1237u);
            EXPECT_TRUE(Contains(notes, "kept changing"));
        }
    }
}

// The system says the entry was added, but the list does not hold it: a restart would not
// replace the file, so the scheduling fails, and says why.
class CSilentRestarts : public test::CForwardingFiles {
  public:
    CResult ReplaceAtRestart(const std::string&, const std::string&) override { return CResult(); }
};

TEST_F(PendingRenamesTest, AReplacementThatTheListDoesNotHoldFails) {
    ASSERT_TRUE(tmp.WriteFile("dest\\~kst0badf00d\\t1", "new"));
    ASSERT_TRUE(tmp.WriteFile("dest\\x.dll", "old"));
    SetList(kRegTypeMultiSz, Multi({u""}));
    CSilentRestarts files;
    CScopedPlatform use(&files, nullptr, nullptr);
    CSystemError error;
    EXPECT_FALSE(
        pending.ScheduleReplace(tmp.Win("dest\\~kst0badf00d\\t1"), tmp.Win("dest\\x.dll"), error));
    EXPECT_NE(error.code, 0u);
    EXPECT_TRUE(Contains(pending.TakeNotes(), "does not hold the entry"));
}

}  // namespace

}  // namespace kest
