// What format --fix repairs before it reads a script: the mistakes that have one right form and
// that the reader rejects outright. The text is saved as UTF-16 or with a UTF-8 byte-order mark
// (converted into the script's code page, which must hold every character), lines end in LF or
// CR alone, or a mix of CR LF and either (CR LF), lines are indented with blanks (the canonical
// layout indents them again). The CR LF missing after the last line is added by format --fix only
// where the script then reads: text after the last line end that the reader ignores stays
// ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kest {

// False, with the reason, when the text cannot be brought into code page `codePage`.
// `repairs` names each kind of repair made, e.g. "LF line ends made CR LF".
bool RepairScriptText(std::string_view text, unsigned codePage, std::string& repaired,
                      std::vector<std::string>& repairs, std::string& problem);

// True when the text's last line has its CR LF.
bool EndsWithCrLf(std::string_view text);

}  // namespace kest
