// Where a program without a console window writes text for the person who started it: its
// standard output when that was redirected (a file or a pipe), else the console of the process
// that started it, attached on first use. Nothing when there is neither.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/win32_handles.h"

namespace kest {

class CConsoleOutput {
  public:
    CConsoleOutput() = default;
    CConsoleOutput(const CConsoleOutput&) = delete;
    CConsoleOutput& operator=(const CConsoleOutput&) = delete;

    // ANSI text of the active code page; a console is given it as UTF-16, so that it shows
    // every character whatever its own code page.
    void Write(const std::string& text);

  private:
    void Open();

    bool m_opened = false;
    HANDLE m_handle = INVALID_HANDLE_VALUE;  // the standard output, or m_console
    CFileHandle m_console;                   // CONOUT$ of an attached console
    bool m_isConsole = false;
};

}  // namespace kest
