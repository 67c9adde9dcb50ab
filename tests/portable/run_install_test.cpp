// The install run end to end on real files (POSIX natively, Win32 under Wine) and the test's
// registry: every task line in order, the files, the stamps, the clean-up and the final result.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "run/destination_resolution.h"
#include "run/file_group_install.h"
#include "run/install_run.h"
#include "run/setup_messages.h"
#include "run_fixture.h"
#include "support/forwarding_files.h"
#include "support/recorder_window.h"
#include "transaction/private_folder.h"

namespace kest {

using run_test::GroupSpec;
using run_test::RunTest;
using test::CRecorderWindow;
using Lines = std::vector<std::string>;

namespace {

constexpr std::uint32_t kErrorFileNotFound = 2;
constexpr std::uint32_t kErrorAccessDenied = 5;

// A stamp as the run writes it: "%H:%M %d-%m-%Y" and its terminating zero.
void ExpectStamp(test::CTestRegistry& reg, const std::string& below, const std::string& name) {
    std::uint32_t type = 0;
    std::string bytes;
    ASSERT_TRUE(reg.GetValue(below, name, &type, &bytes)) << below << " " << name;
    EXPECT_EQ(type, 1u);  // REG_SZ
    ASSERT_EQ(bytes.size(), 17u);
    EXPECT_EQ(bytes[16], '\0');
    EXPECT_TRUE(std::regex_match(bytes.substr(0, 16),
                                 std::regex("[0-2][0-9]:[0-5][0-9] [0-3][0-9]-[01][0-9]-[0-9]{4}")))
        << bytes;
}

}  // namespace

// The log of a successful run of one group, line by line, as the progress window shows it.
TEST_F(RunTest, SuccessfulRunLogsEveryTaskAndCleansUp) {
    WriteSource("a.dll");
    WriteSource("b.dll");
    WriteScript({OneGroup(Dest("Prog"), {"a.dll", "b.dll"}, reg.KeyPath("Main"))});

    CRecorderWindow window;
    EXPECT_TRUE(RunInstall(window).scriptLoaded);

    const std::string dir = Dest("Prog") + "\\";
    EXPECT_EQ(window.LogText(),
              "Finisher 1.0.0.1 - parsing setup file\r\n"
              "Finished parsing setup file - Script created by Builder\r\n"
              "Processing Main\r\n"
              "Getting destination path \r\n"
              "Finished getting destination path \r\n"
              "Validating destination path\r\n"
              "Finished validating destination path\r\n"
              "Moving files into " +
                  dir +
                  "\r\n"
                  "Moving file a.dll\r\n"
                  "Finished moving file a.dll\r\n"
                  "Moving file b.dll\r\n"
                  "Finished moving file b.dll\r\n"
                  "Finished moving files into " +
                  dir +
                  "\r\n"
                  "Finished processing Main\r\n"
                  "All tasks completed successfully\r\n");
    // The count follows the loading's end; one finished message closes the run.
    ASSERT_GE(window.Posts().size(), 3u);
    EXPECT_EQ(window.Posts()[2].report, test::CReport::TaskCount);
    EXPECT_EQ(window.Posts()[2].code, 2u);
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_SUCCESS});
    EXPECT_TRUE(window.Boxes().empty());

    EXPECT_EQ(DestFile("Prog\\a.dll"), "data of a.dll");
    EXPECT_EQ(DestFile("Prog\\b.dll"), "data of b.dll");
    EXPECT_EQ(FilesIn("dest\\Prog"), (Lines{"a.dll", "b.dll"}));
    EXPECT_TRUE(FilesIn("setup").empty());
    ExpectStamp(reg, "Main", "LastUpdate");
    EXPECT_EQ(reg.OpenKeyCount(), 0);
}

TEST_F(RunTest, ScriptWithoutGroupsSucceeds) {
    WriteScript({});
    CRecorderWindow window;
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    EXPECT_EQ(window.TaskLines(), (Lines{"Finisher 1.0.0.1 - parsing setup file\r\n",
                                         "Finished parsing setup file - Script created by "
                                         "Builder\r\n"}));
    EXPECT_EQ(window.Posts()[2].report, test::CReport::TaskCount);
    EXPECT_EQ(window.Posts()[2].code, 1u);
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_SUCCESS});
    EXPECT_TRUE(FilesIn("setup").empty());
}

TEST_F(RunTest, MissingScriptReportsOnceAndDeletesNothing) {
    WriteSource("a.dll");
    CRecorderWindow window;
    EXPECT_FALSE(RunInstall(window).scriptLoaded);
    EXPECT_EQ(window.TaskLines(),
              (Lines{"Finisher 1.0.0.1 - parsing setup file\r\n", "Error parsing setup file\r\n"}));
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_ERROR_REPORTED});
    EXPECT_EQ(window.Boxes(), Lines{kParseErrorMessage});
    EXPECT_EQ(FilesIn("setup"), Lines{"a.dll"});
}

// A malformed script is refused as a whole: nothing is installed or deleted.
TEST_F(RunTest, MalformedScriptReportsLikeAMissingOne) {
    WriteSource("a.dll");
    ASSERT_TRUE(tmp.WriteFile("setup\\Setup.qsx", "CREATING_APPLICATION = [x]\n"));
    CRecorderWindow window;
    EXPECT_FALSE(RunInstall(window).scriptLoaded);
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_ERROR_REPORTED});
    EXPECT_EQ(FilesIn("setup"), (Lines{"Setup.qsx", "a.dll"}));
}

