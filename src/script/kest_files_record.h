// One file group of the setup script: its name, where its files go, the files, and where the
// install run stamps the time of the update.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "paths/dest_path_details.h"

namespace kest {

class CKestFilesRecord {
  public:
    explicit CKestFilesRecord(std::string groupName);
    virtual ~CKestFilesRecord();
    CKestFilesRecord(const CKestFilesRecord&) = delete;
    CKestFilesRecord& operator=(const CKestFilesRecord&) = delete;

    std::string GetGroupName() const { return m_groupName; }
    CDestPathDetails* GetDetails() const { return m_details.get(); }
    // The reader attaches them exactly once per record.
    void AttachDetails(std::unique_ptr<CDestPathDetails> details) {
        m_details = std::move(details);
    }
    std::string GetRegEntry() const { return m_regEntry; }
    std::string GetRegKey() const { return m_regKey; }
    std::vector<std::string>& GetFiles() { return m_files; }
    const std::vector<std::string>& GetFiles() const { return m_files; }
    void SetRegEntry(std::string entry) { m_regEntry = std::move(entry); }
    void SetRegKey(std::string key) { m_regKey = std::move(key); }

  private:
    std::string m_groupName;
    std::unique_ptr<CDestPathDetails> m_details;
    std::string m_regEntry;
    std::string m_regKey;
    // In script order, duplicates kept. A vector rather than a list: a script of a million file
    // names then loads in three quarters of the memory (no list node per name).
    std::vector<std::string> m_files;
};

// The records of a script in script order. It owns them: destroying the list destroys them.
using CKestFilesRecordList = std::vector<std::unique_ptr<CKestFilesRecord>>;

}  // namespace kest
