// /WHATIF from the program's entry: no window and no box, the plan's lines in the log and on the
// console alike, and the exit code the run would end with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_main.h"
#include "app/whatif_report.h"
#include "run_fixture.h"
#include "support/console_only_shell.h"
#include "support/log_text.h"

namespace kest {

using run_test::GroupSpec;

namespace {

// Runs the whole program through KestUnpackMain with a shell that keeps the console text in
// `shell.console`, so a test can compare the exit code, the log file and the console of one run.
class AppWhatIfTest : public run_test::RunTest {
  protected:
    // Stands in for the command line the system would pass, program name first. A log is written
    // to plan.log only when the caller adds LogSwitch() to `switches`.
    int Run(const std::string& switches) {
        return KestUnpackMain("KestUnpack.exe /WHATIF " + switches, shell);
    }
    // The log file is written through the C runtime, which takes native paths.
    std::string LogSwitch() const { return "/LOG=\"" + tmp.Native("plan.log") + "\""; }
    // The plan part of the log, without its head and exit-code line.
    std::string Log() const {
        std::string text;
        // A log that was never written reads as "<missing>", so a comparison fails with a clear
        // text and is not mistaken for an empty plan.
        return tmp.ReadFile("plan.log", &text) ? test::LogBody(text) : "<missing>";
    }
    GroupSpec Group(const std::string& below, std::vector<std::string> files) {
        GroupSpec g;
        g.subDir = Dest(below);
        g.files = std::move(files);
        // The STAMP line of the plan reports on this key, which is not created here.
        g.regKey = reg.KeyPath("Main");
        return g;
    }

    test::CConsoleOnlyShell shell;
};

}  // namespace

TEST_F(AppWhatIfTest, ReportsThePlanToTheLogAndTheConsole) {
    WriteSource("a.dll", "abc");
    // Only the base key exists, not "Main" below it. That is why the STAMP line expects the key to
    // be created below reg.KeyPath().
    ASSERT_TRUE(reg.CreateKey(""));
    GroupSpec g = Group("Proposed", {"a.dll"});
    // The group asks for confirmation and proposes another folder, yet /DIR decides: the DEST line
    // names "Chosen".
    g.confirm = true;
    WriteScript({g});
    EXPECT_EQ(Run("/DIR=\"" + Dest("Chosen") + "\" " + LogSwitch()), KEST_EXIT_SUCCESS);
    const std::string dest = Dest("Chosen") + "\\";
    const std::string lines[] = {
        "SCRIPT\tSetup.qsx\tOK\tBuilder",
        "GROUP\tMain",
        "DEST\t" + dest + "\tOK",
        "CREATE\t" + dest,
        "FILE\ta.dll\t3\tNEW",
        "STAMP\t" + reg.KeyPath("Main") + "\tLastUpdate\tOK\tthe key is created below " +
            reg.KeyPath(),
        "RESULT\t0\tevery group would be installed",
    };
    // Every line ends in CR LF, the last one too, so a missing or additional line fails the
    // comparison.
    std::string expected;
    for (const std::string& line : lines) expected += line + "\r\n";
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(shell.console, Log());
    // The plan says CREATE for this folder, but the folder must not exist afterwards.
    EXPECT_FALSE(tmp.IsDirectory("dest\\Chosen"));
    EXPECT_EQ(FilesIn("setup"), (std::vector<std::string>{"Setup.qsx", "a.dll"}));
}

TEST_F(AppWhatIfTest, ExitsWithTheCodeTheRunWouldEndWith) {
    struct Row {
        const char* what;
        std::vector<GroupSpec> groups;
        int exitCode;
    };
    // Only a.dll is written. The name none.dll in the second row has no source file, which turns
    // the predicted result into a failure.
    WriteSource("a.dll");
    const Row rows[] = {
        {"it would succeed", {Group("Prog", {"a.dll"})}, KEST_EXIT_SUCCESS},
        {"a source is missing", {Group("Prog", {"a.dll", "none.dll"})}, KEST_EXIT_FAILURE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteScript(row.groups);
        // Starting from an empty console, only the text of this run can satisfy the search below.
        shell.console.clear();
        EXPECT_EQ(Run(""), row.exitCode);
        // The TAB after the number keeps a code such as 1 from matching a longer one such as 10.
        EXPECT_NE(shell.console.find("RESULT\t" + std::to_string(row.exitCode) + "\t"),
                  std::string::npos)
            << shell.console;
    }
    // The script stays: a plan deletes nothing.
    EXPECT_EQ(FilesIn("setup"), (std::vector<std::string>{"Setup.qsx", "a.dll"}));
}

TEST_F(AppWhatIfTest, ABadCommandLineGoesToTheConsoleNotToABox) {
    EXPECT_EQ(Run("/NOSUCHSWITCH"), KEST_EXIT_BAD_COMMAND_LINE);
    EXPECT_NE(shell.console.find("/NOSUCHSWITCH"), std::string::npos) << shell.console;
}

// Fields that hold a TAB or a line break cannot break the line or shift the fields after them.
TEST(WhatIfReport, OneLinePerItemWithFixedFields) {
    // The plan is filled in by hand, so the formatting is tested without a script, files or a
    // registry.
    CRunPlan plan;
    plan.scriptLoaded = true;
    plan.creator = "Maker";
    CPlannedGroup group;
    group.name = "Odd\tname";
    group.destination = "C:\\App\\";
    group.destinationUsable = true;
    group.files.push_back({"in use.dll", CPlannedSource::Present, 7, "", CPlannedTarget::InUse,
                           "another program is using it:\r\nsharing violation",
                           "C:\\App\\in use.dll", 32});
    // A missing source has no size to show: the 0 becomes "-", and MISSING with the source's error
    // takes the place of the target's state New.
    group.files.push_back({"gone.dll", CPlannedSource::Missing, 0, "File not found.",
                           CPlannedTarget::New, "", "C:\\App\\gone.dll", 2});
    group.stamp = {"HKEY_LOCAL_MACHINE\\Software\\Maker", "LastUpdate", false, "Access denied."};
    plan.groups.push_back(group);
    plan.predicted = {true, SETUP_RESULT_SUCCESS, true};
    plan.outcome = CPlanOutcome::RestartNeeded;
    plan.why = "in use";
    // A TAB becomes one space, and CR and LF become one space each, hence the two spaces after
    // "using it:".
    EXPECT_EQ(FormatPlan(plan),
              "SCRIPT\tSetup.qsx\tOK\tMaker\r\n"
              "GROUP\tOdd name\r\n"
              "DEST\tC:\\App\\\tOK\r\n"
              "FILE\tin use.dll\t7\tINUSE\tanother program is using it:  sharing violation\r\n"
              "FILE\tgone.dll\t-\tMISSING\tFile not found.\r\n"
              "STAMP\tHKEY_LOCAL_MACHINE\\Software\\Maker\tLastUpdate\tDENIED\tAccess denied.\r\n"
              "RESULT\t3010\tin use\r\n");
    EXPECT_EQ(PlanExitCode(plan), KEST_EXIT_RESTART_NEEDED);
}

}  // namespace kest
