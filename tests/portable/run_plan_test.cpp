// The check before a run: what it reports for each file, destination and stamp, the result it
// predicts, and that it writes nothing. Files in use and refused folders come from a file system
// that fails chosen probes (no share modes natively); the rest is the real disk and registry.
#include "run/run_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "app/switch_decorators.h"
#include "run/destination_resolution.h"
#include "run_fixture.h"
#include "support/recorder_window.h"

namespace kest {

using run_test::GroupSpec;

namespace {

constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kSharingViolation = 32;

// The real files, but chosen probes fail with a chosen error, as when another program holds a
// file or the user may not write to a folder.
class CProbeFaults : public test::CForwardingFiles {
  public:
    void Fail(const std::string& path, CAccessProbe probe, std::uint32_t error) {
        m_faults[{path, probe}] = error;
    }

    CResult GetFileIdentity(const std::string& path, CFileIdentity& id) override {
        identitiesAsked.push_back(path);
        const CResult known = m_real.GetFileIdentity(path, id);
        if (!known) return known;
        if (!otherVolume.empty() && path.compare(0, otherVolume.size(), otherVolume) == 0)
            id.volume += 1;
        return CResult();
    }
    std::vector<std::string> identitiesAsked;
    std::string otherVolume;  // what lies below this path is on a volume of its own

    CResult FreeBytes(const std::string& folder, std::uint64_t& bytes) override {
        if (!freeBytes) return m_real.FreeBytes(folder, bytes);
        bytes = *freeBytes;
        return CResult();
    }
    std::optional<std::uint64_t> freeBytes;  // the room on every volume (none: the real one)

    CResult ProbeAccess(const std::string& path, CAccessProbe probe) override {
        auto fault = m_faults.find({path, probe});
        if (fault == m_faults.end()) return m_real.ProbeAccess(path, probe);
        return CResult::Failure(fault->second, "fake");
    }
    // A plan never changes anything.
    CResult SetNormalAttributes(const std::string&) override { return Written(); }
    CResult CopyOver(const std::string&, const std::string&, bool) override { return Written(); }
    CResult MoveReplace(const std::string&, const std::string&) override { return Written(); }
    CResult RemoveFile(const std::string&) override { return Written(); }
    CResult MakeDirectory(const std::string&) override { return Written(); }
    CResult ReplaceAtRestart(const std::string&, const std::string&) override { return Written(); }
    CResult CreateNewFile(const std::string&) override { return Written(); }
    CResult MoveNoReplace(const std::string&, const std::string&) override { return Written(); }
    CResult MakeHardLink(const std::string&, const std::string&) override { return Written(); }
    CResult RemoveEmptyDirectory(const std::string&) override { return Written(); }
    CResult CreateHeldFile(const std::string&, std::unique_ptr<IHeldFile>& file) override {
        file.reset();
        return Written();
    }

  private:
    CResult Written() {
        ADD_FAILURE() << "the plan called a file function that writes";
        return CResult::Failure(kFileAccessDenied, "fake");
    }
    std::map<std::pair<std::string, CAccessProbe>, std::uint32_t> m_faults;
};

// Everything below a folder: each entry's relative path, kind, read-only mark and contents.
std::string Snapshot(const std::string& nativeRoot) {
    namespace fs = std::filesystem;
    std::ostringstream out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(nativeRoot, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        out << fs::relative(path, nativeRoot).generic_string();
        if (it->is_directory()) {
            out << " <dir>\n";
            continue;
        }
        const bool readOnly =
            (fs::status(path).permissions() & fs::perms::owner_write) == fs::perms::none;
        std::ifstream in(path, std::ios::binary);
        out << (readOnly ? " <ro> " : " ") << in.rdbuf() << "\n";
    }
    return out.str();
}

class RunPlanTest : public run_test::RunTest {
  protected:
    RunPlanTest() : m_scope(&files, nullptr, nullptr) {}

    // The plan as an unattended run with these switches would make it.
    CRunPlan Plan(std::optional<std::string> dir = std::nullopt) {
        return PlanRun(LoadSetupScript(), {std::move(dir), std::nullopt});
    }

    // A group into dest\<below> with its stamp under the test's key.
    GroupSpec Group(const std::string& name, const std::string& below,
                    std::vector<std::string> names) {
        GroupSpec g;
        g.name = name;
        g.subDir = Dest(below);
        g.files = std::move(names);
        g.regKey = reg.KeyPath(name);
        return g;
    }
    // A group below the location that the value Path under the test's key `locKey` names.
    GroupSpec RelativeGroup(const std::string& name, const std::string& locKey,
                            const std::string& subDir, std::vector<std::string> names) {
        GroupSpec g = Group(name, "", std::move(names));
        g.relative = true;
        g.subDir = subDir;
        g.locRegKey = reg.KeyPath(locKey);
        g.locRegEntry = "Path";
        return g;
    }

    CProbeFaults files;
    test::CRecorderWindow window;

