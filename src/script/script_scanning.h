// The scanning functions of the setup script reader. They share one cursor into the text: the
// index where the next line begins, or -1 once nothing more can be read or a step failed.
// Texts are limited to INT_MAX bytes because the cursor is an int; the reader checks that.
// Nothing is copied: the results point into the text.
#pragma once

#include <string_view>

#include "text/mbcs_search.h"

namespace kest {

namespace script_scan {

// The text up to the next CR LF (the cursor moves past the pair), or the rest of the text (the
// cursor becomes -1).
std::string_view NextLine(std::string_view text, int& cursor, const CMbcsSearch& search);
// The next line without its leading TABs; an empty view and cursor -1 when it has no CR LF.
std::string_view NextUnindentedLine(std::string_view text, int& cursor, const CMbcsSearch& search);
// The value between the one "[" and the one "]" of a line that starts with `keyword`. False
// when the line does not have that form, which a genuine value "ERROR" is not.
bool FindBracketedValue(std::string_view line, std::string_view keyword, const CMbcsSearch& search,
                        std::string_view& value);
// The value of the next line, which must have the keyword's form; on failure "ERROR" and the
// cursor -1. A value of "ERROR" counts as a failure.
std::string_view NextKeywordValue(std::string_view text, std::string_view keyword, int& cursor,
                                  const CMbcsSearch& search);
// True when the next line is exactly "{" (open) or "}" (close) and ends in CR LF.
bool NextBrace(bool open, std::string_view text, int& cursor, const CMbcsSearch& search);

}  // namespace script_scan

}  // namespace kest
