/*
 * Turns the reader's rejection of a script into a diagnostic with a place, a cause, the text found
 * there and, where possible, a note on what to do. DescribeRejection tries the explanations in a
 * fixed order and returns at the first that fits: the form of the whole text, a missing last line
 * end, an invisible cause, a wrong yes-or-no value, and last a misspelled word. The helpers work
 * on one line without its CR LF and give 1-based columns counted in bytes. They share no state;
 * the quoted forms in the reader's expected text drive most of the guesses.
 */
#include "reader_diagnostic.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "script/script_keywords.h"
#include "script/script_text_form.h"
#include "script/spelling_hint.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

constexpr std::size_t kFoundBytes = 48;
constexpr const char* kRepairNote = "\"kestscript format --fix\" repairs this";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string WithoutBlanks(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (!IsBlank(c)) result += c;
    }
    return result;
}

// The quoted forms in what the reader expected, each up to its "[": the keywords, words and
// braces that would have been right ("" for a file line).
std::vector<std::string> ExpectedForms(const std::string& expected) {
    // For example, the expected text "SUB_DIR = [" or "}", quotes included, gives the forms
    // SUB_DIR with its blanks and equals sign, and the brace. A form without a bracket is kept
    // whole, and a quote that is never closed ends the search.
    std::vector<std::string> forms;
    std::size_t open = expected.find('"');
    while (open != std::string::npos) {
        const std::size_t close = expected.find('"', open + 1);
        if (close == std::string::npos) break;
        const std::string quoted = expected.substr(open + 1, close - open - 1);
        forms.push_back(quoted.substr(0, quoted.find('[')));
        open = expected.find('"', close + 1);
    }
    return forms;
}

// The leading word of a line: letters and underscores.
std::string_view LeadingWord(std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() &&
           (std::isalpha(static_cast<unsigned char>(line[end])) || line[end] == '_')) {
        ++end;
    }
    return line.substr(0, end);
}

std::string Found(std::string_view unindented) {
    if (unindented.empty()) return "found an empty line";
    std::string shown(unindented.substr(0, kFoundBytes));
    // Control bytes would disturb the terminal or break the message over lines, so each becomes a
    // question mark; a TAB stays.
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') c = '?';
    }
    return "found \"" + shown + (unindented.size() > kFoundBytes ? "...\"" : "\"");
}

// The invisible cause of a line that looks right, with the column and length of what it is;
// empty when none.
std::string InvisibleCause(std::string_view line, std::size_t tabs,
                           const std::vector<std::string>& forms, int& column, int& length) {
    // `tabs` is the count of leading TABs and may not exceed the line's length, or substr throws.
    // `column` and `length` are written only when a cause is returned, so the caller's defaults
    // survive an empty result.
    const std::string_view unindented = line.substr(tabs);
    if (!unindented.empty() && unindented[0] == ' ') {
        column = static_cast<int>(tabs) + 1;
        // On a line of nothing but spaces the search gives npos, and min brings that down to the
        // length of the rest.
        length = static_cast<int>(std::min(unindented.find_first_not_of(' '), unindented.size()));
        return "a blank where a TAB is expected: indent with TABs only";
    }
    std::size_t end = line.size();
    while (end > tabs && IsBlank(line[end - 1])) --end;
    // A TAB, "{" and one space, with tabs = 1, gives end = 2 and size 3: the mark goes to column 3
    // with length 1.
    if (end < line.size()) {
        const std::string_view trimmed = line.substr(tabs, end - tabs);
        for (const std::string& form : forms) {
            if (trimmed == form) {
                column = static_cast<int>(end) + 1;
                length = static_cast<int>(line.size() - end);
                return "a trailing blank after \"" + form + "\"";
            }
        }
    }
    // A value line whose keyword has other blanks: "SUB_DIR=[", "SUB_DIR  = [" (the keyword as
    // written is not the cause).
    const std::size_t open = unindented.find('[');
    if (open != std::string_view::npos) {
        const std::string_view written = unindented.substr(0, open);
        const std::string keyword = WithoutBlanks(written);
        for (const std::string& form : forms) {
            // With the form "SUB_DIR = ", the line "SUB_DIR=[x]" matches because both are
            // "SUB_DIR=" without blanks, and the 8 bytes before the bracket are marked. Demanding
            // "=" in the form keeps words and braces out of this test.
            if (!form.empty() && form.find('=') != std::string::npos && written != form &&
                keyword == WithoutBlanks(form)) {
                column = static_cast<int>(tabs) + 1;
                length = static_cast<int>(open);
                return "the blanks around \"=\" are part of the keyword: write \"" + form + "[\"";
            }
        }
    }
    return std::string();
}

