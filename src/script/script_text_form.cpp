#include "script/script_text_form.h"

#include "text/mbcs_search.h"

namespace kest {

namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool IsUtf16Text(std::string_view text) {
    if (StartsWith(text, "\xFF\xFE") || StartsWith(text, "\xFE\xFF")) return true;
    // Without a mark: the script begins with ASCII keywords, so UTF-16 puts a NUL byte after
    // (little-endian) or before (big-endian) each of its first characters.
    constexpr std::size_t kProbedCharacters = 8;
    if (text.size() < 2 * kProbedCharacters) return false;
    bool littleEndian = true;
    bool bigEndian = true;
    for (std::size_t i = 0; i < kProbedCharacters; ++i) {
        const char first = text[2 * i];
        const char second = text[2 * i + 1];
        littleEndian = littleEndian && first != '\0' && second == '\0';
        bigEndian = bigEndian && first == '\0' && second != '\0';
    }
    return littleEndian || bigEndian;
}

bool FindLineFormProblem(std::string_view text, std::size_t lineStart, std::string& problem,
                         int& column) {
    if (lineStart > text.size()) return false;
    if (lineStart == 0 && StartsWith(text, kUtf8ByteOrderMark)) {
        problem =
            "remove the byte-order mark: the script is text in the ANSI code page, "
            "without a UTF-8 mark at its start";
        column = 1;
        return true;
    }
    const std::size_t end = CMbcsSearch::Active().FindCrLf(text, lineStart);
    const std::string_view line =
        text.substr(lineStart, end == CMbcsSearch::npos ? CMbcsSearch::npos : end - lineStart);
    // A lone LF or CR is an ordinary character to the reader, so a line with one has run into
    // the next line: the file was saved with the line ends of another system. (Neither byte is
    // ever the trail byte of a double-byte character.)
    const std::size_t stray = line.find_first_of("\r\n");
    if (stray == std::string_view::npos) return false;
    problem = std::string("lines must end in CR LF, not ") +
              (line[stray] == '\n' ? "LF alone" : "CR alone");
    column = static_cast<int>(stray) + 1;
    return true;
}

}  // namespace kest
