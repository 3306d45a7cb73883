// Value rewriting over a generated 1,000,000-line NC program: Scale, Offset,
// ReplaceValue, ChangeV and Rotate through ApplyToSelection on the in-memory buffer,
// in lines per second, side by side with an awk program that scales X on the same
// program written to a file. A comparison table follows Google Benchmark's report.
#include "common/benchutil.h"
#include "common/ncprogram.h"
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/rangeops.h"
#include "nc/warninglog.h"
#include "nc/wordops.h"
#include "words/operror.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include <sys/resource.h>
#include <time.h>

namespace {

using tw::bench::ChildrenCpuSeconds;
using tw::bench::ThreadCpuSeconds;

using Clock = std::chrono::steady_clock;

constexpr int kLines = 1'000'000;
constexpr double kTargetLinesPerSecond = 3'000'000;
constexpr double kTargetTimesAwk = 3;

const QStringList& Program()
{
    static const QStringList lines = tw::bench::NcProgramGenerator().lines(kLines);
    return lines;
}

// The machine may be shared, so each pass is timed twice: by the wall clock, and by
// the processor time that the pass itself used (this thread, or the awk child).
struct Rates {
    double wall = 0;
    double cpu = 0;
};

// The best rates of each benchmark, for the table at the end.
std::map<std::string, Rates>& BestRates()
{
    static std::map<std::string, Rates> rates;
    return rates;
}



void Record(benchmark::State& state, const std::string& name, double wallSeconds, double cpuSeconds)
{
    state.SetIterationTime(wallSeconds);
    Rates& best = BestRates()[name];
    best.wall = std::max(best.wall, kLines / wallSeconds);
    best.cpu = std::max(best.cpu, kLines / cpuSeconds);
}

using RangeOperation = std::function<void(tw::NcBuffer&, tw::param_rec&)>;

void BM_Range(benchmark::State& state, const std::string& name, const RangeOperation& operation)
{
    for (auto _ : state) {
        tw::LineStore store(Program());
        tw::SelectAll(store);
        // The first write detaches the store's copy of the shared line list; that
        // copy is set-up, not part of the pass.
        store.replaceLine(0, store.lineText(0));
        tw::param_rec rec;
        const double cpuStart = ThreadCpuSeconds();
        const auto start = Clock::now();
        try {
            operation(store, rec);
        } catch (const tw::OpError& e) {
            state.SkipWithError(qPrintable(e.message()));
            return;
        }
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        const double cpu = ThreadCpuSeconds() - cpuStart;
        benchmark::DoNotOptimize(store.lines().constData());
        Record(state, name, elapsed.count(), cpu);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

// The awk program: the first X word outside the first comment multiplied by 25.4,
// rounded to four decimals, the comment put at the end.
const char* const kAwkScale = R"AWK({
  line = $0; comment = ""
  lp = index(line, "(")
  if (lp) {
    rp = index(substr(line, lp), ")")
    if (rp) { comment = substr(line, lp, rp); line = substr(line, 1, lp - 1) substr(line, lp + rp) }
    else { comment = substr(line, lp); line = substr(line, 1, lp - 1) }
  }
  if (match(line, /X[-+.0-9]+/)) {
    v = sprintf("%.4f", substr(line, RSTART + 1, RLENGTH - 1) * 25.4) + 0
    print substr(line, 1, RSTART) v substr(line, RSTART + RLENGTH) comment
  } else print $0
})AWK";

QTemporaryDir& WorkDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString ProgramFile()
{
    static const QString name = [] {
        const QString file = WorkDir().filePath(QStringLiteral("program.nc"));
        if (!tw::bench::NcProgramGenerator::write(Program(), file))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return file;
    }();
    return name;
}

void BM_AwkScaleX(benchmark::State& state)
{
    const QString script = WorkDir().filePath(QStringLiteral("scale.awk"));
    {
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly) || file.write(kAwkScale) < 0) {
            state.SkipWithError("cannot write the awk program");
            return;
        }
    }
    const std::string command = "awk -f '" + script.toStdString() + "' '"
        + ProgramFile().toStdString() + "' > /dev/null";
    for (auto _ : state) {
        const double cpuStart = ChildrenCpuSeconds();
        const auto start = Clock::now();
        const int status = std::system(command.c_str());
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        const double cpu = ChildrenCpuSeconds() - cpuStart;
        if (status != 0) {
            state.SkipWithError("awk failed");
            return;
        }
        Record(state, "awk: scale X by 25.4", elapsed.count(), cpu);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

void Register(const std::string& name, RangeOperation operation)
{
    benchmark::RegisterBenchmark(name.c_str(), [name, operation](benchmark::State& state) {
        BM_Range(state, name, operation);
    })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
}

} // namespace

int main(int argc, char** argv)
{
    Register("Scale X by 25.4", [](tw::NcBuffer& b, tw::param_rec& r) { tw::Scale(b, r, "X", 25.4); });
    Register("Offset Z by -0.5", [](tw::NcBuffer& b, tw::param_rec& r) { tw::Offset(b, r, "Z", -0.5); });
    Register("ReplaceValue F 250", [](tw::NcBuffer& b, tw::param_rec& r) { tw::ReplaceValue(b, r, "F", 250); });
    Register("ChangeV X mode 5 code 405", [](tw::NcBuffer& b, tw::param_rec& r) { tw::ChangeV(b, r, "X", 0, 0, 405); });
    Register("Rotate by 30", [](tw::NcBuffer& b, tw::param_rec& r) { tw::Rotate(b, r, 30); });
    // As a script run does it: with the lines checked for warnings.
    Register("Rotate by 30, warnings", [](tw::NcBuffer& b, tw::param_rec& r) {
        tw::WarningLog log;
        tw::Rotate(b, r, 30, &log);
    });
    Register("Scale X by 25.4, warnings", [](tw::NcBuffer& b, tw::param_rec& r) {
        tw::WarningLog log;
        tw::Scale(b, r, "X", 25.4, &log);
    });
    benchmark::RegisterBenchmark("awk: scale X by 25.4", BM_AwkScaleX)
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Program();  // generated before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto& rates = BestRates();
    const auto awk = rates.find("awk: scale X by 25.4");
    const Rates awkRates = awk == rates.end() ? Rates{} : awk->second;
    std::printf("\n%d-line program, best of the runs; lines/s by wall clock and by processor "
                "time\n(targets: %.0f lines/s each, scaling %.0f times awk's rate)\n",
                kLines, kTargetLinesPerSecond, kTargetTimesAwk);
    std::printf("%-28s %12s %12s %8s %8s %8s\n", "operation", "wall", "cpu", "x awk",
                "x awk", "target");
    std::printf("%-28s %12s %12s %8s %8s %8s\n", "", "lines/s", "lines/s", "wall", "cpu", "(cpu)");
    for (const auto& [name, rate] : rates) {
        const bool isAwk = name.rfind("awk", 0) == 0;
        const double wallTimes = awkRates.wall > 0 ? rate.wall / awkRates.wall : 0;
        const double cpuTimes = awkRates.cpu > 0 ? rate.cpu / awkRates.cpu : 0;
        bool met = rate.cpu >= kTargetLinesPerSecond;
        if (name == "Scale X by 25.4")
            met = met && cpuTimes >= kTargetTimesAwk;
        std::printf("%-28s %12.0f %12.0f %8.2f %8.2f %8s\n", name.c_str(), rate.wall, rate.cpu,
                    wallTimes, cpuTimes, isAwk ? "-" : (met ? "met" : "MISSED"));
    }
    return 0;
}
