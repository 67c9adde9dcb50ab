// The script's group reader and writer.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "paths/dest_path_details.h"
#include "script/kest_script.h"
#include "text/mbcs_search.h"

namespace kest {

class CClientKestScript : public CKestScript {
  public:
    std::unique_ptr<CKestFilesRecord> ReadFilesRecord(std::string_view text,
                                                      const std::string& groupName,
                                                      int& cursor) override;
    void WriteFilesRecord(const CKestFilesRecord* record, std::string& text) override;
    void StripToFileName(std::string& path) override;

    // Reader: each reads its block from the cursor and returns false when a line is missing or
    // malformed.
    bool ReadGroupBody(std::string_view text, int& cursor, CKestFilesRecord& record);
    bool ReadRelativePath(std::string_view text, int& cursor, CRelativePathDetails& details);
    bool ReadAbsolutePath(std::string_view text, int& cursor, CAbsolutePathDetails& details);
    bool ReadFileList(std::string_view text, int& cursor, std::vector<std::string>& files);
    bool ReadLastUpdateEntry(std::string_view text, int& cursor, std::string& regEntry,
                             std::string& regKey);

    // Writer: each appends its lines to `text`. The record must have its details attached.
    void WriteGroup(const CKestFilesRecord* record, std::string& text);
    void WriteValueLine(const std::string& indentation, std::string_view keyword,
                        const std::string& value, std::string& text);
    void WriteRelativePath(CRelativePathDetails* details, const std::string& indentation,
                           std::string& text);
    void WriteAbsolutePath(CAbsolutePathDetails* details, const std::string& indentation,
                           std::string& text);
    void WriteLastUpdateEntry(const std::string& entry, const std::string& key,
                              const std::string& indentation, std::string& text);

  private:
    // Reads the next line, which must be exactly `word`.
    bool ReadWord(std::string_view text, int& cursor, std::string_view word,
                  const CMbcsSearch& search);
    bool ReadOpenBrace(std::string_view text, int& cursor, const CMbcsSearch& search);
    bool ReadCloseBrace(std::string_view text, int& cursor, const CMbcsSearch& search);
    // Reads the value of the next line; false (and a note) when the line is not `keyword`'s.
    bool ReadValue(std::string_view text, int& cursor, std::string_view keyword,
                   std::string_view placeholder, const CMbcsSearch& search,
                   std::string_view& value);
};

}  // namespace kest
