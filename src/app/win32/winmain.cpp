// The program's entry on Windows.
#include <windows.h>

#include "kest_unpack_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The program runs in a folder of downloaded files: before any DLL is loaded on demand,
    // load DLLs from the system directory only.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetSearchPathMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);
    CKestUnpackApp app;
    return app.Run();
}
