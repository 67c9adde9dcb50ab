// The clean-up marker: acted on only when whole, made for the Setup.qsx present, and naming only
// that script's files and sub-folders; the run and /WHATIF make the same of it.
#include <gtest/gtest.h>

#include <memory>

#include "app/switch_decorators.h"
#include "run/cleanup_marker.h"
#include "run/install_run.h"
#include "run/run_plan.h"
#include "run/setup_messages.h"
#include "run_fixture.h"
#include "script/client_kest_script.h"
#include "support/recorder_window.h"

namespace kest {

using run_test::RunTest;
using test::CRecorderWindow;

namespace {

// The one group lists a.dll and res\a.ico, so against this script a marker may name only those two
// files, Setup.qsx itself and the folder res. The rows below are judged by that list, so a file
// added here widens what a marker may name.
const char* const kScript =
    "CREATING_APPLICATION = [Test]\r\n"
    "//////////////////////////////////////////////////////////////////////\r\n"
    "FILE_GROUP [Main]\r\n{\r\n\tSUB_DIR = [C:\\Prog]\r\n\tABSOLUTE_PATH\r\n\t{\r\n"
    "\t\tCLIENT_CONFIRM_PATH = [FALSE]\r\n\t}\r\n\tFILES\r\n\t{\r\n\t\t[a.dll]\r\n"
    "\t\t[res\\a.ico]\r\n\t}\r\n\tLAST_UPDATE_ENTRY\r\n\t{\r\n"
    "\t\tREG_KEY[HKEY_CURRENT_USER\\Software\\T]\r\n\t\tREG_ENTRY[LastUpdate]\r\n\t}\r\n}\r\n"
    "//////////////////////////////////////////////////////////////////////\r\n";

// Result and flag are fixed; a row varies only the names and folders. The default folder res is
// the one that res\a.ico passes through, so a row that leaves it out of its arguments can't be
// discarded because of its folders.
CCleanUpMarker Marker(std::vector<std::string> names, std::vector<std::string> folders = {"res"}) {
    return {SETUP_RESULT_GROUP_FAILED, false, std::move(names), std::move(folders)};
}

TEST(CleanUpMarkerTest, OnlyAWholeMarkerOfThePresentScriptIsFinished) {
    CClientKestScript reader;
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> records;
    ASSERT_TRUE(reader.LoadScriptText(kScript, creator, records));
    const std::string script = kScript;
    const CScriptIdentity identity = IdentityOfScript(script);
    // The order counts, since the names read back are compared with this list element by element.
    // Setup.qsx has to be in it for the row where the script is already deleted: absence is
    // accepted only from a marker that deletes the script.
    const std::vector<std::string> all = {"a.dll", "res\\a.ico", "Setup.qsx"};
    std::string changed = script;
    // [Test] becomes [Best], so the length still matches and a comparison of sizes alone would
    // wrongly accept the marker.
    changed[changed.find("Test")] = 'B';  // the same size, other bytes
    struct Row {
        const char* label;
        std::string marker;
        bool scriptPresent;
        std::string scriptBytes;
        CMarkerVerdict verdict;
    };
    // Discard is for a marker that can be read but must not be acted on; None is for text that
    // isn't a whole marker. The path rows keep the right identity and script, so only the name or
    // folder can be the cause: res\..\..\x, for example, starts in a permitted folder and ends one
    // level above the root.
    const Row rows[] = {
        {"made for this script", FormatCleanUpMarker(Marker(all), identity), true, script,
         CMarkerVerdict::Finish},
        {"the script already deleted", FormatCleanUpMarker(Marker(all), identity), false, "",
         CMarkerVerdict::Finish},
        {"another script of the same size", FormatCleanUpMarker(Marker(all), identity), true,
         changed, CMarkerVerdict::Discard},
        {"another script", FormatCleanUpMarker(Marker(all), identity), true, script + "x",
         CMarkerVerdict::Discard},
        {"no script, and not a clean-up that deletes one",
         FormatCleanUpMarker(Marker({"a.dll"}), identity), false, "", CMarkerVerdict::Discard},
        {"an absolute path", FormatCleanUpMarker(Marker({"C:\\Windows\\x.dll"}), identity), true,
         script, CMarkerVerdict::Discard},
        {"a drive-relative path", FormatCleanUpMarker(Marker({"C:x.dll"}), identity), true, script,
         CMarkerVerdict::Discard},
        {"a share", FormatCleanUpMarker(Marker({"\\\\srv\\share\\x"}), identity), true, script,
         CMarkerVerdict::Discard},
        {"the root", FormatCleanUpMarker(Marker({"\\x.dll"}), identity), true, script,
         CMarkerVerdict::Discard},
        {"a level up", FormatCleanUpMarker(Marker({"res\\..\\..\\x"}), identity), true, script,
         CMarkerVerdict::Discard},
        {"a folder up", FormatCleanUpMarker(Marker(all, {".."}), identity), true, script,
         CMarkerVerdict::Discard},
        {"a file the script does not list", FormatCleanUpMarker(Marker({"b.dll"}), identity), true,
         script, CMarkerVerdict::Discard},
        {"a folder the script does not pass through",
         FormatCleanUpMarker(Marker(all, {"other"}), identity), true, script,
         CMarkerVerdict::Discard},
        {"empty", "", true, script, CMarkerVerdict::None},
        {"the old form", "0 restart\r\nF\ta.dll\r\nF\tSetup.qsx\r\n", true, script,
         CMarkerVerdict::None},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const CMarkerReading reading =
            JudgeCleanUpMarker(row.marker, row.scriptPresent, row.scriptBytes, records.get());
        EXPECT_EQ(reading.verdict, row.verdict) << reading.reason;
        // Both Finish rows are built from `all`; a new one with other names would need its own
        // expected list.
        if (row.verdict == CMarkerVerdict::Finish) {
            EXPECT_EQ(reading.marker.result, SETUP_RESULT_GROUP_FAILED);
            EXPECT_EQ(reading.marker.names, all);
        }
    }
    // A marker cut short anywhere is no marker.
    const std::string whole = FormatCleanUpMarker(Marker(all), identity);
    // The loop stops one short of the full length, because the whole text would give Finish. The
    // last cut drops a single byte and must still give None.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(JudgeCleanUpMarker(whole.substr(0, cut), true, script, records.get()).verdict,
                  CMarkerVerdict::None);
    }
}