TEST_F(RunTest, RegistryRelativeGroupInstallsBelowTheLocation) {
    ASSERT_TRUE(reg.SetString("App", "Path", Dest("App") + "\\app.exe"));
    ASSERT_TRUE(tmp.MakeDirectory("dest\\App"));
    WriteSource("v.dat");
    GroupSpec g;
    g.relative = true;
    g.subDir = "Data\\Sub";
    g.locRegKey = reg.KeyPath("App");
    g.locRegEntry = "Path";
    g.files = {"v.dat"};
    g.regKey = reg.KeyPath("Stamp");
    WriteScript({g});

    CRecorderWindow window;
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    const Lines lines = window.TaskLines();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[3], "Getting destination path from the registry\r\n");
    EXPECT_EQ(lines[4], "Finished getting destination path from the registry\r\n");
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_SUCCESS});
    EXPECT_EQ(DestFile("App\\Data\\Sub\\v.dat"), "data of v.dat");
    ExpectStamp(reg, "Stamp", "LastUpdate");
}

// Destination failures: the error line of the failing task, its box, finished 1 then 2, and the
// sources deleted all the same.
TEST_F(RunTest, DestinationFailuresAreReportedOnce) {
    ASSERT_TRUE(tmp.WriteFile("dest\\plainfile", "x"));
    struct Row {
        const char* label;
        bool relative;
        std::string subDir;
        Lines tail;
        std::string box;
    };
    const Row rows[] = {
        {"registry value missing",
         true,
         "Sub",
         {"Processing Main\r\n", "Getting destination path from the registry\r\n",
          "Error getting destination path from the registry\r\n"},
         kRegistryErrorMessage},
        {"directory cannot be created",
         false,
         Dest("plainfile\\below"),
         {"Processing Main\r\n", "Getting destination path \r\n",
          "Finished getting destination path \r\n", "Validating destination path\r\n",
          "Error validating destination path\r\n"},
         kDestinationErrorMessage},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        WriteSource("a.dll");
        GroupSpec g;
        g.relative = row.relative;
        g.subDir = row.subDir;
        g.locRegKey = reg.KeyPath("Nowhere");
        g.locRegEntry = "Path";
        g.files = {"a.dll"};
        g.regKey = reg.KeyPath("Stamp");
        WriteScript({g});

        CRecorderWindow window;
        EXPECT_TRUE(RunInstall(window).scriptLoaded);
        Lines lines = window.TaskLines();
        ASSERT_EQ(lines.size(), 2 + row.tail.size());
        EXPECT_EQ(Lines(lines.begin() + 2, lines.end()), row.tail);
        EXPECT_EQ(window.Boxes(), Lines{row.box});
        EXPECT_EQ(window.FinishedCodes(),
                  (std::vector<int>{SETUP_RESULT_ERROR_REPORTED, SETUP_RESULT_GROUP_FAILED}));
        EXPECT_TRUE(FilesIn("setup").empty());
        EXPECT_FALSE(reg.KeyExists("Stamp"));
    }
}

// "/" in a file name separates folders, as "\\" does: the run makes the folder, installs the
// file in it, and the clean-up removes the setup folder's emptied sub-folder.
TEST_F(RunTest, AFileNameWithASlashIsInstalledInItsFolder) {
    WriteSource("sub\\a.dll");
    WriteScript({OneGroup(Dest("Prog"), {"sub/a.dll"}, reg.KeyPath("Stamp"))});

    CRecorderWindow window;
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_SUCCESS});
    EXPECT_EQ(DestFile("Prog\\sub\\a.dll"), "data of sub\\a.dll");
    EXPECT_TRUE(FilesIn("setup").empty());
    ExpectStamp(reg, "Stamp", "LastUpdate");
}

