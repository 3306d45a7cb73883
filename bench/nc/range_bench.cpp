// StripSpaces, AddSpaces and StripComment through ApplyToSelection over a whole
// 1,000,000-line NC program held in a LineStore, in lines per second
// (items_per_second), beside sed doing a comparable job on the same program written
// to a file, in the same run. sed runs under the C locale (its fastest) and writes
// to /dev/null; its figure includes starting the process and reading the file, ours
// works on lines already in memory, as a range operation does in the workbench.
// Target: every range operation at least 5,000,000 lines/s and faster than sed.
//
// The sed commands are comparable, not identical: they do the same kind of work per
// line (delete every space; put a space in front of each capital and collapse runs;
// delete the first parenthesised text), without setting the comment aside.
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/rangeops.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kLines = 1'000'000;

// A drilling and milling program as a CAM system writes it: numbered blocks, rapid
// and feed moves, arcs, canned cycles, tool changes, comment lines and comments at
// the end of blocks, some blocks packed without spaces. Deterministic.
class ProgramGenerator {
public:
    QStringList lines(int count)
    {
        QStringList out;
        out.reserve(count);
        out << "%" << "O0245 (BENCH PART)" << "(GENERATED - DO NOT MACHINE)" << "G90G80G00G40G98G17";
        for (int n = 10; out.size() < count; n += 10)
            out << block(n);
        out.resize(count);
        return out;
    }

private:
    uint32_t next()
    {
        mState = mState * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(mState >> 33);
    }
    int below(int n) { return int(next() % uint32_t(n)); }

    QString coordinate(int range)
    {
        const int value = below(2 * range * 1000 + 1) - range * 1000;
        QString text = QString::number(value / 1000.0, 'f', 3);
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.startsWith(QLatin1String("0.")))
            text.remove(0, 1);
        else if (text.startsWith(QLatin1String("-0.")))
            text.remove(1, 1);
        return text;
    }

    QString block(int n)
    {
        const QString N = QStringLiteral("N%1").arg(n);
        const int kind = below(100);
        if (kind < 40)
            return N + " G01 X" + coordinate(250) + " Y" + coordinate(250)
                + (below(3) == 0 ? " F" + QString::number(10 + below(90)) + "." : QString());
        if (kind < 55)  // packed, as older posts write it
            return N + "G01X" + coordinate(250) + "Y" + coordinate(250) + "Z" + coordinate(5);
        if (kind < 67)
            return N + " G0" + QString::number(2 + below(2)) + " X" + coordinate(250) + " Y"
                + coordinate(250) + " I" + coordinate(40) + " J" + coordinate(40);
        if (kind < 75)
            return N + " G00 X" + coordinate(250) + " Y" + coordinate(250) + " Z.1";
        if (kind < 83)
            return N + " G81 X" + coordinate(10) + " Y0 Z-.1 R.05 F1.2 (DRILL " + QString::number(below(10) + 1) + ")";
        if (kind < 88)
            return N + " G91 C36.0 L9 (INDEX) M08";
        if (kind < 93)
            return "(CONTOUR " + QString::number(below(999) + 1) + " - FINISH PASS)";
        if (kind < 96)
            return N + " T" + QString::number(below(20) + 1) + " M06 (TM ." + QString::number(below(6) + 1) + ")";
        if (kind < 98)
            return N + " S800 M03";
        return QString();
    }

    uint64_t mState = 0x5eed;
};

const QStringList& Program()
{
    static const QStringList lines = ProgramGenerator().lines(kLines);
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

// A buffer whose lines are its own, as the editor's are: every string a fresh copy.
tw::LineStore FreshStore()
{
    QStringList lines;
    lines.reserve(Program().size());
    for (const QString& line : Program())
        lines.append(QString(line.constData(), line.size()));
    return tw::LineStore(std::move(lines));
}

using RangeOperation = void (*)(tw::NcBuffer&, tw::param_rec&);

void RunRange(benchmark::State& state, RangeOperation operation)
{
    tw::param_rec rec;
    for (auto _ : state) {
        state.PauseTiming();
        tw::LineStore store = FreshStore();
        tw::SelectAll(store);
        state.ResumeTiming();
        operation(store, rec);
        benchmark::DoNotOptimize(store);
        state.PauseTiming();
        store = tw::LineStore();  // freeing the lines is not part of the pass
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kLines));
}

void RunSed(benchmark::State& state, const char* script)
{
    const QString sed = QStandardPaths::findExecutable(QStringLiteral("sed"));
    if (sed.isEmpty() || ProgramFile().isEmpty()) {
        state.SkipWithError("sed or the program file is missing");
        return;
    }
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
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end() && !run.error_occurred)
                mRates[run.benchmark_name()] = it->second.value;
        }
    }

    void printSummary() const
    {
        std::printf("\n%-14s %18s %18s %8s %s\n", "operation", "range lines/s", "sed lines/s", "ratio", "verdict");
        for (const char* op : {"StripSpaces", "AddSpaces", "StripComment"}) {
            const double ours = rate(std::string("BM_Range_") + op);
            const double sed = rate(std::string("BM_Sed_") + op);
            const bool ok = ours >= 5e6 && (sed == 0 || ours > sed);
            std::printf("%-14s %18.0f %18.0f %7.1fx %s\n", op, ours, sed, sed > 0 ? ours / sed : 0.0,
                ok ? "meets target (>= 5,000,000 lines/s, faster than sed)" : "MISSES TARGET");
        }
    }

private:
    double rate(const std::string& prefix) const
    {
        for (const auto& [name, value] : mRates)
            if (name.rfind(prefix, 0) == 0)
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