// A marker beside a new package: a stale one is removed and the package installs; one of this
// package finishes its clean-up with its result. /WHATIF says the same.
TEST_F(RunTest, AStaleMarkerDoesNotStopANewPackage) {
    struct Row {
        const char* label;
        bool stale;
        std::vector<int> finished;
        CPlanOutcome outcome;
    };
    const Row rows[] = {
        {"stale", true, {SETUP_RESULT_SUCCESS}, CPlanOutcome::Success},
        {"of this package", false, {SETUP_RESULT_GROUP_FAILED}, CPlanOutcome::Failure},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        WriteSource("a.dll");
        WriteScript({OneGroup(Dest("Prog"), {"a.dll"}, reg.KeyPath("Stamp"))});
        std::string script;
        ASSERT_TRUE(tmp.ReadFile("setup\\Setup.qsx", &script));
        // Only the string that the identity is taken from grows; Setup.qsx on disk stays as
        // written, so the two no longer match.
        if (row.stale) script += "an older package";
        ASSERT_TRUE(tmp.WriteFile(
            "setup\\~kstclean",
            FormatCleanUpMarker({SETUP_RESULT_GROUP_FAILED, false, {"a.dll", "Setup.qsx"}, {}},
                                IdentityOfScript(script))));

        // The plan has to come before the run, which empties the setup folder of the script and
        // marker that the plan reads.
        EXPECT_EQ(PlanRun(LoadSetupScript(), CPlanRequest()).outcome, row.outcome);
        EXPECT_TRUE(tmp.IsFile("setup\\~kstclean"));  // the check changes nothing

        CRecorderWindow window;
        EXPECT_TRUE(RunInstall(window).scriptLoaded);
        EXPECT_EQ(window.FinishedCodes(), row.finished);
        // A stale marker lets a.dll be installed; a matching one only finishes the clean-up, so
        // nothing reaches the destination.
        EXPECT_EQ(tmp.IsFile("dest\\Prog\\a.dll"), row.stale);
        bool noted = false;
        for (const std::string& note : window.Notes()) {
            // This matches the wording of the note, so a change to that message must be repeated
            // here.
            noted = noted || note.find(
                                 "was found and not used: the clean-up marker was made for "
                                 "another Setup.qsx") != std::string::npos;
        }
        EXPECT_EQ(noted, row.stale) << ::testing::PrintToString(window.Notes());
        // FilesIn returns "<no folder>" when the folder can't be read, so an empty list proves
        // that setup still exists and that script, source and marker are all gone.
        EXPECT_TRUE(FilesIn("setup").empty());
        // Both rows share one temporary folder. Without this, the a.dll installed by the stale row
        // would still be there when the second row expects none.
        std::filesystem::remove_all(tmp.Native("dest\\Prog"));
    }
}

}  // namespace

}  // namespace kest
