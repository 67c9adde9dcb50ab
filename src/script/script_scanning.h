// The scanning functions of the setup script reader. They share one cursor into the text: the
// index where the next line begins, or -1 once nothing more can be read or a step failed.
// Texts are limited to INT_MAX bytes because the cursor is an int; the reader checks that.
#pragma once

#include <string>
#include <string_view>

#include "text/mbcs_search.h"

// The text up to the next CR LF (the cursor moves past the pair), or the rest of the text (the
// cursor becomes -1).
std::string ReadLine(std::string_view text, int& cursor);
// The next line without its leading TABs; "ERROR" and cursor -1 when it has no CR LF.
std::string ReadUnindentedLine(std::string_view text, int& cursor);
// The value between the one "[" and the one "]" of a line that starts with `keyword`, or
// "ERROR" when the line does not have that form.
std::string GetBracketedValue(std::string_view line, std::string_view keyword);
// The value of the next line, which must have the keyword's form; on failure "ERROR" and the
// cursor -1. A value of "ERROR" counts as a failure.
std::string ReadKeywordValue(std::string_view text, std::string_view keyword, int& cursor);
// True when the next line is exactly "{" (open) or "}" (close) and ends in CR LF.
bool ReadBrace(bool open, std::string_view text, int& cursor);

// The same rules without copying: the results point into the text. The reader uses these.
namespace script_scan {

std::string_view NextLine(std::string_view text, int& cursor, const CMbcsSearch& search);
// An empty view and cursor -1 when the line has no CR LF.
std::string_view NextUnindentedLine(std::string_view text, int& cursor, const CMbcsSearch& search);
// False when the line does not have the form; unlike GetBracketedValue it tells a failure
// apart from a genuine value "ERROR".
bool FindBracketedValue(std::string_view line, std::string_view keyword, const CMbcsSearch& search,
                        std::string_view& value);
// "ERROR" and cursor -1 on failure, as ReadKeywordValue.
std::string_view NextKeywordValue(std::string_view text, std::string_view keyword, int& cursor,
                                  const CMbcsSearch& search);
bool NextBrace(bool open, std::string_view text, int& cursor, const CMbcsSearch& search);

}  // namespace script_scan
