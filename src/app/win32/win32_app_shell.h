// The program's user interface on Windows: message boxes and the progress window.
#pragma once

#include "app/app_shell.h"

class CWin32AppShell : public IAppShell {
  public:
    void ShowMessage(const std::string& text, bool error) override;
    bool RunProgressWindow(const std::function<void(IInstallWindow&)>& run, bool autoClose,
                           std::string& error) override;
};
