/*
 * Compares a script line by line with its canonical form and makes a warning for text that the
 * canonical form lacks. Both texts are split at CR LF and walked in step, so line i of one has to
 * answer to line i of the other. The canonical line decides the case: a separator line, a value
 * line with brackets, or a line that is passed over. Text after the last CR LF is in neither list
 * and is looked at last, which keeps the warnings in line order.
 */
#include "dropped_text.h"

#include <string_view>

#include "script/group_rules.h"
#include "script/script_keywords.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

// Text after the last CR LF is not returned. The views point into `text`, which must outlive them.
std::vector<std::string_view> Lines(std::string_view text, const CMbcsSearch& search) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t end = search.FindCrLf(text, 0); end != CMbcsSearch::npos;
         end = search.FindCrLf(text, start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + LINE_END.size();
    }
    return lines;
}

std::size_t TabsBefore(std::string_view line) {
    std::size_t tabs = 0;
    while (tabs < line.size() && line[tabs] == '\t') ++tabs;
    return tabs;
}

// Blanks, TABs and "=" carry nothing: "REG_KEY = [" is a form the reader takes, and the canonical
// form writes the same value.
bool CarriesText(std::string_view text) {
    return text.find_first_not_of(" \t=") != std::string_view::npos;
}

bool IsSeparatorLine(std::string_view canonical) {
    // The empty test is needed: find_first_not_of gives npos for an empty line too, which would
    // then pass as all slashes.
    return !canonical.empty() && canonical.find_first_not_of('/') == std::string_view::npos;
}

// The dropped text as the warning quotes it: its first line, control characters as "?".
std::string Quoted(std::string_view dropped) {
    std::string shown(dropped.substr(0, dropped.find_first_of("\r\n")));
    for (char& c : shown) {
        // Without the cast, bytes from 128 up would be negative where char is signed, and would
        // turn into "?".
        if (static_cast<unsigned char>(c) < 32 && c != '\t') c = '?';
    }
    return "\"" + shown + (shown.size() < dropped.size() ? "...\"" : "\"");
}

CDiagnostic Warning(int line, std::size_t at, std::string_view dropped, const std::string& where) {
    CDiagnostic diagnostic;
    diagnostic.line = line;
    diagnostic.column = static_cast<int>(at) + 1;
    diagnostic.warning = true;
    diagnostic.length = static_cast<int>(dropped.substr(0, dropped.find_first_of("\r\n")).size());
    diagnostic.text = "the text " + Quoted(dropped) + " " + where +
                      " is ignored by KestUnpack and left out of the canonical form";
    return diagnostic;
}

}  // namespace

std::vector<CDiagnostic> DroppedTextWarnings(const std::string& text,
                                             const std::string& canonical) {
    const CMbcsSearch search = CMbcsSearch::Active();
    const std::vector<std::string_view> lines = Lines(text, search);
    const std::vector<std::string_view> written = Lines(canonical, search);
    std::vector<CDiagnostic> warnings;
    for (std::size_t i = 0; i < lines.size() && i < written.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const std::string_view line = lines[i];
        const std::size_t from = TabsBefore(line);
        const std::string_view body = line.substr(from);
        const std::string_view canonicalBody = written[i].substr(TabsBefore(written[i]));
        if (IsSeparatorLine(canonicalBody)) {
            if (body.find_first_not_of("/ \t") != std::string_view::npos) {
                warnings.push_back(Warning(number, from, body, "on a separator line"));
            }
            continue;
        }
        // The canonical "[" shows where the keyword ends in the script's line, since both bodies
        // begin after their TABs. With the canonical body "KEY[a]" and a line of one TAB and "KEY
        // = [a] b", keywordEnd is 3, open 6 and close 8: " = " carries nothing, while " b" is
        // warned about at column 1 + 8 + 1 + 1 = 11.
        const std::size_t keywordEnd = canonicalBody.find('[');
        if (keywordEnd == std::string_view::npos) continue;  // braces and words: read exactly
        std::size_t open = 0;
        std::size_t close = 0;
        if (!search.FindBracketPair(body, keywordEnd, open, close)) continue;
        const std::string_view before = body.substr(keywordEnd, open - keywordEnd);
        const std::string_view after = body.substr(close + 1);
        if (CarriesText(before)) {
            warnings.push_back(Warning(number, from + keywordEnd, before, "before the \"[\""));
        }
        if (CarriesText(after)) {
            warnings.push_back(Warning(number, from + close + 1, after, "after the \"]\""));
        }
    }
    const std::string_view tail = TextAfterLastLine(text);
    if (tail.find_first_not_of(" \t") != std::string_view::npos) {
        warnings.push_back(
            Warning(static_cast<int>(lines.size()) + 1, 0, tail, "after the last CR LF"));
    }
    return warnings;
}

}  // namespace kest
