// Native install benchmark: the install run (POSIX platform, the headless window feeding the
// progress-log model) against the least the same work costs with the same platform calls in a
// plain loop (reset attributes, copy over the target, then delete every source), measured side by
// side in the same run on generated setups of small files in 100 groups.
//
//   install_bench [FILES...]      default 1000 10000 100000; 4 KiB files
//   install_bench --large         one group of 4 files of 256 MiB, against `cp`
//   install_bench --counts        the file-system calls of the program per 1,000 files against
//                                 those of the transaction's floor, and the flushes of both
// Each figure is the median of REPEAT (env, default 3) runs; the two sides take turns in going
// first, so that neither always meets the other's write-back. Wall time is what a user waits;
// CPU time (user + system of this process) is printed beside it because it barely moves with the
// load of a shared machine. Work folder: BENCH_DIR or /tmp. BENCH_ONLY=loop or BENCH_ONLY=install
// runs one side alone (for strace -c or callgrind; the ratio columns are then meaningless).
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/app_shell.h"
#include "app/headless_window.h"
#include "app/switch_decorators.h"
#include "counting_file_system.h"
#include "platform/platform.h"
#include "platform/posix/posix_platform.h"
#include "run/install_run.h"
#ifdef KEST_BENCH_MEMORY_REGISTRY
#include "support/memory_registry.h"
#endif

using namespace kest;

namespace fs = std::filesystem;

namespace {

struct CopyItem {
    std::string name;
    std::string destWindows;  // directory ending in a backslash
};

class CQuietShell : public IAppShell {
  public:
    void ShowMessage(const std::string& text, bool) override {
        std::fprintf(stderr, "box: %s\n", text.c_str());
    }
    bool RunProgressWindow(const CWindowRun&, bool, std::string&) override { return false; }
    void PrintToConsole(const std::string&) override {}
};

// Lays out Setup.qsx and `files` files of `size` bytes in `groups` absolute groups under `setup`,
// destinations below `out`. Returns what the baseline copies.
std::vector<CopyItem> MakeSetup(const fs::path& setup, const fs::path& out, int files, int groups,
                                std::size_t size) {
    fs::remove_all(setup);
    fs::create_directories(setup);
    fs::create_directories(out);
    const std::string payload(size, 'k');
    const std::string outWindows = kest::WindowsPathFromPosix(out.string()) + "\\";
    std::string script = "CREATING_APPLICATION = [Bench]\r\n" + std::string(70, '/') + "\r\n";
    std::vector<CopyItem> items;
    int n = 0;
    for (int g = 0; g < groups; ++g) {
        const int count = files / groups + (g < files % groups ? 1 : 0);
        char group[16];
        std::snprintf(group, sizeof group, "g%03d", g);
        const std::string dest = outWindows + group + "\\";
        script += std::string("FILE_GROUP [") + group + "]\r\n{\r\n\tSUB_DIR = [" + dest +
                  "]\r\n\tABSOLUTE_PATH\r\n\t{\r\n\t\tCLIENT_CONFIRM_PATH = [FALSE]\r\n\t}\r\n"
                  "\tFILES\r\n\t{\r\n";
        for (int i = 0; i < count; ++i, ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "f%06d.bin", n);
            std::ofstream(setup / name, std::ios::binary) << payload;
            script += std::string("\t\t[") + name + "]\r\n";
            items.push_back({name, dest});
        }
        script += std::string(
                      "\t}\r\n\tLAST_UPDATE_ENTRY\r\n\t{\r\n\t\tREG_KEY[HKEY_CURRENT_USER"
                      "\\Software\\KestUnpackBench]\r\n\t\tREG_ENTRY[") +
                  group + "]\r\n\t}\r\n}\r\n" + std::string(70, '/') + "\r\n";
    }
    std::ofstream(setup / "Setup.qsx", std::ios::binary) << script;
    return items;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double CpuSeconds() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Wall and CPU seconds of one timed part.
struct Timing {
    double wall = 0;
    double cpu = 0;
};

class Stopwatch {
  public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()), m_cpuStart(CpuSeconds()) {}
    Timing Stop() const { return {Seconds(m_start), CpuSeconds() - m_cpuStart}; }

  private:
    std::chrono::steady_clock::time_point m_start;
    double m_cpuStart;
};

