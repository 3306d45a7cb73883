// Run control: the VM's trap, halt, the execution hook, pause and steps,
// breakpoints, inspection of frames and watch evaluation.
#include "debugger.h"
#include "engine.h"
#include "frontend.h"
#include "vm.h"
#include "rt/rterror.h"

#include <algorithm>

#include <chrono>

namespace tw::script {

// {===== The engine's side

void Engine::requestHalt()
{
    Debugger& d = *mDebugger;
    if (d.mRunDepth == 0) return;   // nothing runs: the next run must not inherit it
    d.mHaltRequested = true;
    d.setState(DebugState::Stopping);
    d.updateTrap();
}

bool Engine::wasHalted() const { return mDebugger->mWasHalted; }
bool Engine::Running() const { return mDebugger->mRunDepth > 0; }
void Engine::setOnRunningChanged(std::function<void(bool)> callback) { mDebugger->mOnRunningChanged = std::move(callback); }
bool Engine::CallExecHookEvent() const { return mDebugger->mHookOn; }
int Engine::ExecHookInterval() const { return mDebugger->mHookIntervalMs; }

void Engine::setCallExecHookEvent(bool on)
{
    Debugger& d = *mDebugger;
    if (d.mHookOn == on) return;
    d.mHookOn = on;
    if (on) d.startTicker();
    else d.stopTicker();
    d.updateTrap();
}

void Engine::setOnExecHook(std::function<void()> hook) { mDebugger->mOnExecHook = std::move(hook); }

void Engine::setExecHookInterval(int milliseconds)
{
    // Below a millisecond the hook would cost more than it gives; above a second
    // the window would not answer.
    mDebugger->mHookIntervalMs = std::clamp(milliseconds, 1, 1000);
}

void VM::onTrap() { mEngine.mDebugger->trap(*this); }

// {===== Running state

Debugger::Debugger(Engine& engine) : mEngine(engine) {}

Debugger::~Debugger() { stopTicker(); }

RunScope::RunScope(Debugger& debugger) : mDebugger(debugger), mOutermost(debugger.mRunDepth == 0)
{
    if (mOutermost) mDebugger.enterRun();
    ++mDebugger.mRunDepth;
}

RunScope::~RunScope()
{
    if (--mDebugger.mRunDepth == 0) mDebugger.leaveRun();
}

void Debugger::enterRun()
{
    mHaltRequested = false;
    mWasHalted = false;
    mPauseRequested = false;
    if (mStep != Step::MainStart) mStep = Step::None;
    mPausedAt = SourceLocation();
    rebuildBreakpoints();
    placeMarks();
    {
        std::lock_guard lock(mTickerMutex);
        mTickerRunActive = true;
    }
    mTickerWake.notify_all();
    mState = DebugState::Running;
    updateTrap();
    if (mOnRunningChanged) mOnRunningChanged(true);
    if (OnStateChanged) OnStateChanged(mState);
}

void Debugger::leaveRun()
{
    mWasHalted = mHaltRequested;
    mHaltRequested = false;
    mPauseRequested = false;
    mStep = Step::None;
    mPausedAt = SourceLocation();
    {
        std::lock_guard lock(mTickerMutex);
        mTickerRunActive = false;
    }
    mHookDue = false;
    mState = DebugState::Idle;
    removeMarks();
    updateTrap();
    if (mOnRunningChanged) mOnRunningChanged(false);
    if (OnStateChanged) OnStateChanged(mState);
}

void Debugger::setState(DebugState s)
{
    if (mState == s) return;
    mState = s;
    if (OnStateChanged) OnStateChanged(s);
}

// The trap for every frame serves what can happen anywhere: a halt, a due hook, a
// pause, a step into. Stepping over or out of a routine needs it only in the
// frames at or above the step's (see VM::setFrameTrap): the routines a step runs
// over run at full speed. Breakpoints need no trap (see placeMarks).
void Debugger::updateTrap()
{
    bool running = mRunDepth > 0 || mState != DebugState::Idle;
    bool all = mHaltRequested || mHookDue.load(std::memory_order_relaxed)
               || (running && (mPauseRequested || mStep == Step::Into || mStep == Step::MainStart));
    size_t depth = 0;
    if (running && mStep == Step::Over) depth = mStepDepth;
    else if (running && mStep == Step::Out && mStepDepth > 0) depth = mStepDepth - 1;
    VM& vm = mEngine.vm();
    vm.setTrap(all);
    vm.setFrameTrap(depth);
}

uint32_t Debugger::allowedActions() const
{
    auto bits = [](std::initializer_list<DebugAction> list) {
        uint32_t b = 0;
        for (DebugAction a : list) b |= uint32_t(a);
        return b;
    };
    switch (mState) {
    case DebugState::Idle: return bits({DebugAction::Run, DebugAction::StepInto, DebugAction::StepOver});
    case DebugState::Running: return bits({DebugAction::Pause, DebugAction::Reset});
    case DebugState::Paused:
        return bits({DebugAction::Run, DebugAction::StepInto, DebugAction::StepOver, DebugAction::StepOut,
                     DebugAction::Reset, DebugAction::Inspect});
    case DebugState::Stopping: return 0;
    }
    return 0;
}

// {===== The execution hook's ticker

void Debugger::startTicker()
{
    stopTicker();
    mTickerStop = false;
    mTicker = std::thread([this] {
        std::unique_lock lock(mTickerMutex);
        while (!mTickerStop) {
            if (!mTickerRunActive) {
                mTickerWake.wait(lock);
                continue;
            }
            mTickerWake.wait_for(lock, std::chrono::milliseconds(mHookIntervalMs.load()));
            if (mTickerStop || !mTickerRunActive) continue;
            mHookDue.store(true, std::memory_order_relaxed);
            mEngine.vm().setTrap(true);
        }
    });
}

void Debugger::stopTicker()
{
    if (!mTicker.joinable()) return;
    {
        std::lock_guard lock(mTickerMutex);
        mTickerStop = true;
    }
    mTickerWake.notify_all();
    mTicker.join();
    mHookDue = false;
}

// {===== The trap: called before every instruction while the VM's trap is set

void Debugger::trap(VM& vm)
{
    if (mHaltRequested) throw HaltSignal{};
    Frame& f = vm.mFrames.back();
    const Function* fn = f.fn;
    size_t idx = size_t(f.pc - fn->code.data());
    // Everything below happens between statements only. A loop with no statement
    // in it (`while True do ;`) would never get there: after a long run of
    // instructions without one, a due hook or a requested pause takes this one.
    if (idx >= fn->stmtStart.size() || !fn->stmtStart[idx]) {
        if (!(mHookDue.load(std::memory_order_relaxed) || mPauseRequested) || ++mStarved < kStarvedLimit) return;
    }
    mStarved = 0;
    if (mHookDue.load(std::memory_order_relaxed)) {
        mHookDue.store(false, std::memory_order_relaxed);
        updateTrap();
        if (mHookOn && mOnExecHook && !mInHook) {
            mInHook = true;
            try {
                mOnExecHook();
            } catch (...) {
                mInHook = false;
                throw;
            }
            mInHook = false;
        }
        if (mHaltRequested) throw HaltSignal{};
    }
    if (mEvaluating || !(mPauseRequested || mStep != Step::None || mAnyBreak)) return;

    // A line event: a statement on a new line, or one at or before the last event in
    // this frame (a loop turning), so a one-line loop stops on every turn.
    int line = idx < fn->lines.size() ? fn->lines[idx] : 0;
    bool event = int(idx) <= f.tracePc || line != f.traceLine;
    f.tracePc = int(idx);
    f.traceLine = line;
    if (!event) return;

    bool stop = mPauseRequested;
    switch (mStep) {
    case Step::None: break;
    case Step::Into: stop = true; break;
    case Step::Over: stop = stop || vm.mFrames.size() <= mStepDepth; break;
    case Step::Out: stop = stop || vm.mFrames.size() < mStepDepth; break;
    case Step::MainStart: {
        const Program* prog = mEngine.program();
        int mainFn = prog && size_t(prog->mainUnit) < prog->unitMain.size() ? prog->unitMain[size_t(prog->mainUnit)] : -1;
        stop = stop || (mainFn >= 0 && fn == &prog->functions[size_t(mainFn)]);
        break;
    }
    }
    if (!stop && mAnyBreak && fn->unit < mBreakBits.size()) {
        const auto& bits = mBreakBits[fn->unit];
        size_t l = size_t(line);
        stop = l / 64 < bits.size() && (bits[l / 64] >> (l % 64) & 1);
    }
    if (stop) pauseHere(fn->unit, line);
}

// {===== Breakpoint marks

void Debugger::removeMarks()
{
    for (const Mark& m : mMarks) *m.at = m.covered;
    mMarks.clear();
}

// The statements that can run next after the statement starting at [start] in
// [fn]: the code is walked from there along every jump, exception handler and
// resume-next path to the next statement starts. More is harmless (a watch on a
// statement that never follows costs a little time), fewer would miss a stop.
static void nextStatements(const Function& fn, size_t start, std::vector<size_t>& out)
{
    const size_t n = fn.code.size();
    std::vector<uint8_t> seen(n, 0);
    std::vector<size_t> work{start};
    seen[start] = 1;
    auto reach = [&](int64_t to) {
        if (to < 0 || size_t(to) >= n) return;
        if (fn.stmtStart[size_t(to)]) {
            out.push_back(size_t(to));
            return;
        }
        if (!seen[size_t(to)]) {
            seen[size_t(to)] = 1;
            work.push_back(size_t(to));
        }
    };
    while (!work.empty()) {
        size_t pc = work.back();
        work.pop_back();
        const Instr& i = fn.code[pc];
        const OpShape shape = opShape(i.op);
        // An error anywhere may go to a handler, or (Basic) to the next statement.
        for (const HandlerEntry& h : fn.handlers)
            if (int64_t(pc) >= h.start && int64_t(pc) < h.end) reach(h.target);
        for (size_t k = pc + 1; k < n; ++k)
            if (fn.stmtStart[k]) {
                reach(int64_t(k));
                break;
            }
        if (shape.b == Operand::Jump) reach(int64_t(pc) + 1 + i.sbx());
        if (shape.b == Operand::Jump16) reach(int64_t(pc) + 1 + int16_t(i.b));
        if (shape.c == Operand::JumpNext && pc + 1 < n) {
            reach(int64_t(pc) + 2 + fn.code[pc + 1].sbx());
            reach(int64_t(pc) + 2);
            continue;
        }
        if (i.op == Op::Jmp || i.op == Op::Return || i.op == Op::Halt || i.op == Op::Raise || i.op == Op::Reraise) continue;
        reach(int64_t(pc) + 1);
    }
}

// Covers the statements on breakpoint lines, and those that can follow them, with
// Break instructions. The program is the engine's own; the marks come off when
// the run ends, so a compiled file never holds one.
void Debugger::placeMarks()
{
    removeMarks();
    auto* prog = const_cast<Program*>(mEngine.program());
    if (!prog || !mAnyBreak) return;
    auto isBreakLine = [&](const Function& fn, size_t pc) {
        if (fn.unit >= mBreakBits.size()) return false;
        const auto& bits = mBreakBits[fn.unit];
        size_t l = size_t(std::max(fn.lines[pc], 0));
        return l / 64 < bits.size() && (bits[l / 64] >> (l % 64) & 1);
    };
    for (Function& fn : prog->functions) {
        const size_t n = std::min({fn.code.size(), fn.stmtStart.size(), fn.lines.size()});
        if (n != fn.code.size()) continue;
        std::vector<uint8_t> mark(n, 0);   // 1 breakpoint statement, 2 watch
        std::vector<size_t> next;
        for (size_t pc = 0; pc < n; ++pc) {
            if (!fn.stmtStart[pc] || !isBreakLine(fn, pc)) continue;
            mark[pc] = 1;
            nextStatements(fn, pc, next);
        }
        for (size_t pc : next)
            if (!mark[pc]) mark[pc] = 2;
        for (size_t pc = 0; pc < n; ++pc)
            if (mark[pc]) mMarks.push_back(Mark{&fn.code[pc], fn.code[pc], mark[pc] == 2});
    }
    std::sort(mMarks.begin(), mMarks.end(), [](const Mark& x, const Mark& y) { return x.at < y.at; });
    for (const Mark& m : mMarks) m.at->op = Op::Break;
}

const Debugger::Mark* Debugger::markAt(const Instr* at) const
{
    auto it = std::lower_bound(mMarks.begin(), mMarks.end(), at, [](const Mark& m, const Instr* p) { return m.at < p; });
    return it != mMarks.end() && it->at == at ? &*it : nullptr;
}

Instr VM::onBreakCovered(const Instr* at) const
{
    const auto* m = mEngine.mDebugger->markAt(at);
    if (!m) throw makeError(QStringLiteral("Invalid instruction"));
    return m->covered;
}

Instr VM::onBreak(const Instr* at) { return mEngine.mDebugger->breakEvent(*this, at); }

// A marked statement reached while the trap is off: the same line event as the
// trap's (see trap()), then the covered instruction.
Instr Debugger::breakEvent(VM& vm, const Instr* at)
{
    const Mark* m = markAt(at);
    if (!m) throw makeError(QStringLiteral("Invalid instruction"));
    const Instr covered = m->covered;   // a pause may move the marks
    Frame& f = vm.mFrames.back();
    const Function* fn = f.fn;
    size_t idx = size_t(at - fn->code.data());
    int line = idx < fn->lines.size() ? fn->lines[idx] : 0;
    bool event = int(idx) <= f.tracePc || line != f.traceLine;
    f.tracePc = int(idx);
    f.traceLine = line;
    if (m->watch || mEvaluating || !event) return covered;
    pauseHere(fn->unit, line);
    return covered;
}

void Debugger::pauseHere(int unit, int line)
{
    const Program* prog = mEngine.program();
    mPauseRequested = false;
    mStep = Step::None;
    mPausedAt.unitIndex = unit;
    mPausedAt.unit = prog && unit < prog->unitNames.size() ? prog->unitNames[unit] : QString();
    mPausedAt.line = line;
    setState(DebugState::Paused);
    updateTrap();
    if (OnPaused) {
        // The host's event loop runs in here; an exception from it must not unwind
        // through the script's frames as if the script had raised it.
        try {
            OnPaused();
        } catch (const HaltSignal&) {
            mHaltRequested = true;
        }
    }
    mPausedAt = SourceLocation();
    if (mHaltRequested) throw HaltSignal{};
    if (mState == DebugState::Paused) setState(DebugState::Running);
    updateTrap();
}

// {===== Run control

bool Debugger::Run()
{
    if (mState == DebugState::Idle) return mEngine.run();
    if (mState == DebugState::Paused) setState(DebugState::Running);
    updateTrap();
    return true;
}

void Debugger::Pause()
{
    if (mState != DebugState::Running) return;
    mPauseRequested = true;
    updateTrap();
}

bool Debugger::StepInto()
{
    if (mState == DebugState::Idle) {
        mStep = Step::MainStart;
        return mEngine.run();
    }
    if (mState != DebugState::Paused) return false;
    mStep = Step::Into;
    setState(DebugState::Running);
    updateTrap();
    return true;
}

bool Debugger::StepOver()
{
    if (mState == DebugState::Idle) {
        mStep = Step::MainStart;
        return mEngine.run();
    }
    if (mState != DebugState::Paused) return false;
    mStep = Step::Over;
    mStepDepth = mEngine.vm().frames().size();
    setState(DebugState::Running);
    updateTrap();
    return true;
}

void Debugger::StepOut()
{
    if (mState != DebugState::Paused) return;
    mStep = Step::Out;
    mStepDepth = mEngine.vm().frames().size();
    setState(DebugState::Running);
    updateTrap();
}

void Debugger::Reset() { mEngine.requestHalt(); }

// {===== Breakpoints

int Debugger::unitIndex(const QString& unit) const
{
    const Program* prog = mEngine.program();
    if (!prog) return -1;
    for (int i = 0; i < prog->unitNames.size(); ++i)
        if (prog->unitNames[i].compare(unit, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int Debugger::statementLineFrom(int unit, int line) const
{
    if (unit < 0 || size_t(unit) >= mStmtLines.size()) return -1;
    const auto& lines = mStmtLines[size_t(unit)];
    for (size_t l = size_t(std::max(line, 1)); l < lines.size(); ++l)
        if (lines[l]) return int(l);
    return -1;
}

// Indexes the program's statement lines (once per program) and turns the placed
// breakpoints into a bitset per unit.
void Debugger::rebuildBreakpoints()
{
    const Program* prog = mEngine.program();
    if (prog != mIndexedProgram) {
        mIndexedProgram = prog;
        mStmtLines.assign(prog ? size_t(prog->unitNames.size()) : 0, {});
        if (prog) {
            for (const Function& fn : prog->functions) {
                if (fn.unit >= mStmtLines.size()) continue;
                auto& lines = mStmtLines[fn.unit];
                for (size_t i = 0; i < fn.code.size() && i < fn.stmtStart.size() && i < fn.lines.size(); ++i) {
                    if (!fn.stmtStart[i] || fn.lines[i] <= 0) continue;
                    size_t l = size_t(fn.lines[i]);
                    if (lines.size() <= l) lines.resize(l + 1, 0);
                    lines[l] = 1;
                }
            }
        }
    }
    mBreakBits.assign(mStmtLines.size(), {});
    mAnyBreak = false;
    for (UnitBreaks& ub : mBreaks) {
        int u = unitIndex(ub.unit);
        if (u < 0) continue;
        std::vector<int> moved;
        for (int line : ub.lines) {
            int l = statementLineFrom(u, line);
            if (l < 0) continue;   // past the last statement: never reached
            if (std::find(moved.begin(), moved.end(), l) == moved.end()) moved.push_back(l);
            auto& bits = mBreakBits[size_t(u)];
            if (bits.size() <= size_t(l) / 64) bits.resize(size_t(l) / 64 + 1, 0);
            bits[size_t(l) / 64] |= uint64_t(1) << (l % 64);
            mAnyBreak = true;
        }
        std::sort(moved.begin(), moved.end());
        ub.lines = moved;
    }
    if (mRunDepth > 0) placeMarks();
    updateTrap();
}

int Debugger::ToggleBreakpoint(const QString& unit, int line)
{
    if (line <= 0) return -1;
    auto it = std::find_if(mBreaks.begin(), mBreaks.end(),
                           [&](const UnitBreaks& b) { return b.unit.compare(unit, Qt::CaseInsensitive) == 0; });
    if (it == mBreaks.end()) {
        mBreaks.push_back(UnitBreaks{unit, {}});
        it = mBreaks.end() - 1;
    }
    int at = line;
    if (mEngine.program()) {
        if (mIndexedProgram != mEngine.program()) rebuildBreakpoints();
        at = statementLineFrom(unitIndex(unit), line);
        if (at < 0) return -1;
    }
    auto pos = std::find(it->lines.begin(), it->lines.end(), at);
    int result = at;
    if (pos != it->lines.end()) {
        it->lines.erase(pos);
        result = 0;
    } else {
        it->lines.push_back(at);
        std::sort(it->lines.begin(), it->lines.end());
    }
    rebuildBreakpoints();
    return result;
}

bool Debugger::hasBreakpoint(const QString& unit, int line) const
{
    for (const UnitBreaks& b : mBreaks)
        if (b.unit.compare(unit, Qt::CaseInsensitive) == 0)
            return std::find(b.lines.begin(), b.lines.end(), line) != b.lines.end();
    return false;
}

std::vector<Breakpoint> Debugger::BreakPoints() const
{
    std::vector<Breakpoint> out;
    for (const UnitBreaks& b : mBreaks)
        for (int l : b.lines) out.push_back(Breakpoint{b.unit, l});
    return out;
}

void Debugger::ClearBreakpoints()
{
    mBreaks.clear();
    rebuildBreakpoints();
}

// {===== Inspection

SourceLocation Debugger::currentLocation() const { return mPausedAt; }

const Frame* Debugger::frameAt(int frame) const
{
    const auto& frames = mEngine.vm().frames();
    if (frame < 0 || size_t(frame) >= frames.size()) return nullptr;
    return &frames[frames.size() - 1 - size_t(frame)];
}

std::vector<StackEntry> Debugger::callStack() const
{
    std::vector<StackEntry> out;
    const Program* prog = mEngine.program();
    const VM& vm = mEngine.vm();
    const auto& frames = vm.frames();
    for (size_t k = frames.size(); k-- > 0;) {
        const Frame& f = frames[k];
        StackEntry e;
        e.routine = f.fn->name;
        e.unitIndex = f.fn->unit;
        e.unit = prog && f.fn->unit < prog->unitNames.size() ? prog->unitNames[f.fn->unit] : QString();
        e.line = vm.currentLine(f);
        out.push_back(e);
    }
    return out;
}

// A by-reference parameter shows the variable it stands for; an array element
// that the routine has since removed shows as Empty.
static Value shownValue(const Value& v)
{
    if (!v.isRef()) return v;
    try {
        return v.deref();
    } catch (const ScriptError&) {
        return Value();
    }
}

std::vector<Variable> Debugger::locals(int frame) const
{
    std::vector<Variable> out;
    const Frame* f = frameAt(frame);
    if (!f) return out;
    for (const LocalInfo& l : f->fn->locals)
        if (l.reg < f->fn->numRegs) out.push_back(Variable{l.name, shownValue(f->base[l.reg])});
    return out;
}

std::vector<Variable> Debugger::globals() const
{
    std::vector<Variable> out;
    const Program* prog = mEngine.program();
    const std::vector<Value>* values = mEngine.vm().globalValues();
    if (!prog || !values) return out;
    for (size_t i = 0; i < prog->globals.size() && i < values->size(); ++i) {
        QString name = prog->globals[i].name;
        if (prog->globals[i].unit != prog->mainUnit && prog->globals[i].unit < prog->unitNames.size())
            name = prog->unitNames[prog->globals[i].unit] + u'.' + name;
        out.push_back(Variable{name, (*values)[i]});
    }
    return out;
}

std::optional<Value> Debugger::variable(const QString& name, int frame) const
{
    const auto& frames = mEngine.vm().frames();
    const Frame* f = frameAt(frame);
    int unit = -1;
    if (f) {
        unit = f->fn->unit;
        // The frame itself, then the routines enclosing it (nested routines).
        for (const Frame* g = f; g;) {
            for (const LocalInfo& l : g->fn->locals)
                if (l.reg < g->fn->numRegs && l.name.compare(name, Qt::CaseInsensitive) == 0) return shownValue(g->base[l.reg]);
            g = g->staticLink >= 0 && size_t(g->staticLink) < frames.size() ? &frames[size_t(g->staticLink)] : nullptr;
        }
    }
    const Program* prog = mEngine.program();
    const std::vector<Value>* values = mEngine.vm().globalValues();
    if (!prog || !values) return std::nullopt;
    int found = -1;
    for (size_t i = 0; i < prog->globals.size() && i < values->size(); ++i) {
        if (prog->globals[i].name.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (int(prog->globals[i].unit) == unit) return (*values)[i];
        if (found < 0 || prog->globals[i].unit == prog->mainUnit) found = int(i);
    }
    if (found >= 0) return (*values)[size_t(found)];
    return std::nullopt;
}

QString Debugger::displayText(const Value& v, Language language)
{
    switch (v.kind()) {
    case ValueKind::Empty: return language == Language::Basic ? QStringLiteral("Empty") : QStringLiteral("Unassigned");
    case ValueKind::Null: return QStringLiteral("Null");
    case ValueKind::Boolean: return v.rawBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueKind::String: {
        QString q = language == Language::Basic ? QStringLiteral("\"") : QStringLiteral("'");
        QString s = v.rawString();
        s.replace(q, q + q);
        return q + s + q;
    }
    case ValueKind::Array: {
        const ArrayPart* a = v.rawArray();
        QString out = QStringLiteral("(");
        for (size_t i = 0; i < a->items.size() && i < 20; ++i) {
            if (i) out += QStringLiteral(", ");
            out += displayText(a->items[i], language);
        }
        if (a->items.size() > 20) out += QStringLiteral(", ...");
        return out + u')';
    }
    case ValueKind::Object:
        if (!v.rawObject()) return language == Language::Basic ? QStringLiteral("Nothing") : QStringLiteral("nil");
        return QStringLiteral("(%1)").arg(v.rawObject()->classRecord()->name());
    default: return v.toString();
    }
}

// {===== Watch evaluation
//
// A watch expression is parsed by its dialect's front end (as the value of an
// assignment, so the grammar is exactly the dialect's) and evaluated on the tree
// against the paused frame: names read the frame's variables, operators use the
// VM's own value operations, calls go to script routines and native members. Only
// routines the expression calls can change the script's state.

namespace {

struct WatchFailure {
    QString message;
    bool compileError = false;
};

// A native call from a watch: the arguments live in a local vector, so a `var`
// parameter written by the handler changes nothing in the script.
struct WatchCall final : VirtualMachine {
    std::vector<Value>* args = nullptr;
    Value result;
    ScriptObject* self = nullptr;
    Engine* eng = nullptr;
    static inline const Value kEmpty{};
    int InputArgCount() const override { return int(args->size()); }
    const Value& GetInputArg(int i) const override { return i >= 0 && size_t(i) < args->size() ? (*args)[size_t(i)] : kEmpty; }
    void SetInputArg(int i, const Value& v) override
    {
        if (i >= 0 && size_t(i) < args->size()) (*args)[size_t(i)] = v;
    }
    void ReturnOutputArg(const Value& v) override { result = v; }
    ScriptObject* CurrentObject() const override { return self; }
    Engine& engine() const override { return *eng; }
};

class WatchEvaluator {
public:
    WatchEvaluator(Engine& engine, const Debugger& debugger, int frame, Language language)
        : mEngine(engine), mDebugger(debugger), mFrame(frame), mLang(language)
    {
    }

    Value eval(const Expr& e)
    {
        if (++mNesting > 200) throw WatchFailure{QStringLiteral("Expression too complex")};
        Value v = evalImpl(e);
        --mNesting;
        return v;
    }

private:
    [[noreturn]] static void undeclared(const QString& name)
    {
        throw WatchFailure{QStringLiteral("Undeclared identifier: '%1'").arg(name), true};
    }

    Value runNative(const NativeHandler& h, ScriptObject* self, std::vector<Value>& args)
    {
        WatchCall call;
        call.args = &args;
        call.self = self;
        call.eng = &mEngine;
        h(call);
        return call.result;
    }

    // obj.name(args): a property (indexed when args are given) or a method.
    Value member(const Value& objv, const QString& name, std::vector<Value>& args)
    {
        if (!objv.isObject() || !objv.rawObject())
            throw WatchFailure{QStringLiteral("Could not access member '%1': not an object").arg(name)};
        Value keep = objv;
        ScriptObject* obj = objv.rawObject();
        const ClassRecord* cls = obj->classRecord();
        if (const PropDef* p = cls->findProp(name)) {
            if (!p->getter) throw WatchFailure{QStringLiteral("Property '%1' is write-only").arg(name)};
            return runNative(p->getter, obj, args);
        }
        if (const MethodDef* m = cls->findMethod(name)) {
            if (!m->varArgs && (int(args.size()) < m->argCount - m->defArgCount || int(args.size()) > m->argCount))
                throw WatchFailure{QStringLiteral("Wrong number of arguments for '%1'").arg(name)};
            return runNative(m->handler, obj, args);
        }
        throw WatchFailure{QStringLiteral("Unknown member '%1' of class '%2'").arg(name, cls->name()), true};
    }

    Value index(const Value& container, std::vector<Value>& idx)
    {
        Value cur = container;
        if (cur.isObject()) {
            ScriptObject* obj = cur.rawObject();
            const PropDef* p = obj ? obj->classRecord()->defaultProp() : nullptr;
            if (!p) throw WatchFailure{QStringLiteral("Value cannot be indexed")};
            return member(cur, p->name, idx);
        }
        for (const Value& i : idx) {
            if (cur.isArray()) {
                const ArrayPart* a = cur.rawArray();
                int64_t pos = i.toInt64() - a->low;
                if (pos < 0 || pos >= int64_t(a->items.size()))
                    throw WatchFailure{QStringLiteral("Index %1 out of bounds (%2..%3)")
                                           .arg(i.toInt64())
                                           .arg(a->low)
                                           .arg(int64_t(a->low) + int64_t(a->items.size()) - 1)};
                Value next = a->items[size_t(pos)];
                cur = next;
            } else if (cur.isString()) {
                int64_t k = i.toInt64();
                const QString& s = cur.rawString();
                if (k < 1 || k > s.size()) throw WatchFailure{QStringLiteral("Index %1 out of bounds (1..%2)").arg(k).arg(s.size())};
                cur = Value(QString(s[qsizetype(k - 1)]));
            } else {
                throw WatchFailure{QStringLiteral("Value of type %1 cannot be indexed").arg(Value::kindName(cur.kind()))};
            }
        }
        return cur;
    }

    // A unit-level script routine by name, the frame's unit first.
    int routineIndex(const QString& name) const
    {
        const Program* prog = mEngine.program();
        if (!prog) return -1;
        int unit = -1;
        if (auto st = mDebugger.callStack(); size_t(mFrame) < st.size()) unit = st[size_t(mFrame)].unitIndex;
        int found = -1;
        for (size_t i = 0; i < prog->functions.size(); ++i) {
            const Function& f = prog->functions[i];
            if (f.depth != 0 || f.name.compare(name, Qt::CaseInsensitive) != 0) continue;
            if (std::find(prog->unitMain.begin(), prog->unitMain.end(), int(i)) != prog->unitMain.end()) continue;
            if (f.unit == unit) return int(i);
            if (found < 0) found = int(i);
        }
        return found;
    }

    std::vector<Value> evalArgs(const std::vector<ExprPtr>& args)
    {
        std::vector<Value> out;
        for (const auto& a : args) out.push_back(eval(*a));
        return out;
    }

    // A name applied to [args] (or to nothing when [args] is null): a variable
    // (indexed), a script routine, a native global routine or property.
    Value named(const QString& name, const std::vector<ExprPtr>* args)
    {
        if (std::optional<Value> v = mDebugger.variable(name, mFrame)) {
            if (!args || args->empty()) return *v;
            std::vector<Value> idx = evalArgs(*args);
            return index(*v, idx);
        }
        QString key = name.toLower();
        if (!args) {
            if (key == u"true") return Value(true);
            if (key == u"false") return Value(false);
            if (mLang == Language::Basic && key == u"empty") return Value();
            if (mLang == Language::Basic && key == u"null") return Value::null();
            if (mLang == Language::Basic && key == u"nothing") return Value::nil();
        }
        std::vector<Value> argv = args ? evalArgs(*args) : std::vector<Value>{};
        if (int r = routineIndex(name); r >= 0) {
            const Function& f = mEngine.program()->functions[size_t(r)];
            if (int(argv.size()) > f.numParams) throw WatchFailure{QStringLiteral("Too many actual parameters"), true};
            return mEngine.vm().call(r, argv);
        }
        if (auto m = mEngine.findGlobalMember(name, mLang)) {
            if (m->method) {
                const MethodDef* md = m->method;
                if (!md->varArgs && (int(argv.size()) < md->argCount - md->defArgCount || int(argv.size()) > md->argCount))
                    throw WatchFailure{QStringLiteral("Wrong number of arguments for '%1'").arg(name), true};
                return runNative(md->handler, m->self, argv);
            }
            if (m->prop && m->prop->getter) return runNative(m->prop->getter, m->self, argv);
        }
        if (ClassRecord* cls = mEngine.findClass(name)) return Value(mEngine.classReference(cls));
        undeclared(name);
    }

    Value evalImpl(const Expr& e)
    {
        switch (e.kind) {
        case ExprKind::Literal: return e.value;
        case ExprKind::Nil: return Value::nil();
        case ExprKind::Name: return named(e.name, nullptr);
        case ExprKind::Member: {
            Value obj = eval(*e.object);
            std::vector<Value> none;
            return member(obj, e.name, none);
        }
        case ExprKind::Index:
        case ExprKind::Call: {
            const Expr& callee = *e.object;
            if (callee.kind == ExprKind::Name) return named(callee.name, &e.args);
            if (callee.kind == ExprKind::Member) {
                Value obj = eval(*callee.object);
                std::vector<Value> argv = evalArgs(e.args);
                return member(obj, callee.name, argv);
            }
            Value c = eval(callee);
            std::vector<Value> idx = evalArgs(e.args);
            return index(c, idx);
        }
        case ExprKind::Unary: {
            Value x = eval(*e.object);
            switch (e.unOp) {
            case UnaryOp::Plus: return x;
            case UnaryOp::Neg: return x.isNull() ? Value::null() : arith(Op::Sub, Value(int32_t(0)), x);
            case UnaryOp::Not:
                if (x.kind() == ValueKind::Boolean) return Value(!x.rawBool());
                if (x.isNull()) return Value::null();
                if (x.isString()) return Value(!x.toBool());
                return Value(int64_t(~x.toInt64()));
            }
            break;
        }
        case ExprKind::Binary: return binary(e);
        case ExprKind::SetLiteral: throw WatchFailure{QStringLiteral("A set is only allowed after 'in'"), true};
        case ExprKind::Aggregate: throw WatchFailure{QStringLiteral("Expression expected"), true};
        }
        throw WatchFailure{QStringLiteral("Expression expected"), true};
    }

    Value binary(const Expr& e)
    {
        if (e.binOp == BinaryOp::AndThen || e.binOp == BinaryOp::OrElse) {
            Value l = eval(*e.object);
            bool lb = l.toBool();
            if (e.binOp == BinaryOp::AndThen && !lb) return Value(false);
            if (e.binOp == BinaryOp::OrElse && lb) return Value(true);
            Value r = eval(*e.right);
            if (l.kind() == ValueKind::Boolean || r.kind() == ValueKind::Boolean) return Value(r.toBool());
            return arith(e.binOp == BinaryOp::AndThen ? Op::And : Op::Or, l, r);
        }
        if (e.binOp == BinaryOp::In) {
            Value x = eval(*e.object);
            if (!e.right || e.right->kind != ExprKind::SetLiteral) throw WatchFailure{QStringLiteral("Set expected"), true};
            for (const auto& el : e.right->args) {
                if (el->kind == ExprKind::SetLiteral && el->object && el->right) {
                    Value lo = eval(*el->object), hi = eval(*el->right);
                    int a = compareValues(lo, x), b = compareValues(x, hi);
                    if ((a == -1 || a == 0) && (b == -1 || b == 0)) return Value(true);
                } else if (valuesEqual(eval(*el), x)) {
                    return Value(true);
                }
            }
            return Value(false);
        }
        Value l = eval(*e.object);
        Value r = eval(*e.right);
        auto cmp = [&](auto pred) { int c = compareValues(l, r); return c == 2 ? Value::null() : Value(bool(pred(c))); };
        switch (e.binOp) {
        case BinaryOp::Add: return arith(Op::Add, l, r);
        case BinaryOp::Sub: return arith(Op::Sub, l, r);
        case BinaryOp::Mul: return arith(Op::Mul, l, r);
        case BinaryOp::Divide: return arith(Op::Div, l, r);
        case BinaryOp::IntDiv: return arith(Op::IntDiv, l, r);
        case BinaryOp::Mod: return arith(Op::Mod, l, r);
        case BinaryOp::Power: return arith(Op::Pow, l, r);
        case BinaryOp::Concat: return arith(Op::Concat, l, r);
        case BinaryOp::Eq: return cmp([](int c) { return c == 0; });
        case BinaryOp::Ne: return cmp([](int c) { return c != 0; });
        case BinaryOp::Lt: return cmp([](int c) { return c < 0; });
        case BinaryOp::Le: return cmp([](int c) { return c <= 0; });
        case BinaryOp::Gt: return cmp([](int c) { return c == 1; });
        case BinaryOp::Ge: return cmp([](int c) { return c >= 0; });
        case BinaryOp::And: return arith(Op::And, l, r);
        case BinaryOp::Or: return arith(Op::Or, l, r);
        case BinaryOp::Xor: return arith(Op::Xor, l, r);
        case BinaryOp::Shl: return arith(Op::Shl, l, r);
        case BinaryOp::Shr: return arith(Op::Shr, l, r);
        case BinaryOp::Is: return Value(l.heapIdentity() == r.heapIdentity());
        default: break;
        }
        throw WatchFailure{QStringLiteral("Invalid operator"), true};
    }

    Engine& mEngine;
    const Debugger& mDebugger;
    int mFrame;
    Language mLang;
    int mNesting = 0;
};

} // namespace

WatchResult Debugger::Evaluate(const QString& expression, int frame, std::optional<Language> language)
{
    WatchResult out;
    Language lang = language.value_or(mEngine.DefaultLanguage());
    QString expr = expression;
    expr.replace(u'\n', u' ').replace(u'\r', u' ');
    if (expr.trimmed().isEmpty()) {
        out.error = QStringLiteral("Expression expected");
        out.compileError = true;
        return out;
    }
    if (mRunDepth > 0 && !frameAt(frame)) {
        out.error = QStringLiteral("No such frame");
        return out;
    }
    // The expression as the value of an assignment, parsed by the dialect's front end.
    static const QString kTarget = QStringLiteral("TwWatchValue");
    QString prefix = lang == Language::Basic ? kTarget + QStringLiteral(" = (") : QStringLiteral("begin ") + kTarget + QStringLiteral(" := (");
    QString source = prefix + expr + (lang == Language::Basic ? QStringLiteral(")\n") : QStringLiteral(") end."));
    std::vector<Diagnostic> errors;
    std::unique_ptr<Unit> unit = lang == Language::Basic ? parseBasic(source, QStringLiteral("watch"), 0, errors)
                                                         : parsePascal(source, QStringLiteral("watch"), 0, errors);
    const Expr* value = nullptr;
    if (unit && errors.empty() && unit->main) {
        const Stmt* s = unit->main.get();
        while (s && s->kind == StmtKind::Block && s->body.size() == 1) s = s->body[0].get();
        if (s && s->kind == StmtKind::Assign && s->target && s->target->kind == ExprKind::Name
            && s->target->name.compare(kTarget, Qt::CaseInsensitive) == 0 && s->expr)
            value = s->expr.get();
    }
    if (!value) {
        out.compileError = true;
        out.error = errors.empty() ? QStringLiteral("Invalid expression") : errors.front().message;
        return out;
    }
    bool wasEvaluating = mEvaluating;
    mEvaluating = true;   // no stops inside routines the watch calls
    try {
        WatchEvaluator ev(mEngine, *this, frame, lang);
        out.value = ev.eval(*value);
        out.ok = true;
        out.text = displayText(out.value, lang);
    } catch (const WatchFailure& f) {
        out.error = f.message;
        out.compileError = f.compileError;
    } catch (const ScriptError& e) {
        out.error = e.message;
    } catch (const HaltSignal&) {
        // A halt requested while the watch ran: the script stops once the host
        // returns from its paused callback.
        mHaltRequested = true;
        out.error = QStringLiteral("Halted");
    } catch (const rt::RtError& e) {
        out.error = e.message();
    } catch (const std::bad_alloc&) {
        out.error = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    mEvaluating = wasEvaluating;
    return out;
}

int Debugger::addWatch(const QString& expression, std::optional<Language> language)
{
    Watch w;
    w.Expression = expression;
    w.language = language;
    mWatches.push_back(w);
    return int(mWatches.size()) - 1;
}

void Debugger::EvaluateWatches()
{
    for (Watch& w : mWatches) {
        if (!w.Enabled) {
            w.result = WatchResult();
            continue;
        }
        w.result = Evaluate(w.Expression, 0, w.language);
    }
}

} // namespace tw::script
