// The /LOG file: every line of the progress log, in order, and the text of every message box,
// each of its lines prefixed with "! ". Each write is flushed at once, so that the file tells
// how far the run came even if the process is killed.
#pragma once

#include <cstdio>
#include <string>

class CLogFile {
  public:
    CLogFile() = default;
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Creates (or empties) the file. False with `error` saying why.
    bool Create(const std::string& path, std::string& error);
    bool IsOpen() const { return m_file != nullptr; }

    // One or more log lines, each already ending in CR LF, written as they are.
    void WriteLines(const std::string& lines);
    // A box's text: each of its lines (split at LF, a CR before it dropped) as "! " + line.
    void WriteBox(const std::string& text);

  private:
    void Write(const std::string& text);
    std::FILE* m_file = nullptr;
};
