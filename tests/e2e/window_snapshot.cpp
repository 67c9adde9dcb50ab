// Plays a user watching a run of KestUnpack.exe to its end, for scripts/demo on a virtual display:
// starts the program, accepts each destination dialog as proposed (picturing the first), waits for
// the outcome box over the progress window and pictures both, closes the box, pictures the window
// with its last log line, then closes the window.
//   window_snapshot.exe PICTURE_DIR DIRECTORY COMMANDLINE
// Saves destination-dialog.bmp, progress-box.bmp and progress-window.bmp in PICTURE_DIR and
// prints the program's exit code; exits 1 when a window did not appear or the program did not end.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gui_driver.h"

using namespace kest;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: window_snapshot PICTURE_DIR DIRECTORY COMMANDLINE\n");
        return 2;
    }
    const std::string pictures = std::string(argv[1]) + "\\";
    e2e::CProcess process;
    if (!process.Start(argv[3], argv[2])) {
        std::fprintf(stderr, "window_snapshot: cannot start %s\n", argv[3]);
        return 2;
    }
    HWND window = e2e::WaitForDialog(process.Id(), "KestUnpack", 30000, false);
    HWND box = nullptr;
    bool dialogPictured = false;
    const DWORD deadline = GetTickCount() + 120000;
    while (window && !box && GetTickCount() < deadline && process.Running()) {
        const std::vector<HWND> dialogs = e2e::DialogsOf(process.Id(), "Destination Directory");
        if (!dialogs.empty()) {
            Sleep(300);
            if (!dialogPictured) {
                e2e::SaveWindowPicture(dialogs.front(), pictures + "destination-dialog.bmp");
                dialogPictured = true;
            }
            e2e::Click(dialogs.front(), IDOK);
            Sleep(200);
            continue;
        }
        box = e2e::WaitForMessageBox(process.Id(), 100, window);
    }
    if (!box) {
        std::fprintf(stderr, "window_snapshot: no progress window with an outcome box appeared\n");
        return 1;
    }
    Sleep(300);  // let both finish painting
    e2e::SaveWindowPicture(window, pictures + "progress-box.bmp");
    e2e::Click(box, IDOK);
    Sleep(500);
    e2e::SaveWindowPicture(window, pictures + "progress-window.bmp");
    e2e::Close(window);
    DWORD exitCode = 0;
    if (!process.WaitForExit(60000, exitCode)) {
        std::fprintf(stderr, "window_snapshot: the program did not end\n");
        return 1;
    }
    std::printf("%lu\n", exitCode);
    return 0;
}