// For a yes-or-no value other than "TRUE" and "FALSE" ("false", "YES"): the one it likely
// stands for, with the column and length of the value; empty when the line holds no such value.
std::string TruthHint(std::string_view line, std::size_t tabs, const std::string& expected,
                      int& column, int& length) {
    // The hint applies only where the reader would have taken the bracketed true value; any other
    // value line leaves here at once.
    if (expected.find("[" + std::string(VALUE_TRUE) + "]") == std::string::npos) return "";
    const std::size_t open = line.find('[', tabs);
    const std::size_t close = open == std::string_view::npos ? open : line.find(']', open);
    if (close == std::string_view::npos) return std::string();
    std::string value(line.substr(open + 1, close - open - 1));
    for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // `open` counts from 0 and the value starts one byte after it, hence + 2: in "A=[yes]" the
    // bracket is at 2 and the value at column 4, length 3. From here on a hint is returned on
    // every path, so setting both outputs is right.
    column = static_cast<int>(open) + 2;
    length = static_cast<int>(value.size());
    for (const char* yes : {"TRUE", "YES", "Y", "1", "ON"}) {
        if (value == yes) return "did you mean \"[" + std::string(VALUE_TRUE) + "]\"?";
    }
    for (const char* no : {"FALSE", "NO", "N", "0", "OFF"}) {
        if (value == no) return "did you mean \"[" + std::string(VALUE_FALSE) + "]\"?";
    }
    // A value that resembles neither, the empty one included, gets the general rule instead of a
    // guess.
    return "the value is \"" + std::string(VALUE_TRUE) + "\" or \"" + std::string(VALUE_FALSE) +
           "\", in capitals";
}

}  // namespace

// Starts from the reader's own line, column and cause, so each early return still hands back a
// usable diagnostic; later steps only add to the text or narrow the mark.
CDiagnostic DescribeRejection(std::string_view text, const CScriptDiagnostic& diagnostic) {
    CDiagnostic result;
    result.line = diagnostic.line;
    result.column = diagnostic.column;
    result.text = ScriptDiagnosticCause(diagnostic);
    const std::size_t start = LineStart(text, diagnostic.line);
    if (start == std::string_view::npos) return result;

    // A file saved in another form: the reader named it; it has one right form.
    std::string formProblem;
    int formColumn = 0;
    result.showSource = !IsUtf16Text(text);
    // The order matters: UTF-16 text skips the byte-wise line check and is not shown as source,
    // since its bytes would not print as a line.
    if (!result.showSource || FindLineFormProblem(text, start, formProblem, formColumn)) {
        if (!diagnostic.problem.empty()) result.note = kRepairNote;
        return result;
    }
    // Without an expected form there is nothing to compare the line with, so the cause stands
    // alone.
    if (diagnostic.expected.empty() || diagnostic.expected.find("\"ERROR\"") != std::string::npos)
        return result;

    const CMbcsSearch search = CMbcsSearch::Active();
    const std::size_t end = search.FindCrLf(text, start);
    if (end == CMbcsSearch::npos) {
        // No CR LF from here to the end: either the script stopped where another line was due, or
        // its last line is unterminated. Only the second gets the repair note.
        const std::string_view rest = text.substr(start);
        result.text += rest.empty() ? ", found the end of the file"
                                    : ", " + Found(rest) + ": the last line has no CR LF";
        if (!rest.empty()) result.note = kRepairNote;
        return result;
    }
    const std::string_view line = text.substr(start, end - start);
    std::size_t tabs = 0;
    while (tabs < line.size() && line[tabs] == INDENT_CHAR) ++tabs;
    const std::string_view unindented = line.substr(tabs);
    const std::vector<std::string> forms = ExpectedForms(diagnostic.expected);

    result.text += ", " + Found(unindented);
    int column = result.column;
    int length = 1;
    const std::string cause = InvisibleCause(line, tabs, forms, column, length);
    if (!cause.empty()) {
        result.text += ": " + cause;
        result.column = column;
        result.length = length;
        // This compares with the start of the message InvisibleCause returns for leading spaces;
        // rewording it there without changing this drops the note.
        if (cause.rfind("a blank where", 0) == 0) result.note = kRepairNote;
        return result;
    }
    const std::string truth = TruthHint(line, tabs, diagnostic.expected, column, length);
    if (!truth.empty()) {
        result.column = column;
        result.length = length;
        result.note = truth;
        return result;
    }
    // What was found in place of the expected line: its leading word, or the whole of it.
    if (result.column == static_cast<int>(tabs) + 1 && !unindented.empty()) {
        const std::size_t word = LeadingWord(unindented).size();
        result.length =
            static_cast<int>(word != 0 ? word : std::min(unindented.size(), kFoundBytes));
    }
    // The words are views into `forms`, which must stay alive and unchanged until ClosestSpelling
    // has run. Braces and empty forms have no leading word and are left out.
    std::vector<std::string_view> words;
    for (const std::string& form : forms) {
        const std::string_view word = LeadingWord(form);
        if (!word.empty()) words.push_back(word);
    }
    const std::string hint = ClosestSpelling(LeadingWord(unindented), words);
    if (!hint.empty()) result.note = "did you mean \"" + hint + "\"?";
    return result;
}

}  // namespace kest
