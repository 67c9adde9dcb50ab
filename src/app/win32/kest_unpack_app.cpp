#include "kest_unpack_app.h"

#include "app/app_main.h"
#include "win32_app_shell.h"

namespace kest {

int CKestUnpackApp::Run() {
    try {
        // Common controls and COM are set up by the progress window when it is shown: an
        // unattended run loads none of the window DLLs.
        CWin32AppShell shell;
        return KestUnpackMain(GetCommandLineA(), shell);
    } catch (...) {
        return KEST_EXIT_FAILURE;
    }
}

}  // namespace kest
