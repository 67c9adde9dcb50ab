#include "win32_app_shell.h"

#include <windows.h>
// (needs the types of windows.h)
#include <commctrl.h>

#include "com_apartment.h"
#include "dlg_kest_unpack.h"
#include "run/install_run.h"

void CWin32AppShell::ShowMessage(const std::string& text, bool error) {
    MessageBoxA(nullptr, text.c_str(), ProgramCaption().c_str(),
                MB_OK | (error ? MB_ICONERROR : 0u));
}

int CWin32AppShell::RunProgressWindow(const std::function<void(IInstallWindow&)>& run,
                                      bool autoClose) {
    // The window DLLs load here, on first use, and not in a run without a window.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    CComApartment com;  // the taskbar button's progress
    CDlgKestUnpack window(run, autoClose);
    window.DoModal(nullptr);
    // The window closes only once the worker has ended; this wait is for the exceptional
    // end of the modal loop, so that the program never exits under a running worker.
    window.JoinWorker();
    return window.LastFinishedCode();
}
