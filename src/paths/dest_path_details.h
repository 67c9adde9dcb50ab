// Where a file group's files go: a directory written in the script (absolute kind) or a
// directory below a location that another application keeps in the registry (relative kind).
#pragma once

#include <string>

// Sentinel of GetPath/LookupRegistryLocation: no usable directory.
extern const char* const PATH_ERROR;

class CDestPathDetails {
  public:
    explicit CDestPathDetails(std::string subDir);
    virtual ~CDestPathDetails();

    virtual bool ValidatePath() = 0;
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

    bool ValidatePath() override;
    std::string GetPath() override;
    bool ConfirmPath() override { return m_confirmPath; }
    void SetConfirmPath(bool confirm) { m_confirmPath = confirm; }

  private:
    bool m_confirmPath;
};

class CRelativePathDetails : public CDestPathDetails {
  public:
    CRelativePathDetails(std::string locRegKey, std::string locRegEntry, std::string subDir);

    bool ValidatePath() override;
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

// Creates, from the left, every directory named by a prefix of `path` that ends in a backslash.
bool CreateDirectoryChain(const std::string& path);
