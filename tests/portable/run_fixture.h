// What the install-run tests share: a setup folder made current for the test, the script builder,
// a registry of the test's own, and a system whose executable name and version the test chooses.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "support/forwarding_files.h"
#include "support/script_text.h"
#include "support/temp_dir.h"
#include "support/test_registry.h"

namespace kest {

namespace run_test {

using GroupSpec = test::CScriptGroup;
using test::ScriptText;

// The real system services, but with the executable's name and version chosen by the test.
class CFakeModuleSystem : public ISystem {
  public:
    CFakeModuleSystem() : m_real(System()) {}
    std::string ModuleFileName() override { return moduleFileName; }
    bool ModuleProductVersion(std::uint16_t version[4]) override {
        if (!hasVersion) return false;
        for (int i = 0; i < 4; ++i) version[i] = this->version[i];
        return true;
    }
    std::string ErrorText(std::uint32_t code) override { return m_real.ErrorText(code); }
    std::string FormatLocalTime(const char* format) override {
        return m_real.FormatLocalTime(format);
    }
    std::string LocalTimestamp() override { return m_real.LocalTimestamp(); }
    unsigned ActiveCodePage() override { return m_real.ActiveCodePage(); }
    bool AnsiToWide(const std::string& ansi, std::u16string& wide) override {
        return m_real.AnsiToWide(ansi, wide);
    }
    bool WideToAnsi(const std::u16string& wide, std::string& ansi) override {
        return m_real.WideToAnsi(wide, ansi);
    }
    // Pauses are recorded, not waited for.
    void Pause(unsigned milliseconds) override { pauses.push_back(milliseconds); }
    std::string AccountName() override { return account; }
    std::string OperatingSystemVersion() override { return osVersion; }
    std::string CurrentDirectory() override { return m_real.CurrentDirectory(); }
    CResult ChangeCurrentDirectory(const std::string& path) override {
        return m_real.ChangeCurrentDirectory(path);
    }
    bool HasInteractiveDesktop() override { return interactive; }
    // Events are recorded, not written.
    bool ReportApplicationEvent(const std::string& source, CEventType type, std::uint32_t eventId,
                                const std::string& text) override {
        events.push_back({source, type, eventId, text});
        return true;
    }

    struct Event {
        std::string source;
        CEventType type;
        std::uint32_t id;
        std::string text;
    };

    std::string moduleFileName = "D:\\Apps\\Finisher.exe";
    bool hasVersion = true;
    std::uint16_t version[4] = {1, 0, 0, 1};
    std::vector<unsigned> pauses;
    std::string account = "HOST\\tester";
    std::string osVersion = "Windows 10.0.19045";
    bool interactive = true;
    std::vector<Event> events;

  private:
    ISystem& m_real;
};

// A setup folder ("setup", made the current directory) and a folder for destinations ("dest")
// in a fresh temporary folder, with the test's own registry and a chosen executable name.
class RunTest : public ::testing::Test {
  protected:
    RunTest() : m_system(), m_scope(nullptr, nullptr, &m_system) {
        m_previousDir = std::filesystem::current_path();
        tmp.MakeDirectory("setup");
        tmp.MakeDirectory("dest");
        std::filesystem::current_path(tmp.Native("setup"));
    }
    ~RunTest() override {
        std::error_code ec;
        std::filesystem::current_path(m_previousDir, ec);
    }

    void WriteScript(const std::vector<GroupSpec>& groups, const std::string& creator = "Builder") {
        ASSERT_TRUE(tmp.WriteFile("setup\\Setup.qsx", ScriptText(creator, groups)));
    }
    void WriteSource(const std::string& name, const std::string& contents = "") {
        ASSERT_TRUE(
            tmp.WriteFile("setup\\" + name, contents.empty() ? "data of " + name : contents));
    }
    // One absolute group "Main" of `files` into `subDir`, stamped under `regKey`.
    static GroupSpec OneGroup(const std::string& subDir, std::vector<std::string> files,
                              const std::string& regKey) {
        GroupSpec g;
        g.subDir = subDir;
        g.files = std::move(files);
        g.regKey = regKey;
        return g;
    }
    std::string Dest(const std::string& below) const { return tmp.Win("dest\\" + below); }
    // Contents of a file below "dest", or "<missing>".
    std::string DestFile(const std::string& relative) const {
        std::string contents;
        return tmp.ReadFile("dest\\" + relative, &contents) ? contents : "<missing>";
    }
    // The files left in a folder below the temporary folder, sorted.
    std::vector<std::string> FilesIn(const std::string& relative) const {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(tmp.Native(relative), ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            names.push_back(it->path().filename().string());
        }
        if (ec) names.push_back("<no folder>");
        std::sort(names.begin(), names.end());
        return names;
    }

