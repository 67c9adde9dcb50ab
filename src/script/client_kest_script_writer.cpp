// Writing one file group back as script text, in the layout the reader accepts.
#include "script/client_kest_script.h"
#include "script/script_keywords.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

const std::string kNoIndent;
const std::string kOneTab(1, INDENT_CHAR);

void AppendLine(const std::string& indentation, std::string_view line, std::string& text) {
    text.append(indentation).append(line).append(LINE_END);
}

}  // namespace

// The separator closes each group, the last one included, because ReadFilesRecord demands one more
// line after the closing brace.
void CClientKestScript::WriteFilesRecord(const CKestFilesRecord* record, std::string& text) {
    WriteGroup(record, text);
    AppendLine(kNoIndent, SEPARATOR_LINE, text);
}

void CClientKestScript::StripToFileName(std::string& path) {
    // The search goes by the active code page, so a 0x5C byte that is the second half of a
    // double-byte character does not count as a backslash. For "res\app.ico" the backslash is at
    // 3, four characters go, and "app.ico" stays; a name without one is left as it is.
    const std::size_t slash = CMbcsSearch::Active().FindLast(path, '\\');
    if (slash != CMbcsSearch::npos) path.erase(0, slash + 1);
}

// The order of the lines is the one ReadGroupBody insists on; a line moved here makes the script
// unreadable unless the reader moves with it. The details are used without a null test.
void CClientKestScript::WriteGroup(const CKestFilesRecord* record, std::string& text) {
    const std::string twoTabs(2, INDENT_CHAR);
    CDestPathDetails* details = record->GetDetails();

    WriteValueLine(kNoIndent, KEY_FILE_GROUP, record->GetGroupName(), text);
    AppendLine(kNoIndent, OPEN_BRACE, text);
    WriteValueLine(kOneTab, KEY_SUB_DIR, details->GetSubDir(), text);
    if (details->Kind() == CDestKind::Absolute) {
        WriteAbsolutePath(static_cast<CAbsolutePathDetails*>(details), kOneTab, text);
    } else {
        WriteRelativePath(static_cast<CRelativePathDetails*>(details), kOneTab, text);
    }
    AppendLine(kOneTab, WORD_FILES, text);
    AppendLine(kOneTab, OPEN_BRACE, text);
    for (const std::string& file : record->GetFiles()) {
        std::string name = file;  // the record keeps its own list unchanged
        // A virtual call: a derived writer decides here how much of the name is written.
        StripToFileName(name);
        WriteValueLine(twoTabs, KEY_FILE, name, text);
    }
    AppendLine(kOneTab, CLOSE_BRACE, text);
    WriteLastUpdateEntry(record->GetRegEntry(), record->GetRegKey(), kOneTab, text);
    AppendLine(kNoIndent, CLOSE_BRACE, text);
}

// Nothing is put between keyword and bracket, so a keyword constant has to bring its own blanks
// and equals sign, as in "CLIENT_CONFIRM_PATH = [TRUE]".
void CClientKestScript::WriteValueLine(const std::string& indentation, std::string_view keyword,
                                       const std::string& value, std::string& text) {
    text.append(indentation).append(keyword).append("[").append(value).append("]").append(LINE_END);
}

void CClientKestScript::WriteRelativePath(CRelativePathDetails* details,
                                          const std::string& indentation, std::string& text) {
    AppendLine(indentation, WORD_RELATIVE_PATH, text);
    AppendLine(indentation, OPEN_BRACE, text);
    // The key is stored as written; one trailing backslash is dropped. In a double-byte code
    // page a final 0x5C may be the trail byte of a character, which must stay whole.
    std::string key = details->GetLocRegKey();
    const CMbcsSearch search = CMbcsSearch::Active();
    // The empty test must come first: size() - 1 would wrap round to the largest value, which a
    // search without a match could equal, and pop_back on an empty string is undefined. Only one
    // backslash goes, so a key ending in two keeps one. The change is made on a copy, so the
    // record still holds the key as it was read.
    if (!key.empty() && search.FindLast(key, '\\') == key.size() - 1) key.pop_back();
    const std::string inner = indentation + INDENT_CHAR;
    WriteValueLine(inner, KEY_LOC_REG_KEY, key, text);
    WriteValueLine(inner, KEY_LOC_REG_ENTRY, details->GetLocRegEntry(), text);
    AppendLine(indentation, CLOSE_BRACE, text);
}

void CClientKestScript::WriteAbsolutePath(CAbsolutePathDetails* details,
                                          const std::string& indentation, std::string& text) {
    AppendLine(indentation, WORD_ABSOLUTE_PATH, text);
    AppendLine(indentation, OPEN_BRACE, text);
    // Writes one of the two constants that ReadAbsolutePath compares with, so the flag survives
    // writing and reading back.
    const std::string confirm(details->ConfirmPath() ? VALUE_TRUE : VALUE_FALSE);
    WriteValueLine(indentation + INDENT_CHAR, KEY_CLIENT_CONFIRM_PATH, confirm, text);
    AppendLine(indentation, CLOSE_BRACE, text);
}

// Takes the entry before the key but writes REG_KEY first, which is the order ReadLastUpdateEntry
// reads.
void CClientKestScript::WriteLastUpdateEntry(const std::string& entry, const std::string& key,
                                             const std::string& indentation, std::string& text) {
    AppendLine(indentation, WORD_LAST_UPDATE_ENTRY, text);
    AppendLine(indentation, OPEN_BRACE, text);
    const std::string inner = indentation + INDENT_CHAR;
    WriteValueLine(inner, KEY_REG_KEY, key, text);
    WriteValueLine(inner, KEY_REG_ENTRY, entry, text);
    AppendLine(indentation, CLOSE_BRACE, text);
}

}  // namespace kest
