/*
 * Cuts script text into lines and matches them against keywords or braces. NextLine finds the line
 * ends and moves the cursor; the other cursor functions reach it through NextUnindentedLine. A
 * cursor of -1 carries failure from one call to the next.
 */
#include "script/script_scanning.h"

#include "script/script_keywords.h"

namespace kest {

namespace script_scan {

std::string_view NextLine(std::string_view text, int& cursor, const CMbcsSearch& search) {
    const std::size_t start = static_cast<std::size_t>(cursor);
    // A cursor of -1 converts to the largest size_t, so calls after a failure keep failing.
    if (start > text.size()) {
        cursor = -1;
        return {};
    }
    const std::size_t end = search.FindCrLf(text, start);
    if (end == CMbcsSearch::npos) {
        cursor = -1;
        return text.substr(start);
    }
    cursor = static_cast<int>(end + LINE_END.size());
    return text.substr(start, end - start);
}

std::string_view NextUnindentedLine(std::string_view text, int& cursor, const CMbcsSearch& search) {
    std::string_view line = NextLine(text, cursor, search);
    // Drops an unended last line, so a final "}" needs its CR LF.
    if (cursor == -1) return {};
    std::size_t tabs = 0;
    while (tabs < line.size() && line[tabs] == INDENT_CHAR) ++tabs;
    return line.substr(tabs);
}

bool FindBracketedValue(std::string_view line, std::string_view keyword, const CMbcsSearch& search,
                        std::string_view& value) {
    if (line.substr(0, keyword.size()) != keyword) return false;
    std::size_t open = 0;
    std::size_t close = 0;
    if (!search.FindBracketPair(line, keyword.size(), open, close)) return false;
    // In "SUB_DIR = [bin]" open is 10 and close 14: three bytes from 11. "[]" yields an empty
    // value, still a success.
    value = line.substr(open + 1, close - open - 1);
    return true;
}

std::string_view NextKeywordValue(std::string_view text, std::string_view keyword, int& cursor,
                                  const CMbcsSearch& search) {
    const std::string_view line = NextUnindentedLine(text, cursor, search);
    if (cursor == -1) return SCAN_FAILURE_MARK;
    std::string_view value;
    if (!FindBracketedValue(line, keyword, search, value) || value == SCAN_FAILURE_MARK) {
        // The cursor already stands past the line; -1 turns the mismatch into a failure.
        cursor = -1;
        return SCAN_FAILURE_MARK;
    }
    return value;
}

bool NextBrace(bool open, std::string_view text, int& cursor, const CMbcsSearch& search) {
    const std::string_view expected = open ? OPEN_BRACE : CLOSE_BRACE;
    const std::string_view line = NextUnindentedLine(text, cursor, search);
    // After a mismatch the cursor stays past the line, so callers must test the result.
    return cursor != -1 && line == expected;
}

}  // namespace script_scan

}  // namespace kest
