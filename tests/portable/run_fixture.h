// What the install-run tests share: a setup folder made current for the test, a script builder,
// a registry of the test's own, and a system whose executable name and version the test chooses.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/temp_dir.h"
#include "support/test_registry.h"

namespace run_test {

struct GroupSpec {
    std::string name = "Main";
    bool relative = false;
    std::string subDir;  // the absolute directory, or the path below the registry location
    std::string locRegKey;
    std::string locRegEntry;
    bool confirm = false;
    std::vector<std::string> files;
    std::string regKey;
    std::string regEntry = "LastUpdate";
};

inline std::string ScriptText(const std::string& creator, const std::vector<GroupSpec>& groups) {
    const std::string separator(70, '/');
    std::string s = "CREATING_APPLICATION = [" + creator + "]\r\n" + separator + "\r\n";
    for (const GroupSpec& g : groups) {
        s += "FILE_GROUP [" + g.name + "]\r\n{\r\n";
        s += "\tSUB_DIR = [" + g.subDir + "]\r\n";
        if (g.relative) {
            s += "\tRELATIVE_PATH\r\n\t{\r\n";
            s += "\t\tLOC_REG_KEY = [" + g.locRegKey + "]\r\n";
            s += "\t\tLOC_REG_ENTRY = [" + g.locRegEntry + "]\r\n\t}\r\n";
        } else {
            s += "\tABSOLUTE_PATH\r\n\t{\r\n";
            s += std::string("\t\tCLIENT_CONFIRM_PATH = [") + (g.confirm ? "TRUE" : "FALSE") +
                 "]\r\n\t}\r\n";
        }
        s += "\tFILES\r\n\t{\r\n";
        for (const std::string& f : g.files) s += "\t\t[" + f + "]\r\n";
        s += "\t}\r\n\tLAST_UPDATE_ENTRY\r\n\t{\r\n";
        s += "\t\tREG_KEY[" + g.regKey + "]\r\n\t\tREG_ENTRY[" + g.regEntry + "]\r\n\t}\r\n";
        s += "}\r\n" + separator + "\r\n";
    }
    return s;
}

// The real system services, but with the executable's name and version chosen by the test.
class CFakeModuleSystem : public kest::ISystem {
  public:
    CFakeModuleSystem() : m_real(kest::System()) {}
    std::string ModuleFileName() override { return moduleFileName; }
    bool ModuleProductVersion(std::uint16_t version[4]) override {
        if (!hasVersion) return false;
        for (int i = 0; i < 4; ++i) version[i] = this->version[i];
        return true;
    }
    std::uint32_t LastError() override { return m_real.LastError(); }
    void SetLastErrorCode(std::uint32_t code) override { m_real.SetLastErrorCode(code); }
    std::string ErrorText(std::uint32_t code) override { return m_real.ErrorText(code); }
    std::string FormatLocalTime(const char* format) override {
        return m_real.FormatLocalTime(format);
    }
    unsigned ActiveCodePage() override { return m_real.ActiveCodePage(); }

    std::string moduleFileName = "D:\\Apps\\Finisher.exe";
    bool hasVersion = true;
    std::uint16_t version[4] = {1, 0, 0, 1};

  private:
    kest::ISystem& m_real;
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

    kest_test::CTempDir tmp;
    kest_test::CTestRegistry reg;
    CFakeModuleSystem m_system;

  private:
    kest::CScopedPlatform m_scope;
    std::filesystem::path m_previousDir;
};

}  // namespace run_test
