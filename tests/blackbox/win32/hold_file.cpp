// Plays another program that has a file open: opens it sharing reads only (as a running program
// holds its DLL or a viewer its document), says so by creating a marker file, and lets go when a
// release file appears or after a number of milliseconds (a minute unless given), whichever comes
// first. With --map it maps a view of the file instead and closes the file's handle, as the
// loader keeps an image or a program its memory-mapped data: the view alone holds the file.
//   hold_file.exe [--map] <file> <ready marker> <release file> [milliseconds]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool map = argc > 1 && std::strcmp(argv[1], "--map") == 0;
    if (map) {
        --argc;
        ++argv;
    }
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: hold_file [--map] <file> <ready marker> <release file> [ms]\n");
        return 2;
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    HANDLE mapping = nullptr;
    const void* view = nullptr;
    if (map) {
        mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        if (!view) {
            std::fprintf(stderr, "cannot map %s: error %lu\n", argv[1], GetLastError());
            return 1;
        }
        CloseHandle(mapping);
        CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
    HANDLE ready = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    const DWORD limit = argc == 5 ? static_cast<DWORD>(std::strtoul(argv[4], nullptr, 10)) : 60000;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < limit && GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES)
        Sleep(20);
    if (view) UnmapViewOfFile(view);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 0;
}
