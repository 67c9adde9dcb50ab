// Plan, apply, compare: over setups like the black-box cases, /WHATIF with a run's switches
// predicts the exit code the run then ends with, and the run carries out the actions that
// /WHATIF printed (its re-plan of each group just before it finds nothing different).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "run_fixture.h"
#include "support/console_only_shell.h"
#include "support/forwarding_files.h"

namespace kest {

using run_test::GroupSpec;

namespace {

// Another program holds these targets: the access probe and every replacement meet its sharing
// violation, as on Windows.
class CHeldTargets : public run_test::CBusyTargetFiles {
  public:
    // Only the replace probe on a held path fails; other probes and paths get the real answer. The
    // lookup compares whole strings, so a path in `held` must be spelled exactly as the run passes
    // it, case included.
    CResult ProbeAccess(const std::string& path, CAccessProbe probe) override {
        if (probe == CAccessProbe::ReplaceTarget && held.count(path)) {
            return CResult::Failure(kFileSharingViolation, "fake");
        }
        return m_real.ProbeAccess(path, probe);
    }
    // Only the destination is looked up. A refused move returns before the real files are touched,
    // so the held target keeps its old contents.
    CResult MoveReplace(const std::string& from, const std::string& to) override {
        if (!held.count(to)) return m_real.MoveReplace(from, to);
        return CResult::Failure(kFileSharingViolation, "fake");
    }
    std::set<std::string> held;
};

struct CFileAction {
    std::string target;  // the group's destination and the file's name
    std::string name;
    std::string state;  // NEW, REPLACE, ...
};

// Splits a line at its tabs. std::getline ends lines at '\n' alone, so the '\r' of a "\r\n" ending
// stays on the last field and is cut there: "DEST\tX\r" gives "DEST" and "X".
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, '\t')) fields.push_back(field);
    // An empty line gives no fields, and the last field can be empty too; back() is undefined on
    // either, so both are ruled out first.
    if (!fields.empty() && !fields.back().empty() && fields.back().back() == '\r')
        fields.back().pop_back();
    return fields;
}

// The FILE lines of a /WHATIF report, each with its group's DEST.
std::vector<CFileAction> FileActions(const std::string& report) {
    std::vector<CFileAction> actions;
    std::istringstream in(report);
    std::string line;
    // Carried from line to line: a FILE line belongs to the nearest DEST line above it. The name
    // is appended without a separator, so the DEST text has to end in one.
    std::string destination;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() >= 2 && fields[0] == "DEST") destination = fields[1];
        if (fields.size() >= 4 && fields[0] == "FILE")
            actions.push_back({destination + fields[1], fields[1], fields[3]});
    }
    return actions;
}

// Reads the number after the last "RESULT" and its tab, 7 characters in all; atoi stops at the
// line end, so "RESULT\t3010\r\n" gives 3010. Without such a line the result is -1, which matches
// no exit code expected here.
int ResultCode(const std::string& report) {
    const std::size_t at = report.rfind("RESULT\t");
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + 7);
}

class AppPlanApplyTest : public run_test::RunTest {
  protected:
    AppPlanApplyTest() : m_scope(&files, nullptr, nullptr) {}

    GroupSpec Group(const std::string& below, std::vector<std::string> names) {
        GroupSpec g;
        g.subDir = Dest(below);
        g.files = std::move(names);
        g.regKey = reg.KeyPath("Main");
        return g;
    }
    // Group fills in the files and the stamp key; its absolute folder is then overwritten by one
    // relative to the location read from the registry.
    GroupSpec RegistryGroup(const std::string& subDir, std::vector<std::string> names) {
        GroupSpec g = Group("", std::move(names));
        g.relative = true;
        g.subDir = subDir;
        g.locRegKey = reg.KeyPath("Location");
        g.locRegEntry = "Path";
        return g;
    }
    // A fresh setup folder and destination for the next row.
    void Reset() {
        for (const char* folder : {"setup", "dest"}) {
            for (const auto& entry : std::filesystem::directory_iterator(tmp.Native(folder))) {
                // The add option keeps the other permission bits. The default would replace them
                // all, and a folder left without read and search rights could not be walked by
                // remove_all on POSIX systems.
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::add);
                std::filesystem::remove_all(entry.path());
            }
        }
        // A path left here would leak into later rows: the last row also installs Prog\a.dll and
        // expects 0, not 3010.
        files.held.clear();
        files.moveTries = 0;
        files.scheduled.clear();
    }
    int Main(const std::string& switches) {
        return KestUnpackMain("KestUnpack.exe /VERYSILENT /SUPPRESSMSGBOXES " + switches, shell);
    }

    CHeldTargets files;
    test::CConsoleOnlyShell shell;

  private:
    // Declared after `files`, so it is built once they exist and ends before they are destroyed.
    CScopedPlatform m_scope;
};

}  // namespace

