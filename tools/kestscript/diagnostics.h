// Diagnostics in the form of the compilers, which editors and CI problem matchers read:
//   Setup.qsx:14:2: error: expected "FILES", found "FIELS"
//      14 | 	FIELS
//         | 	^
//   Setup.qsx:14:2: note: did you mean "FILES"?
// and the name that stands for standard input in them.
#pragma once

#include <string>
#include <string_view>

namespace kest {

// One finding about a place in a script.
struct CDiagnostic {
    int line = 0;    // 1-based; 0: the script as a whole
    int column = 0;  // 1-based byte column in that line
    int length = 1;  // bytes of the token found there: a caret, then "~" under each further byte
    bool warning = false;
    std::string text;
    std::string note;        // a hint or a way to repair it, or empty
    bool showSource = true;  // false where the line cannot be shown (UTF-16 text)
};

// How many errors and warnings a command told about one script.
struct CDiagnosticCount {
    int errors = 0;
    int warnings = 0;
};

// The closing line of a command that told something, as compilers close theirs:
// "Setup.qsx: 2 errors, 1 warning" (without its line end); empty when it told nothing.
std::string CountLine(const std::string& file, const CDiagnosticCount& count);

// "<stdin>" for "-", else the file name as given.
std::string DisplayName(const std::string& file);

// A line without its end: FILE:LINE:COLUMN: SEVERITY: TEXT; with no line, FILE: SEVERITY: TEXT.
std::string ErrorLine(const std::string& file, int line, int column, const std::string& text);
std::string WarningLine(const std::string& file, int line, int column, const std::string& text);

// The diagnostic's line, then the script's line it points into, underlined from the column
// ("^~~~~" under the token found there), then its note; every line ends in "\n".
std::string DiagnosticWithSource(const std::string& file, std::string_view scriptText,
                                 const CDiagnostic& diagnostic);

// Where line `line` (1-based) of a script's text starts; npos past its last line.
std::size_t LineStart(std::string_view text, int line);

}  // namespace kest