// What the check of a script refuses, the run refuses before it creates anything: a level that no
// folder can have, a folder below a registry location that names a drive.
TEST_F(RunTest, ADestinationThatBreaksTheNameRulesFailsBeforeAnythingChanges) {
    ASSERT_TRUE(tmp.MakeDirectory("dest\\App"));
    ASSERT_TRUE(reg.SetString("App", "Path", Dest("App\\app.exe")));
    struct Row {
        const char* label;
        bool relative;
        std::string subDir;
    };
    const Row rows[] = {
        {"a * in a level", false, Dest("Kest\\a*b")},
        {"a level ending in a blank", false, Dest("Kest \\Prog")},
        {"a folder below the location that names a drive", true, "C:\\Data"},
        {"a folder below the location with a colon", true, "Data\\a:b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        WriteSource("a.dll");
        GroupSpec g = OneGroup(row.subDir, {"a.dll"}, reg.KeyPath("Stamp"));
        g.relative = row.relative;
        g.locRegKey = reg.KeyPath("App");
        g.locRegEntry = "Path";
        WriteScript({g});

        CRecorderWindow window;
        EXPECT_TRUE(RunInstall(window).scriptLoaded);
        EXPECT_EQ(window.TaskLines().back(), "Error validating destination path\r\n");
        EXPECT_EQ(window.FinishedCodes(),
                  (std::vector<int>{SETUP_RESULT_ERROR_REPORTED, SETUP_RESULT_GROUP_FAILED}));
        EXPECT_EQ(FilesIn("dest"), std::vector<std::string>{"App"});
        EXPECT_TRUE(FilesIn("dest\\App").empty());
        EXPECT_FALSE(reg.KeyExists("Stamp"));
    }
}

TEST_F(RunTest, MissingSourcePutsTheGroupBackAsItWas) {
    WriteSource("a.dll");
    WriteSource("c.dll");
    WriteScript({OneGroup(Dest("Prog"), {"a.dll", "missing.dll", "c.dll"}, reg.KeyPath("Stamp"))});

    CRecorderWindow window;
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    const std::string text = "moving file missing.dll : " + System().ErrorText(kErrorFileNotFound);
    EXPECT_EQ(window.TaskLines().back(), "Error " + text + "\r\n");
    EXPECT_EQ(window.Boxes(), Lines{"Error " + text});
    EXPECT_EQ(window.FinishedCodes(),
              (std::vector<int>{SETUP_RESULT_ERROR_REPORTED, SETUP_RESULT_GROUP_FAILED}));
    // The earlier file is taken back with the level made for it, and no stamp is written.
    EXPECT_TRUE(FilesIn("dest").empty());
    EXPECT_EQ(window.Notes().back(), "The files of group Main were put back as they were.");
    EXPECT_FALSE(reg.KeyExists("Stamp"));
    EXPECT_TRUE(FilesIn("setup").empty());
}

// Read-only files in the way never block a copy: a read-only target (an earlier install from a
// CD). A partial file of an older version's run beside it may be waiting for a restart: it is
// left alone.
TEST_F(RunTest, ReadOnlyFilesInTheWayAreReplaced) {
    struct Row {
        const char* label;
        bool oldTarget;
        bool leftoverPartial;
    };
    const Row rows[] = {
        {"read-only target", true, false},
        {"both", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        if (row.oldTarget) {
            ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\a.dll", "old"));
            ASSERT_TRUE(tmp.SetReadOnly("dest\\Prog\\a.dll", true));
        }
        if (row.leftoverPartial) {
            ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\a.dll.kestpart", "half"));
            ASSERT_TRUE(tmp.SetReadOnly("dest\\Prog\\a.dll.kestpart", true));
        }
        WriteSource("a.dll", "new");
        WriteScript({OneGroup(Dest("Prog"), {"a.dll"}, reg.KeyPath("Stamp"))});

        CRecorderWindow window;
        EXPECT_TRUE(RunInstall(window).scriptLoaded);
        EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_SUCCESS});
        EXPECT_EQ(DestFile("Prog\\a.dll"), "new");
        const Lines left = row.leftoverPartial ? Lines{"a.dll", "a.dll.kestpart"} : Lines{"a.dll"};
        EXPECT_EQ(FilesIn("dest\\Prog"), left);
        if (row.leftoverPartial) {
            EXPECT_EQ(DestFile("Prog\\a.dll.kestpart"), "half");
        }
    }
}

TEST_F(RunTest, CancelledConfirmationCleansUpAndLogsTheCancel) {
    WriteSource("a.dll");
    WriteSource("b.dll");
    GroupSpec first;
    first.subDir = Dest("One");
    first.confirm = true;
    first.files = {"a.dll"};
    first.regKey = reg.KeyPath("Stamp");
    GroupSpec second = first;
    second.name = "Second";
    second.confirm = false;
    second.files = {"b.dll"};
    WriteScript({first, second});

    CRecorderWindow window;
    window.AnswerCancel();
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    ASSERT_EQ(window.Questions().size(), 1u);
    EXPECT_EQ(window.Questions()[0].groupName, "Main");
    EXPECT_EQ(window.Questions()[0].proposed, Dest("One") + "\\");
    const Lines lines = window.TaskLines();
    EXPECT_EQ(Lines(lines.begin() + 2, lines.end()),
              (Lines{"Processing Main\r\n", "Getting destination path \r\n",
                     "Finished getting destination path \r\n"}));
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_CANCELLED});
    EXPECT_TRUE(window.Boxes().empty());
    EXPECT_TRUE(window.LogText().size() >= 29 &&
                window.LogText().substr(window.LogText().size() - 29) ==
                    "User cancelled installation\r\n");
    EXPECT_TRUE(FilesIn("setup").empty());
    EXPECT_TRUE(FilesIn("dest").empty());
}

// The user's edited path is stored, created and used.
TEST_F(RunTest, ConfirmedPathChosenByTheUserIsUsed) {
    WriteSource("a.dll");
    GroupSpec g;
    g.subDir = Dest("Proposed");
    g.confirm = true;
    g.files = {"a.dll"};
    g.regKey = reg.KeyPath("Stamp");
    WriteScript({g});

    CRecorderWindow window;
    window.AnswerOk(Dest("Chosen\\Deep") + "\\");
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_SUCCESS});
    EXPECT_EQ(DestFile("Chosen\\Deep\\a.dll"), "data of a.dll");
    EXPECT_EQ(FilesIn("dest"), Lines{"Chosen"});
}

