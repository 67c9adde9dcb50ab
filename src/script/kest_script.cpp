#include "script/kest_script.h"

#include <climits>
#include <cstring>
#include <utility>

#include "platform/platform.h"
#include "script/script_keywords.h"
#include "script/script_scanning.h"
#include "script/script_text_form.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

// The file's whole text, NUL bytes included. False when it cannot be opened or read.
CResult ReadScriptFile(const std::string& fileName, std::string& text) {
    const CResult read = Files().ReadWholeFile(fileName, text);
    if (!read) text.clear();
    return read;
}

}  // namespace

CKestScript::~CKestScript() = default;

std::string CKestScript::ReadFileToString(const std::string& fileName) {
    std::string text;
    BestEffort(ReadScriptFile(fileName, text));  // an unreadable file reads as the empty text
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

bool CKestScript::LoadScript(const std::string& fileName, std::string& creator,
                             std::unique_ptr<CKestFilesRecordList>& records) {
    try {
        ResetDiagnostic();
        std::string text;
        const CResult read = ReadScriptFile(fileName, text);
        if (!read && m_diagnostic) {
            m_diagnostic->unreadable = true;
            m_diagnostic->readError = read.Error();
        }
        // An unreadable file reads as the empty text, which lacks its header line.
        return ParseFileText(text, creator, records);
    } catch (...) {
        // Out of memory before the record list existed: nothing to clean up.
        if (m_diagnostic) m_diagnostic->outOfMemory = true;
        return false;
    }
}

bool CKestScript::LoadScriptText(std::string_view text, std::string& creator,
                                 std::unique_ptr<CKestFilesRecordList>& records) {
    try {
        ResetDiagnostic();
        return ParseFileText(text, creator, records);
    } catch (...) {
        if (m_diagnostic) m_diagnostic->outOfMemory = true;
        return false;
    }
}

bool CKestScript::ParseFileText(std::string_view text, std::string& creator,
                                std::unique_ptr<CKestFilesRecordList>& records) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return ParseText(text, 0, creator, records);

    // A NUL byte is no part of a text file: the script is rejected wherever it stands, so
    // that nothing after it is silently left out. A fault before it is named first.
    const bool parsed = ParseText(text.substr(0, nul), 0, creator, records);
    if (parsed) records.reset();
    if (!m_diagnostic) return false;
    if (IsUtf16Text(text)) {
        // Every other byte is NUL: the file's encoding is the mistake, not a line of it.
        *m_diagnostic = CScriptDiagnostic();
        m_diagnostic->line = 1;
        m_diagnostic->column = 1;
        m_diagnostic->problem = "the file is UTF-16: save it in the ANSI code page";
        return false;
    }
    const int nulLine = static_cast<int>(CMbcsSearch::Active().CountCrLf(text, nul)) + 1;
    if (parsed || m_diagnostic->line == 0 || m_diagnostic->line >= nulLine) {
        // Neither CR nor LF is ever the trail byte of a double-byte character.
        const std::size_t lineEnd =
            nul == 0 ? std::string_view::npos : text.rfind(LINE_END, nul - 1);
        const std::size_t lineStart = lineEnd == std::string_view::npos ? 0 : lineEnd + 2;
        *m_diagnostic = CScriptDiagnostic();
        m_diagnostic->line = nulLine;
        m_diagnostic->column = static_cast<int>(nul - lineStart) + 1;
        m_diagnostic->problem = "NUL byte in the script";
    }
    return false;
}

bool CKestScript::ParseScript(const char* text, int cursor, std::string& creator,
                              std::unique_ptr<CKestFilesRecordList>& records) {
    try {
        ResetDiagnostic();
        return ParseText(text ? std::string_view(text) : std::string_view(), cursor, creator,
                         records);
    } catch (...) {
        if (m_diagnostic) m_diagnostic->outOfMemory = true;
        return false;
    }
}