// The baseline: the same platform calls in a plain loop.
Timing RunCopyLoop(const fs::path& setup, const std::vector<CopyItem>& items) {
    fs::current_path(setup);
    sync();
    const Stopwatch watch;
    kest::IFileSystem& files = kest::Files();
    std::string lastDest;
    for (const CopyItem& item : items) {
        if (item.destWindows != lastDest) {
            kest::BestEffort(files.MakeDirectory(item.destWindows));
            lastDest = item.destWindows;
        }
        const std::string target = item.destWindows + item.name;
        kest::BestEffort(files.SetNormalAttributes(target));
        if (!files.CopyOver(item.name, target, false)) {
            std::fprintf(stderr, "baseline copy of %s failed\n", item.name.c_str());
            std::exit(1);
        }
    }
    for (const CopyItem& item : items) kest::BestEffort(files.RemoveFile(item.name));
    kest::BestEffort(files.RemoveFile("Setup.qsx"));
    return watch.Stop();
}

Timing RunProgram(const fs::path& setup) {
    fs::current_path(setup);
    sync();
    CQuietShell shell;
#ifdef KEST_BENCH_MEMORY_REGISTRY
    test::CMemoryRegistry registry;
    kest::CScopedPlatform useRegistry(nullptr, &registry, nullptr);
#endif
    const Stopwatch watch;
    int result = -1;
    RunHeadless(shell, false, [&result](IInstallReports& reports) {
        CSwitchAnswers answers(nullptr, std::nullopt, true);
        result = RunInstall({reports, answers}).result;
    });
    const Timing timing = watch.Stop();
    if (result != 0) {
        std::fprintf(stderr, "install run failed with result %d\n", result);
        std::exit(1);
    }
    return timing;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Timing Median(const std::vector<Timing>& timings) {
    std::vector<double> wall, cpu;
    for (const Timing& t : timings) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    }
    return {Median(wall), Median(cpu)};
}

// The system's load average over the last minute, printed beside the figures.
double LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

int Repeats() {
    const char* r = std::getenv("REPEAT");
    return r ? std::max(1, std::atoi(r)) : 3;
}

fs::path WorkDir() {
    const char* d = std::getenv("BENCH_DIR");
    return fs::path(d ? d : "/tmp") / "kest-install-bench";
}

int SmallFiles(const std::vector<int>& sizes) {
    const fs::path work = WorkDir();
    std::printf("%7s %8s %9s %6s %8s %8s %6s %8s %8s %7s %7s %5s\n", "files", "loop_s", "install_s",
                "ratio", "loop_cpu", "inst_cpu", "cpu_r", "loop_us", "inst_us", "loop_g", "inst_g",
                "load");
    // Time per file, and its growth against the first size (the first row is 1.00).
    double firstLoopPerFile = 0, firstPerFile = 0;
    for (int n : sizes) {
        std::vector<Timing> loop, prog;
        std::function<void()> runLoop = [&] {
            fs::remove_all(work / "out");
            const auto items = MakeSetup(work / "setup", work / "out", n, 100, 4096);
            loop.push_back(RunCopyLoop(work / "setup", items));
        };
        std::function<void()> runProgram = [&] {
            fs::remove_all(work / "out");
            MakeSetup(work / "setup", work / "out", n, 100, 4096);
            prog.push_back(RunProgram(work / "setup"));
        };
        const std::string only = std::getenv("BENCH_ONLY") ? std::getenv("BENCH_ONLY") : "";
        if (only == "loop") runProgram = [] {};
        if (only == "install") runLoop = [] {};
        for (int r = 0; r < Repeats(); ++r) {
            if (r % 2 == 0) {
                runLoop();
                runProgram();
            } else {
                runProgram();
                runLoop();
            }
        }
        if (loop.empty()) loop.push_back({1, 1});
        if (prog.empty()) prog.push_back({1, 1});
        const Timing l = Median(loop), p = Median(prog);
        const double loopPerFile = 1e6 * l.wall / n, perFile = 1e6 * p.wall / n;
        if (firstPerFile == 0) {
            firstLoopPerFile = loopPerFile;
            firstPerFile = perFile;
        }
        std::printf("%7d %8.3f %9.3f %6.2f %8.3f %8.3f %6.2f %8.1f %8.1f %7.2f %7.2f %5.2f\n", n,
                    l.wall, p.wall, p.wall / l.wall, l.cpu, p.cpu, p.cpu / l.cpu, loopPerFile,
                    perFile, loopPerFile / firstLoopPerFile, perFile / firstPerFile, LoadAverage());
        std::fflush(stdout);
    }
    fs::current_path("/");
    fs::remove_all(work);
    return 0;
}

