// Prepared setup folders for the end-to-end runs: a script, the files it lists, and the checks
// on what the program left behind (files, registry stamps).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/script_text.h"

namespace kest {

namespace e2e {

// One file group of a generated script.
using CGroupSpec = test::CScriptGroup;
using test::ScriptText;

// A folder of its own for one scenario, emptied when made.
class CSetupFolder {
  public:
    CSetupFolder(const std::string& root, const std::string& name);

    const std::string& Path() const { return m_path; }
    // A path inside the scenario's folder (not the setup folder itself).
    std::string Inside(const std::string& relative) const { return m_base + "\\" + relative; }

    void WriteScript(const std::vector<CGroupSpec>& groups);
    // A source file of `size` bytes whose content depends on its name.
    void WriteSource(const std::string& name, std::size_t size);

  private:
    std::string m_base;  // the scenario's folder
    std::string m_path;  // its setup folder, where the program runs
};

// File helpers.
bool FileExists(const std::string& path);
// Throws when the file cannot be written.
void WriteWholeFile(const std::string& path, const std::string& contents);
bool ReadFileBytes(const std::string& path, std::string& contents);
std::string ExpectedSourceContent(const std::string& name, std::size_t size);
bool RemoveTree(const std::string& path);
bool MakeDirectories(const std::string& path);

// Registry under the throw-away key HKCU\Software\KestUnpackE2E.
extern const char* const kTestKey;  // "Software\\KestUnpackE2E"
void ResetTestKey();
bool ReadStamp(const std::string& subKey, const std::string& name, std::string& value);
bool WriteString(const std::string& subKey, const std::string& name, const std::string& value);
// "HH:MM DD-MM-YYYY".
bool LooksLikeStamp(const std::string& value);

}  // namespace e2e

}  // namespace kest
