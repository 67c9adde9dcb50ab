// A shell for runs that must show nothing: a box or a window fails the test; what is printed to
// the console is kept.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/app_shell.h"

namespace kest::test {

class CConsoleOnlyShell : public IAppShell {
  public:
    void ShowMessage(const std::string& text, bool) override {
        ADD_FAILURE() << "a box was shown: " << text;
    }
    bool RunProgressWindow(const CWindowRun&, bool, std::string&) override {
        ADD_FAILURE() << "a window was opened";
        return false;
    }
    void PrintToConsole(const std::string& text) override { console += text; }

    std::string console;
};

}  // namespace kest::test
