// Time per cell of ExcelAdd, ExcelGet and ExcelColor through the Calc link plugin,
// beside the same work done with direct UNO calls on this program's own bridge.
// Each iteration touches one cell of a 1000-cell block (40 rows x 25 columns).
#include "calc_office.h"

#include "nc/calclink/calclink.h"
#include "nc/opshost.h"
#include "nc/spreadsheet.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

tw::testing::CalcOffice* gOffice = nullptr;

struct QuietHost : tw::HeadlessHost {
    QuietHost() { setStatusSink([](const QString&) {}); }
};

constexpr int kRows = 40;
constexpr int kCols = 25;

// The cell of iteration [i]: row and column from 1.
std::pair<int, int> cellOf(int64_t i)
{
    const int k = int(i % (kRows * kCols));
    return {k / kCols + 1, k % kCols + 1};
}

// The operations attached to a fresh document whose block holds numbers.
struct Attached {
    QuietHost host;
    tw::Spreadsheet ops;
    Attached()
    {
        gOffice->newDocument();
        ops.ExcelAdd(host, 1, 1, QStringLiteral("1"));
    }
};

void BM_ExcelAdd(benchmark::State& state)
{
    Attached a;
    int64_t i = 0;
    for (auto _ : state) {
        const auto [r, c] = cellOf(i++);
        a.ops.ExcelAdd(a.host, r, c, QStringLiteral("12.5"));
    }
    state.SetItemsProcessed(i);
}

void BM_ExcelGet(benchmark::State& state)
{
    Attached a;
    for (int64_t k = 0; k < kRows * kCols; ++k) {
        const auto [r, c] = cellOf(k);
        gOffice->setValue(0, r, c, 1.25 * double(k));
    }
    int64_t i = 0;
    for (auto _ : state) {
        const auto [r, c] = cellOf(i++);
        benchmark::DoNotOptimize(a.ops.ExcelGet(a.host, r, c));
    }
    state.SetItemsProcessed(i);
}

void BM_ExcelColor(benchmark::State& state)
{
    Attached a;
    int64_t i = 0;
    for (auto _ : state) {
        const auto [r, c] = cellOf(i++);
        a.ops.ExcelColor(a.host, r, c, 6);
    }
    state.SetItemsProcessed(i);
}

// The reference: the same cells written and read with direct UNO calls.
void BM_DirectUnoWrite(benchmark::State& state)
{
    gOffice->newDocument();
    int64_t i = 0;
    for (auto _ : state) {
        const auto [r, c] = cellOf(i++);
        gOffice->setFormula(0, r, c, QStringLiteral("12.5"));
    }
    state.SetItemsProcessed(i);
}

void BM_DirectUnoRead(benchmark::State& state)
{
    gOffice->newDocument();
    for (int64_t k = 0; k < kRows * kCols; ++k) {
        const auto [r, c] = cellOf(k);
        gOffice->setValue(0, r, c, 1.25 * double(k));
    }
    int64_t i = 0;
    for (auto _ : state) {
        const auto [r, c] = cellOf(i++);
        benchmark::DoNotOptimize(gOffice->value(0, r, c));
    }
    state.SetItemsProcessed(i);
}

BENCHMARK(BM_ExcelAdd)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExcelGet)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExcelColor)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectUnoWrite)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectUnoRead)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    try {
        gOffice = new tw::testing::CalcOffice;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_calc_cells: cannot start LibreOffice: %s\n", e.what());
        return 1;
    }
    qputenv(tw::calclink::kConnectionVariable, gOffice->connection().toUtf8());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete gOffice;
    return 0;
}
