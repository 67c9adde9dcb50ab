// The parts of a /LOG file: the head that every log starts with (five "! " lines about the run),
// the lines of the run itself, and the last line with the exit code.
#pragma once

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

// The log without its head and its exit-code line; unchanged when it has neither (a test then
// sees the difference).
inline std::string LogBody(const std::string& log) {
    std::string body = log;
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
