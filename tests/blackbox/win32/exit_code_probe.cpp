// Runs a program in a given folder, waits for it, and prints its full exit code: under Wine the
// exit status of a Windows process reaches the shell cut to 8 bits (1603 arrives as 67).
//   exit_code_probe.exe <folder> <program> [arguments...]
//   exit_code_probe.exe <folder> --raw <program> "<the arguments exactly as the command line
//                       should hold them>"
#include <windows.h>

#include <cstdio>
#include <string>

#include "quote_argument.h"

int main(int argc, char** argv) {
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
