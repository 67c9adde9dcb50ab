// Times a Windows program for the benchmarks.
//   probe.exe DIR EXIT COMMANDLINE          ms from start until the process has exited
//   probe.exe DIR WINDOW CAPTION COMMANDLINE ms from start until a visible top-level window of the
//                                            process with that caption exists; then ends it
// DIR is the program's current directory. Prints "<ms> <exit code>".
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Search {
    DWORD pid;
    const char* caption;
    HWND found;
};

BOOL CALLBACK FindWindowOf(HWND wnd, LPARAM param) {
    Search* s = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(wnd, &pid);
    char text[256] = "";
    if (pid == s->pid && IsWindowVisible(wnd) && GetWindowTextA(wnd, text, sizeof text) &&
        std::strcmp(text, s->caption) == 0) {
        s->found = wnd;
        return FALSE;
    }
    return TRUE;
}

double Ms(LARGE_INTEGER a, LARGE_INTEGER b, LARGE_INTEGER f) {
    return 1000.0 * double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: probe DIR EXIT|WINDOW [CAPTION] COMMANDLINE\n");
        return 2;
    }
    const bool window = std::strcmp(argv[2], "WINDOW") == 0;
    if (window && argc < 5) return 2;
    std::string command = argv[window ? 4 : 3];
    LARGE_INTEGER freq, start, now;
    QueryPerformanceFrequency(&freq);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, argv[1], &si,
                        &pi)) {
        std::fprintf(stderr, "probe: cannot start %s (%lu)\n", command.c_str(), GetLastError());
        return 2;
    }
    if (window) {
        Search s{pi.dwProcessId, argv[3], nullptr};
        while (!s.found && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
            EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&s));
            if (!s.found) Sleep(1);
        }
        QueryPerformanceCounter(&now);
        // Measured; the rest of the program's run is of no interest here.
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 3000);
    } else {
        WaitForSingleObject(pi.hProcess, INFINITE);
        QueryPerformanceCounter(&now);
    }
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::printf("%.1f %lu\n", Ms(start, now, freq), code);
    return 0;
}
