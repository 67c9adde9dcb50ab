/*
 * Builds the text of diagnostics as strings and prints nothing itself. ErrorLine, WarningLine and
 * DiagnosticWithSource share one head of file, position, severity and text; the last of them adds
 * the script line with a caret beneath, which it finds with LineStart and draws with
 * SourceAndCaret. Lines and columns count from 1, columns in bytes, and a line of 0 leaves the
 * position out.
 */
#include "diagnostics.h"

#include <cstdint>

#include "platform/platform.h"
#include "text/mbcs_search.h"

namespace kest {

namespace {

// Lines longer than this are shown cut, around the column.
constexpr std::size_t kShownBytes = 160;

std::string Diagnostic(const std::string& file, int line, int column, const char* severity,
                       const std::string& text) {
    std::string where = DisplayName(file);
    if (line > 0) where += ":" + std::to_string(line) + ":" + std::to_string(column);
    return where + ": " + severity + ": " + text;
}

// The line as shown (up to its first CR or LF, control bytes as "?") and the caret line under
// it: TABs stay TABs so that both lines line up, a double-byte character takes two places. The
// caret stands under the column's byte and a "~" under each further byte of the token.
void SourceAndCaret(std::string_view line, int column, int length, std::string& shown,
                    std::string& caret) {
    const std::size_t end = line.find_first_of("\r\n");
    line = line.substr(0, end);
    const std::size_t at = column > 0 ? static_cast<std::size_t>(column - 1) : 0;
    std::size_t from = 0;
    // Puts the column in the middle: with 400 bytes and column 201, at is 200 and the window runs
    // from byte 120 to 279.
    if (line.size() > kShownBytes && at > kShownBytes / 2) from = at - kShownBytes / 2;
    const CMbcsSearch search = CMbcsSearch::Active();
    // Start the window on a character boundary.
    std::size_t i = 0;
    while (i < from) i += search.IsLeadByte(static_cast<unsigned char>(line[i])) ? 2 : 1;
    // May be one past the start asked for, where that byte was the second of a double-byte
    // character.
    from = i;
    shown = from > 0 ? "..." : "";
    caret = from > 0 ? "   " : "";
    for (; i < line.size() && i < from + kShownBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // A lead byte that ends the line has no partner and is shown as a single byte.
        const bool lead = search.IsLeadByte(c) && i + 1 < line.size();
        if (lead) {
            shown.append(line.substr(i, 2));
            if (i < at) caret += "  ";
            ++i;
            continue;
        }
        shown += (c < 0x20 && c != '\t') ? '?' : static_cast<char>(c);
        if (i < at) caret += c == '\t' ? '\t' : ' ';
    }
    if (i < line.size()) shown += "...";
    // Needed for a column past the line's end: with 5 plain bytes and column 8, the loop above
    // leaves 5 blanks and this adds 2.
    for (; i < at; ++i) caret += ' ';
    caret += '^';
    // The caret covers the first byte, so length 5 gives four "~" at most, and a length of 0 or 1
    // gives none.
    const std::size_t tokenEnd = at + static_cast<std::size_t>(length > 1 ? length : 1);
    for (std::size_t j = at + 1; j < tokenEnd && j < line.size() && j < from + kShownBytes; ++j)
        caret += '~';
}

}  // namespace

std::string CountLine(const std::string& file, const CDiagnosticCount& count) {
    auto counted = [](int n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    std::string parts;
    if (count.errors != 0) parts = counted(count.errors, "error");
    if (count.warnings != 0) {
        parts += (parts.empty() ? "" : ", ") + counted(count.warnings, "warning");
    }
    // Empty when nothing was counted, so that no bare file name comes back; otherwise e.g.
    // "Setup.qsx: 1 error, 2 warnings".
    return parts.empty() ? parts : DisplayName(file) + ": " + parts;
}

std::string DisplayName(const std::string& file) { return file == "-" ? "<stdin>" : file; }

std::string ErrorLine(const std::string& file, int line, int column, const std::string& text) {
    return Diagnostic(file, line, column, "error", text);
}

std::string WarningLine(const std::string& file, int line, int column, const std::string& text) {
    return Diagnostic(file, line, column, "warning", text);
}

std::size_t LineStart(std::string_view text, int line) {
    const CMbcsSearch search = CMbcsSearch::Active();
    std::size_t start = 0;
    for (int i = 1; i < line; ++i) {
        const std::size_t end = search.FindCrLf(text, start);
        if (end == CMbcsSearch::npos) return std::string_view::npos;
        start = end + 2;
    }
    return start;
}

std::string DiagnosticWithSource(const std::string& file, std::string_view scriptText,
                                 const CDiagnostic& diagnostic) {
    std::string result = Diagnostic(file, diagnostic.line, diagnostic.column,
                                    diagnostic.warning ? "warning" : "error", diagnostic.text) +
                         "\n";
    const std::size_t start = diagnostic.line > 0 && diagnostic.showSource
                                  ? LineStart(scriptText, diagnostic.line)
                                  : std::string_view::npos;
    // A start equal to the size is valid: the position is then the end of the text, and the caret
    // is drawn under an empty line.
    if (start != std::string_view::npos && start <= scriptText.size()) {
        std::string shown;
        std::string caret;
        SourceAndCaret(scriptText.substr(start), diagnostic.column, diagnostic.length, shown,
                       caret);
        const std::string number = std::to_string(diagnostic.line);
        result += " " + number + " | " + shown + "\n";
        // Blanks as wide as the number keep the two bars in one column, which the caret's
        // alignment needs.
        result += " " + std::string(number.size(), ' ') + " | " + caret + "\n";
    }
    if (!diagnostic.note.empty()) {
        result +=
            Diagnostic(file, diagnostic.line, diagnostic.column, "note", diagnostic.note) + "\n";
    }
    return result;
}

}  // namespace kest
