// Builds setup-script text for tests: one description per file group, written as the reader
// accepts it (CR LF line ends, one TAB per level). Header-only and free of the test framework,
// so that the end-to-end driver uses it too.
#pragma once

#include <string>
#include <vector>

namespace kest::test {

struct CScriptGroup {
    std::string name = "Main";
    bool relative = false;
    std::string subDir;       // the absolute directory, or the path below the registry location
    std::string locRegKey;    // relative kind
    std::string locRegEntry;  // relative kind
    bool confirm = false;     // absolute kind
    std::vector<std::string> files;
    std::string regKey;
    std::string regEntry = "LastUpdate";
};

inline std::string ScriptText(const std::string& creator, const std::vector<CScriptGroup>& groups) {
    const std::string separator(70, '/');
    std::string s = "CREATING_APPLICATION = [" + creator + "]\r\n" + separator + "\r\n";
    for (const CScriptGroup& g : groups) {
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

}  // namespace kest::test