TEST_F(RunTest, FailedFirstGroupSkipsTheSecondButDeletesAllSources) {
    WriteSource("a.dll");
    WriteSource("b.dll");
    GroupSpec first;
    first.name = "First";
    first.relative = true;
    first.subDir = "Sub";
    first.locRegKey = reg.KeyPath("Nowhere");
    first.locRegEntry = "Path";
    first.files = {"a.dll"};
    first.regKey = reg.KeyPath("Stamp1");
    GroupSpec second;
    second.name = "Second";
    second.subDir = Dest("Two");
    second.files = {"b.dll"};
    second.regKey = reg.KeyPath("Stamp2");
    WriteScript({first, second});

    CRecorderWindow window;
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    EXPECT_EQ(window.FinishedCodes(),
              (std::vector<int>{SETUP_RESULT_ERROR_REPORTED, SETUP_RESULT_GROUP_FAILED}));
    EXPECT_EQ(window.LogText().find("Second"), std::string::npos);
    EXPECT_TRUE(FilesIn("dest").empty());
    EXPECT_TRUE(FilesIn("setup").empty());
    EXPECT_FALSE(reg.KeyExists("Stamp1"));
    EXPECT_FALSE(reg.KeyExists("Stamp2"));
}

TEST_F(RunTest, UnknownRootNameWritesNoStampAndSucceeds) {
    WriteSource("a.dll");
    WriteScript({OneGroup(Dest("Prog"), {"a.dll"}, "hkey_current_user\\" + reg.SubKey("Stamp"))});

    CRecorderWindow window;
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_SUCCESS});
    EXPECT_FALSE(reg.KeyExists("Stamp"));
    EXPECT_EQ(DestFile("Prog\\a.dll"), "data of a.dll");
}

TEST_F(RunTest, SecondGroupWithTheSameStampOverwritesIt) {
    WriteSource("a.dll");
    WriteSource("b.dll");
    GroupSpec first;
    first.subDir = Dest("One");
    first.files = {"a.dll"};
    first.regKey = reg.KeyPath("Stamp");
    GroupSpec second = first;
    second.name = "Second";
    second.subDir = Dest("Two");
    second.files = {"b.dll", "a.dll"};  // a.dll listed twice: its second deletion fails quietly
    WriteScript({first, second});

    CRecorderWindow window;
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_SUCCESS});
    ExpectStamp(reg, "Stamp", "LastUpdate");
    EXPECT_TRUE(FilesIn("setup").empty());
}

// A stop between files ends the run as a cancel and puts the group back as it was.
TEST_F(RunTest, StopRequestEndsTheRunBetweenFilesAsACancel) {
    WriteSource("a.dll");
    WriteSource("b.dll");
    WriteSource("c.dll");
    WriteScript({OneGroup(Dest("Prog"), {"a.dll", "b.dll", "c.dll"}, reg.KeyPath("Stamp"))});

    CRecorderWindow window;
    window.StopAfterFiles(1);
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    EXPECT_EQ(window.TaskLines().back(), "Finished moving file a.dll\r\n");
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_CANCELLED});
    EXPECT_TRUE(FilesIn("dest").empty());
    EXPECT_FALSE(reg.KeyExists("Stamp"));
    EXPECT_TRUE(FilesIn("setup").empty());
}

// A stop during a large file's copy ends the run as a cancel at once: the copy goes, the target is
// as it was (old or absent), the group's earlier file is put back, and nothing of the run is
// left in the destination. The log stops at the file's begun line; no error is reported.
TEST_F(RunTest, StopInsideALargeFileCancelsItsCopyAndPutsTheGroupBack) {
    const std::size_t size = 9u << 20;  // large enough to be copied in reported chunks
    for (const bool targetThere : {true, false}) {
        SCOPED_TRACE(targetThere ? "replacing" : "new");
        std::filesystem::remove_all(tmp.Native("dest"));
        tmp.MakeDirectory("dest");
        if (targetThere) {
            ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\big.bin", "old big"));
        }
        WriteSource("a.dll");
        WriteSource("big.bin", std::string(size, 'n'));
        WriteScript({OneGroup(Dest("Prog"), {"a.dll", "big.bin"}, reg.KeyPath("Stamp"))});

        CRecorderWindow window;
        window.StopAfterBytes(1u << 20);  // inside big.bin, after a.dll
        EXPECT_TRUE(RunInstall(window).scriptLoaded);
        EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_CANCELLED});
        EXPECT_EQ(window.TaskLines().back(), "Moving file big.bin\r\n");
        EXPECT_TRUE(window.Boxes().empty());
        EXPECT_GT(window.ReportedCopied(), 0u);
        EXPECT_LT(window.ReportedCopied(), size) << "the copy was not stopped inside the file";
        EXPECT_EQ(window.ReportedTotal(), size);
        EXPECT_EQ(FilesIn("dest"), targetThere ? Lines{"Prog"} : Lines{});
        if (targetThere) {
            EXPECT_EQ(FilesIn("dest\\Prog"), Lines{"big.bin"});
        }
        EXPECT_EQ(DestFile("Prog\\big.bin"), targetThere ? "old big" : "<missing>");
        EXPECT_FALSE(reg.KeyExists("Stamp"));
        EXPECT_TRUE(FilesIn("setup").empty());
    }
}

