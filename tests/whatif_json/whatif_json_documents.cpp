// /WHATIF=JSON documents of runs that meet the plan's cases: an install into new folders with a
// name beyond ASCII, a replacement beside a missing source, registry locations found and not, no
// script at all, and checks refused before they plan. Each test writes its document to the folder
// that KEST_WHATIF_JSON_DIR names, where check_whatif_json.py validates it against the schema.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_main.h"
#include "portable/run_fixture.h"
#include "support/console_only_shell.h"

namespace kest {

using run_test::GroupSpec;

namespace {

class WhatIfJsonDocument : public run_test::RunTest {
  protected:
    // Runs /WHATIF=JSON with `switches` and writes its document, named after the test, for the
    // schema check.
    void Check(int exitCode, const std::string& switches = "") {
        EXPECT_EQ(KestUnpackMain("KestUnpack.exe /WHATIF=JSON " + switches, shell), exitCode);
        ASSERT_FALSE(shell.console.empty());
        EXPECT_EQ(shell.console.front(), '{') << shell.console;
        const char* folder = std::getenv("KEST_WHATIF_JSON_DIR");
        ASSERT_NE(folder, nullptr) << "KEST_WHATIF_JSON_DIR names no folder for the documents";
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::ofstream out(std::string(folder) + "/" + name + ".json", std::ios::binary);
        out << shell.console;
        out.close();
        EXPECT_TRUE(out) << "cannot write the document of " << name << " into " << folder;
    }
    GroupSpec Group(const std::string& name, const std::string& subDir,
                    std::vector<std::string> files) {
        GroupSpec g = OneGroup(subDir, std::move(files), reg.KeyPath(name));
        g.name = name;
        return g;
    }
    GroupSpec RelativeGroup(const std::string& name, const std::string& locEntry) {
        GroupSpec g = Group(name, "Data", {"a.dll"});
        g.relative = true;
        g.locRegKey = reg.KeyPath("App");
        g.locRegEntry = locEntry;
        return g;
    }

    test::CConsoleOnlyShell shell;
};

}  // namespace

TEST_F(WhatIfJsonDocument, InstallsIntoNewFolders) {
    WriteSource("a.dll", "abc");
    WriteSource("caf\xe9.txt", "menu");
    WriteScript({Group("Main", Dest("Prog\\Sub"), {"a.dll", "caf\xe9.txt"})}, "Builder \"one\"");
    Check(KEST_EXIT_SUCCESS);
}

TEST_F(WhatIfJsonDocument, ReplacesBesideAMissingSource) {
    WriteSource("a.dll", "new");
    ASSERT_TRUE(tmp.MakeDirectory("dest\\Prog"));
    ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\a.dll", "old"));
    WriteScript({Group("Main", Dest("Prog"), {"a.dll", "gone.dll"}),
                 Group("Later", Dest("Later"), {"a.dll"})});
    Check(KEST_EXIT_FAILURE);
}

TEST_F(WhatIfJsonDocument, RegistryLocationsFoundAndNot) {
    WriteSource("a.dll");
    ASSERT_TRUE(tmp.MakeDirectory("dest\\App"));
    ASSERT_TRUE(reg.SetString("App", "Path", Dest("App\\app.exe")));
    WriteScript({RelativeGroup("Found", "Path"), RelativeGroup("NotFound", "Missing")});
    Check(KEST_EXIT_FAILURE);
}

TEST_F(WhatIfJsonDocument, NoScript) { Check(KEST_EXIT_FAILURE); }

// Refused before any plan: a document all the same, with the exit code and why.
TEST_F(WhatIfJsonDocument, ABadCommandLine) { Check(KEST_EXIT_BAD_COMMAND_LINE, "/NOSUCHSWITCH"); }

TEST_F(WhatIfJsonDocument, ALogInTheSetupFolder) {
    WriteSource("a.dll");
    WriteScript({Group("Main", Dest("Prog"), {"a.dll"})});
    Check(KEST_EXIT_BAD_COMMAND_LINE, "/LOG=plan.log");
}

}  // namespace kest
