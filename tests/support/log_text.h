// The parts of a /LOG file: the head that every log starts with (five "! " lines about the run),
// the lines of the run itself, its time-stamped detail lines, and the last line with the exit
// code.
#pragma once

#include <cstddef>
#include <string>

namespace kest::test {

constexpr int kLogHeaderLines = 5;

// The text up to and including the `count`-th CR LF (all of it when there are fewer).
inline std::string FirstLogLines(const std::string& log, int count) {
    std::size_t end = 0;
    for (int i = 0; i < count && end != std::string::npos; ++i) {
        end = log.find("\r\n", end);
        if (end != std::string::npos) end += 2;
    }
    return end == std::string::npos ? log : log.substr(0, end);
}

// True for a detail line: "! " and a time stamp "YYYY-MM-DDTHH:MM:SS.mmm ".
inline bool IsDetailLine(const std::string& line) {
    const char* const shape = "! 0000-00-00T00:00:00.000 ";
    if (line.size() < std::char_traits<char>::length(shape)) return false;
    for (std::size_t i = 0; shape[i] != '\0'; ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (shape[i] == '0' ? !digit : line[i] != shape[i]) return false;
    }
    return true;
}

// The log's lines without its detail lines: what the window showed, with the box texts.
inline std::string WithoutDetailLines(const std::string& log) {
    std::string kept;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find("\r\n", start);
        end = end == std::string::npos ? log.size() : end + 2;
        const std::string line = log.substr(start, end - start);
        if (!IsDetailLine(line)) kept += line;
        start = end;
    }
    return kept;
}

// The log without its head, its detail lines and its exit-code line; unchanged but for the
// detail lines when it has neither head nor exit-code line (a test then sees the difference).
inline std::string LogBody(const std::string& log) {
    std::string body = WithoutDetailLines(log);
    if (body.compare(0, 13, "! KestUnpack ") == 0) {
        body = body.substr(FirstLogLines(body, kLogHeaderLines).size());
    }
    const std::size_t last = body.rfind("! Exit code ");
    if (last != std::string::npos && (last == 0 || body[last - 1] == '\n') &&
        body.find("\r\n", last) == body.size() - 2) {
        body.resize(last);
    }
    return body;
}

}  // namespace kest::test
