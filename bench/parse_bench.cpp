// Parsing a large setup script (10,000 groups of 100 files, about 1,300,000 lines) against a
// baseline that only splits the same text into lines at CR LF, in the same run. Also measures
// the peak memory of a whole LoadScript in a fresh process, against the script file's size.
//
//   build/<dir>/bin/parse_bench            (add --benchmark_repetitions=5 for steadier figures)
#include <benchmark/benchmark.h>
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
#include "text/mbcs_search.h"

using namespace kest;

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
            record->AttachDetails(std::make_unique<CRelativePathDetails>(
                "HKEY_LOCAL_MACHINE\\SOFTWARE\\Example\\Main", "InstallPath",
                std::string(name) + "\\"));
        } else {
            record->AttachDetails(std::make_unique<CAbsolutePathDetails>(
                g % 4 == 1, "D:\\Shared\\" + std::string(name) + "\\"));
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
    return WriteCanonicalScript("Benchmark", records);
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

// The same split, each line copied into a string of its own, as a line-by-line reader that
// keeps its lines does (as a reader that copies its lines would).
void BM_SplitLinesToStrings(benchmark::State& state) {
    const std::string& text = Script();
    const CMbcsSearch search(1252);
    for (auto _ : state) {
        std::size_t lines = 0;
        std::size_t start = 0;
        for (std::size_t end; (end = search.FindCrLf(text, start)) != CMbcsSearch::npos;
             start = end + 2) {
            std::string line(text.data() + start, end - start);
            benchmark::DoNotOptimize(line);
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SplitLinesToStrings)->Unit(benchmark::kMillisecond);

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
                m_real[run.run_name.function_name] = run.GetAdjustedRealTime();
                m_cpu[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Real time, and CPU time, which other load on a shared machine disturbs less.
    double Real(const std::string& name) const { return Find(m_real, name); }
    double Cpu(const std::string& name) const { return Find(m_cpu, name); }

  private:
    static double Find(const std::map<std::string, double>& times, const std::string& name) {
        const auto it = times.find(name);
        return it == times.end() ? 0 : it->second;
    }
    std::map<std::string, double> m_real;
    std::map<std::string, double> m_cpu;
};

// The peak resident set of this process so far, in KiB (VmHWM counts from the exec on, unlike
// getrusage, which would include the forked parent's pages).
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmHWM:") == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// The child side of the memory measurement: loads the script (or not) and prints its peak.
int MeasureChild(bool load, const char* file) {
    CClientKestScript script;
    std::string creator;
    std::unique_ptr<CKestFilesRecordList> records;
    if (load && !script.LoadScript(file, creator, records)) return 1;
    std::printf("%ld\n", PeakKiB());
    return 0;
}

// Runs this program again in `mode` and returns the peak it reports, in KiB.
long ChildPeakKiB(const std::string& self, const char* mode, const char* file) {
    const std::string command = "'" + self + "' " + mode + " '" + file + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    long kib = -1;
    if (std::fscanf(pipe, "%ld", &kib) != 1) kib = -1;
    return pclose(pipe) == 0 ? kib : -1;
}

void ReportPeakMemory() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return;
    self[length] = '\0';
    char path[] = "/tmp/kest-parse-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    close(fd);
    {
        std::ofstream out(path, std::ios::binary);
        out << Script();
    }
    const double fileMiB = Script().size() / 1048576.0;
    const long idle = ChildPeakKiB(self, "--idle", path);
    const long load = ChildPeakKiB(self, "--load-only", path);
    std::remove(path);
    if (idle < 0 || load < 0) {
        std::printf("peak memory: the load failed\n");
        return;
    }
    std::printf(
        "script file: %.1f MiB; peak RSS of a process that runs LoadScript on it: %.1f MiB = "
        "%.2fx the file (goal: at most 5x); %.2fx without the %.1f MiB of the idle process\n",
        fileMiB, load / 1024.0, load / 1024.0 / fileMiB, (load - idle) / 1024.0 / fileMiB,
        idle / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--load-only") == 0) return MeasureChild(true, argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--idle") == 0) return MeasureChild(false, argv[2]);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SetScriptCodePage(1252);
    std::printf("script: %d groups of %d files, %zu bytes\n", kGroups, kFilesPerGroup,
                Script().size());
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* baseline : {"BM_SplitLines", "BM_SplitLinesToStrings"}) {
        const double real = reporter.Real("BM_ParseScript") / reporter.Real(baseline);
        const double cpu = reporter.Cpu("BM_ParseScript") / reporter.Cpu(baseline);
        std::printf("parse / %s: %.2fx real time, %.2fx CPU time\n", baseline, real, cpu);
    }
    std::printf("(goal: parse within 4x of BM_SplitLines)\n");
    ReportPeakMemory();
    benchmark::Shutdown();
    return 0;
}