    test::CTempDir tmp;
    test::CTestRegistry reg;
    CFakeModuleSystem m_system;

  private:
    CScopedPlatform m_scope;
    std::filesystem::path m_previousDir;
};

// A target that another program holds open: the replacement fails with the given error for as
// many tries as the program holds it; its replacement at the next restart is recorded (and may
// be refused).
class CBusyTargetFiles : public test::CForwardingFiles {
  public:
    CResult MoveReplace(const std::string& from, const std::string& to) override {
        if (to == "~kstclean") return m_real.MoveReplace(from, to);  // the clean-up marker's
        ++moveTries;
        if (busyTries < 0 || moveTries <= busyTries) {
            return CResult::Failure(busyError, "fake");
        }
        return m_real.MoveReplace(from, to);
    }
    // Recorded, and added to the list of pending renames: as Windows adds it to the test's own
    // registry (`listInRegistry`, natively), or by the system itself (under Wine, in the test
    // prefix), in which case the list is put back as it was when the object goes.
    CResult ReplaceAtRestart(const std::string& from, const std::string& to) override {
        scheduled.push_back(from + " -> " + to);
        if (refuseRestart) {
            return CResult::Failure(kFileAccessDenied, "fake");
        }
        if (listInRegistry) {
            AppendPendingRename(u"\\??\\" + Wide(from), u"!\\??\\" + Wide(to));
            return CResult();
        }
        SaveList();
        return m_real.ReplaceAtRestart(from, to);
    }
    CResult DeleteAtRestart(const std::string& path) override {
        if (listInRegistry) {
            AppendPendingRename(u"\\??\\" + Wide(path), u"");
            return CResult();
        }
        SaveList();
        return m_real.DeleteAtRestart(path);
    }
    std::string ProgramUsing(const std::string&) override { return "Viewer"; }

    ~CBusyTargetFiles() override {
        if (!m_saved) return;
        RegKey key = kNoKey;
        IRegistry& registry = Registry();
        if (registry.CreateKey(kMachine, kSessionManager, &key) != kRegSuccess) return;
        if (m_savedExists) {
            EXPECT_EQ(registry.SetWideValue(key, kValue, m_savedType, m_savedBytes), kRegSuccess);
        } else {
            BestEffort(registry.DeleteValue(key, kValue) == kRegSuccess);
        }
        registry.CloseKey(key);
    }

    int busyTries = -1;  // -1: held for the whole run
    std::uint32_t busyError = 32;
    bool refuseRestart = false;
#ifdef _WIN32
    bool listInRegistry = false;
#else
    bool listInRegistry = true;
#endif
    int moveTries = 0;
    std::vector<std::string> scheduled;

  private:
    static std::u16string Wide(const std::string& text) {
        std::u16string wide;
        EXPECT_TRUE(System().AnsiToWide(text, wide));
        return wide;
    }
    static void AppendPendingRename(const std::u16string& from, const std::u16string& to) {
        IRegistry& registry = Registry();
        RegKey key = kNoKey;
        ASSERT_EQ(registry.CreateKey(kMachine, kSessionManager, &key), kRegSuccess);
        std::string list;
        std::uint32_t type = 0;
        if (registry.QueryWideValue(key, kValue, list, type) == kRegSuccess && list.size() >= 2) {
            list.resize(list.size() - 2);  // the list's closing empty string
        }
        for (const std::u16string& text : {from, to}) {
            for (char16_t c : text) {
                list += static_cast<char>(c & 0xFF);
                list += static_cast<char>(c >> 8);
            }
            list += std::string(2, '\0');
        }
        list += std::string(2, '\0');
        EXPECT_EQ(registry.SetWideValue(key, kValue, 7, list), kRegSuccess);
        registry.CloseKey(key);
    }
    // The list before the first entry that the system adds.
    void SaveList() {
        if (m_saved) return;
        m_saved = true;
        RegKey key = kNoKey;
        IRegistry& registry = Registry();
        if (registry.OpenKeyForRead(kMachine, kSessionManager, &key) != kRegSuccess) return;
        m_savedExists =
            registry.QueryWideValue(key, kValue, m_savedBytes, m_savedType) == kRegSuccess;
        registry.CloseKey(key);
    }
    bool m_saved = false;
    bool m_savedExists = false;
    std::string m_savedBytes;
    std::uint32_t m_savedType = 0;
    static constexpr RegKey kMachine = 0x80000002u;  // HKEY_LOCAL_MACHINE
    static constexpr const char* kValue = "PendingFileRenameOperations";
    static constexpr const char* kSessionManager =
        "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
};

}  // namespace run_test

}  // namespace kest
