// What the program's entry needs from the user interface of its platform. The Win32 program
// implements it with message boxes and the progress window.
#pragma once

#include <functional>
#include <string>

#include "run/install_window.h"

namespace kest {

// A run that reports to a window and asks it its questions.
using CWindowRun = std::function<void(IInstallReports&, IInstallQuestions&)>;

class IAppShell {
  public:
    virtual ~IAppShell() = default;

    // A message box with no owner window and an OK button (error icon when `error`).
    // Returns when the user has closed it.
    virtual void ShowMessage(const std::string& text, bool error) = 0;

    // Shows the progress window and runs the install in it: the window starts one worker
    // thread that calls `run` with the window's two halves, and shows what the run reports.
    // `autoClose` (the /SILENT mode): no success box, and the window closes itself once the run
    // has ended. Returns after the window has closed and the worker has ended. False, with
    // `error` saying why, when there is no window: the run has then not started.
    virtual bool RunProgressWindow(const CWindowRun& run, bool autoClose, std::string& error) = 0;

    // Text (CR LF ended lines) for the console the program was started from, or for its
    // standard output when that was redirected; nothing when it has neither.
    virtual void PrintToConsole(const std::string& text) = 0;
};

}  // namespace kest
