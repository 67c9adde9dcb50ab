// Script texts shared by the script tests: the two-group example in the writer's layout, and
// small helpers to derive malformed variants from it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "text/mbcs_search.h"

namespace kest {

namespace script_test {

inline const std::string kSeparator(70, '/');

// Header and separator, as a producer writes them before the first group.
inline std::string Header(const std::string& creator = "Packager") {
    return "CREATING_APPLICATION = [" + creator + "]\r\n" + kSeparator + "\r\n";
}

// The groups of the example without the header: what WriteFilesRecord gives back (but for the
// trailing backslash the reader adds to SUB_DIR).
inline std::string ExampleGroups(const std::string& viewerSubDir = "Viewer",
                                 const std::string& sharedSubDir = "D:\\Shared") {
    return "FILE_GROUP [Viewer]\r\n"
           "{\r\n"
           "\tSUB_DIR = [" +
           viewerSubDir +
           "]\r\n"
           "\tRELATIVE_PATH\r\n"
           "\t{\r\n"
           "\t\tLOC_REG_KEY = [HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Main]\r\n"
           "\t\tLOC_REG_ENTRY = [InstallPath]\r\n"
           "\t}\r\n"
           "\tFILES\r\n"
           "\t{\r\n"
           "\t\t[view.exe]\r\n"
           "\t\t[view.hlp]\r\n"
           "\t}\r\n"
           "\tLAST_UPDATE_ENTRY\r\n"
           "\t{\r\n"
           "\t\tREG_KEY[HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Viewer]\r\n"
           "\t\tREG_ENTRY[LastUpdate]\r\n"
           "\t}\r\n"
           "}\r\n" +
           kSeparator + "\r\n" +
           "FILE_GROUP [Shared]\r\n"
           "{\r\n"
           "\tSUB_DIR = [" +
           sharedSubDir +
           "]\r\n"
           "\tABSOLUTE_PATH\r\n"
           "\t{\r\n"
           "\t\tCLIENT_CONFIRM_PATH = [TRUE]\r\n"
           "\t}\r\n"
           "\tFILES\r\n"
           "\t{\r\n"
           "\t\t[common.dll]\r\n"
           "\t}\r\n"
           "\tLAST_UPDATE_ENTRY\r\n"
           "\t{\r\n"
           "\t\tREG_KEY[HKEY_CURRENT_USER\\Software\\Example\\Shared]\r\n"
           "\t\tREG_ENTRY[LastUpdate]\r\n"
           "\t}\r\n"
           "}\r\n" +
           kSeparator + "\r\n";
}

// The 40 lines of the example script.
inline std::string TwoGroupExample() { return Header() + ExampleGroups(); }

// `text` with the first occurrence of `from` replaced; fails the test when there is none.
inline std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "no \"" << from << "\" in the script";
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Reads script text in the given code page for as long as it lives.
class CScopedCodePage {
  public:
    explicit CScopedCodePage(unsigned codePage) { SetScriptCodePage(codePage); }
    ~CScopedCodePage() { ClearScriptCodePage(); }
    CScopedCodePage(const CScopedCodePage&) = delete;
    CScopedCodePage& operator=(const CScopedCodePage&) = delete;
};

}  // namespace script_test

}  // namespace kest
