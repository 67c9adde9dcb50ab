// The program's entry on Windows. Minimal for now: the progress window replaces the fallback.
#include <windows.h>

#include "app/app_main.h"

namespace {

class CWin32Shell : public IAppShell {
public:
    void ShowMessage(const std::string& text, bool error) override {
        MessageBoxA(nullptr, text.c_str(), "KestUnpack", MB_OK | (error ? MB_ICONERROR : 0));
    }
    int RunProgressWindow(const std::function<void(IInstallWindow&)>&, bool) override {
        return -1;
    }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The program runs in a folder of downloaded files: load DLLs from the system directory only.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetSearchPathMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);
    CWin32Shell shell;
    return KestUnpackMain(GetCommandLineA(), shell);
}
