// Parsing a large setup script (10,000 groups of 100 files, about 1,300,000 lines) against a
// baseline that only splits the same text into lines at CR LF, in the same run. Also measures
// the peak memory of a whole LoadScript in a fresh process, against the script file's size.
//
//   build/<dir>/bin/parse_bench            (add --benchmark_repetitions=5 for steadier figures)
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "script/canonical_script.h"
#include "script/client_kest_script.h"
#include "script/mbcs_search.h"

namespace {

constexpr int kGroups = 10000;
constexpr int kFilesPerGroup = 100;

// The script in the writer's layout; every other group is of the absolute kind.
std::string MakeScript() {
    CKestFilesRecordList records;
    for (int g = 0; g < kGroups; ++g) {
        char name[32];
        std::snprintf(name, sizeof name, "Group%05d", g);
        auto record = std::make_unique<CKestFilesRecord>(name);
        if (g % 2 == 0) {
            record->AttachDetails(
                new CRelativePathDetails("HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Main",
                                         "InstallPath", std::string(name) + "\\"));
        } else {
            record->AttachDetails(
                new CAbsolutePathDetails(g % 4 == 1, "D:\\Shared\\" + std::string(name) + "\\"));
        }
        for (int f = 0; f < kFilesPerGroup; ++f) {
            char file[32];
            std::snprintf(file, sizeof file, "file_%04d.dat", f);
            record->GetFiles().push_back(file);
        }
        record->SetRegKey("HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\" + std::string(name));
        record->SetRegEntry("LastUpdate");
        records.push_back(std::move(record));
    }
    CClientKestScript script;
    return WriteCanonicalScript(script, "Benchmark", records);
}

const std::string& Script() {
    static const std::string text = MakeScript();
    return text;
}

void BM_SplitLines(benchmark::State& state) {
    const std::string& text = Script();
    const CMbcsSearch search(1252);
    for (auto _ : state) {
        std::size_t lines = 0;
        std::size_t start = 0;
        for (std::size_t end; (end = search.FindCrLf(text, start)) != CMbcsSearch::npos;
             start = end + 2) {
            std::string_view line(text.data() + start, end - start);
            benchmark::DoNotOptimize(line);
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);

void BM_ParseScript(benchmark::State& state) {
    const std::string& text = Script();
    CClientKestScript script;
    for (auto _ : state) {
        std::string creator;
        std::unique_ptr<CKestFilesRecordList> records;
        if (!script.ParseScript(text.c_str(), 0, creator, records) ||
            records->size() != static_cast<std::size_t>(kGroups)) {
            state.SkipWithError("the script was not accepted");
            break;
        }
        state.PauseTiming();  // destroying the records belongs to the end of the run
        records.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseScript)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's mean real time, to print the ratio after the run.
class CRatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Time(const std::string& name) const {
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0 : it->second;
    }

  private:
    std::map<std::string, double> m_times;
};

// The child side of the memory measurement: loads the script and nothing else.
int LoadOnly(const char* file) {
    CClientKestScript script;
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> records;
    return script.LoadScript(file, creator, records) ? 0 : 1;
}

// Runs this program again with `args` and returns the child's peak resident set in KiB.
long ChildPeakKiB(const char* mode, const char* file) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/proc/self/exe", "parse_bench", mode, file, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss;
}

void ReportPeakMemory() {
    char path[] = "/tmp/kest-parse-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    close(fd);
    {
        std::ofstream out(path, std::ios::binary);
        out << Script();
    }
    const double fileMiB = Script().size() / 1048576.0;
    const long idle = ChildPeakKiB("--idle", path);
    const long load = ChildPeakKiB("--load-only", path);
    std::remove(path);
    if (idle < 0 || load < 0) {
        std::cout << "peak memory: the load failed\n";
        return;
    }
    std::printf(
        "script: %.1f MiB; peak RSS of LoadScript in a fresh process: %.1f MiB = %.2fx the file "
        "(%.2fx without the %.1f MiB of an idle process)\n",
        fileMiB, load / 1024.0, load / 1024.0 / fileMiB, (load - idle) / 1024.0 / fileMiB,
        idle / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--load-only") == 0) return LoadOnly(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--idle") == 0) return 0;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SetScriptCodePage(1252);
    std::printf("script: %d groups of %d files, %zu bytes\n", kGroups, kFilesPerGroup,
                Script().size());
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double split = reporter.Time("BM_SplitLines");
    const double parse = reporter.Time("BM_ParseScript");
    if (split > 0 && parse > 0) {
        std::printf("parse / split-lines baseline: %.2fx (goal: at most 4x)\n", parse / split);
    }
    ReportPeakMemory();
    benchmark::Shutdown();
    return 0;
}
