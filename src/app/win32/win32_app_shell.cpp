#include "win32_app_shell.h"

#include <windows.h>
// (needs the types of windows.h)
#include <commctrl.h>

#include "com_apartment.h"
#include "dlg_kest_unpack.h"
#include "platform/platform.h"
#include "run/install_run.h"

namespace kest {

void CWin32AppShell::ShowMessage(const std::string& text, bool error) {
    MessageBoxA(nullptr, text.c_str(), ProgramCaption().c_str(),
                MB_OK | (error ? MB_ICONERROR : 0u));
}

bool CWin32AppShell::RunProgressWindow(const CWindowRun& run, bool autoClose, std::string& error) {
    // The window DLLs load here, on first use, and not in a run without a window.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    CComApartment com;  // the taskbar button's progress
    CDlgKestUnpack window(run, autoClose);
    const INT_PTR result = window.DoModal(nullptr);
    const CSystemError failure{GetLastError(), "DialogBoxParam"};  // of a result of -1
    // The window closes only once the worker has ended; this wait is for the exceptional
    // end of the modal loop, so that the program never exits under a running worker.
    window.JoinWorker();
    if (window.WorkerStarted()) return true;
    if (result == -1) {
        error = ErrorText(failure, CErrorTextForm::AsGiven);
    } else {
        error = "the installation could not be started.";
    }
    return false;
}

}  // namespace kest
