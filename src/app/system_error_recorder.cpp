#include "app/system_error_recorder.h"

namespace kest {

namespace {

// A run that reports thousands of errors keeps only the latest: a text is looked for in the
// lines that follow it at once.
constexpr std::size_t kMaxRemembered = 32;

// The text as a log line quotes it: its first line, without trailing blanks or a final period.
std::string Quotable(const std::string& text) {
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
    return line;
}

}  // namespace

std::string CSystemErrorRecorder::ErrorText(std::uint32_t code) {
    std::string text = m_inner.ErrorText(code);
    const std::string quotable = Quotable(text);
    if (!quotable.empty()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_handedOut.size() == kMaxRemembered) m_handedOut.erase(m_handedOut.begin());
        m_handedOut.emplace_back(code, quotable);
    }
    return text;
}

std::vector<std::string> CSystemErrorRecorder::TakeErrorsIn(const std::string& line) {
    std::vector<std::string> found;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_handedOut.begin(); it != m_handedOut.end();) {
        if (line.find(it->second) == std::string::npos) {
            ++it;
            continue;
        }
        const std::string number = "error " + std::to_string(it->first) + ": ";
        const std::string entry = "System " + number + it->second + ".";
        // A line that gives the number already needs no other; the same error twice in a row
        // (a retry) is named once.
        const bool numbered = line.find(number + it->second) != std::string::npos;
        if (!numbered && (found.empty() || found.back() != entry)) found.push_back(entry);
        it = m_handedOut.erase(it);
    }
    return found;
}

}  // namespace kest
