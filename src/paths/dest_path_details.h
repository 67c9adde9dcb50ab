// Where a file group's files go: a directory written in the script (absolute kind) or a
// directory below a location that another application keeps in the registry (relative kind).
#pragma once

#include <string>
#include <vector>

namespace kest {

// Sentinel of GetPath/LookupRegistryLocation: no usable directory.
extern const char* const PATH_ERROR;

// Which of the two kinds a destination is: CAbsolutePathDetails or CRelativePathDetails.
enum class CDestKind {
    Absolute,  // a directory written in the script
    Relative,  // a directory below a location that the registry keeps
};

class CDestPathDetails {
  public:
    explicit CDestPathDetails(std::string subDir);
    virtual ~CDestPathDetails();

    virtual CDestKind Kind() const = 0;

    virtual std::string GetPath() = 0;
    virtual bool ConfirmPath() = 0;

    std::string GetUserPath() const { return m_userPath; }
    void SetPath(const std::string& path);
    std::string GetSubDir() const { return m_subDir; }
    void SetSubDir(const std::string& dir);

  private:
    std::string m_subDir;
    std::string m_userPath;
};

class CAbsolutePathDetails : public CDestPathDetails {
  public:
    CAbsolutePathDetails(bool confirmPath, std::string subDir);

    CDestKind Kind() const override { return CDestKind::Absolute; }

    std::string GetPath() override;
    bool ConfirmPath() override { return m_confirmPath; }
    void SetConfirmPath(bool confirm) { m_confirmPath = confirm; }

  private:
    bool m_confirmPath;
};

class CRelativePathDetails : public CDestPathDetails {
  public:
    CRelativePathDetails(std::string locRegKey, std::string locRegEntry, std::string subDir);

    CDestKind Kind() const override { return CDestKind::Relative; }

    std::string GetPath() override;
    bool ConfirmPath() override { return false; }

    void SetLocRegKey(std::string key) { m_locRegKey = std::move(key); }
    void SetLocRegEntry(std::string entry) { m_locRegEntry = std::move(entry); }
    std::string GetLocRegKey() const { return m_locRegKey; }
    std::string GetLocRegEntry() const { return m_locRegEntry; }

    // The directory of the file whose path the registry value holds, ending in a backslash,
    // or PATH_ERROR.
    std::string LookupRegistryLocation() const;

  private:
    std::string m_locRegKey;
    std::string m_locRegEntry;
};

// The levels of `path`: every prefix that ends in a backslash, from the left; none that ends at
// the first character, and for a UNC path none up to its share (a server or share is never made).
std::vector<std::string> DirectoryChainLevels(const std::string& path);

}  // namespace kest
