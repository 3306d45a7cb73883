// The virtual machine: runs a Program's functions on a fixed register stack.
#pragma once

#include "bytecode.h"
#include "library.h"

#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace tw::script {

class Engine;

// What a member name names in a native class: a property, else a method (neither: none).
struct MemberRef {
    const PropDef* prop = nullptr;
    const MethodDef* method = nullptr;
};

// The exception object a script sees in `on E: Exception do` (E.Message,
// E.ClassName) and the Basic Err object's source.
class ExceptionObject : public ScriptObject {
public:
    ExceptionObject(const ClassRecord* cls, QString message) : ScriptObject(cls), message(std::move(message)) {}
    QString message;
    int number = 0;
};

// One activation of a script function.
struct Frame {
    const Function* fn = nullptr;
    const Instr* pc = nullptr;   // the next instruction (while running: the current one)
    Value* base = nullptr;
    int staticLink = -1;         // frame index of the lexically enclosing routine
    bool resumeNext = false;     // Basic On Error Resume Next is on in this frame
    // The debugger's last line event in this frame (debugger.cpp): a statement start
    // on a new line, or at or before the last one (a loop turning), is a new event.
    int32_t traceLine = -1;
    int32_t tracePc = -1;
};

class VM {
public:
    explicit VM(Engine& engine);
    ~VM();

    // Program and globals are owned by the engine; both must outlive the run.
    void setProgram(const Program* program, std::vector<Value>* globals);
    // Runs function [func] with [args] to completion and returns its result.
    // Throws ScriptError for an uncaught run-time error; errorUnit()/errorLine()
    // then say where it was raised.
    Value call(int func, const std::vector<Value>& args);
    // Runs function [func] of [program] (the engine's program compiled again with a
    // watch, see WatchRequest) above the current frames, with frame [link] as its
    // static link (-1: none), and returns its result. The engine's program is back
    // in place afterwards, also when the watch fails.
    Value callWatch(const Program& program, int func, int link);

    int errorUnit() const { return mErrUnit; }
    int errorLine() const { return mErrLine; }
    // Inspection (the debugger builds on these): the active frames, innermost last.
    const std::vector<Frame>& frames() const { return mFrames; }
    int currentLine(const Frame& f) const;

    // The stack holds this many values. Deeper recursion ends the run with "Stack
    // overflow" instead of running the process out of its own stack.
    static constexpr size_t kStackValues = 1 << 19;
    static constexpr size_t kMaxFrames = 20000;
    // Native code calling back into scripts nests the C++ dispatch loop; this many
    // nested runs stay well inside the process stack.
    static constexpr int kMaxNesting = 200;

    // The trap: while set, the dispatch loop calls onTrap() before every instruction
    // (halt requests, the execution hook, pause, step into). While clear it costs one
    // predictable branch per instruction. The ticker thread may set it at any time.
    void setTrap(bool on)
    {
        if (on) mTrap.fetch_or(kTrapAll, std::memory_order_relaxed);
        else mTrap.fetch_and(uint8_t(~kTrapAll), std::memory_order_relaxed);
    }
    // The frame trap: the trap set only while the innermost frame is at most
    // [depth] frames deep (stepping over or out of a routine: the routines it calls
    // run free); 0: none. Frames entered and left keep the flag up to date.
    void setFrameTrap(size_t depth);
    std::vector<Value>* globalValues() const { return mGlobals; }

private:
    friend class Engine;
    friend class Debugger;
    void onTrap();   // debugger.cpp
    // A Break instruction reached (debugger.cpp): the debugger's line event, then
    // the instruction the mark covers, which this returns.
    Instr onBreak(const Instr* at);
    Instr onBreakCovered(const Instr* at) const;   // the same without the line event
    void execute(size_t entryDepth);
    // Every way into and out of a routine goes through these two: the call
    // instruction, a native routine calling back into a script, the host's call.
    // enterFrame checks the stack, links a nested routine to its enclosing frame
    // and keeps the frame trap; leaveFrames drops frames down to [depth] (a
    // routine's return releases its registers first, see the Return instruction).
    Frame& enterFrame(const Function* fn, Value* base);
    // call() and callWatch(): [link] replaces the static link enterFrame finds.
    Value callFunction(const Function* fn, const std::vector<Value>& args, std::optional<int> link);
    void leaveFrames(size_t depth);
    void refreshFrameTrap();
    // Register [reg] of the frame [levels] static links up (nested routines).
    Value& outerSlot(int levels, int reg);
    bool handleError(const ScriptError& e, size_t entryDepth);
    // The member [name] of the object [objv] for the instruction at [at]: found
    // once per instruction and class, then taken from mMemberSites.
    MemberRef memberAt(const Instr* at, const Value& objv, const QString& name);
    bool toBasicError(ScriptError& e, size_t entryDepth) const;