  private:
    CScopedPlatform m_scope;
};

const CPlannedFile* FindFile(const CPlannedGroup& group, const std::string& name) {
    for (const CPlannedFile& file : group.files) {
        if (file.name == name) return &file;
    }
    return nullptr;
}

}  // namespace

TEST_F(RunPlanTest, TellsEachFilesSourceAndTarget) {
    const char* const names[] = {"new.dll", "old.dll",    "ro.dll",   "gone.dll",   "folder.dll",
                                 "dir.dll", "sub\\x.dll", "busy.dll", "denied.dll", "rodenied.dll"};
    for (const char* name : names) {
        if (std::string(name) != "gone.dll" && std::string(name) != "folder.dll") {
            WriteSource(name, "12345");
        }
    }
    ASSERT_TRUE(tmp.MakeDirectory("setup\\folder.dll"));
    for (const char* name : {"old.dll", "ro.dll", "busy.dll", "denied.dll", "rodenied.dll"}) {
        ASSERT_TRUE(tmp.WriteFile(std::string("dest\\Prog\\") + name, "old"));
    }
    ASSERT_TRUE(tmp.SetReadOnly("dest\\Prog\\ro.dll", true));
    ASSERT_TRUE(tmp.SetReadOnly("dest\\Prog\\rodenied.dll", true));
    ASSERT_TRUE(tmp.MakeDirectory("dest\\Prog\\dir.dll"));
    files.Fail(Dest("Prog\\busy.dll"), CAccessProbe::ReplaceTarget, kSharingViolation);
    files.Fail(Dest("Prog\\denied.dll"), CAccessProbe::ReplaceTarget, kAccessDenied);
    files.Fail(Dest("Prog\\rodenied.dll"), CAccessProbe::ReplaceTarget, kAccessDenied);
    WriteScript(
        {Group("Main", "Prog", std::vector<std::string>(std::begin(names), std::end(names)))});

    const CRunPlan plan = Plan();
    ASSERT_TRUE(plan.scriptLoaded);
    ASSERT_EQ(plan.groups.size(), 1u);
    const CPlannedGroup& group = plan.groups[0];
    EXPECT_TRUE(group.destinationUsable);
    EXPECT_EQ(group.destination, Dest("Prog\\"));
    // The folder of a name with a sub-folder is made as the destination is.
    EXPECT_EQ(group.levels, std::vector<std::string>{Dest("Prog\\sub\\")});

    struct Row {
        const char* name;
        CPlannedSource source;
        CPlannedTarget target;
        const char* reasonPart;  // in the source's reason for a bad source, else the target's
    };
    const Row rows[] = {
        {"new.dll", CPlannedSource::Present, CPlannedTarget::New, ""},
        {"old.dll", CPlannedSource::Present, CPlannedTarget::Replace, ""},
        {"ro.dll", CPlannedSource::Present, CPlannedTarget::ReadOnlyReplace, ""},
        {"gone.dll", CPlannedSource::Missing, CPlannedTarget::New, ""},
        {"folder.dll", CPlannedSource::Unreadable, CPlannedTarget::New, "folder"},
        {"dir.dll", CPlannedSource::Present, CPlannedTarget::Blocked, "is a folder"},
        {"sub\\x.dll", CPlannedSource::Present, CPlannedTarget::New, ""},
        {"busy.dll", CPlannedSource::Present, CPlannedTarget::InUse, "another program"},
        // Only sharing and lock violations are "in use"; a refused replacement is not.
        {"denied.dll", CPlannedSource::Present, CPlannedTarget::Blocked, "denied"},
        {"rodenied.dll", CPlannedSource::Present, CPlannedTarget::Blocked, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CPlannedFile* file = FindFile(group, row.name);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->source, row.source);
        if (row.source == CPlannedSource::Present) {
            EXPECT_EQ(file->size, 5u);
            EXPECT_EQ(file->target, row.target);
            EXPECT_NE(file->targetReason.find(row.reasonPart), std::string::npos)
                << file->targetReason;
        } else {
            EXPECT_NE(file->sourceReason.find(row.reasonPart), std::string::npos)
                << file->sourceReason;
            EXPECT_FALSE(file->sourceReason.empty());
        }
    }
    EXPECT_EQ(plan.outcome, CPlanOutcome::Failure);
    EXPECT_NE(plan.why.find("group Main, file gone.dll: the source is missing"), std::string::npos)
        << plan.why;
}

// A target is left in place when it is the source itself, through whatever spelling or link of
// its folder; the files' identities that this takes are asked for only where the target's folder
// is the source's, never for the targets of an ordinary destination.
TEST_F(RunPlanTest, AsksFileIdentitiesOnlyWhereATargetsFolderIsTheSources) {
    namespace fs = std::filesystem;
    WriteSource("a.dll");
    ASSERT_TRUE(tmp.MakeDirectory("setup\\res"));
    WriteSource("res\\b.dll");
    ASSERT_TRUE(tmp.MakeDirectory("dest\\Old\\res"));
    ASSERT_TRUE(tmp.WriteFile("dest\\Old\\a.dll", "old"));
    ASSERT_TRUE(tmp.WriteFile("dest\\Old\\res\\b.dll", "old"));
    ASSERT_TRUE(tmp.MakeDirectory("dest\\Half"));
    ASSERT_TRUE(tmp.WriteFile("dest\\Half\\a.dll", "old"));
    // Folder links, where the system lets the test make them.
    std::error_code linkError;
    fs::create_directory_symlink(tmp.Native("setup"), tmp.Native("dest\\Link"), linkError);
    if (!linkError) {
        fs::create_directory_symlink(tmp.Native("setup\\res"), tmp.Native("dest\\Half\\res"),
                                     linkError);
    }

    struct Row {
        const char* what;
        std::string destination;
        CPlannedTarget a;  // a.dll
        CPlannedTarget b;  // res\b.dll
        bool identitiesOfFiles;
        bool linked;
    };
    const Row rows[] = {
        {"another folder", Dest("Old"), CPlannedTarget::Replace, CPlannedTarget::Replace, false,
         false},
        {"the setup folder", tmp.Win("setup\\res\\.."), CPlannedTarget::InPlace,
         CPlannedTarget::InPlace, true, false},
        {"a link to the setup folder", Dest("Link"), CPlannedTarget::InPlace,
         CPlannedTarget::InPlace, true, true},
        {"a sub-folder linked into the setup folder", Dest("Half"), CPlannedTarget::Replace,
         CPlannedTarget::InPlace, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.linked && linkError) continue;
        GroupSpec group = Group("G", "", {"a.dll", "res\\b.dll"});
        group.subDir = row.destination;
        WriteScript({group});
        files.identitiesAsked.clear();

        const CRunPlan plan = Plan();
        ASSERT_EQ(plan.groups.size(), 1u);
        ASSERT_EQ(plan.groups[0].files.size(), 2u);
        EXPECT_EQ(plan.groups[0].files[0].target, row.a) << plan.groups[0].files[0].targetReason;
        EXPECT_EQ(plan.groups[0].files[1].target, row.b) << plan.groups[0].files[1].targetReason;
        bool filesAsked = false;
        for (const std::string& path : files.identitiesAsked) {
            const std::string last =
                path.substr(path.size() - std::min<std::size_t>(path.size(), 4));
            filesAsked = filesAsked || last == ".dll";
        }
        EXPECT_EQ(filesAsked, row.identitiesOfFiles);
    }
}

// The levels the run would create, a second group's levels below the first's, and the
// destinations that cannot be made: a file in the way, a folder that refuses new entries, a
// drive that is not there.
TEST_F(RunPlanTest, PlansTheLevelsOfEachDestination) {
    ASSERT_TRUE(tmp.WriteFile("dest\\file.txt", "x"));
    ASSERT_TRUE(tmp.MakeDirectory("dest\\Locked"));
    files.Fail(Dest("Locked\\"), CAccessProbe::CreateInFolder, kAccessDenied);
    GroupSpec missingDrive = Group("Drive", "", {});
    missingDrive.subDir = "Q:\\KestPlanTest\\Sub";
    WriteScript({Group("First", "New\\Deeper", {}), Group("Second", "New\\Deeper\\Third", {}),
                 Group("Blocked", "file.txt\\Sub", {}), Group("Locked", "Locked\\Sub", {}),
                 missingDrive});

    const CRunPlan plan = Plan();
    ASSERT_EQ(plan.groups.size(), 5u);
    EXPECT_TRUE(plan.groups[0].destinationUsable);
    EXPECT_EQ(plan.groups[0].levels,
              (std::vector<std::string>{Dest("New\\"), Dest("New\\Deeper\\")}));
    EXPECT_TRUE(plan.groups[1].destinationUsable);
    EXPECT_EQ(plan.groups[1].levels, std::vector<std::string>{Dest("New\\Deeper\\Third\\")});
    struct Row {
        std::size_t group;
        const char* reasonPart;
    };
    const Row rows[] = {{2, "is a file"}, {3, "cannot be created"}, {4, "Q:\\"}};
    for (const Row& row : rows) {
        const CPlannedGroup& group = plan.groups[row.group];
        SCOPED_TRACE(group.name);
        EXPECT_FALSE(group.destinationUsable);
        EXPECT_TRUE(group.levels.empty());
        EXPECT_NE(group.destinationReason.find(row.reasonPart), std::string::npos)
            << group.destinationReason;
    }
    EXPECT_EQ(plan.outcome, CPlanOutcome::Failure);
    EXPECT_EQ(plan.why.find("group Blocked: "), 0u) << plan.why;
    EXPECT_FALSE(tmp.IsDirectory("dest\\New"));
}

// Registry-relative groups: below the location, or the run's own messages when there is none.
TEST_F(RunPlanTest, ResolvesRegistryLocationsAsTheRunDoes) {
    ASSERT_TRUE(tmp.MakeDirectory("dest\\App"));
    ASSERT_TRUE(reg.SetString("App", "Path", Dest("App\\app.exe")));
    ASSERT_TRUE(reg.SetString("Gone", "Path", Dest("Gone\\app.exe")));
    GroupSpec noValue = RelativeGroup("NoValue", "App", "Data\\Sub", {});
    noValue.locRegEntry = "Missing";
    WriteScript({RelativeGroup("Found", "App", "Data\\Sub", {}), noValue,
                 RelativeGroup("NoFolder", "Gone", "Data\\Sub", {})});

    const CRunPlan plan = Plan();
    ASSERT_EQ(plan.groups.size(), 3u);
    EXPECT_TRUE(plan.groups[0].destinationUsable);
    EXPECT_EQ(plan.groups[0].destination, Dest("App\\Data\\Sub\\"));
    EXPECT_EQ(plan.groups[0].levels,
              (std::vector<std::string>{Dest("App\\Data\\"), Dest("App\\Data\\Sub\\")}));
    EXPECT_FALSE(plan.groups[1].destinationUsable);
    EXPECT_EQ(plan.groups[1].destinationReason,
              "Error - Could not locate the required destination directory registry entry.");
    EXPECT_FALSE(plan.groups[2].destinationUsable);
    EXPECT_NE(plan.groups[2].destinationReason.find("is not an existing folder"),
              std::string::npos);
    EXPECT_EQ(reg.OpenKeyCount(), 0);
}

// A group that asks for confirmation takes /DIR, or else its proposed path, as the unattended
// run does; a file that an earlier group installs is replaced, not new.
TEST_F(RunPlanTest, AnswersTheDestinationQuestionAsAnUnattendedRun) {
    WriteSource("a.dll");
    GroupSpec asking = Group("Asking", "Proposed", {"a.dll"});
    asking.confirm = true;
    WriteScript({asking, Group("Again", "Chosen", {"a.dll"})});

    CRunPlan plan = Plan();
    EXPECT_EQ(plan.groups[0].destination, Dest("Proposed\\"));
    plan = Plan(Dest("Chosen"));
    ASSERT_EQ(plan.groups.size(), 2u);
    EXPECT_EQ(plan.groups[0].destination, Dest("Chosen\\"));
    EXPECT_EQ(plan.groups[0].levels, std::vector<std::string>{Dest("Chosen\\")});
    EXPECT_EQ(plan.groups[0].files[0].target, CPlannedTarget::New);
    EXPECT_TRUE(plan.groups[1].levels.empty());
    EXPECT_EQ(plan.groups[1].files[0].target, CPlannedTarget::Replace);
    EXPECT_EQ(plan.groups[1].files[0].targetReason, "the run installs it before");
    EXPECT_EQ(plan.outcome, CPlanOutcome::Success);
}

TEST_F(RunPlanTest, PredictsTheResultInTheRunsOrder) {
    WriteSource("a.dll");
    WriteSource("busy.dll");
    ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\busy.dll", "old"));
    files.Fail(Dest("Prog\\busy.dll"), CAccessProbe::ReplaceTarget, kSharingViolation);
    struct Row {
        const char* what;
        std::vector<GroupSpec> groups;
        CPlanOutcome outcome;
        const char* why;
    };
    const Row rows[] = {
        {"every file can be installed",
         {Group("A", "Prog", {"a.dll"})},
         CPlanOutcome::Success,
         "every group would be installed"},
        {"a file in use",
         {Group("A", "Prog", {"a.dll", "busy.dll"})},
         CPlanOutcome::RestartNeeded,
         "group A, file busy.dll: in use, it would be replaced when Windows restarts"},
        {"a file in use, then a failure",
         {Group("A", "Prog", {"busy.dll"}), Group("B", "Prog", {"none.dll"})},
         CPlanOutcome::Failure,
         "group B, file none.dll: the source is missing; the run would then delete the setup "
         "files"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        WriteScript(row.groups);
        const CRunPlan plan = Plan();
        EXPECT_EQ(plan.outcome, row.outcome);
        EXPECT_EQ(plan.why, row.why);
    }
}

TEST_F(RunPlanTest, NamesTheSetupFilesThatTheCleanUpCouldNotDelete) {
    WriteSource("a.dll");
    WriteSource("kept.dll");
    // A file on a read-only medium, and one that another program holds.
    files.Fail("a.dll", CAccessProbe::ReplaceTarget, kAccessDenied);
    files.Fail("Setup.qsx", CAccessProbe::ReplaceTarget, kSharingViolation);
    WriteScript({Group("A", "Prog", {"a.dll", "kept.dll", "none.dll"})});
    const CRunPlan plan = Plan();
    ASSERT_EQ(plan.setupFilesLeft.size(), 2u);
    EXPECT_EQ(plan.setupFilesLeft[0].name, "a.dll");
    EXPECT_EQ(plan.setupFilesLeft[0].reason,
              ErrorText(CSystemError{kAccessDenied, ""}, CErrorTextForm::OneLine));
    EXPECT_EQ(plan.setupFilesLeft[1].name, "Setup.qsx");
    // What stays does not change the result.
    EXPECT_EQ(plan.outcome, CPlanOutcome::Failure);
    EXPECT_EQ(plan.why.find("group A, file none.dll: the source is missing"), 0u) << plan.why;
}

// A standard user may not ask Windows to replace a file at the next restart: the run would fail.
TEST_F(RunPlanTest, AFileInUseIsBlockedWhereNoReplacementAtRestartMayBeRegistered) {
    if (!reg.Memory()) GTEST_SKIP() << "needs a system key that the user may not write";
    const std::string pendingRenames = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    reg.Memory()->SetString(test::kHkeyLocalMachine, pendingRenames, "Other", "x");
    reg.Memory()->DenyWrite(test::kHkeyLocalMachine, pendingRenames);
    WriteSource("busy.dll");
    ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\busy.dll", "old"));
    files.Fail(Dest("Prog\\busy.dll"), CAccessProbe::ReplaceTarget, kSharingViolation);
    WriteScript({Group("A", "Prog", {"busy.dll"})});

    const CRunPlan plan = Plan();
    const CPlannedFile& file = plan.groups[0].files[0];
    EXPECT_EQ(file.target, CPlannedTarget::Blocked);
    EXPECT_NE(file.targetReason.find("another program is using it"), std::string::npos);
    EXPECT_NE(file.targetReason.find("cannot be registered"), std::string::npos);
    EXPECT_EQ(plan.outcome, CPlanOutcome::Failure);
}

TEST_F(RunPlanTest, TellsWhetherEachStampCanBeWritten) {
    ASSERT_TRUE(reg.CreateKey("Existing"));
    GroupSpec existing = Group("Existing", "Prog", {});
    GroupSpec missing = Group("Missing", "Prog", {});
    missing.regKey = reg.KeyPath("Missing\\Deeper");
    GroupSpec noRoot = Group("NoRoot", "Prog", {});
    noRoot.regKey = "HKEY_NOWHERE\\Software";
    WriteScript({existing, missing, noRoot});

    const CRunPlan plan = Plan();
    ASSERT_EQ(plan.groups.size(), 3u);
    EXPECT_TRUE(plan.groups[0].stamp.writable);
    EXPECT_EQ(plan.groups[0].stamp.reason, "the key exists");
    EXPECT_TRUE(plan.groups[1].stamp.writable);
    EXPECT_EQ(plan.groups[1].stamp.reason, "the key is created below " + reg.KeyPath());
    EXPECT_FALSE(plan.groups[2].stamp.writable);
    EXPECT_NE(plan.groups[2].stamp.reason.find("HKEY_NOWHERE"), std::string::npos);
    // The run goes on without a stamp, so the plan does too.
    EXPECT_EQ(plan.outcome, CPlanOutcome::Success);
    EXPECT_FALSE(reg.KeyExists("Missing"));
    EXPECT_EQ(reg.OpenKeyCount(), 0);
}

TEST_F(RunPlanTest, AStampKeyThatMayNotBeWrittenIsDenied) {
    if (!reg.Memory()) GTEST_SKIP() << "needs a key the user may read but not write";
    ASSERT_TRUE(reg.CreateKey("ReadOnly"));
    reg.Memory()->DenyWrite(reg.Root(), reg.SubKey("ReadOnly"));
    GroupSpec existing = Group("Existing", "Prog", {});
    existing.regKey = reg.KeyPath("ReadOnly");
    GroupSpec below = Group("Below", "Prog", {});
    below.regKey = reg.KeyPath("ReadOnly\\New");
    WriteScript({existing, below});

    const CRunPlan plan = Plan();
    for (const CPlannedGroup& group : plan.groups) {
        SCOPED_TRACE(group.name);
        EXPECT_FALSE(group.stamp.writable);
        EXPECT_FALSE(group.stamp.reason.empty());
    }
}

TEST_F(RunPlanTest, ARefusedScriptIsTheResult) {
    WriteSource("a.dll");
    std::string text = run_test::ScriptText("Builder", {Group("Main", "Prog", {"a.dll"})});
    text.replace(text.find("\tFILES\r\n"), 6, "\tFILEZ");
    ASSERT_TRUE(tmp.WriteFile("setup\\Setup.qsx", text));
    const CRunPlan plan = Plan();
    EXPECT_FALSE(plan.scriptLoaded);
    EXPECT_TRUE(plan.groups.empty());
    EXPECT_EQ(plan.outcome, CPlanOutcome::Failure);
    EXPECT_EQ(plan.why, "Setup.qsx:10: expected \"FILES\"");
}

// A plan of every kind of item leaves the setup folder, the destinations and the registry as
// they were: nothing created, written or deleted, no key created, no key left open.
TEST_F(RunPlanTest, WritesNothing) {
    WriteSource("a.dll");
    WriteSource("b.dll");
    ASSERT_TRUE(tmp.WriteFile("dest\\Prog\\b.dll", "old"));
    ASSERT_TRUE(tmp.SetReadOnly("dest\\Prog\\b.dll", true));
    ASSERT_TRUE(tmp.MakeDirectory("dest\\App"));
    ASSERT_TRUE(reg.SetString("App", "Path", Dest("App\\app.exe")));
    GroupSpec relative = RelativeGroup("Relative", "App", "Data", {"a.dll"});
    relative.regKey = reg.KeyPath("Stamps\\Relative");
    GroupSpec asking = Group("Asking", "Prog", {"a.dll", "b.dll", "none.dll"});
    asking.confirm = true;
    WriteScript({relative, asking, Group("New", "New\\Deeper", {"a.dll"})});
    const std::string before = Snapshot(tmp.NativePath());
    std::string location;
    std::uint32_t type = 0;
    ASSERT_TRUE(reg.GetValue("App", "Path", &type, &location));

    const CRunPlan plan = Plan(Dest("Prog"));
    EXPECT_EQ(plan.groups.size(), 3u);
    EXPECT_EQ(plan.outcome, CPlanOutcome::Failure);

    EXPECT_EQ(Snapshot(tmp.NativePath()), before);
    EXPECT_EQ(reg.WriteCalls(), 0);
    EXPECT_EQ(reg.OpenKeyCount(), 0);
    EXPECT_FALSE(reg.KeyExists("Stamps"));
    EXPECT_FALSE(reg.KeyExists("Asking"));
    std::string after;
    ASSERT_TRUE(reg.GetValue("App", "Path", &type, &after));
    EXPECT_EQ(after, location);
    EXPECT_TRUE(window.Posts().empty());
    EXPECT_TRUE(window.Boxes().empty());
}

// The plan as data: for each setup (one group of one file), the destination as the run resolves
// it, the target's state with the error that the run would report, and the stamp.
TEST_F(RunPlanTest, PlansEachSetupAsData) {
    const std::string longName(256, 'n');
    struct Row {
        const char* what;
        std::string subDir;  // the group's destination
        std::string name;    // its one file
        std::function<void()> arrange;
        bool destinationUsable;
        std::string destination;  // as resolved ("" where the destination is unusable)
        CPlannedTarget target;
        std::uint32_t error;
        std::string regKey;  // "" for the test's own key
        std::string regEntry;
        bool stampWritable;
    };
    const std::string entry = "LastUpdate";
    const Row rows[] = {
        {"new", Dest("New"), "a.dll", [] {}, true, Dest("New\\"), CPlannedTarget::New, 0, "", entry,
         true},
        {"replace", Dest("Old"), "a.dll",
         [&] { ASSERT_TRUE(tmp.WriteFile("dest\\Old\\a.dll", "old")); }, true, Dest("Old\\"),
         CPlannedTarget::Replace, 0, "", entry, true},
        {"read-only replace", Dest("Ro"), "a.dll",
         [&] {
             ASSERT_TRUE(tmp.WriteFile("dest\\Ro\\a.dll", "old"));
             ASSERT_TRUE(tmp.SetReadOnly("dest\\Ro\\a.dll", true));
         },
         true, Dest("Ro\\"), CPlannedTarget::ReadOnlyReplace, 0, "", entry, true},
        {"the setup folder", tmp.Win("setup"), "a.dll", [] {}, true, tmp.Win("setup\\"),
         CPlannedTarget::InPlace, 0, "", entry, true},
        {"a folder at the target", Dest("Dir"), "a.dll",
         [&] { ASSERT_TRUE(tmp.MakeDirectory("dest\\Dir\\a.dll")); }, true, Dest("Dir\\"),
         CPlannedTarget::Blocked, kAccessDenied, "", entry, true},
        {"a device name as a level", Dest("NUL\\Prog"), "a.dll", [] {}, false, "",
         CPlannedTarget::Blocked, 0, "", entry, true},
        {"a .. level", Dest("Up\\Gone\\..\\Prog"), "a.dll", [] {}, true, Dest("Up\\Prog\\"),
         CPlannedTarget::New, 0, "", entry, true},
        {"a name longer than 255", Dest("Long"), longName, [] {}, true, Dest("Long\\"),
         CPlannedTarget::Blocked, kFileNameTooLong, "", entry, true},
        {"a doubled backslash in the key", Dest("Key"), "a.dll", [] {}, true, Dest("Key\\"),
         CPlannedTarget::New, 0, reg.KeyPath("A\\\\B"), entry, false},
        {"a value name of 20,000 characters", Dest("Entry"), "a.dll", [] {}, true, Dest("Entry\\"),
         CPlannedTarget::New, 0, "", std::string(20000, 'e'), false},
    };
    WriteSource("a.dll");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.arrange();
        GroupSpec group = Group("G", "", {row.name});
        group.subDir = row.subDir;
        if (!row.regKey.empty()) group.regKey = row.regKey;
        group.regEntry = row.regEntry;
        WriteScript({group});

        const CRunPlan plan = Plan();
        ASSERT_EQ(plan.groups.size(), 1u);
        const CPlannedGroup& planned = plan.groups[0];
        EXPECT_EQ(planned.destinationUsable, row.destinationUsable) << planned.destinationReason;
        if (row.destinationUsable) {
            EXPECT_EQ(planned.destination, row.destination);
        }
        ASSERT_EQ(planned.files.size(), 1u);
        EXPECT_EQ(planned.files[0].target, row.target) << planned.files[0].targetReason;
        EXPECT_EQ(planned.files[0].error, row.error) << planned.files[0].targetReason;
        EXPECT_EQ(planned.stamp.writable, row.stampWritable) << planned.stamp.reason;
        const bool fails = !row.destinationUsable || row.target == CPlannedTarget::Blocked;
        EXPECT_EQ(plan.outcome, fails ? CPlanOutcome::Failure : CPlanOutcome::Success) << plan.why;
    }
}

// The rules that kestscript check applies to a script hold in the plan, and so in the run: "/"
// separates folders in a file name, every level of a destination and of a file name is a name
// that Windows can create as written, and a registry-relative folder is resolved with its ".."
// levels and never names a drive.
TEST_F(RunPlanTest, TheNameRulesOfTheCheckHoldInThePlan) {
    ASSERT_TRUE(tmp.MakeDirectory("dest\\App"));
    ASSERT_TRUE(reg.SetString("App", "Path", Dest("App\\app.exe")));
    const std::string longName(255, 'n');
    for (const std::string& name : {std::string("sub\\a.dll"), std::string("a.dll"), longName})
        WriteSource(name);
    struct Row {
        const char* what;
        bool relative;                    // subDir is below the registry location dest\App
        std::string subDir;               // the group's SUB_DIR
        std::string name;                 // its one file
        bool usable;                      // the destination
        std::string destination;          // as resolved, when usable
        std::vector<std::string> levels;  // to create, when usable
        std::string targetPath;           // when usable
        CPlannedTarget target;
        std::uint32_t error;
        std::string reasonPart;  // of the destination's reason, or of a blocked file's
    };
    const Row rows[] = {
        {"a slash in a file name",
         false,
         Dest("Slash"),
         "sub/a.dll",
         true,
         Dest("Slash\\"),
         {Dest("Slash\\"), Dest("Slash\\sub\\")},
         Dest("Slash\\sub\\a.dll"),
         CPlannedTarget::New,
         0,
         ""},
        {"a slash in a destination",
         false,
         Dest("Sl/Prog"),
         "a.dll",
         true,
         Dest("Sl\\Prog\\"),
         {Dest("Sl\\"), Dest("Sl\\Prog\\")},
         Dest("Sl\\Prog\\a.dll"),
         CPlannedTarget::New,
         0,
         ""},
        {"a * in a level",
         false,
         Dest("a*b\\Prog"),
         "a.dll",
         false,
         "",
         {},
         "",
         CPlannedTarget::Blocked,
         0,
         "holds \"*\""},
        {"a colon in a level",
         false,
         Dest("a:b"),
         "a.dll",
         false,
         "",
         {},
         "",
         CPlannedTarget::Blocked,
         0,
         "holds \":\""},
        {"a control character in a level",
         false,
         Dest("a\tb"),
         "a.dll",
         false,
         "",
         {},
         "",
         CPlannedTarget::Blocked,
         0,
         "control character"},
        {"a level ending in a dot",
         false,
         Dest("Dot.\\Prog"),
         "a.dll",
         false,
         "",
         {},
         "",
         CPlannedTarget::Blocked,
         0,
         "ends in a dot or a blank"},
        {"a | in a file name",
         false,
         Dest("Bar"),
         "a|b.dll",
         true,
         Dest("Bar\\"),
         {Dest("Bar\\")},
         Dest("Bar\\a|b.dll"),
         CPlannedTarget::Blocked,
         kFileInvalidName,
         "holds \"|\""},
        {"a folder part that no folder can have",
         false,
         Dest("Part"),
         "c?d\\a.dll",
         true,
         Dest("Part\\"),
         {Dest("Part\\")},
         Dest("Part\\c?d\\a.dll"),
         CPlannedTarget::Blocked,
         kFileInvalidName,
         "holds \"?\""},
        {"a file name ending in a blank",
         false,
         Dest("Blank"),
         "a.dll ",
         true,
         Dest("Blank\\"),
         {Dest("Blank\\")},
         Dest("Blank\\a.dll "),
         CPlannedTarget::Blocked,
         kFileInvalidName,
         "ends in a dot or a blank"},
        {"a file name of 255 characters",
         false,
         Dest("Long"),
         longName,
         true,
         Dest("Long\\"),
         {Dest("Long\\")},
         Dest("Long\\" + longName),
         CPlannedTarget::New,
         0,
         ""},
        {"a registry-relative .. level",
         true,
         "..\\Escape",
         "a.dll",
         true,
         Dest("Escape\\"),
         {Dest("Escape\\")},
         Dest("Escape\\a.dll"),
         CPlannedTarget::New,
         0,
         ""},
        {"a registry-relative drive",
         true,
         "C:\\Data",
         "a.dll",
         false,
         "",
         {},
         "",
         CPlannedTarget::Blocked,
         0,
         "names a drive"},
        {"a registry-relative drive-relative path",
         true,
         "D:Data",
         "a.dll",
         false,
         "",
         {},
         "",
         CPlannedTarget::Blocked,
         0,
         "names a drive"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GroupSpec group = row.relative ? RelativeGroup("G", "App", row.subDir, {row.name})
                                       : Group("G", "", {row.name});
        if (!row.relative) group.subDir = row.subDir;
        WriteScript({group});

        const CRunPlan plan = Plan();
        ASSERT_EQ(plan.groups.size(), 1u);
        const CPlannedGroup& planned = plan.groups[0];
        ASSERT_EQ(planned.files.size(), 1u);
        const CPlannedFile& file = planned.files[0];
        EXPECT_EQ(planned.destinationUsable, row.usable) << planned.destinationReason;
        if (row.usable) {
            EXPECT_EQ(planned.destination, row.destination);
            EXPECT_EQ(planned.levels, row.levels);
            EXPECT_EQ(file.targetPath, row.targetPath);
            EXPECT_EQ(file.target, row.target) << file.targetReason;
            EXPECT_EQ(file.error, row.error) << file.targetReason;
        }
        const std::string& reason = row.usable ? file.targetReason : planned.destinationReason;
        EXPECT_NE(reason.find(row.reasonPart), std::string::npos) << reason;
        const bool fails = !row.usable || row.target == CPlannedTarget::Blocked;
        EXPECT_EQ(plan.outcome, fails ? CPlanOutcome::Failure : CPlanOutcome::Success) << plan.why;
    }
}

// A destination must name one place: the current drive's root or a folder of the setup folder is
// never one. The plan refuses it, and the run fails the group without creating anything.
// A sub-folder of the destination that leads to another volume, or that is a link at all: its
// files, and those of the folders to create in it, can neither be renamed into place from the
// private folder nor put back through the levels the books open without following links, and
// the check says so before anything is touched.
TEST_F(RunPlanTest, AFolderTheBooksCannotActInBlocksItsFiles) {
    namespace fs = std::filesystem;
    for (const char* name : {"a.dll", "linked\\b.dll", "linked\\new\\c.dll"}) WriteSource(name);
    const struct {
        const char* what;
        bool link;  // a real folder link, else a folder the test's file system puts on a volume of
                    // its own
        std::uint32_t error;
        const char* reason;
    } rows[] = {
        {"another volume", false, kFileNotSameDevice, "is on another volume than the destination"},
        {"a link on the same volume", true, kFileIsALink, "is a link"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(tmp.Native("dest"));
        ASSERT_TRUE(tmp.MakeDirectory("dest\\Prog"));
        files.otherVolume.clear();
        if (row.link) {
            ASSERT_TRUE(tmp.MakeDirectory("elsewhere"));
            std::error_code linkError;
            fs::create_directory_symlink(tmp.Native("elsewhere"),
                                         tmp.Native("dest\\Prog\\linked"), linkError);
            if (linkError) continue;  // no folder links here (Windows without the right)
        } else {
            ASSERT_TRUE(tmp.MakeDirectory("dest\\Prog\\linked"));
            files.otherVolume = Dest("Prog\\linked");
        }
        WriteScript({Group("Main", "Prog", {"a.dll", "linked\\b.dll", "linked\\new\\c.dll"})});
        const CRunPlan plan = Plan();
        ASSERT_EQ(plan.groups.size(), 1u);
        const CPlannedGroup& group = plan.groups[0];
        EXPECT_EQ(group.files[0].target, CPlannedTarget::New);
        for (const CPlannedFile& file : {group.files[1], group.files[2]}) {
            SCOPED_TRACE(file.name);
            EXPECT_EQ(file.target, CPlannedTarget::Blocked);
            EXPECT_EQ(file.error, row.error);
            EXPECT_NE(file.targetReason.find(row.reason), std::string::npos) << file.targetReason;
        }
        EXPECT_EQ(plan.outcome, CPlanOutcome::Failure);
    }
}

// A group needs room for each file's clusters and for its journal beside them; the journal goes
// when the group ends, the files stay.
TEST_F(RunPlanTest, CountsTheRoomOfTheFilesAndOfEachGroupsJournal) {
    const struct {
        std::uint64_t free;
        std::vector<CPlannedTarget> targets;  // a.dll of group One, then b.dll of group Two
    } rows[] = {
        {3 * 4096, {CPlannedTarget::New, CPlannedTarget::New}},
        {3 * 4096 - 1, {CPlannedTarget::New, CPlannedTarget::Blocked}},
        {2 * 4096 - 1, {CPlannedTarget::Blocked, CPlannedTarget::Blocked}},
    };
    WriteSource("a.dll", std::string(4096, 'a'));
    WriteSource("b.dll", std::string(10, 'b'));
    WriteScript({Group("One", "Prog", {"a.dll"}), Group("Two", "Prog", {"b.dll"})});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.free);
        files.freeBytes = row.free;
        const CRunPlan plan = Plan();
        ASSERT_EQ(plan.groups.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const CPlannedFile& file = plan.groups[i].files[0];
            EXPECT_EQ(file.target, row.targets[i]) << file.name;
            if (file.target == CPlannedTarget::Blocked) {
                EXPECT_EQ(file.error, kFileDiskFull);
            }
        }
    }
}

TEST_F(RunPlanTest, ADestinationThatIsNotFullyQualifiedIsBlocked) {
    WriteSource("a.dll");
    for (const char* path :
         {"\\", "Dir", "Dir\\Sub", "..\\Up", "\\Rooted", "C:Dir", "\\\\server"}) {
        SCOPED_TRACE(path);
        GroupSpec g = Group("Main", "", {"a.dll"});
        g.subDir = path;
        WriteScript({g});
        const CRunPlan plan = Plan();
        ASSERT_EQ(plan.groups.size(), 1u);
        EXPECT_FALSE(plan.groups[0].destinationUsable);
        EXPECT_NE(plan.groups[0].destinationReason.find("is not a full path"), std::string::npos)
            << plan.groups[0].destinationReason;
        EXPECT_EQ(plan.outcome, CPlanOutcome::Failure);
    }
    EXPECT_EQ(FilesIn("setup"), (std::vector<std::string>{"Setup.qsx", "a.dll"}));
}

}  // namespace kest
