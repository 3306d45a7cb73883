// Run control for one engine: halt requests, the execution hook, pause, steps,
// breakpoints, the call stack, variables and watches. Everything runs on the
// engine's thread; a paused script waits inside the host's OnPaused callback (where
// a workbench runs a nested event loop) and goes on when the host asks for it.
//
// The VM calls back into this class only while its trap flag is set (see
// VM::setTrap and VM::setFrameTrap): with no hook due, no pause or step requested
// and no breakpoint set, a running script pays one predictable branch per
// instruction and nothing else; a routine a step runs over, or one without a
// breakpoint, pays the same.
//
// The state machine (DebugState) and the actions each state allows:
//   Idle      Run, StepInto, StepOver (both start the main unit paused at its first
//             statement: the main-unit mode)
//   Running   Pause, Reset
//   Paused    Run (continue), StepInto, StepOver, StepOut, Reset, Inspect
//   Stopping  nothing: a halt is on its way out of the script
// Breakpoints can be toggled in every state.
#pragma once

#include "ast.h"
#include "bytecode.h"
#include "value.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tw::script {

class Engine;
class VM;
struct Function;
struct Frame;

// Thrown through the VM to end a run at once. It is no ScriptError, so no
// try/except, finally or On Error Resume Next in the script ever sees it.
struct HaltSignal {};

enum class DebugState : uint8_t { Idle, Running, Paused, Stopping };

// Bit flags of allowedActions().
enum class DebugAction : uint32_t {
    Run = 1,        // start (idle) or continue (paused)
    Pause = 2,
    StepInto = 4,
    StepOver = 8,
    StepOut = 16,
    Reset = 32,     // halt the script
    Inspect = 64,   // call stack, variables, watches
};

struct SourceLocation {
    QString unit;
    int unitIndex = -1;
    int line = 0;
    bool isValid() const { return unitIndex >= 0; }
};

// One frame of the call stack, innermost first.
struct StackEntry {
    QString routine;   // the unit's name for its main code
    QString unit;
    int unitIndex = -1;
    int line = 0;
};

struct Variable {
    QString name;
    Value value;
};

struct Breakpoint {
    QString unit;
    int line = 0;
};

// What a watch expression gave: a value, or why it has none. [compileError] tells a
// mistake in the expression (unknown name, syntax) from a failure while evaluating.
struct WatchResult {
    bool ok = false;
    Value value;
    QString text;          // the value as the watch list shows it
    QString error;
    bool compileError = false;
};

struct Watch {
    QString Expression;
    bool Enabled = true;
    std::optional<Language> language;   // unset: the engine's DefaultLanguage
    WatchResult result;                 // of the last EvaluateWatches()
};

class Debugger {
public:
    explicit Debugger(Engine& engine);
    ~Debugger();
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    DebugState state() const { return mState; }
    // DebugAction bits allowed in the current state, for a UI to enable its commands.
    uint32_t allowedActions() const;
    bool can(DebugAction action) const { return (allowedActions() & uint32_t(action)) != 0; }

    // Called on the engine's thread when the script stops (breakpoint, step, pause).
    // The host processes its events in here until state() is no longer Paused (it
    // called Run, a step or Reset). Returning while still paused continues the run.
    std::function<void()> OnPaused;
    std::function<void(DebugState)> OnStateChanged;

    // {===== Run control
    // Idle: runs the compiled program (Engine::run) and returns its result.
    // Paused: continues; returns true.
    bool Run();
    // Running: the script stops at its next statement.
    void Pause();
    // Paused: runs to the next statement, entering called routines. Idle: runs the
    // program and stops at the first statement of the main unit's main code.
    bool StepInto();
    // Paused: runs to the next statement in this routine or a caller. Idle: as StepInto.
    bool StepOver();
    // Paused: runs until the current routine has returned.
    void StepOut();
    // Halts the script (Engine::requestHalt).
    void Reset();

    // {===== Breakpoints, per unit (by name, case-insensitive) and line
    // A breakpoint on a line with no statement moves to the next line of that unit
    // that has one. Returns the line where a breakpoint now is, 0 when the toggle
    // removed it, -1 when no line at or after [line] has a statement. Without a
    // compiled program the line is kept as given and moved when a run starts.
    int ToggleBreakpoint(const QString& unit, int line);
    bool hasBreakpoint(const QString& unit, int line) const;
    std::vector<Breakpoint> BreakPoints() const;
    void ClearBreakpoints();

