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
//   copy_loop.exe LISTFILE --floor     the least the install's transaction costs with its journal:
//                                      as --keep, the private folder "~kstbench" spread over
//                                      numbered sub-folders of kFloorNamesPerFolder names, a
//                                      journal file in it with two records a file (one before the
//                                      rename, one after), written without write-through, and one
//                                      FlushFileBuffers for each batch of kFloorBatch files,
//                                      before that batch's renames; at a folder's end a commit
//                                      record and its flush, then the kept names, the journal and
//                                      the folders are deleted. Each copy is made with a
//                                      read and write loop into a file held open, and its data
//                                      flushed (FlushFileBuffers) before its batch's journal flush,
//                                      so that the floor survives a power cut as the program does.
//   copy_loop.exe LISTFILE --floor-unflushed   the floor before that: CopyFileA and no flush of
//                                      the copies (what a power cut can empty), for the cost of
//                                      durability itself.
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

// Files in one batch of the --floor loop: one journal flush each.
constexpr size_t kFloorBatch = 256;
// Names in one sub-folder of the --floor loop's private folder.
constexpr size_t kFloorNamesPerFolder = 256;

// One WriteFile of a journal record; false when it fails.
bool AppendRecord(HANDLE journal, const std::string& record) {
    DWORD written = 0;
    return WriteFile(journal, record.data(), static_cast<DWORD>(record.size()), &written,
                     nullptr) &&
           written == record.size();
}

// Copies `source` to the new file `copy` with a read and write loop and hands out the new file,
// still open, for its flush: what the durable floor does in one open of the copy.
HANDLE CopyHeld(const std::string& source, const std::string& copy) {
    HANDLE in = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE) return in;
    HANDLE out = CreateFileA(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    static char buffer[256 << 10];
    DWORD got = 0;
    DWORD put = 0;
    bool ok = out != INVALID_HANDLE_VALUE;
    while (ok && ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0)
        ok = WriteFile(out, buffer, got, &put, nullptr) && put == got;
    FILETIME written;
    ok = ok && GetFileTime(in, nullptr, nullptr, &written) &&
         SetFileTime(out, nullptr, nullptr, &written);
    CloseHandle(in);
    if (!ok && out != INVALID_HANDLE_VALUE) {
        CloseHandle(out);
        return INVALID_HANDLE_VALUE;
    }
    return out;
}

// The --floor loop over the files `first` to `end` - 1, which share one destination folder.
bool FloorFolder(const std::vector<std::string>& names, const std::string& dest, size_t first,
                 size_t end, bool durable) {
    const std::string folder = dest + "~kstbench\\";
    if (!CreateDirectoryA(folder.c_str(), nullptr)) return false;
    const std::string journalPath = folder + "journal";
    HANDLE journal = CreateFileA(journalPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (journal == INVALID_HANDLE_VALUE) return false;
    std::vector<std::string> subFolders, kept;
    std::vector<HANDLE> copies;  // held for their flush
    struct Step {
        std::string copy, target;
        bool there;
    };
    bool ok = true;
    for (size_t batchStart = first; ok && batchStart < end; batchStart += kFloorBatch) {
        const size_t batchEnd = batchStart + kFloorBatch < end ? batchStart + kFloorBatch : end;
        std::vector<Step> steps;
        for (size_t i = batchStart; ok && i < batchEnd; ++i) {
            const size_t slot = i - first;
            if (slot % kFloorNamesPerFolder == 0) {
                subFolders.push_back(folder + std::to_string(slot / kFloorNamesPerFolder) + "\\");
                ok = CreateDirectoryA(subFolders.back().c_str(), nullptr);
            }
            const std::string target = dest + names[i];
            const std::string copy = subFolders.back() + "t" + std::to_string(slot);
            const std::string keptName = subFolders.back() + "k" + std::to_string(slot);
            if (durable) {
                const HANDLE held = ok ? CopyHeld(names[i], copy) : INVALID_HANDLE_VALUE;
                ok = held != INVALID_HANDLE_VALUE;
                if (ok) copies.push_back(held);
            } else {
                ok = ok && CopyFileA(names[i].c_str(), copy.c_str(), TRUE);
            }
            const bool there = ok && CreateHardLinkA(keptName.c_str(), target.c_str(), nullptr);
            if (there) kept.push_back(keptName);
            ok = ok && AppendRecord(journal, (there ? "K " : "N ") + std::to_string(slot) + "\r\n");
            steps.push_back({copy, target, there});
        }
        // The copies' data before the records that rely on them.
        for (HANDLE copy : copies) {
            ok = ok && FlushFileBuffers(copy);
            CloseHandle(copy);
        }
        copies.clear();
        ok = ok && FlushFileBuffers(journal);
        for (const Step& step : steps) {
            ok = ok &&
                 MoveFileExA(step.copy.c_str(), step.target.c_str(),
                             (step.there ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH);
            ok = ok && AppendRecord(journal, "P\r\n");
        }
    }
    ok = ok && AppendRecord(journal, "C\r\n") && FlushFileBuffers(journal);
    CloseHandle(journal);
    for (const std::string& name : kept) DeleteFileA(name.c_str());
    DeleteFileA(journalPath.c_str());
    for (const std::string& sub : subFolders) RemoveDirectoryA(sub.c_str());
    RemoveDirectoryA(folder.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const bool viaPartial = argc == 3 && std::strcmp(argv[2], "--partial") == 0;
    const bool viaKeep = argc == 3 && std::strcmp(argv[2], "--keep") == 0;
    const bool viaUnflushedFloor = argc == 3 && std::strcmp(argv[2], "--floor-unflushed") == 0;
    const bool viaFloor =
        viaUnflushedFloor || (argc == 3 && std::strcmp(argv[2], "--floor") == 0);
    if (argc != 2 && !viaPartial && !viaKeep && !viaFloor) {
        std::fprintf(stderr,
                     "usage: copy_loop LISTFILE [--partial | --keep | --floor | "
                     "--floor-unflushed]\n");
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
    if (viaFloor) {
        for (size_t first = 0, end = 0; first < names.size(); first = end) {
            for (end = first; end < names.size() && dests[end] == dests[first]; ++end) {
            }
            MakeDirectoryChain(dests[first]);
            if (!FloorFolder(names, dests[first], first, end, !viaUnflushedFloor)) {
                std::fprintf(stderr, "copy_loop: the floor loop in %s failed (%lu)\n",
                             dests[first].c_str(), GetLastError());
                return 1;
            }
        }
    }
    std::string lastDest;
    std::vector<std::string> keptFiles, keepFolders;
    for (size_t i = 0; !viaFloor && i < names.size(); ++i) {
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