// A stop that arrives at the end of a group is honoured before anything more happens: the group
// is put back and not stamped, the next group is neither begun nor created, and the clean-up
// runs as for a cancel.
TEST_F(RunTest, StopAfterAGroupsLastFileEndsTheRunBeforeTheNextGroup) {
    WriteSource("a.dll");
    GroupSpec first;
    first.name = "First";
    first.subDir = Dest("One");
    first.files = {"a.dll"};
    first.regKey = reg.KeyPath("StampOne");
    GroupSpec empty;
    empty.name = "Empty";
    empty.subDir = Dest("Two");
    empty.regKey = reg.KeyPath("StampTwo");
    WriteScript({first, empty});

    CRecorderWindow window;
    window.StopAfterFiles(1);
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_CANCELLED});
    EXPECT_EQ(window.TaskLines().back(), "Finished moving file a.dll\r\n");
    EXPECT_TRUE(FilesIn("dest").empty());
    EXPECT_FALSE(reg.KeyExists("StampOne"));
    EXPECT_FALSE(reg.KeyExists("StampTwo"));
    EXPECT_TRUE(FilesIn("setup").empty());
}

// A stamp that cannot be written leaves the group's result alone and tells the log file why.
TEST_F(RunTest, StampThatCannotBeWrittenIsNotedOnly) {
    WriteSource("a.dll");
    WriteScript({OneGroup(Dest("Prog"), {"a.dll"}, "HKEY_NOWHERE\\Vendor")});

    CRecorderWindow window;
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_SUCCESS});
    ASSERT_EQ(window.Notes().size(), 1u);
    EXPECT_EQ(window.Notes()[0],
              "The last-update stamp HKEY_NOWHERE\\Vendor\\LastUpdate could not be written: "
              "\"HKEY_NOWHERE\" is not a registry root key.");
}

// Replacement through a temporary copy: when the copy cannot be put in place, neither over the
// target in one step nor after the target was renamed aside, the old target stays whole, nothing
// of the run is left, and the failing call's text is reported.
namespace {
// True for a temporary copy in the run's private folder ("...\~kst<hex>\t<n>").
bool IsTemporaryCopy(const std::string& path) {
    const std::size_t name = path.rfind('\\');
    return LiesInPrivateFolder(path) && name != std::string::npos && path[name + 1] == 't';
}

class CFailingMoveFiles : public test::CForwardingFiles {
  public:
    CResult MoveReplace(const std::string&, const std::string&) override {
        return CResult::Failure(kErrorAccessDenied, "fake");
    }
    CResult MoveNoReplace(const std::string& from, const std::string& to) override {
        if (!IsTemporaryCopy(from)) return m_real.MoveNoReplace(from, to);
        return CResult::Failure(kErrorAccessDenied, "fake");
    }
    // The clean-up after the failed move fails as well, with another error: the error shown
    // must still be the move's.
    CResult RemoveFile(const std::string& p) override {
        BestEffort(m_real.RemoveFile(p));
        return CResult::Failure(kErrorFileNotFound, "fake");
    }
};
}  // namespace

TEST_F(RunTest, FailedReplaceKeepsTheOldTarget) {
    ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\a.dll", "old"));
    WriteSource("a.dll", "new");
    WriteScript({OneGroup(Dest("Prog"), {"a.dll"}, reg.KeyPath("Stamp"))});

    CFailingMoveFiles files;
    CScopedPlatform use(&files, nullptr, nullptr);
    CRecorderWindow window;
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    const std::string text = "moving file a.dll : " + System().ErrorText(kErrorAccessDenied);
    EXPECT_EQ(window.Boxes(), Lines{"Error " + text});
    EXPECT_EQ(DestFile("Prog\\a.dll"), "old");
    EXPECT_EQ(FilesIn("dest\\Prog"), Lines{"a.dll"});
    EXPECT_FALSE(reg.KeyExists("Stamp"));
}

// The copies, renames and links the run makes, by file name ("~kst\t1" for a file in the run's
// private folder), on top of the real file system. It can also make the target appear (as if
// written by someone else) just before the run renames its copy into place.
namespace {
class CCopyRecorder : public test::CForwardingFiles {
  public:
    CResult CopyOver(const std::string& s, const std::string& t, bool f) override {
        calls.push_back(std::string(f ? "copy-new " : "copy ") + Name(t));
        return m_real.CopyOver(s, t, f);
    }
    CResult MoveReplace(const std::string& from, const std::string& to) override {
        // The clean-up marker's own rename is no copy's.
        if (to != "~kstclean") calls.push_back("move " + Name(from) + " " + Name(to));
        return m_real.MoveReplace(from, to);
    }
    CResult MoveNoReplace(const std::string& from, const std::string& to) override {
        if (!appearingTarget.empty()) {
            EXPECT_TRUE(m_real.CopyOver(appearingTarget, to, false));
            appearingTarget.clear();
        }
        calls.push_back("rename " + Name(from) + " " + Name(to));
        return m_real.MoveNoReplace(from, to);
    }
    CResult MakeHardLink(const std::string& link, const std::string& existing) override {
        calls.push_back("link " + Name(link) + " " + Name(existing));
        return m_real.MakeHardLink(link, existing);
    }

