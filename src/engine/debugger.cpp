// Run control: the VM's trap, halt, the execution hook, pause and steps,
// breakpoints, inspection of frames and watch evaluation.
#include "debugger.h"
#include "engine.h"
#include "frontend.h"
#include "compiler.h"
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
    if (mObjectHost) mObjectHost->haltRequested(*this);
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
// A watch is compiled by the compiler of the paused routine's dialect, over the
// source the program was compiled from, as a function nested in that routine
// (compileProgram with a WatchRequest), and run on the VM with the paused frame as
// its static link. So it names and computes exactly what an expression written at
// that point of the routine would: locals, parameters (a by-reference one shows the
// caller's variable), enclosing routines' variables, globals, named constants,
// record fields, sets, the dialect's arithmetic and conversions.
//
// A watch only reads. Before it runs, its code and the code of every script
// routine it calls are checked: a watch that could write a variable, an array
// element or a property, call a method of an object, switch error handling, or
// call a native routine not marked watch-safe (MethodDef::watchSafe: a standard
// function that only computes its result) is refused with the reason, and nothing
// runs. Property reads are allowed.

namespace {

// Why running function [func] of [prog] could change the script's state; empty when
// it cannot. [watch] is the watch's own function; [seen] marks the functions
// already checked.
QString watchWrites(const Program& prog, int func, int watch, std::vector<uint8_t>& seen)
{
    if (seen[size_t(func)]) return {};
    seen[size_t(func)] = 1;
    const Function& f = prog.functions[size_t(func)];
    const bool own = func == watch;
    auto calledWrites = [&] {
        return QStringLiteral("A watch only reads: '%1' could change the script's state").arg(f.name);
    };
    for (const Instr& i : f.code) {
        switch (i.op) {
        case Op::SetGlobal: case Op::SetOuter: case Op::RefGlobal: case Op::RefOuter: case Op::RefReg:
        case Op::RefIndex: case Op::SetRef: case Op::SetIndex: case Op::SetProp: case Op::SetPropIdx:
        case Op::FillArray: case Op::FillEmpty: case Op::ReDim: case Op::ReDimKeep: case Op::CopyArray:
        case Op::OnError:
            return own ? QStringLiteral("A watch only reads: it cannot change a variable") : calledWrites();
        case Op::CallMethod: {
            const Value& name = f.constants[i.b];
            return QStringLiteral("A watch only reads: it does not call the method '%1'").arg(name.toString());
        }
        case Op::CallNative: {
            const NativeSite& site = prog.natives[i.b];
            const bool reads = site.prop ? !site.propWrite : site.method && site.method->watchSafe && site.byRefArgs.empty();
            if (!reads) return QStringLiteral("A watch only reads: it does not call '%1'").arg(site.name);
            break;
        }
        case Op::Call:
            if (QString why = watchWrites(prog, i.b, watch, seen); !why.isEmpty()) return why;
            break;
        default: break;
        }
    }
    return {};
}

} // namespace

WatchResult Debugger::Evaluate(const QString& expression, int frame, std::optional<Language> language)
{
    WatchResult out;
    QString expr = expression;
    expr.replace(u'\n', u' ').replace(u'\r', u' ');
    auto refuse = [&](const QString& message, bool compileError) {
        out.error = message;
        out.compileError = compileError;
        return out;
    };
    if (expr.trimmed().isEmpty()) return refuse(QStringLiteral("Expression expected"), true);
    const Program* prog = mEngine.program();
    const Frame* f = mRunDepth > 0 ? frameAt(frame) : nullptr;
    if (mRunDepth > 0 && !f) return refuse(QStringLiteral("No such frame"), false);
    if (!prog) return refuse(QStringLiteral("No compiled program"), false);
    if (mEngine.mSources.empty())
        return refuse(QStringLiteral("Watches need the script's source; this program was loaded compiled"), false);
    // The routine the watch is compiled in: the frame's, or the main unit's main code.
    int func = f ? int(f->fn - prog->functions.data()) : prog->unitMain[size_t(prog->mainUnit)];
    if (func < 0 || size_t(func) >= prog->functions.size()) return refuse(QStringLiteral("No such frame"), false);
    const uint16_t unit = prog->functions[size_t(func)].unit;
    // The unit's own dialect compiles the watch; [language] only where the unit has none.
    const Language lang = unit < mEngine.mSources.size()
                              ? mEngine.mSources[unit].language.value_or(mEngine.DefaultLanguage())
                              : language.value_or(mEngine.DefaultLanguage());

    // The expression as the value of an assignment, parsed by the dialect's front end.
    static const QString kTarget = QStringLiteral("TwWatchValue");
    QString prefix = lang == Language::Basic ? kTarget + QStringLiteral(" = (") : QStringLiteral("begin ") + kTarget + QStringLiteral(" := (");
    QString source = prefix + expr + (lang == Language::Basic ? QStringLiteral(")\n") : QStringLiteral(") end."));
    std::vector<Diagnostic> errors;
    std::unique_ptr<Unit> parsed = lang == Language::Basic ? parseBasic(source, QStringLiteral("watch"), unit, errors)
                                                           : parsePascal(source, QStringLiteral("watch"), unit, errors);
    Expr* value = nullptr;
    if (parsed && errors.empty() && parsed->main) {
        Stmt* s = parsed->main.get();
        while (s && s->kind == StmtKind::Block && s->body.size() == 1) s = s->body[0].get();
        if (s && s->kind == StmtKind::Assign && s->target && s->target->kind == ExprKind::Name
            && s->target->name.compare(kTarget, Qt::CaseInsensitive) == 0 && s->expr)
            value = s->expr.get();
    }
    if (!value) return refuse(errors.empty() ? QStringLiteral("Invalid expression") : errors.front().message, true);

    // The program again, with the watch nested in the routine.
    std::vector<std::unique_ptr<Unit>> trees = mEngine.parseUnits(mEngine.mSources, errors);
    WatchRequest request;
    request.inFunction = func;
    request.expr = value;
    Program shadow;
    if (!errors.empty()
        || !compileProgram(mEngine, trees, mEngine.mSourceMain, mEngine.mOptionExplicit, shadow, errors, &request))
        return refuse(errors.empty() ? QStringLiteral("Invalid expression") : errors.front().message, true);
    if (shadow.globals.size() != prog->globals.size() || shadow.functions.size() != prog->functions.size() + 1)
        return refuse(QStringLiteral("The source no longer matches the running program"), false);
    std::vector<uint8_t> seen(shadow.functions.size(), 0);
    if (QString why = watchWrites(shadow, request.func, request.func, seen); !why.isEmpty()) return refuse(why, true);

    const int link = f ? int(f - mEngine.vm().frames().data()) : -1;
    bool wasEvaluating = mEvaluating;
    mEvaluating = true;   // no stops inside routines the watch calls
    try {
        out.value = mEngine.vm().callWatch(shadow, request.func, link);
        out.ok = true;
        out.text = displayText(out.value, lang);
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
