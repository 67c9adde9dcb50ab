// A fresh, empty folder for one test, removed with everything in it (read-only files too) when
// the object goes. It gives each path in two forms: the native one, for the test's own checks
// with std::filesystem, and the Windows one, as the program is handed it:
//   on Windows: a folder under %TEMP%, both forms alike ("C:\users\me\Temp\kest-1a2b\x");
//   natively:   a folder under /tmp, "/tmp/kest-1a2b/x" and "Z:\tmp\kest-1a2b\x" (Z: is the
//               POSIX platform's default drive for "/").
#pragma once

#include <string>

namespace kest::test {

class CTempDir {
  public:
    CTempDir();  // fails the current test (ADD_FAILURE) when no folder can be made
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    // The folder itself, without a trailing separator.
    const std::string& NativePath() const { return m_native; }
    const std::string& WinPath() const { return m_win; }
    // A path below the folder; `relative` uses backslashes ("a\b.txt"), "" gives the folder.
    std::string Native(const std::string& relative) const;
    std::string Win(const std::string& relative) const;

    // Small file helpers on native paths below the folder (parent folders are created).
    bool WriteFile(const std::string& relative, const std::string& contents) const;
    bool ReadFile(const std::string& relative, std::string* contents) const;
    bool IsFile(const std::string& relative) const;
    bool IsDirectory(const std::string& relative) const;
    bool MakeDirectory(const std::string& relative) const;
    // Makes a file read-only (clears the owner's write bit; on Windows that sets the attribute).
    bool SetReadOnly(const std::string& relative, bool readOnly) const;

  private:
    std::string m_native;
    std::string m_win;
};

}  // namespace kest::test