TEST_F(AppPlanApplyTest, WhatIfPredictsTheRunsExitCodeAndActions) {
    struct Row {
        const char* what;
        // Runs after Reset. An ASSERT that fails inside it leaves only the lambda, so the row
        // still goes on.
        std::function<void()> arrange;
        std::string logBelowDest;  // a /LOG file below dest (empty: one beside it)
        // The exit code both must give; -1 where it depends on the platform (only agreement
        // counts).
        int exitCode;
    };
    const Row rows[] = {
        {"new and replaced files",
         [&] {
             WriteSource("a.dll");
             WriteSource("b.dll");
             ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\b.dll", "old"));
             WriteScript({Group("Prog", {"a.dll", "b.dll"})});
         },
         "", 0},
        {"a read-only target in a folder to create",
         [&] {
             WriteSource("a.dll");
             WriteSource("sub\\c.dll");
             ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\a.dll", "old"));
             ASSERT_TRUE(tmp.SetReadOnly("dest\\Prog\\a.dll", true));
             WriteScript({Group("Prog", {"a.dll", "sub\\c.dll"})});
         },
         "", 0},
        {"a missing source fails the second group; the first stays",
         [&] {
             // No source gone.dll is written. The run ends with 1603 although its first group
             // succeeds, so the contents check below is passed over for this row.
             WriteSource("a.dll");
             WriteScript({Group("One", {"a.dll"}), Group("Two", {"gone.dll"})});
         },
         "", 1603},
        {"a folder in the way of a target",
         [&] {
             WriteSource("a.dll");
             ASSERT_TRUE(tmp.MakeDirectory("dest\\Prog\\a.dll"));
             WriteScript({Group("Prog", {"a.dll"})});
         },
         "", 1603},
        {"a registry location that is missing",
         [&] {
             // Location's Path is not set yet. Reset leaves the registry alone, so this row must
             // stay ahead of the one that sets it.
             WriteSource("a.dll");
             WriteScript({RegistryGroup("Data", {"a.dll"})});
         },
         "", 1603},
        {"a target that another program holds waits for the restart",
         [&] {
             WriteSource("a.dll");
             ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\a.dll", "old"));
             // Stays held for both calls, so the prediction and the run meet the same sharing
             // violation.
             files.held.insert(Dest("Prog\\a.dll"));
             WriteScript({Group("Prog", {"a.dll"})});
         },
         "", 3010},
        {"the /LOG file is a target of a registry-relative group",
         [&] {
             WriteSource("a.dll");
             ASSERT_TRUE(tmp.MakeDirectory("dest\\App"));
             // The value names a file, and the group installs into that file's folder, dest\App,
             // which makes App\a.dll both target and log.
             ASSERT_TRUE(reg.SetString("Location", "Path", Dest("App\\app.exe")));
             WriteScript({RegistryGroup("", {"a.dll"})});
         },
         "App\\a.dll", -1},
        {"a group that two groups install into",
         [&] {
             // Both groups take the same source, so a.dll must still be there for the second after
             // the first has installed it.
             WriteSource("a.dll");
             WriteSource("b.dll");
             WriteScript({Group("Prog", {"a.dll"}), Group("Prog\\Sub", {"a.dll", "b.dll"})});
         },
         "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Reset();
        row.arrange();
        const std::string log = row.logBelowDest.empty() ? tmp.Native("run.log")
                                                         : tmp.Native("dest\\" + row.logBelowDest);
        const std::string logSwitch = "/LOG=\"" + log + "\"";

        // The shell serves all rows. ResultCode would still find the newest result, but
        // FileActions would also collect FILE lines left from earlier rows.
        shell.console.clear();
        const int predicted = Main("/WHATIF " + logSwitch);
        const std::string report = shell.console;
        EXPECT_EQ(ResultCode(report), predicted) << report;
        const std::vector<CFileAction> actions = FileActions(report);

        // Nothing is arranged again in between: the run starts from what /WHATIF left, so a
        // /WHATIF that changed files would show up here as a difference.
        const int ran = Main(logSwitch);
        EXPECT_EQ(ran, predicted) << report;
        if (row.exitCode >= 0) {
            EXPECT_EQ(ran, row.exitCode) << report;
        }

        std::string logText;
        // With the log below dest, the file at that path may be the installed one instead of the
        // log, so its text is not examined.
        if (row.logBelowDest.empty()) {
            ASSERT_TRUE(tmp.ReadFile("run.log", &logText));
            // The run's re-plan of each group found what /WHATIF printed.
            EXPECT_EQ(logText.find("changed before it was installed"), std::string::npos)
                << logText;
        }
        // What /WHATIF said the run installs, the run has installed.
        if (ran == 0 || ran == 3010) {
            for (const CFileAction& action : actions) {
                SCOPED_TRACE(action.target);
                // Other states promise no new contents yet: a held target still reads "old" when
                // the run ends with 3010.
                if (action.state != "NEW" && action.state != "REPLACE" &&
                    action.state != "READONLY")
                    continue;
                std::string contents;
                EXPECT_TRUE(Files().ReadWholeFile(action.target, contents));
                // Sources hold "data of " and their name as the script gives it, so a replaced
                // b.dll must have gone from "old" to "data of b.dll".
                EXPECT_EQ(contents, "data of " + action.name);
            }
        }
    }
}

}  // namespace kest
