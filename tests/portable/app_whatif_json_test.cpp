// /WHATIF=JSON: the plan as one JSON document of ASCII alone, item for item as the text form has
// it, on the console, while the /LOG file keeps the lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/json_text.h"
#include "app/whatif_json.h"
#include "app/whatif_report.h"
#include "kest_version.h"
#include "run_fixture.h"
#include "support/console_only_shell.h"
#include "support/log_text.h"

namespace kest {

// Compares the JSON text character for character, so key order, spacing and the closing line break
// are all fixed by these tests. String escaping is checked first, since every text in the document
// depends on it. Plans filled in by hand then go through FormatPlanJson, and a refusal through
// FormatRefusalJson. The last test runs the whole program and expects its console and log to match
// the two forms of one plan made by PlanRun.
TEST(JsonString, EscapesWhatJsonMustAndEveryCharacterBeyondAscii) {
    struct Row {
        const char* ansi;
        const char* json;
    };
    const Row rows[] = {
        {"", "\"\""},
        {"C:\\Program Files\\App\\", "\"C:\\\\Program Files\\\\App\\\\\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\tb\r\nc", "\"a\\tb\\r\\nc\""},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
        {"/ and ' stay", "\"/ and ' stay\""},
        // Code page 1252 (the native build's and the English Windows' code page).
        {"caf\xe9 \xfc", "\"caf\\u00e9 \\u00fc\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ansi);
        EXPECT_EQ(JsonString(row.ansi), row.json);
    }
}

// The plan that the text form's test prints, as the document: the same items, the same words.
TEST(WhatIfJson, TheTextFormsPlanItemForItem) {
    CRunPlan plan;
    plan.scriptLoaded = true;
    plan.creator = "Maker";
    // A reason together with markerRemoved gives the marker state REMOVED. A plan with neither, as
    // in the next test, has null for its marker.
    plan.markerReason = "it was made for another Setup.qsx";
    plan.markerRemoved = true;
    CPlannedGroup found;
    found.name = "Odd\tname";
    found.destination = "C:\\App\\";
    // Gives the group the state OK. The second group leaves it unset and comes out as BLOCKED,
    // with a null destination and its destinationReason as the reason.
    found.destinationUsable = true;
    CLeftover leftover;
    leftover.folder = "C:\\App\\~kst00c0ffee\\";
    leftover.reason = "its journal was not written by this program";
    found.leftovers.push_back(leftover);
    found.levels = {"C:\\App\\", "C:\\App\\Sub\\"};
    // The source is present, so its size 7 is printed, and the state and reason come from the
    // target. The closing 32 does not appear in the document.
    found.files.push_back({"in use.dll", CPlannedSource::Present, 7, "", CPlannedTarget::InUse,
                           "another program is using it", "C:\\App\\in use.dll", 32});
    // A missing source decides the state and gives the reason, whatever the target is. Its size is
    // printed as null, not as the 0 held here, so it cannot be taken for an empty file.
    found.files.push_back({"gone.dll", CPlannedSource::Missing, 0, "File not found.",
                           CPlannedTarget::New, "", "C:\\App\\gone.dll", 2});
    // The false makes the stamp DENIED and carries the reason along; the other group's true makes
    // it OK with an empty reason.
    found.stamp = {"HKEY_LOCAL_MACHINE\\Software\\Maker", "LastUpdate", false, "Access denied."};
    CPlannedGroup lost;
    lost.name = "Lost";
    lost.destinationReason = "the registry value is missing";
    lost.stamp = {"HKEY_CURRENT_USER\\Software\\Maker", "LastUpdate", true, ""};
    plan.groups = {found, lost};
    // Appears under "cleanup", which belongs to the whole run and not to a group.
    plan.setupFilesLeft.push_back({"a.dll", "Access is denied."});
    plan.predicted = {true, SETUP_RESULT_SUCCESS, true};
    // Comes out as exit code 3010, the Windows code for a success that still needs a restart.
    plan.outcome = CPlanOutcome::RestartNeeded;
    plan.why = "in use";
    // The action's wording is taken from DescribeLeftover, so a rewording there does not break
    // this test; the folder's escaping is still spelled out by hand.
    const std::string recover = "{\"folder\": \"C:\\\\App\\\\~kst00c0ffee\\\\\", \"action\": " +
                                JsonString(DescribeLeftover(found.leftovers[0])) + "}";
    EXPECT_EQ(
        FormatPlanJson(plan),
        "{\"formatVersion\": 1, \"program\": \"" KEST_VERSION_DISPLAY
        "\", "
        "\"marker\": {\"name\": \"~kstclean\", \"state\": \"REMOVED\", "
        "\"reason\": \"it was made for another Setup.qsx\"}, "
        "\"script\": {\"name\": \"Setup.qsx\", \"loaded\": true, \"creator\": \"Maker\", "
        "\"reason\": \"\"}, "
        "\"groups\": [{\"name\": \"Odd\\tname\", \"destination\": \"C:\\\\App\\\\\", "
        "\"state\": \"OK\", \"reason\": \"\", \"recover\": [" +
            recover +
            "], "
            "\"create\": [\"C:\\\\App\\\\\", \"C:\\\\App\\\\Sub\\\\\"], "
            "\"files\": [{\"name\": \"in use.dll\", \"target\": \"C:\\\\App\\\\in use.dll\", "
            "\"size\": 7, \"state\": \"INUSE\", \"reason\": \"another program is using it\"}, "
            "{\"name\": \"gone.dll\", \"target\": \"C:\\\\App\\\\gone.dll\", \"size\": null, "
            "\"state\": \"MISSING\", \"reason\": \"File not found.\"}], "
            "\"stamp\": {\"key\": \"HKEY_LOCAL_MACHINE\\\\Software\\\\Maker\", \"value\": "
            "\"LastUpdate\", \"state\": \"DENIED\", \"reason\": \"Access denied.\"}}, "
            "{\"name\": \"Lost\", \"destination\": null, \"state\": \"BLOCKED\", "
            "\"reason\": \"the registry value is missing\", \"recover\": [], \"create\": [], "
            "\"files\": [], \"stamp\": {\"key\": \"HKEY_CURRENT_USER\\\\Software\\\\Maker\", "
            "\"value\": \"LastUpdate\", \"state\": \"OK\", \"reason\": \"\"}}], "
            "\"cleanup\": [{\"name\": \"a.dll\", \"reason\": \"Access is denied.\"}], "
            "\"result\": {\"exitCode\": 3010, \"why\": \"in use\"}}\r\n");
}

// A script that cannot be read, and an earlier run's clean-up that is all the run would do.
TEST(WhatIfJson, NoScriptAndAFinishedCleanUp) {
    // Apart from the two reasons, every field keeps its default. That alone yields exit code 1603,
    // so a plan counts as failed until an outcome is set.
    CRunPlan refused;
    refused.scriptReason = "Setup.qsx:3: expected \"FILES\"";
    refused.why = "the setup file cannot be read";
    EXPECT_EQ(FormatPlanJson(refused),
              "{\"formatVersion\": 1, \"program\": \"" KEST_VERSION_DISPLAY
              "\", "
              "\"marker\": null, \"script\": {\"name\": \"Setup.qsx\", \"loaded\": false, "
              "\"creator\": \"\", \"reason\": \"Setup.qsx:3: expected \\\"FILES\\\"\"}, "
              "\"groups\": [], \"cleanup\": [], "
              "\"result\": {\"exitCode\": 1603, \"why\": \"the setup file cannot be read\"}}\r\n");

    // The script is null here, unlike the object with "loaded": false above: a reader can tell a
    // script that was not needed from one that could not be read.
    CRunPlan finishing;
    finishing.finishesEarlierCleanUp = true;
    finishing.predicted = {true, SETUP_RESULT_SUCCESS, false};
    finishing.outcome = CPlanOutcome::Success;
    finishing.why = "the earlier run succeeded";
    EXPECT_EQ(FormatPlanJson(finishing),
              "{\"formatVersion\": 1, \"program\": \"" KEST_VERSION_DISPLAY
              "\", "
              "\"marker\": {\"name\": \"~kstclean\", \"state\": \"FINISHED\", "
              "\"reason\": \"the clean-up of an earlier run\"}, \"script\": null, "
              "\"groups\": [], \"cleanup\": [], "
              "\"result\": {\"exitCode\": 0, \"why\": \"the earlier run succeeded\"}}\r\n");
}

TEST(WhatIfJson, ACheckRefusedBeforeItPlans) {
    // Even a refusal has every top-level key, with null or an empty list where nothing was
    // planned, so a reader needs no special case for it.
    EXPECT_EQ(FormatRefusalJson(KEST_EXIT_ANOTHER_RUN, "Another \"run\""),
              "{\"formatVersion\": 1, \"program\": \"" KEST_VERSION_DISPLAY
              "\", "
              "\"marker\": null, \"script\": null, \"groups\": [], \"cleanup\": [], "
              "\"result\": {\"exitCode\": 1618, \"why\": \"Another \\\"run\\\"\"}}\r\n");
}

namespace {

class AppWhatIfJsonTest : public run_test::RunTest {
  protected:
    test::CConsoleOnlyShell shell;
};

}  // namespace

TEST_F(AppWhatIfJsonTest, TheDocumentGoesToTheConsoleAndTheLinesToTheLog) {
    WriteSource("a.dll", "abc");
    // The script lists none.dll but no such source is written, which gives the plan its MISSING
    // file and the check its failure exit code.
    WriteScript({OneGroup(Dest("Prog"), {"a.dll", "none.dll"}, reg.KeyPath("Main"))});
    const std::string log = tmp.Native("plan.log");
    // The switch is in lower case here and in upper case further down; both must work.
    EXPECT_EQ(KestUnpackMain("KestUnpack.exe /whatif=json /LOG=\"" + log + "\"", shell),
              KEST_EXIT_FAILURE);
    std::string logText;
    ASSERT_TRUE(tmp.ReadFile("plan.log", &logText));
    // Plans again after the check has run. The two plans can agree only if the check left the
    // folders and the registry as they were.
    const CRunPlan plan = PlanRun(LoadSetupScript(), {});
    EXPECT_EQ(test::LogBody(logText), FormatPlan(plan));
    // Equality, not a search: one stray line on the console would make the output unreadable as
    // JSON.
    EXPECT_EQ(shell.console, FormatPlanJson(plan));
    EXPECT_NE(shell.console.find("\"state\": \"MISSING\""), std::string::npos) << shell.console;
    // Refused before it plans: the document says why, with the exit code.
    shell.console.clear();
    // The bad switch comes after /WHATIF=JSON, and the refusal still has to come out as a document
    // and not as plain text.
    EXPECT_EQ(KestUnpackMain("KestUnpack.exe /WHATIF=JSON /NOSUCHSWITCH", shell),
              KEST_EXIT_BAD_COMMAND_LINE);
    EXPECT_EQ(shell.console,
              FormatRefusalJson(KEST_EXIT_BAD_COMMAND_LINE,
                                "Unknown switch on the command line: /NOSUCHSWITCH"));
    // Nothing was made or deleted.
    EXPECT_EQ(FilesIn("dest"), std::vector<std::string>{});
    // The script and the one source are still there, and neither a marker nor a log has been added
    // beside them.
    EXPECT_EQ(FilesIn("setup"), (std::vector<std::string>{"Setup.qsx", "a.dll"}));
}

}  // namespace kest
