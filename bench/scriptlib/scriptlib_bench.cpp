// A script that walks the whole generated 1,000,000-line NC program line by line with
// GetLine, GetValue_S, ReplaceValue_S and SetLine, doubling the value of the first X
// word of every line that has one, in the Pascal and in the Basic dialect, beside the
// native range operation Scale('X', 2) over the same lines, in the same run.
// Target: each script loop within 10 times the time of the native Scale.
//
// Each side gets a fresh buffer of its own lines before every pass (not timed) and
// reports its wall time and its thread CPU time per pass (cpu_ms): the machine is
// shared, and CPU time is the figure that other programs disturb least.
//
// With --write-program FILE the program writes the generated lines to FILE (one
// LF-ended line each) and exits; run.sh uses that for tapewright-run and awk.
#include "common/benchutil.h"
#include "common/ncprogram.h"
#include "engine/engine.h"
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/opshost.h"
#include "nc/wordops.h"
#include "scriptlib/tapewrightops.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

using tw::bench::FreshStore;
using tw::bench::ThreadCpuSeconds;

constexpr int kLines = 1'000'000;

const QStringList& Program()
{
    static const QStringList lines = tw::bench::NcProgramGenerator().lines(kLines);
    return lines;
}



const char* const kPascalLoop = R"(var
  i, n: Integer;
  s: string;
  v: Double;
begin
  n := LineCount;
  for i := 1 to n do
  begin
    s := GetLine(i);
    v := GetValue_S('X', s);
    if v <> -9999.9999 then
      SetLine(i, ReplaceValue_S('X', v * 2, s));
  end;
end.
)";

const char* const kBasicLoop = R"(Dim i, n, s, v
n = LineCount
For i = 1 To n
  s = GetLine(i)
  v = GetValue_S("X", s)
  If v <> -9999.9999 Then SetLine i, ReplaceValue_S("X", v * 2, s)
Next
)";

// The pass itself: the engine run or the native call, on [store].
template <typename Pass>
void Measure(benchmark::State& state, tw::LineStore& store, Pass pass)
{
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store = FreshStore(Program());
        tw::SelectAll(store);
        state.ResumeTiming();
        const double before = ThreadCpuSeconds();
        if (!pass()) {
            state.SkipWithError("the pass failed");
            return;
        }
        cpu += ThreadCpuSeconds() - before;
        state.PauseTiming();
        store = tw::LineStore();  // freeing the lines is not part of the pass
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kLines));
    state.counters["cpu_ms"] = 1000.0 * cpu / double(state.iterations());
}

void BM_Native_Scale(benchmark::State& state)
{
    tw::LineStore store;
    tw::param_rec rec;
    Measure(state, store, [&] {
        tw::Scale(store, rec, QStringLiteral("X"), 2.0);
        return true;
    });
}

void RunScript(benchmark::State& state, const char* source, tw::script::Language lang)
{
    tw::LineStore store;
    tw::HeadlessHost host(&store);
    host.setStatusSink([](const QString&) {});
    tw::RegisterTapewrightOps();
    tw::OpsModule::instance().setHost(&host);
    tw::script::Engine engine;
    if (!engine.compile({tw::script::SourceUnit{QStringLiteral("Loop"), QString::fromLatin1(source), lang}})) {
        state.SkipWithError("the script does not compile");
        tw::OpsModule::instance().setHost(nullptr);
        return;
    }
    Measure(state, store, [&] {
        const bool ok = engine.run();
        if (!ok && engine.lastError())
            std::fprintf(stderr, "%s\n", qPrintable(engine.lastError()->message));
        return ok;
    });
    tw::OpsModule::instance().setHost(nullptr);
}

void BM_Script_Pascal(benchmark::State& state) { RunScript(state, kPascalLoop, tw::script::Language::Pascal); }
void BM_Script_Basic(benchmark::State& state) { RunScript(state, kBasicLoop, tw::script::Language::Basic); }

BENCHMARK(BM_Native_Scale)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Script_Pascal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Script_Basic)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The console table, then each script loop against the native Scale.
class SideBySideReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const auto cpu = run.counters.find("cpu_ms");
            mFigures[run.benchmark_name().substr(0, run.benchmark_name().find('/'))] = {
                run.GetAdjustedRealTime(), cpu == run.counters.end() ? 0.0 : double(cpu->second.value)};
        }
    }

    void printSummary() const
    {
        const auto native = figures("BM_Native_Scale");
        std::printf("\n%-24s %10s %10s %12s %12s  %s\n", "1,000,000 lines", "wall ms", "cpu ms", "wall ratio",
                    "cpu ratio", "target: script <= 10x native Scale");
        std::printf("%-24s %10.0f %10.0f %12s %12s\n", "native Scale('X', 2)", native.wall, native.cpu, "1.0",
                    "1.0");
        for (const char* name : {"BM_Script_Pascal", "BM_Script_Basic"}) {
            const auto f = figures(name);
            if (f.wall <= 0 || native.wall <= 0)
                continue;  // filtered out or failed
            const double wallRatio = native.wall > 0 ? f.wall / native.wall : 0;
            const double cpuRatio = native.cpu > 0 ? f.cpu / native.cpu : 0;
            std::printf("%-24s %10.0f %10.0f %11.1fx %11.1fx  wall %s, cpu %s\n",
                        std::strcmp(name, "BM_Script_Pascal") == 0 ? "Pascal script loop" : "Basic script loop",
                        f.wall, f.cpu, wallRatio, cpuRatio, wallRatio <= 10 ? "met" : "MISSED",
                        cpuRatio <= 10 ? "met" : "MISSED");
        }
    }

private:
    struct Figures {
        double wall = 0;
        double cpu = 0;
    };
    Figures figures(const std::string& name) const
    {
        const auto it = mFigures.find(name);
        return it == mFigures.end() ? Figures{} : it->second;
    }
    std::map<std::string, Figures> mFigures;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-program") == 0)
        return tw::bench::NcProgramGenerator::write(Program(), QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SideBySideReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
