// The program's entry on Windows.
#include <windows.h>
// (needs the types of windows.h)
#include <delayimp.h>

#include "kest_unpack_app.h"

namespace {

// The window DLLs are delay-loaded (see CMakeLists.txt): they are loaded on their first call,
// from the system directory only, whatever the process's search path says.
FARPROC WINAPI LoadDelayedFromSystem(unsigned notification, PDelayLoadInfo info) {
    if (notification != dliNotePreLoadLibrary) return nullptr;
    return reinterpret_cast<FARPROC>(
        LoadLibraryExA(info->szDll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

}  // namespace

// The helper's hook, declared extern "C" by <delayimp.h> (const in MSVC's, not in MinGW's).
#ifdef _MSC_VER
const PfnDliHook __pfnDliNotifyHook2 = LoadDelayedFromSystem;
#else
PfnDliHook __pfnDliNotifyHook2 = LoadDelayedFromSystem;
#endif

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // The program runs in a folder of downloaded files: before any DLL is loaded on demand,
    // load DLLs from the system directory only.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetSearchPathMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);
    kest::CKestUnpackApp app;
    return app.Run();
}