    std::string appearingTarget;  // a file copied to the target before the first rename into it
    Lines calls;

  private:
    static std::string Name(const std::string& path) {
        const std::size_t name = path.rfind('\\');
        return (LiesInPrivateFolder(path) ? "~kst\\" : "") + path.substr(name + 1);
    }
};
}  // namespace

// Every copy is made whole in the run's private folder and renamed into place: a fresh target
// without replacing anything, an existing one (or one that appears meanwhile) in one step over
// it, with a second name that keeps the old file until the group ends.
TEST_F(RunTest, EveryCopyIsMadeAsideAndRenamedIntoPlace) {
    const Lines replace = {"link ~kst\\k2 a.dll", "move ~kst\\t1 a.dll"};
    struct Row {
        const char* what;
        bool targetThere;
        bool targetAppears;
        Lines calls;
    };
    const Row rows[] = {
        {"no target", false, false, {"copy-new ~kst\\t1", "rename ~kst\\t1 a.dll"}},
        {"target there", true, false, {"copy-new ~kst\\t1", replace[0], replace[1]}},
        {"target appears meanwhile",
         false,
         true,
         {"copy-new ~kst\\t1", "rename ~kst\\t1 a.dll", replace[0], replace[1]}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(tmp.WriteFile("other", "someone else's"));
        if (row.targetThere) {
            ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\a.dll", "old"));
        }
        WriteSource("a.dll", "new");
        WriteScript({OneGroup(Dest("Prog"), {"a.dll"}, reg.KeyPath("Stamp"))});

        CCopyRecorder files;
        if (row.targetAppears) files.appearingTarget = tmp.Win("other");
        CScopedPlatform use(&files, nullptr, nullptr);
        CRecorderWindow window;
        EXPECT_TRUE(RunInstall(window).scriptLoaded);
        EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_SUCCESS});
        EXPECT_EQ(files.calls, row.calls);
        EXPECT_EQ(DestFile("Prog\\a.dll"), "new");
        EXPECT_EQ(FilesIn("dest\\Prog"), Lines{"a.dll"});
        std::filesystem::remove_all(tmp.Native("dest\\Prog"));
    }
}

// Calls `atStamp` when a string value is written (the run writes no other), then writes it.
namespace {
class CStampWatch : public test::CCountingRegistry {
  public:
    explicit CStampWatch(std::function<void()> atStamp)
        : CCountingRegistry(Registry()), m_atStamp(std::move(atStamp)) {}
    long SetStringValue(RegKey key, const std::string& name, const char* data,
                        std::uint32_t size) override {
        m_atStamp();
        return CCountingRegistry::SetStringValue(key, name, data, size);
    }

  private:
    std::function<void()> m_atStamp;
};
}  // namespace

// The stamp says that the group stays: it is written once the group has committed (its private
// folder and kept file gone), never while a kill could still let the next run undo the group.
TEST_F(RunTest, TheStampFollowsTheCommit) {
    ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\a.dll", "old"));
    WriteSource("a.dll", "new");
    WriteScript({OneGroup(Dest("Prog"), {"a.dll"}, reg.KeyPath("Stamp"))});
    int stamps = 0;
    CStampWatch registry([&] {
        ++stamps;
        EXPECT_EQ(FilesIn("dest\\Prog"), Lines{"a.dll"}) << "stamped before the commit";
    });
    CScopedPlatform use(nullptr, &registry, nullptr);
    CRecorderWindow window;
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    EXPECT_EQ(stamps, 1);
    ExpectStamp(reg, "Stamp", "LastUpdate");
}

