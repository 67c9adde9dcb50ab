// A small window program for the GUI tests: opens the folder chooser in a chosen branch (the
// old-style one cannot be reached from the program on any system that runs it), or reports
// whether the taskbar progress is available. Writes its result into a file:
//   chooser_probe old|shell <result file> [starting folder]  ->  "OK <path>" or "CANCEL"
//   chooser_probe taskbar <result file>                      ->  "AVAILABLE" or "ABSENT"
#include <windows.h>

#include <cstdio>
#include <string>

#include "choose_dir_dlg.h"
#include "com_apartment.h"
#include "taskbar_progress.h"

namespace {

bool WriteResult(const std::string& path, const std::string& text) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fputs(text.c_str(), out) >= 0;
    return std::fclose(out) == 0 && ok;
}

std::string TaskbarAvailability() {
    CComApartment com;
    HWND window = CreateWindowExA(WS_EX_APPWINDOW, "STATIC", "probe", WS_OVERLAPPEDWINDOW, 0, 0,
                                  100, 50, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    CTaskbarProgress taskbar;
    taskbar.Attach(window);
    std::string result = taskbar.Available() ? "AVAILABLE" : "ABSENT";
    DestroyWindow(window);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const std::string resultFile = argv[2];
    if (mode == "taskbar") return WriteResult(resultFile, TaskbarAvailability()) ? 0 : 1;
    if (mode != "old" && mode != "shell") return 2;
    std::string path = argc > 3 ? argv[3] : "";
    CChooseDirDlg chooser;
    BOOL chosen = chooser.ChooseDirectory(path, nullptr, mode == "old" ? TRUE : FALSE,
                                          "Please select the destination directory");
    return WriteResult(resultFile, chosen ? "OK " + path : "CANCEL") ? 0 : 1;
}
