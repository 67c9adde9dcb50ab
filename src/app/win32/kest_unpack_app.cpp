#include "kest_unpack_app.h"

#include <commctrl.h>

#include "app/app_main.h"
#include "com_apartment.h"
#include "win32_app_shell.h"

int CKestUnpackApp::Run() {
    try {
        INITCOMMONCONTROLSEX controls = {sizeof(controls),
                                         ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        CComApartment com;  // the taskbar button's progress
        CWin32AppShell shell;
        return KestUnpackMain(GetCommandLineA(), shell);
    } catch (...) {
        return KEST_EXIT_FAILURE;
    }
}
