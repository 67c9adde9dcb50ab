// Baseline for the install benchmarks: the least the same work costs with the same calls.
// Run in a setup folder: copy_loop.exe LISTFILE  where each line of LISTFILE is a file name, a TAB
// and a destination directory ending in a backslash. Creates each destination level by level (as
// the installer creates missing levels), copies every file into it (attributes reset, CopyFileA
// over an existing target), then deletes every source and the script, as the installer does.
//   copy_loop.exe LISTFILE --partial   copies each file to "<target>.kestpart" and moves that over
//                                      the target (MoveFileExA): the least an atomic replace costs.
//   copy_loop.exe LISTFILE --keep      the least a transaction costs: each copy goes to a folder
//                                      "~kstbench" of the destination and is moved over the target,
//                                      which is kept there first as a second name
//                                      (CreateHardLinkA); the kept files and the folder are deleted
//                                      at the end.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Creates every missing level of `dir` ("D:\\a\\b\\"), the drive's root excepted.
void MakeDirectoryChain(const std::string& dir) {
    for (size_t end = dir.find('\\', 3); end != std::string::npos; end = dir.find('\\', end + 1))
        CreateDirectoryA(dir.substr(0, end).c_str(), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const bool viaPartial = argc == 3 && std::strcmp(argv[2], "--partial") == 0;
    const bool viaKeep = argc == 3 && std::strcmp(argv[2], "--keep") == 0;
    if (argc != 2 && !viaPartial && !viaKeep) {
        std::fprintf(stderr, "usage: copy_loop LISTFILE [--partial | --keep]\n");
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
    std::vector<std::string> keptFiles, keepFolders;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (dests[i] != lastDest) {
            MakeDirectoryChain(dests[i]);
            lastDest = dests[i];
            if (viaKeep) {
                keepFolders.push_back(dests[i] + "~kstbench\\");
                CreateDirectoryA(keepFolders.back().c_str(), nullptr);
            }
        }
        const std::string target = dests[i] + name;
        const std::string number = std::to_string(i);
        const std::string copy = viaPartial ? target + ".kestpart"
                                 : viaKeep  ? keepFolders.back() + "t" + number
                                            : target;
        if (!viaPartial && !viaKeep) SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        BOOL done = CopyFileA(name.c_str(), copy.c_str(), FALSE);
        if (done && viaKeep) {
            const std::string kept = keepFolders.back() + "k" + number;
            if (CreateHardLinkA(kept.c_str(), target.c_str(), nullptr)) keptFiles.push_back(kept);
        }
        if (done && (viaPartial || viaKeep)) {
            if (viaPartial) SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
            done = MoveFileExA(copy.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        }
        if (!done) {
            std::fprintf(stderr, "copy_loop: copy of %s failed (%lu)\n", name.c_str(),
                         GetLastError());
            return 1;
        }
    }
    for (const std::string& kept : keptFiles) DeleteFileA(kept.c_str());
    for (const std::string& folder : keepFolders) RemoveDirectoryA(folder.c_str());
    for (const std::string& name : names) DeleteFileA(name.c_str());
    DeleteFileA("Setup.qsx");
    return 0;
}
