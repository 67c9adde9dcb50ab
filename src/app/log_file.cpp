#include "app/log_file.h"

#include <cerrno>
#include <cstring>

CLogFile::~CLogFile() {
    if (m_file) std::fclose(m_file);
}

bool CLogFile::Create(const std::string& path, std::string& error) {
    if (m_file) std::fclose(m_file);
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file) return true;
    const int code = errno;
    error = "The log file \"" + path + "\" could not be created";
    if (code != 0) error += std::string(": ") + std::strerror(code);
    error += ".";
    return false;
}

void CLogFile::Write(const std::string& text) {
    if (!m_file || text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), m_file);
    std::fflush(m_file);
}

void CLogFile::WriteLines(const std::string& lines) { Write(lines); }

void CLogFile::WriteBox(const std::string& text) {
    // A line break at the very end starts no further line.
    std::string out;
    std::size_t start = 0;
    do {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += "! " + line + "\r\n";
        start = end + 1;
    } while (start < text.size());
    Write(out);
}
