// A small window program for the GUI tests: opens the folder chooser in a chosen branch (the
// old-style one cannot be reached from the program on any system that runs it). Writes its
// result into a file:
//   chooser_probe old|shell <result file> [starting folder]  ->  "OK <path>" or "CANCEL"
#include <windows.h>

#include <cstdio>
#include <string>

#include "choose_dir_dlg.h"

using namespace kest;

namespace {

bool WriteResult(const std::string& path, const std::string& text) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fputs(text.c_str(), out) >= 0;
    return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const std::string resultFile = argv[2];
    if (mode != "old" && mode != "shell") return 2;
    std::string path = argc > 3 ? argv[3] : "";
    CChooseDirDlg chooser;
    BOOL chosen = chooser.ChooseDirectory(path, nullptr, mode == "old" ? TRUE : FALSE,
                                          "Please select the destination directory");
    return WriteResult(resultFile, chosen ? "OK " + path : "CANCEL") ? 0 : 1;
}
