// Reading one file group: its body from the opening brace to the closing one, then the
// separator line after it.
#include <utility>

#include "script/client_kest_script.h"
#include "script/script_keywords.h"
#include "script/script_scanning.h"
#include "script/setup_file_name.h"

namespace kest {

namespace {

std::string Quoted(std::string_view word) {
    std::string quoted = "\"";
    quoted.append(word).append("\"");
    return quoted;
}

}  // namespace

// The FILE_GROUP line is not read here: the name comes from the caller, and the cursor must stand
// where the line with the opening brace is next. Each way to a null result leaves a note first,
// and the partly filled record is dropped with it.
std::unique_ptr<CKestFilesRecord> CClientKestScript::ReadFilesRecord(std::string_view text,
                                                                     const std::string& groupName,
                                                                     int& cursor) {
    auto record = std::make_unique<CKestFilesRecord>(groupName);
    if (!ReadGroupBody(text, cursor, *record)) return nullptr;
    // Kept because a failed read sets the cursor to -1, and the note still has to point at the
    // line where reading stopped. The other readers below do the same.
    const int lineStart = cursor;
    // The text of this line is thrown away, so it is not compared with the separator that the
    // writer puts there; only a cursor of -1 fails.
    script_scan::NextLine(text, cursor, CMbcsSearch::Active());
    if (cursor == -1) {
        NoteExpected(text, lineStart, "a separator line ending in CR LF");
        return nullptr;
    }
    return record;
}

// The parts are accepted in one fixed order: SUB_DIR, the destination kind with its block, the
// file list, the last update block. WriteGroup must write them in the same order. When this
// returns false, `record` may already hold some of the parts, so a caller has to discard it.
bool CClientKestScript::ReadGroupBody(std::string_view text, int& cursor,
                                      CKestFilesRecord& record) {
    const CMbcsSearch search = CMbcsSearch::Active();
    if (!ReadOpenBrace(text, cursor, search)) return false;

    // SUB_DIR stands before the line that tells the destination's kind, so its value waits here
    // until there is a details object to take it.
    std::string_view subDir;
    if (!ReadValue(text, cursor, KEY_SUB_DIR, "directory", search, subDir)) return false;

    const int kindStart = cursor;
    const std::string_view kind = script_scan::NextUnindentedLine(text, cursor, search);
    std::unique_ptr<CDestPathDetails> details;
    // The cursor is tested before the word, since the returned line counts only when the read
    // succeeded. A failed read and an unknown word both end in the note that names the two
    // accepted words.
    if (cursor != -1 && kind == WORD_RELATIVE_PATH) {
        // The empty strings only fill the constructor's parameters; ReadRelativePath sets the key
        // and the value name, and ReadGroupBody sets the folder afterwards.
        auto relative = std::make_unique<CRelativePathDetails>("", "", "");
        if (!ReadRelativePath(text, cursor, *relative)) return false;
        details = std::move(relative);
    } else if (cursor != -1 && kind == WORD_ABSOLUTE_PATH) {
        auto absolute = std::make_unique<CAbsolutePathDetails>(false, "");
        if (!ReadAbsolutePath(text, cursor, *absolute)) return false;
        details = std::move(absolute);
    } else {
        NoteExpected(text, kindStart,
                     Quoted(WORD_RELATIVE_PATH) + " or " + Quoted(WORD_ABSOLUTE_PATH));
        return false;
    }
    // The record owns the details from here on. `details` is empty after the move, so the folder
    // has to be set through the record.
    record.AttachDetails(std::move(details));
    record.GetDetails()->SetSubDir(std::string(subDir));

    if (!ReadWord(text, cursor, WORD_FILES, search)) return false;
    // The names go straight into the record's own list, not into a copy that is stored on success.
    if (!ReadFileList(text, cursor, record.GetFiles())) return false;
    if (!ReadWord(text, cursor, WORD_LAST_UPDATE_ENTRY, search)) return false;
    std::string regEntry;
    std::string regKey;
    if (!ReadLastUpdateEntry(text, cursor, regEntry, regKey)) return false;
    record.SetRegEntry(std::move(regEntry));
    record.SetRegKey(std::move(regKey));
    return ReadCloseBrace(text, cursor, search);
}

// LOC_REG_KEY must come before LOC_REG_ENTRY, the order in which WriteRelativePath writes them.
// The key is stored as it was read; a trailing backslash is dropped only when it is written.
bool CClientKestScript::ReadRelativePath(std::string_view text, int& cursor,
                                         CRelativePathDetails& details) {
    const CMbcsSearch search = CMbcsSearch::Active();
    if (!ReadOpenBrace(text, cursor, search)) return false;
    std::string_view value;
    if (!ReadValue(text, cursor, KEY_LOC_REG_KEY, "key", search, value)) return false;
    details.SetLocRegKey(std::string(value));
    if (!ReadValue(text, cursor, KEY_LOC_REG_ENTRY, "value name", search, value)) return false;
    details.SetLocRegEntry(std::string(value));
    return ReadCloseBrace(text, cursor, search);
}

bool CClientKestScript::ReadAbsolutePath(std::string_view text, int& cursor,
                                         CAbsolutePathDetails& details) {
    const CMbcsSearch search = CMbcsSearch::Active();
    if (!ReadOpenBrace(text, cursor, search)) return false;
    const int lineStart = cursor;
    const std::string_view value =
        script_scan::NextKeywordValue(text, KEY_CLIENT_CONFIRM_PATH, cursor, search);
    // The comparison is exact, case included, and there is no default: a value that is neither of
    // the two constants fails the group just as a missing line does. The note therefore spells out
    // both accepted lines.
    if (cursor != -1 && value == VALUE_TRUE) {
        details.SetConfirmPath(true);
    } else if (cursor != -1 && value == VALUE_FALSE) {
        details.SetConfirmPath(false);
    } else {
        NoteExpected(text, lineStart,
                     "\"CLIENT_CONFIRM_PATH = [TRUE]\" or \"CLIENT_CONFIRM_PATH = [FALSE]\"");
        return false;
    }
    return ReadCloseBrace(text, cursor, search);
}

// Appends to `files` and does not clear it first; on false, the names read before the bad line
// stay in it. A block closed at once is accepted and adds nothing, which GroupRuleProblems later
// reports as a warning.
bool CClientKestScript::ReadFileList(std::string_view text, int& cursor,
                                     std::vector<std::string>& files) {
    const CMbcsSearch search = CMbcsSearch::Active();
    if (!ReadOpenBrace(text, cursor, search)) return false;
    for (;;) {
        const int lineStart = cursor;
        const std::string_view line = script_scan::NextUnindentedLine(text, cursor, search);
        std::string_view name;
        // The first line that is exactly "}" ends the block; every other line must hold one
        // bracketed file name ("[ERROR]" is a file named ERROR).
        if (cursor != -1 && line == CLOSE_BRACE) return true;
        if (cursor == -1 || !script_scan::FindBracketedValue(line, KEY_FILE, search, name)) {
            NoteExpected(text, lineStart, "a file line \"[name]\" or \"}\"");
            return false;
        }
        // Brackets with nothing between them get a note of their own, since the line has the right
        // form and only the name is missing.
        if (name.empty()) {
            NoteExpected(text, lineStart, "a file name between the brackets");
            return false;
        }
        // Tested before the name is stored, so a name that fails never reaches the list. The note
        // states a problem instead of an expected form, because the line itself is well formed.
        if (!IsNameInsideSetupFolder(name, search)) {
            NoteProblem(text, lineStart, "file name leaves the setup folder");
            return false;
        }
        files.emplace_back(name);
    }
}

// The script holds REG_KEY first and REG_ENTRY second, while the parameters come the other way
// round. Both are strings, so the compiler would not notice swapped arguments.
bool CClientKestScript::ReadLastUpdateEntry(std::string_view text, int& cursor,
                                            std::string& regEntry, std::string& regKey) {
    const CMbcsSearch search = CMbcsSearch::Active();
    if (!ReadOpenBrace(text, cursor, search)) return false;
    std::string_view value;
    if (!ReadValue(text, cursor, KEY_REG_KEY, "key", search, value)) return false;
    regKey = std::string(value);
    if (!ReadValue(text, cursor, KEY_REG_ENTRY, "value name", search, value)) return false;
    regEntry = std::string(value);
    return ReadCloseBrace(text, cursor, search);
}

bool CClientKestScript::ReadWord(std::string_view text, int& cursor, std::string_view word,
                                 const CMbcsSearch& search) {
    const int lineStart = cursor;
    const std::string_view line = script_scan::NextUnindentedLine(text, cursor, search);
    if (cursor != -1 && line == word) return true;
    NoteExpected(text, lineStart, Quoted(word));
    return false;
}

// NextBrace tells success by its return value, so the cursor need not be compared with -1 here as
// it is after the line readers.
bool CClientKestScript::ReadOpenBrace(std::string_view text, int& cursor,
                                      const CMbcsSearch& search) {
    const int lineStart = cursor;
    if (script_scan::NextBrace(true, text, cursor, search)) return true;
    NoteExpected(text, lineStart, Quoted(OPEN_BRACE));
    return false;
}

bool CClientKestScript::ReadCloseBrace(std::string_view text, int& cursor,
                                       const CMbcsSearch& search) {
    const int lineStart = cursor;
    if (script_scan::NextBrace(false, text, cursor, search)) return true;
    NoteExpected(text, lineStart, Quoted(CLOSE_BRACE));
    return false;
}

// Success is judged by the cursor, not by the value, so an empty value is not refused here;
// GroupRuleProblems looks at empty keys and value names later. `value` is only a view, which the
// callers copy into a string before they store it.
bool CClientKestScript::ReadValue(std::string_view text, int& cursor, std::string_view keyword,
                                  std::string_view placeholder, const CMbcsSearch& search,
                                  std::string_view& value) {
    const int lineStart = cursor;
    value = script_scan::NextKeywordValue(text, keyword, cursor, search);
    if (cursor != -1) return true;
    NoteExpectedValue(text, lineStart, keyword, placeholder);
    return false;
}

}  // namespace kest
