// Runs a program in a given folder, waits for it, and prints its full exit code: under Wine the
// exit status of a Windows process reaches the shell cut to 8 bits (1603 arrives as 67).
//   exit_code_probe.exe <folder> <program> [arguments...]
//   exit_code_probe.exe <folder> --raw <program> "<the arguments exactly as the command line
//                       should hold them>"
//   exit_code_probe.exe --hidden-desktop <folder> ...: the program starts on a desktop of a
//                       window station without WSF_VISIBLE, as a service's, which nobody sees.
#include <windows.h>

#include <cstdio>
#include <string>

#include "quote_argument.h"

using namespace kest;

namespace {

// A window station that is not visible, with a desktop: the name to start a program on it.
std::string HiddenDesktop() {
    HWINSTA station = CreateWindowStationA("KestUnpackHidden", 0, WINSTA_ALL_ACCESS, nullptr);
    HWINSTA original = GetProcessWindowStation();
    if (!station || !SetProcessWindowStation(station)) return std::string();
    HDESK desktop = CreateDesktopA("Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    SetProcessWindowStation(original);
    // Both stay open until the probe ends, after the program it started.
    return desktop ? "KestUnpackHidden\\Default" : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    std::string desktop;
    if (argc > 1 && std::string(argv[1]) == "--hidden-desktop") {
        desktop = HiddenDesktop();
        if (desktop.empty()) {
            std::fprintf(stderr, "cannot make a hidden desktop: error %lu\n", GetLastError());
            return 2;
        }
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: exit_code_probe <folder> <program> [arguments...]\n");
        return 2;
    }
    std::string commandLine;
    if (std::string(argv[2]) == "--raw" && argc == 5) {
        commandLine = Quote(argv[3]) + " " + argv[4];
    } else {
        commandLine = Quote(argv[2]);
        for (int i = 3; i < argc; ++i) commandLine += " " + Quote(argv[i]);
    }

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!desktop.empty()) startup.lpDesktop = &desktop[0];
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, argv[1],
                        &startup, &process)) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", argv[2], GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("%lu\n", code);
    return 0;
}