bool CKestScript::ParseText(std::string_view text, int cursor, std::string& creator,
                            std::unique_ptr<CKestFilesRecordList>& records) {
    // The cursor is an int: longer texts cannot be read.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        if (m_diagnostic) m_diagnostic->tooLarge = true;
        return false;
    }
    if (cursor < 0 || static_cast<std::size_t>(cursor) > text.size()) return false;
    const CMbcsSearch search = CMbcsSearch::Active();

    int lineStart = cursor;
    creator =
        std::string(script_scan::NextKeywordValue(text, KEY_CREATING_APPLICATION, cursor, search));
    if (cursor == -1) {
        NoteExpectedValue(text, lineStart, KEY_CREATING_APPLICATION, "application");
        return false;
    }
    lineStart = cursor;
    script_scan::NextLine(text, cursor, search);
    if (cursor == -1) {
        NoteExpected(text, lineStart, "a separator line ending in CR LF");
        return false;
    }

    records = std::make_unique<CKestFilesRecordList>();
    try {
        for (;;) {
            lineStart = cursor;
            const std::string_view line = script_scan::NextUnindentedLine(text, cursor, search);
            if (cursor == -1) return true;  // no further line: the script is complete
            std::string_view name;
            if (!script_scan::FindBracketedValue(line, KEY_FILE_GROUP, search, name) ||
                name == SCAN_FAILURE_MARK) {
                NoteExpectedValue(text, lineStart, KEY_FILE_GROUP, "group name");
                break;
            }
            std::unique_ptr<CKestFilesRecord> record =
                ReadFilesRecord(text, std::string(name), cursor);
            if (!record) {
                NoteExpected(text, lineStart, "a complete file group");
                break;
            }
            records->push_back(std::move(record));
        }
    } catch (...) {
        // Out of memory while reading the groups: the same clean-up as a malformed group.
        if (m_diagnostic) m_diagnostic->outOfMemory = true;
    }
    records.reset();
    return false;
}

void CKestScript::ResetDiagnostic() const {
    if (m_diagnostic) *m_diagnostic = CScriptDiagnostic();
}

void CKestScript::NoteExpected(std::string_view text, int lineStart,
                               std::string_view expected) const {
    Note(text, lineStart, expected, {});
}

void CKestScript::NoteProblem(std::string_view text, int lineStart,
                              std::string_view problem) const {
    Note(text, lineStart, {}, problem);
}

void CKestScript::Note(std::string_view text, int lineStart, std::string_view expected,
                       std::string_view problem) const {
    if (!m_diagnostic || m_diagnostic->line != 0 || lineStart < 0) return;
    const std::size_t start = static_cast<std::size_t>(lineStart);
    m_diagnostic->line = static_cast<int>(CMbcsSearch::Active().CountCrLf(text, start)) + 1;
    m_diagnostic->expected = std::string(expected);
    m_diagnostic->problem = std::string(problem);
    std::size_t indentation = 0;
    while (start + indentation < text.size() && text[start + indentation] == INDENT_CHAR) {
        ++indentation;
    }
    m_diagnostic->column = static_cast<int>(indentation) + 1;
    // A file saved in another form fails on lines that look right: say what is really wrong.
    std::string formProblem;
    int formColumn = 0;
    if (FindLineFormProblem(text, start, formProblem, formColumn)) {
        m_diagnostic->problem = formProblem;
        m_diagnostic->column = formColumn;
    }
}

void CKestScript::NoteExpectedValue(std::string_view text, int lineStart, std::string_view keyword,
                                    std::string_view placeholder) const {
    if (!m_diagnostic || m_diagnostic->line != 0) return;
    std::string expected = "\"";
    expected.append(keyword).append("[").append(placeholder).append("]\"");
    // Say so when the line was well formed but held the reserved value.
    const CMbcsSearch search = CMbcsSearch::Active();
    int cursor = lineStart;
    const std::string_view line = script_scan::NextUnindentedLine(text, cursor, search);
    std::string_view value;
    if (cursor != -1 && script_scan::FindBracketedValue(line, keyword, search, value) &&
        value == SCAN_FAILURE_MARK) {
        expected += " with a value other than \"ERROR\"";
    }
    NoteExpected(text, lineStart, expected);
}

}  // namespace kest
