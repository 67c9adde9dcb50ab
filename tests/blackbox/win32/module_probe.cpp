// Runs a program in a given folder as its debugger and lists every DLL it loaded, whether still
// loaded at its exit or released before: the first line is the full exit code, then one
// lower-case file name a line.
//   module_probe.exe <folder> <program> [arguments...]
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>

#include "quote_argument.h"

using namespace kest;

namespace {

std::string BaseNameOf(std::string path) {
    const std::size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos) path.erase(0, slash + 1);
    std::transform(path.begin(), path.end(), path.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return path;
}

// The loaded DLL's file name: from its file handle, or else from the name the loader wrote into
// the program's memory.
std::string ModuleName(HANDLE process, const LOAD_DLL_DEBUG_INFO& load) {
    if (load.hFile) {
        char path[4096];
        const DWORD length = GetFinalPathNameByHandleA(load.hFile, path, sizeof path, 0);
        if (length > 0 && length < sizeof path) return BaseNameOf(path);
    }
    void* namePointer = nullptr;
    SIZE_T got = 0;
    if (!load.lpImageName ||
        !ReadProcessMemory(process, load.lpImageName, &namePointer, sizeof namePointer, &got) ||
        !namePointer) {
        return "?";
    }
    std::string name;
    if (load.fUnicode) {
        wchar_t wide[1024] = {};
        ReadProcessMemory(process, namePointer, wide, sizeof wide - sizeof(wchar_t), &got);
        for (const wchar_t* c = wide; *c; ++c) name += *c < 128 ? static_cast<char>(*c) : '?';
    } else {
        char narrow[1024] = {};
        ReadProcessMemory(process, namePointer, narrow, sizeof narrow - 1, &got);
        name = narrow;
    }
    return BaseNameOf(name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: module_probe <folder> <program> [arguments...]\n");
        return 2;
    }
    std::string commandLine = Quote(argv[2]);
    for (int i = 3; i < argc; ++i) commandLine += " " + Quote(argv[i]);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                        nullptr, argv[1], &startup, &process)) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", argv[2], GetLastError());
        return 2;
    }
    std::set<std::string> loaded;
    DWORD exitCode = 0;
    for (bool running = true; running;) {
        DEBUG_EVENT event;
        if (!WaitForDebugEvent(&event, INFINITE)) {
            std::fprintf(stderr, "debugging failed: error %lu\n", GetLastError());
            return 2;
        }
        DWORD continueStatus = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                loaded.insert(ModuleName(process.hProcess, event.u.LoadDll));
                if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
                break;
            case EXCEPTION_DEBUG_EVENT:
                // The loader's breakpoint is ours to pass; every other exception is the program's.
                if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
                    continueStatus = DBG_EXCEPTION_NOT_HANDLED;
                }
                break;
            case EXIT_PROCESS_DEBUG_EVENT:
                exitCode = event.u.ExitProcess.dwExitCode;
                running = false;
                break;
            default:
                break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("%lu\n", exitCode);
    for (const std::string& name : loaded) std::printf("%s\n", name.c_str());
    return 0;
}
