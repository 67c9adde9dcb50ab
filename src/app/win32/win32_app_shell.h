// The program's user interface on Windows: message boxes, the progress window and the console.
#pragma once

#include "app/app_shell.h"
#include "console_output.h"

namespace kest {

class CWin32AppShell : public IAppShell {
  public:
    void ShowMessage(const std::string& text, bool error) override;
    bool RunProgressWindow(const CWindowRun& run, bool autoClose, std::string& error) override;
    void PrintToConsole(const std::string& text) override { m_console.Write(text); }

  private:
    CConsoleOutput m_console;
};

}  // namespace kest