    Engine& mEngine;
    const Program* mProg = nullptr;
    std::vector<Value>* mGlobals = nullptr;
    // The register stack comes from the system as untouched zero pages (a zero
    // Value is Empty), so a run pays only for the registers it uses; [mStackTop] is
    // one past the highest register any frame has had.
    struct StackFree { void operator()(Value* p) const; };
    std::unique_ptr<Value, StackFree> mStack;
    Value* mStackEnd = nullptr;
    Value* mStackTop = nullptr;
    std::vector<Frame> mFrames;
    int mErrUnit = -1;
    int mErrLine = 0;
    bool mErrRecorded = false;
    static constexpr uint8_t kTrapAll = 1;     // setTrap
    static constexpr uint8_t kTrapFrame = 2;   // the frame trap, for the innermost frame
    std::atomic<uint8_t> mTrap{0};   // also set by the hook's ticker thread
    size_t mTrapDepth = 0;           // setFrameTrap
    int mNesting = 0;
    // Members resolved by instruction and class, a small direct-mapped cache: a
    // member call in a loop searches its class by name once. Entries name
    // instructions of the running program, so a new program starts it empty.
    struct MemberSite {
        const Instr* at = nullptr;
        const ClassRecord* cls = nullptr;
        MemberRef member;
    };
    std::array<MemberSite, 256> mMemberSites{};
};

// {===== Value operations with the runtime's rules, shared with the standard routines
Value arith(Op op, const Value& a, const Value& b);
// -1, 0, 1; 2 when unordered (a Null side).
int compareValues(const Value& a, const Value& b);
bool valuesEqual(const Value& a, const Value& b);
// The Basic dialect's operations, with VBScript's subtypes: Byte, Integer and
// Long widen on overflow to the next (Long to Double), Single and Currency keep
// their precision, / is a Double, \ Mod And Or Xor beyond Long are Overflow (6).
Value basicArith(Op op, const Value& a, const Value& b);
Value basicNot(const Value& a);
// As compareValues with VBScript's rules for mixed subtypes: a number is less
// than a string unless one side is a literal ([litA], [litB]), which converts
// the other side to its own kind; True is -1; Empty is 0 or "".
int basicCompare(const Value& a, const Value& b, bool litA, bool litB);
Value convertTo(const Value& v, StoreType t);
// The ordinal number of a Char (its code), a Boolean (0 or 1) or a whole number.
int64_t ordinalOf(const Value& v);
// A set of the ordinals in [count] lo, hi pairs; a deep copy of an array (records, static arrays).
Value makeSetValue(const Value* pairs, int count);
Value copyArrayValue(const Value& v);
ScriptError makeError(const QString& message, const char* className = "Exception");
// Refuses an array of [n] dimensions of sizes[k] + [extra] elements each (extra 1 for
// upper bounds) before any part of it is made, when all its elements together go
// past the memory budget. The product is checked for overflow.
void checkArraySize(const Value* sizes, int n, int64_t extra);

} // namespace tw::script