    // {===== Inspection (while paused; also from a native handler while running)
    // Where the script stopped; invalid when not paused.
    SourceLocation currentLocation() const;
    std::vector<StackEntry> callStack() const;
    // Parameters, locals and Result of frame [frame] (0 = innermost).
    std::vector<Variable> locals(int frame = 0) const;
    std::vector<Variable> globals() const;
    // A variable as frame [frame] sees it: its own, an enclosing routine's, a global.
    std::optional<Value> variable(const QString& name, int frame = 0) const;
    // Evaluates [expression] in frame [frame] (idle: in the main unit's main code,
    // over the globals). The compiler of the frame's unit's dialect compiles it as
    // if written in that routine ([language] is used only when the unit has none);
    // the VM runs it. A watch only reads: one that could change a variable, an
    // element, a property or anything outside the script (an object's method, a
    // routine that writes, a dialog, a file, the random sequence) is refused with
    // the reason and nothing runs. Needs the program's source: a program loaded
    // from a compiled file has no watches. Stops and breakpoints are off meanwhile.
    WatchResult Evaluate(const QString& expression, int frame = 0, std::optional<Language> language = std::nullopt);

    std::vector<Watch>& watches() { return mWatches; }
    int addWatch(const QString& expression, std::optional<Language> language = std::nullopt);
    // Evaluates every enabled watch in the innermost frame.
    void EvaluateWatches();

    // A value as the watch list and the variables view show it ('text' in quotes).
    static QString displayText(const Value& v, Language language);

private:
    friend class Engine;
    friend class VM;
    friend class RunScope;

    enum class Step : uint8_t { None, Into, Over, Out, MainStart };
    struct UnitBreaks {
        QString unit;
        std::vector<int> lines;   // as the user placed them (moved when a program is known)
    };

    void trap(VM& vm);
    void pauseHere(int unit, int line);
    void enterRun();
    void leaveRun();
    void updateTrap();
    void setState(DebugState s);
    void rebuildBreakpoints();
    // The first line at or after [line] of unit [unit] with a statement; -1 if none.
    int statementLineFrom(int unit, int line) const;
    int unitIndex(const QString& unit) const;
    const Frame* frameAt(int frame) const;
    void startTicker();
    void stopTicker();

    Engine& mEngine;
    DebugState mState = DebugState::Idle;
    int mRunDepth = 0;
    bool mHaltRequested = false;
    bool mWasHalted = false;
    bool mPauseRequested = false;
    bool mEvaluating = false;
    bool mInHook = false;
    // Instructions since the last statement start while the hook is due or a pause
    // requested; see trap().
    int mStarved = 0;
    static constexpr int kStarvedLimit = 10000;
    Step mStep = Step::None;
    size_t mStepDepth = 0;
    SourceLocation mPausedAt;
    std::function<void(bool)> mOnRunningChanged;

    // The execution hook. A small ticker thread marks the hook due every interval
    // while a script runs (it only sets two flags); the engine's thread calls the
    // hook at the next statement. So the hook costs nothing per instruction.
    std::function<void()> mOnExecHook;
    bool mHookOn = false;
    std::atomic<int> mHookIntervalMs{5};   // read by the ticker thread
    std::atomic<bool> mHookDue{false};
    std::thread mTicker;
    std::mutex mTickerMutex;
    std::condition_variable mTickerWake;
    bool mTickerStop = false;
    bool mTickerRunActive = false;

    std::vector<UnitBreaks> mBreaks;
    std::vector<std::vector<uint64_t>> mBreakBits;   // per program unit: a bit per line
    std::vector<std::vector<uint8_t>> mStmtLines;    // per program unit: 1 where a statement starts
    const void* mIndexedProgram = nullptr;
    bool mAnyBreak = false;

    // While a run is debugged with breakpoints, the first instruction of every
    // statement on a breakpoint line is covered by a Break instruction, and so is
    // every statement that can run next after one of those (a watch: it notes that
    // the frame left the line). So a frame reports its line events without the
    // trap, and code outside those statements runs at full speed.
    struct Mark {
        Instr* at;
        Instr covered;
        bool watch;   // a statement after a breakpoint line's, on another line
    };
    void placeMarks();
    void removeMarks();
    const Mark* markAt(const Instr* at) const;
    Instr breakEvent(VM& vm, const Instr* at);
    std::vector<Mark> mMarks;   // sorted by address

    std::vector<Watch> mWatches;
};

// Marks script code running for as long as it lives; the outermost one starts and
// ends the run (running state, halt flag, running-changed callback).
class RunScope {
public:
    explicit RunScope(Debugger& debugger);
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    bool outermost() const { return mOutermost; }

private:
    Debugger& mDebugger;
    bool mOutermost;
};

} // namespace tw::script
