// EvaluateExpression on the value texts that NC lines carry, in evaluations per
// second (items_per_second). The reference in the same run is the C library's
// strtod on the same texts as bytes: a plain number parser, which reads "100/2" as
// 100 and stops, so it does less work than the evaluator and bounds what a number
// reader can cost. Target: at least 10,000,000 evaluations per second for the mix.
#include "words/mcparser/mcparser.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& wordTexts()
{
    static const std::vector<std::string> texts = {"1.5", "-.25", "100/2", "1.5+0.25", "2*3", "12.3456"};
    return texts;
}

std::vector<std::u16string> wideTexts()
{
    std::vector<std::u16string> out;
    for (const std::string& t : wordTexts())
        out.emplace_back(t.begin(), t.end());
    return out;
}

// Every text of the mix in turn; one item is one evaluation.
void BM_EvaluateExpression_Mix(benchmark::State& state)
{
    const std::vector<std::u16string> texts = wideTexts();
    for (auto _ : state) {
        for (const std::u16string& t : texts) {
            int16_t status = 0;
            benchmark::DoNotOptimize(tw::EvaluateExpression(t, status));
            benchmark::DoNotOptimize(status);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_EvaluateExpression_Mix);

void BM_Strtod_Mix(benchmark::State& state)
{
    const std::vector<std::string>& texts = wordTexts();
    for (auto _ : state) {
        for (const std::string& t : texts) {
            char* end = nullptr;
            benchmark::DoNotOptimize(std::strtod(t.c_str(), &end));
            benchmark::DoNotOptimize(end);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_Strtod_Mix);

// Each text on its own, to show which forms cost what.
void BM_EvaluateExpression_Text(benchmark::State& state)
{
    const std::u16string text = wideTexts()[state.range(0)];
    state.SetLabel(wordTexts()[state.range(0)]);
    for (auto _ : state) {
        int16_t status = 0;
        benchmark::DoNotOptimize(tw::EvaluateExpression(text, status));
        benchmark::DoNotOptimize(status);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateExpression_Text)->DenseRange(0, 5);

void BM_Strtod_Text(benchmark::State& state)
{
    const std::string text = wordTexts()[state.range(0)];
    state.SetLabel(text);
    for (auto _ : state) {
        char* end = nullptr;
        benchmark::DoNotOptimize(std::strtod(text.c_str(), &end));
        benchmark::DoNotOptimize(end);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Strtod_Text)->DenseRange(0, 5);

} // namespace

BENCHMARK_MAIN();