TEST_F(RunTest, BannerShowsTheExecutableNameAndVersion) {
    struct Row {
        std::string module;
        bool hasVersion;
        std::string banner;
    };
    const Row rows[] = {
        {"D:\\Apps\\finisher.exe", true, "Finisher 1.0.0.1 - parsing setup file\r\n"},
        {"D:\\Apps\\Finisher.exe", false, "Finisher - parsing setup file\r\n"},
        {"D:\\" + std::string(300, 'd') + "\\kest.unpack.exe", true,
         "Kest.unpack 1.0.0.1 - parsing setup file\r\n"},
        {"\xE9t\xE9.exe", true, "\xE9t\xE9 1.0.0.1 - parsing setup file\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.module.substr(0, 40));
        m_system.moduleFileName = row.module;
        m_system.hasVersion = row.hasVersion;
        CRecorderWindow window;
        RunInstall(window);
        ASSERT_FALSE(window.TaskLines().empty());
        EXPECT_EQ(window.TaskLines()[0], row.banner);
    }
}

using run_test::CBusyTargetFiles;

TEST_F(RunTest, TargetInUseIsRetriedAskedAboutOrReplacedAtRestart) {
    using Answer = CFileInUseAnswer;
    struct Row {
        const char* label;
        int busyTries;
        std::uint32_t busyError;
        std::vector<Answer> answers;
        bool refuseRestart;
        std::vector<int> finished;
        bool restartNeeded;
        std::size_t questions;
        const char* target;  // the target's contents afterwards
        Lines destFiles;     // a private folder of the run as "~kst"
    };
    const Row rows[] = {
        {"released during the retries",
         3,
         32,
         {},
         false,
         {SETUP_RESULT_SUCCESS},
         false,
         0,
         "new",
         {"a.dll"}},
        {"a lock violation, released",
         1,
         33,
         {},
         false,
         {SETUP_RESULT_SUCCESS},
         false,
         0,
         "new",
         {"a.dll"}},
        {"a mapped file, released",
         2,
         1224,
         {},
         false,
         {SETUP_RESULT_SUCCESS},
         false,
         0,
         "new",
         {"a.dll"}},
        {"released, then tried again",
         6,
         32,
         {Answer::TryAgain},
         false,
         {SETUP_RESULT_SUCCESS},
         false,
         1,
         "new",
         {"a.dll"}},
        // Not in use: a running program's file refuses the replacement but may be renamed.
        {"access denied: renamed aside",
         -1,
         5,
         {},
         false,
         {SETUP_RESULT_SUCCESS},
         false,
         0,
         "new",
         {"a.dll"}},
        // The copy waits in the private folder, which goes at the restart too.
        {"held; at restart",
         -1,
         32,
         {Answer::ReplaceAtRestart},
         false,
         {SETUP_RESULT_SUCCESS},
         true,
         1,
         "old",
         {"a.dll", "~kst"}},
        {"held; tried again, then cancelled",
         -1,
         32,
         {Answer::TryAgain, Answer::Cancel},
         false,
         {SETUP_RESULT_ERROR_REPORTED, SETUP_RESULT_GROUP_FAILED},
         false,
         2,
         "old",
         {"a.dll"}},
        {"held; the restart refused",
         -1,
         32,
         {Answer::ReplaceAtRestart},
         true,
         {SETUP_RESULT_ERROR_REPORTED, SETUP_RESULT_GROUP_FAILED},
         false,
         1,
         "old",
         {"a.dll"}},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string stampKey = "Stamp" + std::to_string(index++);
        ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\a.dll", "old"));
        WriteSource("a.dll", "new");
        WriteScript({OneGroup(Dest("Prog"), {"a.dll"}, reg.KeyPath(stampKey))});
        m_system.pauses.clear();

        CBusyTargetFiles files;
        files.busyTries = row.busyTries;
        files.busyError = row.busyError;
        files.refuseRestart = row.refuseRestart;
        files.listInRegistry = reg.Memory() != nullptr;
        CScopedPlatform use(&files, nullptr, nullptr);
        CRecorderWindow window;
        for (Answer answer : row.answers) window.AnswerFileInUse(answer);
        EXPECT_TRUE(RunInstall(window).scriptLoaded);

        EXPECT_EQ(window.FinishedCodes(), row.finished);
        EXPECT_EQ(window.Posts().back().restartNeeded, row.restartNeeded);
        ASSERT_EQ(window.InUseQuestions().size(), row.questions);
        const std::string target = Dest("Prog") + "\\a.dll";
        for (const auto& question : window.InUseQuestions()) {
            EXPECT_EQ(question.groupName, target);
            EXPECT_EQ(question.proposed, "Viewer");
        }
        EXPECT_EQ(DestFile("Prog\\a.dll"), row.target);
        Lines destFiles = FilesIn("dest\\Prog");
        std::string privateFolder;
        for (std::string& name : destFiles) {
            if (name.compare(0, 4, "~kst") == 0) privateFolder = std::exchange(name, "~kst");
        }
        if (files.listInRegistry) {
            EXPECT_EQ(destFiles, row.destFiles);
        }
        EXPECT_TRUE(FilesIn("setup").empty());
        const bool succeeded = row.finished.back() == SETUP_RESULT_SUCCESS;
        EXPECT_EQ(reg.KeyExists(stampKey), succeeded);
        if (row.restartNeeded) {
            // The copy waits as t1 in the run's own folder's first layout sub-folder (which a fake
            // restart list does not keep: the folder is then gone after the group).
            ASSERT_EQ(files.scheduled.size(), 1u);
            EXPECT_NE(files.scheduled[0].find("\\~kst"), std::string::npos);
            EXPECT_NE(files.scheduled[0].find("\\t1 -> " + target), std::string::npos);
            const std::string waiting = "Prog\\" + privateFolder + "\\0\\t1";
            if (files.listInRegistry) {
                EXPECT_EQ(DestFile(waiting), "new");
            }
            const std::string line =
                "Scheduling " + target + " to be replaced when Windows restarts\r\n";
            EXPECT_NE(window.LogText().find(line + "Finished s" + line.substr(1) +
                                            "Finished moving file a.dll\r\n"),
                      std::string::npos)
                << window.LogText();
            EXPECT_NE(window.LogText().find("All tasks completed successfully\r\n"
                                            "Windows must be restarted to complete the "
                                            "installation.\r\n"),
                      std::string::npos);
        }
        if (!succeeded) {
            EXPECT_EQ(
                window.Boxes(),
                Lines{"Error moving file a.dll : " +
                      System().ErrorText(row.refuseRestart ? kErrorAccessDenied : row.busyError)});
        }
        tmp.SetReadOnly("dest\\Prog\\a.dll", false);
        std::filesystem::remove_all(tmp.Native("dest\\Prog"));
    }
}

// The pauses before the user is asked grow, and come to about two seconds in all.
TEST_F(RunTest, TargetInUseIsRetriedForAboutTwoSeconds) {
    ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\a.dll", "old"));
    WriteSource("a.dll", "new");
    WriteScript({OneGroup(Dest("Prog"), {"a.dll"}, reg.KeyPath("Stamp"))});
    CBusyTargetFiles files;
    CScopedPlatform use(&files, nullptr, nullptr);
    CRecorderWindow window;
    RunInstall(window);

    unsigned total = 0;
    for (std::size_t i = 0; i < m_system.pauses.size(); ++i) {
        if (i > 0) {
            EXPECT_GT(m_system.pauses[i], m_system.pauses[i - 1]);
        }
        total += m_system.pauses[i];
    }
    EXPECT_GE(total, 1500u);
    EXPECT_LE(total, 2500u);
    EXPECT_EQ(files.moveTries, static_cast<int>(m_system.pauses.size()) + 1);
    EXPECT_EQ(window.InUseQuestions().size(), 1u);
}

// A destination that is the setup folder, or lies in it, makes installed files and sources one:
// no file is copied onto itself, and the clean-up deletes no installed file. Only the sources
// that were not installed where they stand, and the script, go.
TEST_F(RunTest, DestinationInTheSetupFolderKeepsEveryInstalledFile) {
    struct Row {
        const char* label;
        std::string destination;
        std::vector<std::string> files;
        Lines setupAfter;  // files below the setup folder afterwards, with their contents
    };
    const Row rows[] = {
        {"the setup folder",
         tmp.Win("setup"),
         {"a.dll", "b.dll"},
         {"a.dll=data of a.dll", "b.dll=data of b.dll", "sub/"}},
        {"the setup folder through .\\ and ..\\",
         tmp.Win("setup\\.\\sub\\..\\"),
         {"a.dll"},
         {"a.dll=data of a.dll", "sub/"}},
        // The source goes, its installed copy in the folder below stays.
        {"a folder in it", tmp.Win("setup\\sub"), {"x"}, {"sub/", "sub/x=data of x"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The setup folder is the current directory: empty it, keep it.
        for (const auto& entry : std::filesystem::directory_iterator(tmp.Native("setup")))
            std::filesystem::remove_all(entry.path());
        tmp.MakeDirectory("setup\\sub");
        for (const std::string& name : row.files) WriteSource(name);
        WriteScript({OneGroup(row.destination, row.files, reg.KeyPath("Stamp"))});

        CRecorderWindow window;
        EXPECT_TRUE(RunInstall(window).scriptLoaded);
        EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_SUCCESS});
        Lines after;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(tmp.Native("setup"))) {
            std::string name =
                std::filesystem::relative(entry.path(), tmp.Native("setup")).generic_string();
            std::string contents;
            if (entry.is_directory())
                name += "/";
            else if (tmp.ReadFile("setup\\" + name, &contents))
                name += "=" + contents;
            after.push_back(name);
        }
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, row.setupAfter);
    }
}

