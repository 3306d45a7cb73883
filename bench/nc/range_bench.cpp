// StripSpaces, AddSpaces and StripComment through ApplyToSelection over a whole
// 1,000,000-line NC program held in a LineStore, in lines per second
// (items_per_second), beside sed doing a comparable job on the same program written
// to a file, in the same run. sed runs under the C locale (its fastest) and writes
// to /dev/null; its figure includes starting the process and reading the file, ours
// works on lines already in memory, as a range operation does in the workbench.
// Target: every range operation at least 5,000,000 lines/s and faster than sed.
//
// The machine is shared, so beside the wall-clock rate each side also reports a rate
// on its own CPU time (cpu_lines_per_s): the pass's thread time for the range
// operations, the children's user and system time for sed.
//
// The sed commands are comparable, not identical: they do the same kind of work per
// line (delete every space; put a space in front of each capital and collapse runs;
// delete the first parenthesised text), without setting the comment aside.
#include "common/benchutil.h"
#include "common/ncprogram.h"
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/rangeops.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <map>
#include <string>

namespace {

using tw::bench::ChildrenCpuSeconds;
using tw::bench::FreshStore;
using tw::bench::ThreadCpuSeconds;

constexpr int kLines = 1'000'000;

const QStringList& Program()
{
    static const QStringList lines = tw::bench::NcProgramGenerator().lines(kLines);
    return lines;
}

// The program as a file for sed, one LF-ended line each.
const QString& ProgramFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("program.nc"));
        QFile file(p);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        QByteArray text;
        for (const QString& line : Program())
            text += line.toLatin1() + '\n';
        file.write(text);
        return p;
    }();
    return path;
}




void SetCpuRate(benchmark::State& state, double cpuSeconds)
{
    if (cpuSeconds > 0)
        state.counters["cpu_lines_per_s"] = double(state.iterations()) * kLines / cpuSeconds;
}

using RangeOperation = void (*)(tw::NcBuffer&, tw::param_rec&);

void RunRange(benchmark::State& state, RangeOperation operation)
{
    tw::param_rec rec;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        tw::LineStore store = FreshStore(Program());
        tw::SelectAll(store);
        state.ResumeTiming();
        const double before = ThreadCpuSeconds();
        operation(store, rec);
        cpu += ThreadCpuSeconds() - before;
        benchmark::DoNotOptimize(store);
        state.PauseTiming();
        store = tw::LineStore();  // freeing the lines is not part of the pass
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kLines));
    SetCpuRate(state, cpu);
}

void RunSed(benchmark::State& state, const char* script)
{
    const QString sed = QStandardPaths::findExecutable(QStringLiteral("sed"));
    if (sed.isEmpty() || ProgramFile().isEmpty()) {
        state.SkipWithError("sed or the program file is missing");
        return;
    }
    const double before = ChildrenCpuSeconds();
    for (auto _ : state) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        process.setProcessEnvironment(env);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(sed, {QStringLiteral("-E"), QString::fromLatin1(script), ProgramFile()});
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            state.SkipWithError("sed failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kLines));
    SetCpuRate(state, ChildrenCpuSeconds() - before);
}

void BM_Range_StripSpaces(benchmark::State& s) { RunRange(s, tw::StripSpaces); }
void BM_Range_AddSpaces(benchmark::State& s) { RunRange(s, tw::AddSpaces); }
void BM_Range_StripComment(benchmark::State& s) { RunRange(s, tw::StripComment); }
void BM_Sed_StripSpaces(benchmark::State& s) { RunSed(s, "s/ //g"); }
void BM_Sed_AddSpaces(benchmark::State& s) { RunSed(s, "s/([^ ])([A-Z])/\\1 \\2/g;s/  +/ /g"); }
void BM_Sed_StripComment(benchmark::State& s) { RunSed(s, "s/\\([^)]*\\)?//"); }

BENCHMARK(BM_Range_StripSpaces)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Sed_StripSpaces)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Range_AddSpaces)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Sed_AddSpaces)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Range_StripComment)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_Sed_StripComment)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The console table, then one line per operation with both rates side by side.
class SideBySideReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            for (const char* counter : {"items_per_second", "cpu_lines_per_s"}) {
                const auto it = run.counters.find(counter);
                if (it != run.counters.end())
                    mRates[run.benchmark_name() + "#" + counter] = it->second.value;
            }
        }
    }

    void printSummary() const
    {
        std::printf("\n%-13s %14s %14s %14s %14s  %s\n", "operation", "range wall/s", "sed wall/s",
                    "range cpu/s", "sed cpu/s", "target: >= 5,000,000 lines/s and faster than sed");
        for (const char* op : {"StripSpaces", "AddSpaces", "StripComment"}) {
            const double wall = rate(std::string("BM_Range_") + op, "items_per_second");
            const double sedWall = rate(std::string("BM_Sed_") + op, "items_per_second");
            const double cpu = rate(std::string("BM_Range_") + op, "cpu_lines_per_s");
            const double sedCpu = rate(std::string("BM_Sed_") + op, "cpu_lines_per_s");
            const auto verdict = [](double ours, double sed) {
                return ours >= 5e6 && ours > sed ? "met" : "MISSED";
            };
            std::printf("%-13s %14.0f %14.0f %14.0f %14.0f  wall %s (%.1fx sed), cpu %s (%.1fx sed)\n", op, wall,
                        sedWall, cpu, sedCpu, verdict(wall, sedWall), sedWall > 0 ? wall / sedWall : 0.0,
                        verdict(cpu, sedCpu), sedCpu > 0 ? cpu / sedCpu : 0.0);
        }
    }

private:
    double rate(const std::string& prefix, const char* counter) const
    {
        for (const auto& [name, value] : mRates)
            if (name.rfind(prefix, 0) == 0 && name.size() > std::strlen(counter)
                && name.compare(name.size() - std::strlen(counter), std::string::npos, counter) == 0)
                return value;
        return 0;
    }
    std::map<std::string, double> mRates;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("Generating a %d-line NC program...\n", kLines);
    ProgramFile();
    SideBySideReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
