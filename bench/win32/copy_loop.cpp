// Baseline for the install benchmarks: the least the same work costs with the same calls.
// Run in a setup folder: copy_loop.exe LISTFILE  where each line of LISTFILE is a file name, a TAB
// and a destination directory ending in a backslash. Creates each destination, copies every file
// into it (attributes reset, CopyFileA over an existing target), then deletes every source, as the
// installer does.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: copy_loop LISTFILE\n");
        return 2;
    }
    std::FILE* list = std::fopen(argv[1], "rb");
    if (!list) {
        std::fprintf(stderr, "copy_loop: cannot open %s\n", argv[1]);
        return 2;
    }
    std::vector<std::string> names, dests;
    char line[2048];
    while (std::fgets(line, sizeof line, list)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const size_t tab = text.find('\t');
        if (tab == std::string::npos) continue;
        names.push_back(text.substr(0, tab));
        dests.push_back(text.substr(tab + 1));
    }
    std::fclose(list);
    std::string lastDest;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (dests[i] != lastDest) {
            CreateDirectoryA(dests[i].c_str(), nullptr);
            lastDest = dests[i];
        }
        const std::string target = dests[i] + name;
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!CopyFileA(name.c_str(), target.c_str(), FALSE)) {
            std::fprintf(stderr, "copy_loop: copy of %s failed (%lu)\n", name.c_str(),
                         GetLastError());
            return 1;
        }
    }
    for (const std::string& name : names) DeleteFileA(name.c_str());
    return 0;
}
