// The setup script class: loads "Setup.qsx" into the record list. The parts that every script
// shares (header, separator lines, the sequence of groups) are read here; the body of a group
// is read by the implementation (CClientKestScript), which also writes groups back.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "script/kest_files_record.h"
#include "script/script_diagnostic.h"

namespace kest {

class CKestScript {
  public:
    CKestScript() = default;
    virtual ~CKestScript();
    CKestScript(const CKestScript&) = delete;
    CKestScript& operator=(const CKestScript&) = delete;

    // Reads the body of the group named `groupName` and the separator line after it; null when
    // any of it is missing or malformed.
    virtual std::unique_ptr<CKestFilesRecord> ReadFilesRecord(std::string_view text,
                                                              const std::string& groupName,
                                                              int& cursor) = 0;
    // Appends the lines of one group, then a separator line.
    virtual void WriteFilesRecord(const CKestFilesRecord* record, std::string& text) = 0;
    // Reduces a path to the text after its last backslash.
    virtual void StripToFileName(std::string& path) = 0;

    // True: `records` holds a new list (possibly empty) and `creator` the header's value.
    // False: the caller owns nothing. A list created during the call is destroyed and
    // `records` reset to null; a failure before that (unreadable file, bad header, no
    // separator line) leaves `records` untouched. `creator` is written once the header line
    // has been read ("ERROR" when it is missing or malformed). Never throws.
    bool LoadScript(const std::string& fileName, std::string& creator,
                    std::unique_ptr<CKestFilesRecordList>& records);
    // As LoadScript, on a file's whole text already read (NUL bytes included): for text that
    // comes from elsewhere than a file, such as standard input.
    bool LoadScriptText(std::string_view text, std::string& creator,
                        std::unique_ptr<CKestFilesRecordList>& records);
    // As LoadScript, on text that ends at its first NUL byte, starting at `cursor`.
    bool ParseScript(const char* text, int cursor, std::string& creator,
                     std::unique_ptr<CKestFilesRecordList>& records);

    // The file's text up to its first NUL byte; empty when it cannot be opened or read.
    static std::string ReadFileToString(const std::string& fileName);

    // Where LoadScript and ParseScript say why they rejected a script (null: nowhere).
    void SetDiagnostic(CScriptDiagnostic* diagnostic) { m_diagnostic = diagnostic; }

  protected:
    // Records what the line starting at `lineStart` should have been, unless a more precise
    // note was already taken for this parse.
    void NoteExpected(std::string_view text, int lineStart, std::string_view expected) const;
    // Records what is wrong with the line starting at `lineStart`, unless a note was already
    // taken for this parse.
    void NoteProblem(std::string_view text, int lineStart, std::string_view problem) const;
    // As NoteExpected for a value line with `keyword`; mentions the reserved value "ERROR" when
    // the line held it.
    void NoteExpectedValue(std::string_view text, int lineStart, std::string_view keyword,
                           std::string_view placeholder) const;

  private:
    // The whole file's text: a NUL byte anywhere rejects it.
    bool ParseFileText(std::string_view text, std::string& creator,
                       std::unique_ptr<CKestFilesRecordList>& records);
    bool ParseText(std::string_view text, int cursor, std::string& creator,
                   std::unique_ptr<CKestFilesRecordList>& records);
    void ResetDiagnostic() const;
    // The note of NoteExpected and NoteProblem, and its column; a fault in the file's form
    // (line ends, byte-order mark) found on that line replaces the problem.
    void Note(std::string_view text, int lineStart, std::string_view expected,
              std::string_view problem) const;

    CScriptDiagnostic* m_diagnostic = nullptr;
};

}  // namespace kest