// The install deletes its sources when it is done, and unlinking 256 MiB files is far from free
// on ext4: the baseline is therefore timed both as `cp` alone and as `cp` followed by `rm` of the
// sources.
int LargeFiles() {
    const fs::path work = WorkDir();
    const std::size_t size = std::size_t(256) << 20;
    std::vector<double> cp, cpRm, prog;
    auto runCp = [&] {
        fs::remove_all(work / "out");
        MakeSetup(work / "setup", work / "out", 4, 1, size);
        fs::create_directories(work / "out" / "g000");
        fs::current_path(work);
        sync();
        const std::string sources = (work / "setup").string() + "/f00000?.bin";
        const std::string copy = "cp " + sources + " " + (work / "out" / "g000").string() + "/";
        const auto start = std::chrono::steady_clock::now();
        if (std::system(copy.c_str()) != 0) std::exit(1);
        cp.push_back(Seconds(start));
        if (std::system(("rm " + sources).c_str()) != 0) std::exit(1);
        cpRm.push_back(Seconds(start));
    };
    auto runProgram = [&] {
        fs::remove_all(work / "out");
        MakeSetup(work / "setup", work / "out", 4, 1, size);
        prog.push_back(RunProgram(work / "setup").wall);
    };
    for (int r = 0; r < Repeats(); ++r) {
        if (r % 2 == 0) {
            runCp();
            runProgram();
        } else {
            runProgram();
            runCp();
        }
    }
    const double c = Median(cp), cr = Median(cpRm), p = Median(prog);
    std::printf(
        "large files (4 x 256 MiB): cp %.3f s, cp+rm %.3f s, install %.3f s; "
        "ratio %.2f against cp, %.2f against cp+rm; load %.2f\n",
        c, cr, p, p / c, p / cr, LoadAverage());
    fs::current_path("/");
    fs::remove_all(work);
    return 0;
}

// The least the install's transaction does with the seam's calls, per destination folder (as
// bench_copy_loop --floor does it with Win32 calls): a private folder spread over sub-folders of
// kFloorNames names, a journal held in it, each copy made there, the target that is there kept
// under a second name, two journal records a file, each copy's flush and then one journal flush
// per batch of kFloorBatch files before the batch's renames, and at the end a commit record with its flush; then the kept
// names, the journal and the folders go, and the setup files. Its private folder has the
// program's protected access list (one call either way).
constexpr std::size_t kFloorBatch = 256;
constexpr std::size_t kFloorNames = 256;

void RunFloor(const fs::path& setup, const std::vector<CopyItem>& items) {
    fs::current_path(setup);
    IFileSystem& files = Files();
    class CNoProgress : public ICopyProgress {
        bool Continue(std::uint64_t, std::uint64_t) override { return true; }
    } noProgress;
    auto fail = [](const char* what) {
        std::fprintf(stderr, "floor: %s failed\n", what);
        std::exit(1);
    };
    for (std::size_t first = 0, end = 0; first < items.size(); first = end) {
        const std::string dest = items[first].destWindows;
        for (end = first; end < items.size() && items[end].destWindows == dest; ++end) {
        }
        if (!files.MakeDirectory(dest) && !files.IsDirectory(dest)) fail("the destination");
        const std::string folder = dest + "~kstfloor\\";
        if (!files.MakePrivateDirectory(folder)) fail("the private folder");
        std::unique_ptr<IHeldFile> journal;
        if (!files.CreateHeldFile(folder + "journal", journal)) fail("the journal");
        std::vector<std::string> subFolders, kept;
        for (std::size_t batch = first; batch < end; batch += kFloorBatch) {
            const std::size_t batchEnd = std::min(end, batch + kFloorBatch);
            std::vector<std::pair<std::string, bool>> copies;
            std::vector<std::unique_ptr<IWrittenCopy>> held;
            for (std::size_t i = batch; i < batchEnd; ++i) {
                const std::size_t slot = i - first;
                if (slot % kFloorNames == 0) {
                    subFolders.push_back(folder + std::to_string(slot / kFloorNames) + "\\");
                    if (!files.MakeDirectory(subFolders.back())) fail("a sub-folder");
                }
                const std::string copy = subFolders.back() + "t" + std::to_string(slot);
                const std::string keptName = subFolders.back() + "k" + std::to_string(slot);
                CFileStamp stamp;
                std::unique_ptr<IWrittenCopy> written;
                if (!files.CopyNewHeld(items[i].name, copy, 4096, noProgress, stamp, written))
                    fail("a copy");
                held.push_back(std::move(written));
                const bool there =
                    static_cast<bool>(files.MakeHardLink(keptName, dest + items[i].name));
                if (there) kept.push_back(keptName);
                if (!journal->Append((there ? "K " : "N ") + std::to_string(slot) + "\r\n"))
                    fail("a record");
                copies.emplace_back(copy, there);
            }
            // The copies' data before the records that rely on them, as the program does.
            for (std::unique_ptr<IWrittenCopy>& written : held) {
                if (!written->Flush()) fail("a copy's flush");
            }
            held.clear();
            if (!journal->Flush()) fail("a flush");
            for (std::size_t i = batch; i < batchEnd; ++i) {
                const auto& copy = copies[i - batch];
                const std::string target = dest + items[i].name;
                if (!(copy.second ? files.MoveReplace(copy.first, target)
                                  : files.MoveNoReplace(copy.first, target)))
                    fail("a rename");
                if (!journal->Append("P\r\n")) fail("a record");
            }
        }
        if (!journal->Append("C\r\n")) fail("the commit record");
        if (!journal->Flush()) fail("the commit's flush");
        journal.reset();
        for (const std::string& name : kept) BestEffort(files.RemoveFile(name));
        BestEffort(files.RemoveFile(folder + "journal"));
        for (const std::string& sub : subFolders) BestEffort(files.RemoveEmptyDirectory(sub));
        BestEffort(files.RemoveEmptyDirectory(folder));
    }
    for (const CopyItem& item : items) BestEffort(files.RemoveFile(item.name));
    BestEffort(files.RemoveFile("Setup.qsx"));
}

