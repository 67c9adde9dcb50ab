#include "diagnostics.h"

#include <cstdint>

#include "platform/platform.h"

namespace kest {

namespace {

std::string Diagnostic(const std::string& file, int line, int column, const char* severity,
                       const std::string& text) {
    std::string where = DisplayName(file);
    if (line > 0) where += ":" + std::to_string(line) + ":" + std::to_string(column);
    return where + ": " + severity + ": " + text;
}

}  // namespace

std::string DisplayName(const std::string& file) { return file == "-" ? "<stdin>" : file; }

std::string ErrorLine(const std::string& file, int line, int column, const std::string& text) {
    return Diagnostic(file, line, column, "error", text);
}

std::string WarningLine(const std::string& file, int line, int column, const std::string& text) {
    return Diagnostic(file, line, column, "warning", text);
}

std::string SystemReason(unsigned long code) {
    std::string text = System().ErrorText(static_cast<std::uint32_t>(code));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace kest
