/*
 * Finds where the parts of an accepted script stand in its text. PlaceGroups never looks at the
 * text: it counts lines from the records, relying on the fixed layout that the constants describe,
 * so a change to that layout must be made here too. CScriptLines does read the text and gives the
 * column and length of the bracketed value on a line. Lines and columns count from 1, offsets from
 * 0.
 */
#include "script_places.h"

#include "script/script_keywords.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

constexpr int kHeaderLines = 2;  // CREATING_APPLICATION and the separator
// FILE_GROUP, "{", SUB_DIR, the kind word and its "{" come before the kind's values.
constexpr int kLinesBeforeKindValues = 5;
// The kind's "}", FILES and its "{".
constexpr int kLinesAfterKindValues = 3;
// The FILES block's "}", LAST_UPDATE_ENTRY, "{", REG_KEY, REG_ENTRY, "}", the group's "}" and
// the separator.
constexpr int kLinesAfterFiles = 8;

int KindValueLines(const CKestFilesRecord& record) {
    const CDestPathDetails* details = record.GetDetails();
    return details && details->Kind() == CDestKind::Relative ? 2 : 1;
}

}  // namespace

std::vector<CGroupPlace> PlaceGroups(const CKestFilesRecordList& records) {
    std::vector<CGroupPlace> places;
    int line = kHeaderLines + 1;
    for (const auto& record : records) {
        CGroupPlace place;
        place.groupLine = line;
        place.subDirLine = line + 2;
        place.locRegKeyLine = line + kLinesBeforeKindValues;
        place.firstFileLine =
            line + kLinesBeforeKindValues + KindValueLines(*record) + kLinesAfterKindValues;
        place.filesLine = place.firstFileLine - 2;
        const int filesEnd = place.firstFileLine + static_cast<int>(record->GetFiles().size());
        place.regKeyLine = filesEnd + 3;  // past "}", LAST_UPDATE_ENTRY and "{"
        places.push_back(place);
        line = filesEnd + kLinesAfterFiles;
    }
    return places;
}

// Line n starts at m_starts[n - 1]. Text that ends in CR LF also gets an entry for the empty line
// after it, and empty text has the one entry 0.
CScriptLines::CScriptLines(std::string_view text) : m_text(text) {
    const CMbcsSearch search = CMbcsSearch::Active();
    m_starts.push_back(0);
    for (std::size_t end = search.FindCrLf(text, 0); end != CMbcsSearch::npos;
         end = search.FindCrLf(text, end + LINE_END.size())) {
        m_starts.push_back(end + LINE_END.size());
    }
}

// A line out of range or without a bracket pair gives 0, which an empty value gives too.
int CScriptLines::ValueLength(int line) const {
    if (line < 1 || static_cast<std::size_t>(line) > m_starts.size()) return 0;
    const std::size_t start = m_starts[static_cast<std::size_t>(line) - 1];
    const CMbcsSearch search = CMbcsSearch::Active();
    const std::size_t end = search.FindCrLf(m_text, start);
    const std::string_view text =
        m_text.substr(start, end == CMbcsSearch::npos ? CMbcsSearch::npos : end - start);
    std::size_t open = 0;
    std::size_t close = 0;
    if (!search.FindBracketPair(text, 0, open, close)) return 0;
    return static_cast<int>(close - open - 1);
}

int CScriptLines::ValueColumn(int line) const {
    if (line < 1 || static_cast<std::size_t>(line) > m_starts.size()) return 1;
    const std::size_t start = m_starts[static_cast<std::size_t>(line) - 1];
    const std::size_t open = CMbcsSearch::Active().Find(m_text, start, '[');
    // One step past the bracket and one for counting from 1: a bracket at offset 10 in the line
    // gives column 12.
    return open == CMbcsSearch::npos ? 1 : static_cast<int>(open - start) + 2;
}

}  // namespace kest