// Per 1,000 files: the program's file-system calls against the floor's, and the flushes of
// each (the writes that wait for the disk), new targets and targets there; then the program's calls
// by name.
int Counts() {
    const fs::path work = WorkDir();
    const int n = 1000;
    CCountingFileSystem counting(Files());
    CScopedPlatform useCounting(&counting, nullptr, nullptr);
    std::printf(
        "File-system calls per 1,000 files (%d files in 10 folders; the seam's calls, "
        "counted):\n\n",
        n);
    std::printf(
        "| targets | program calls | floor calls | program / floor | program flushes | "
        "floor flushes |\n|---|---:|---:|---:|---:|---:|\n");
    std::map<std::string, std::uint64_t> byName[2];
    for (int there = 0; there < 2; ++there) {
        auto prepare = [&] {
            fs::remove_all(work / "out");
            const auto items = MakeSetup(work / "setup", work / "out", n, 10, 4096);
            if (there) {
                RunCopyLoop(work / "setup", items);
                MakeSetup(work / "setup", work / "out", n, 10, 4096);
            }
            return items;
        };
        const auto items = prepare();
        counting.Reset();
        RunProgram(work / "setup");
        const std::uint64_t program = counting.Total();
        const std::uint64_t programSync = counting.SynchronousWrites();
        byName[there] = counting.Calls();
        prepare();
        counting.Reset();
        RunFloor(work / "setup", items);
        const std::uint64_t floor = counting.Total();
        const std::uint64_t flushes = counting.SynchronousWrites();
        std::printf("| %s | %llu | %llu | %.2f | %llu | %llu |\n", there ? "there" : "new",
                    static_cast<unsigned long long>(program * 1000 / n),
                    static_cast<unsigned long long>(floor * 1000 / n),
                    double(program) / double(floor),
                    static_cast<unsigned long long>(programSync * 1000 / n),
                    static_cast<unsigned long long>(flushes * 1000 / n));
    }
    std::printf(
        "\nThe program's calls by name, per 1,000 files:\n\n| call | new | there |\n"
        "|---|---:|---:|\n");
    std::map<std::string, std::uint64_t> names = byName[0];
    for (const auto& call : byName[1]) names[call.first];
    for (const auto& call : names) {
        auto count = [&](int there) {
            const auto found = byName[there].find(call.first);
            return found == byName[there].end() ? 0ull
                                                : static_cast<unsigned long long>(found->second);
        };
        std::printf("| %s | %llu | %llu |\n", call.first.c_str(), count(0) * 1000 / n,
                    count(1) * 1000 / n);
    }
    fs::current_path("/");
    fs::remove_all(work);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--large") return LargeFiles();
        if (std::string(argv[i]) == "--counts") return Counts();
        sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) sizes = {1000, 10000, 100000};
    return SmallFiles(sizes);
}
