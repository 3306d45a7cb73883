// The cost of the execution hook and of the debugger on the 10,000,000-turn
// `s := s + i mod 7` loop: the same compiled program run with the hook off, with
// the hook on (called every 5 ms and every 1 ms, as a workbench processing its
// window messages would), and with a breakpoint set on a line the loop never
// reaches (breakpoints mark their statements, so the loop itself runs untrapped).
// Compare the rows.
#include "engine/debugger.h"
#include "engine/engine.h"
#include "outputhost.h"

#include <benchmark/benchmark.h>

using namespace tw::script;

namespace {

const char* kLoop = R"(program Loop;
var Total: Double;
procedure Run;
var
  i: Integer;
  s: Double;
begin
  s := 0;
  for i := 1 to 10000000 do s := s + i mod 7;
  Total := s;
end;
begin
  Run;
end.
)";

enum class Mode { HookOff, HookOn5ms, HookOn1ms, Breakpoint };

void runLoop(benchmark::State& state, Mode mode)
{
    Engine engine;
    tw::test::OutputHost host;   // the loop writes nothing
    engine.setHost(&host);
    QString source = QString::fromUtf8(kLoop);
    if (!engine.compile({SourceUnit{QStringLiteral("Loop"), source, Language::Pascal}})) {
        state.SkipWithError("compile failed");
        return;
    }
    int64_t hookCalls = 0;
    engine.setOnExecHook([&] { ++hookCalls; });
    if (mode == Mode::HookOn5ms || mode == Mode::HookOn1ms) {
        engine.setExecHookInterval(mode == Mode::HookOn5ms ? 5 : 1);
        engine.setCallExecHookEvent(true);
    }
    if (mode == Mode::Breakpoint) engine.debugger().ToggleBreakpoint(QStringLiteral("Loop"), 10);   // Total := s, after the loop
    engine.debugger().OnPaused = [] {};
    for (auto _ : state) {
        if (!engine.run()) state.SkipWithError("run failed");
        benchmark::DoNotOptimize(engine.global(QStringLiteral("Total")));
    }
    if (engine.global(QStringLiteral("Total"))->toDouble() != 29999997.0) state.SkipWithError("wrong result");
    state.counters["hook_calls_per_run"] = double(hookCalls) / double(state.iterations());
}

void BM_LoopHookOff(benchmark::State& s) { runLoop(s, Mode::HookOff); }
void BM_LoopHookOn5ms(benchmark::State& s) { runLoop(s, Mode::HookOn5ms); }
void BM_LoopHookOn1ms(benchmark::State& s) { runLoop(s, Mode::HookOn1ms); }
void BM_LoopBreakpointElsewhere(benchmark::State& s) { runLoop(s, Mode::Breakpoint); }

// Interleaved so that machine load drifts hit both sides alike.
BENCHMARK(BM_LoopHookOff)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LoopHookOn5ms)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LoopHookOn1ms)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LoopBreakpointElsewhere)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

BENCHMARK_MAIN();