// The clean-up's marker tells a later start which files a killed clean-up still had to delete.
// One whose write failed would tell of a clean-up with no files and a wrong result: it is gone
// before the first setup file is.
namespace {
class CCutShortMarkerFiles : public test::CForwardingFiles {
  public:
    class CFailingWrite : public IHeldFile {
      public:
        explicit CFailingWrite(std::unique_ptr<IHeldFile> file) : m_file(std::move(file)) {}
        CResult Append(const std::string&) override {
            return CResult::Failure(kFileDiskFull, "fake");
        }
        CResult Flush() override { return CResult(); }

      private:
        std::unique_ptr<IHeldFile> m_file;  // the marker exists and is held, but stays empty
    };
    CResult CreateHeldFile(const std::string& p, std::unique_ptr<IHeldFile>& file) override {
        const CResult created = m_real.CreateHeldFile(p, file);
        if (p == "~kstclean.new" && created)
            file = std::make_unique<CFailingWrite>(std::move(file));
        return created;
    }
    CResult RemoveFile(const std::string& p) override {
        CPathInfo info;
        if (p == "a.dll")
            markerWhileDeleting = static_cast<bool>(m_real.QueryPath("~kstclean", info));
        return m_real.RemoveFile(p);
    }
    bool markerWhileDeleting = true;
};
}  // namespace

TEST_F(RunTest, AMarkerThatCouldNotBeWrittenIsNotLeftForTheNextStart) {
    WriteSource("a.dll");
    WriteScript({OneGroup(Dest("Prog"), {"a.dll"}, reg.KeyPath("Stamp"))});

    CCutShortMarkerFiles files;
    CScopedPlatform use(&files, nullptr, nullptr);
    CRecorderWindow window;
    EXPECT_TRUE(RunInstall(window).scriptLoaded);
    EXPECT_EQ(window.FinishedCodes(), std::vector<int>{SETUP_RESULT_SUCCESS});
    EXPECT_FALSE(files.markerWhileDeleting);
    EXPECT_TRUE(FilesIn("setup").empty());
    EXPECT_EQ(DestFile("Prog\\a.dll"), "data of a.dll");
}

}  // namespace kest
