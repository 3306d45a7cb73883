// The compiled form of a program: plain data (instructions, constants, line tables,
// handler tables, names) that the VM runs and that can be written to a file and
// checked before it runs again.
//
// The VM is register based. Each routine's frame is a window of registers on the
// VM's value stack: parameters first, then locals, then temporaries. A call puts its
// arguments in the registers just above the callee's result register, so those
// registers become the callee's parameters without a copy.
//
// Operands are 16-bit. Where an operand is marked RK, a value with the top bit set
// names a constant (K[x & 0x7fff]) instead of a register.
#pragma once

#include "value.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace tw::script {

// All opcodes with their operand use. The enum, the names for the disassembler and
// (for compiled files) the verifier's operand checks come from this one list.
//   R = register, K = constant, RK = either, J = jump offset, I = immediate, N = count
#define TW_OPCODES(X) \
    X(Nop,        "")                                                          \
    X(Move,       "R[a] = R[b]")                                               \
    X(LoadK,      "R[a] = K[bx]")                                              \
    X(LoadInt,    "R[a] = sbx")                                                \
    X(LoadBool,   "R[a] = b != 0")                                             \
    X(LoadEmpty,  "R[a] = Empty")                                              \
    X(LoadNull,   "R[a] = Null")                                               \
    X(LoadNil,    "R[a] = nil")                                                \
    X(GetGlobal,  "R[a] = G[bx]")                                              \
    X(SetGlobal,  "G[bx] = R[a]")                                              \
    X(GetOuter,   "R[a] = register c of the frame b static levels up")         \
    X(SetOuter,   "that register = R[a]")                                      \
    X(Add,        "R[a] = RK[b] + RK[c]")                                      \
    X(Sub,        "R[a] = RK[b] - RK[c]")                                      \
    X(AddInt,     "R[a] = RK[b] + RK[c] stored as a 32-bit Integer (wraps)")   \
    X(SubInt,     "R[a] = RK[b] - RK[c] stored as a 32-bit Integer (wraps)")   \
    X(MulInt,     "R[a] = RK[b] * RK[c] stored as a 32-bit Integer (wraps)")   \
    X(AddI64,     "R[a] = RK[b] + RK[c] as a 64-bit Int64 (wraps)")            \
    X(SubI64,     "R[a] = RK[b] - RK[c] as a 64-bit Int64 (wraps)")            \
    X(MulI64,     "R[a] = RK[b] * RK[c] as a 64-bit Int64 (wraps)")            \
    X(Mul,        "R[a] = RK[b] * RK[c]")                                      \
    X(Div,        "R[a] = RK[b] / RK[c] (always real)")                        \
    X(IntDiv,     "R[a] = RK[b] div RK[c]")                                    \
    X(Mod,        "R[a] = RK[b] mod RK[c]")                                    \
    X(Pow,        "R[a] = RK[b] ^ RK[c]")                                      \
    X(Concat,     "R[a] = text(RK[b]) & text(RK[c])")                          \
    X(Eq,         "R[a] = RK[b] = RK[c]")                                      \
    X(Ne,         "R[a] = RK[b] <> RK[c]")                                     \
    X(Lt,         "R[a] = RK[b] < RK[c]")                                      \
    X(Le,         "R[a] = RK[b] <= RK[c]")                                     \
    X(Gt,         "R[a] = RK[b] > RK[c]")                                      \
    X(Ge,         "R[a] = RK[b] >= RK[c]")                                     \
    X(And,        "R[a] = RK[b] and RK[c]")                                    \
    X(Or,         "R[a] = RK[b] or RK[c]")                                     \
    X(Xor,        "R[a] = RK[b] xor RK[c]")                                    \
    X(Shl,        "R[a] = RK[b] shl RK[c]")                                    \
    X(Shr,        "R[a] = RK[b] shr RK[c]")                                    \
    X(Is,         "R[a] = RK[b] is the same object as RK[c]")                  \
    X(In,         "R[a] = ordinal of RK[b] is in the set RK[c]")               \
    X(MakeSet,    "R[a] = set of the ordinal ranges R[b], R[b+1] .. (c pairs)") \
    X(SetUnion,   "R[a] = set RK[b] + set RK[c]")                              \
    X(SetDiff,    "R[a] = set RK[b] - set RK[c]")                              \
    X(SetInter,   "R[a] = set RK[b] * set RK[c]")                              \
    X(SetEq,      "R[a] = set RK[b] = set RK[c]")                              \
    X(SetLe,      "R[a] = set RK[b] is a subset of set RK[c]")                 \
    X(Not,        "R[a] = not RK[b]")                                          \
    X(Neg,        "R[a] = -RK[b]")                                             \
    X(Jmp,        "pc += sbx")                                                 \
    X(JmpTrue,    "if R[a] then pc += sbx")                                    \
    X(JmpFalse,   "if not R[a] then pc += sbx")                                \
    X(JmpNotLt,   "if not (RK[a] < RK[b]) then pc += next.sbx; pc++")          \
    X(JmpNotLe,   "if not (RK[a] <= RK[b]) then pc += next.sbx; pc++")         \
    X(JmpNotGt,   "if not (RK[a] > RK[b]) then pc += next.sbx; pc++")          \
    X(JmpNotGe,   "if not (RK[a] >= RK[b]) then pc += next.sbx; pc++")         \
    X(JmpNotEq,   "if not (RK[a] = RK[b]) then pc += next.sbx; pc++")          \
    X(JmpNotNe,   "if not (RK[a] <> RK[b]) then pc += next.sbx; pc++")         \
    X(ForPrep,    "R[a] counter, R[b] limit, R[b+1] step; skip loop: pc += next.sbx") \
    X(ForLoop,    "R[a] += R[b+1]; if within R[b]: pc += next.sbx")            \
    X(EachPrep,   "R[a] collection, R[a+1] position; empty: pc += next.sbx")   \
    X(EachLoop,   "if more: R[b] = next item, pc += next.sbx")                 \
    X(Call,       "R[a] = routine b (R[a+1] .. R[a+c])")                       \
    X(CallNative, "R[a] = native site b (R[a+1] .. R[a+c])")                   \
    X(CallMethod, "R[a] = R[a].K[b](R[a+1] .. R[a+c])")                        \
    X(GetProp,    "R[a] = R[b].K[c]")                                          \
    X(SetProp,    "R[a].K[b] = RK[c]")                                         \
    X(GetPropIdx, "R[a] = R[a].K[b][R[a+1] .. R[a+c]]")                        \
    X(SetPropIdx, "R[a].K[b][R[a+1] .. R[a+c]] = R[a+c+1]")                    \
    X(GetIndex,   "R[a] = R[b][RK[c]]")                                        \
    X(SetIndex,   "R[a][RK[b]] = RK[c]")                                       \
    X(Conv,       "R[a] = R[a] converted to the declared type b")              \
    X(NewArray,   "R[a] = array RK[b] .. RK[c]")                               \
    X(FillArray,  "every element of R[a] (and nested arrays) = default of type b") \
    X(FillEmpty,  "every Empty element of R[a] (c & 15 array levels deep) = default of type b, or a copy of K[(c >> 4) - 1]") \
    X(ReDim,      "R[a] = array with upper bounds R[b] .. R[b+c-1] (Basic; c | kFixedArray: a Dim's fixed array)") \
    X(ReDimKeep,  "as ReDim, keeping the elements")                            \
    X(CopyArray,  "R[a] = a copy of array R[b] (value semantics); c = 1: starting at 0; c = 2: starting at 0, copied only when it does not; c = 3: R[b]'s elements into array R[a]") \
    X(RefReg,     "R[a] = reference to R[b] (R[b] itself when it holds one)")  \
    X(RefGlobal,  "R[a] = reference to G[bx]")                                 \
    X(RefOuter,   "R[a] = reference to register c of the frame b static levels up") \
    X(RefIndex,   "R[a] = reference to element RK[c] of array R[b] (other containers: the element's value)") \
    X(GetRef,     "R[a] = the variable R[b] refers to (R[b] when no reference)") \
    X(SetRef,     "the variable R[a] refers to (R[a] when no reference) = R[b]") \
    X(Raise,      "raise R[a] (an exception object or a message)")             \
    X(Reraise,    "raise the exception held in R[a] again")                    \
    X(ExcIs,      "R[a] = exception R[b] is of class K[c] or a descendant")    \
    X(OnError,    "a = 1: resume next on errors in this frame; 0: stop")       \
    X(Return,     "leave the routine")                                         \
    X(Halt,       "end the run")

enum class Op : uint16_t {
#define TW_OP_ENUM(name, doc) name,
    TW_OPCODES(TW_OP_ENUM)
#undef TW_OP_ENUM
    Count_
};

const char* opName(Op op);
struct Function;
// A listing of [f]'s instructions, one a line, for tests and debugging.
QString disassemble(const Function& f);

struct Instr {
    Op op;
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
    int32_t sbx() const { return int32_t(uint32_t(b) | (uint32_t(c) << 16)); }
    static Instr withSbx(Op op, uint16_t a, int32_t v)
    {
        Instr i{op, a, uint16_t(uint32_t(v) & 0xffff), uint16_t(uint32_t(v) >> 16)};
        return i;
    }
};
static_assert(sizeof(Instr) == 8);

constexpr uint16_t kConstBit = 0x8000;
// Set in a ReDim's count by a Basic Dim with bounds: the array is fixed.
constexpr uint16_t kFixedArray = 0x8000;
// Registers and directly addressed constants share 15 bits: 32767 registers per
// frame is far beyond what a routine needs and keeps RK decoding to one test.
constexpr int kMaxRegisters = 0x7fff;

// Declared types the Conv instruction converts to. ORDER TYPE
// Byte .. Cardinal are integers truncated to their range (Cardinal held as an Int64).
// Ordinal converts to the ordinal number (a Char's code, a Boolean's 0 or 1). Set and
// Record values are arrays at run time: a set is the ascending list of its members'
// ordinal numbers, a record the list of its fields.
enum class StoreType : uint8_t {
    Variant, Integer, Int64, Double, String, Boolean, Date, Char, Object, Array,
    Byte, ShortInt, Word, SmallInt, Cardinal, Ordinal, Set, Record,
};
constexpr StoreType kLastStoreType = StoreType::Record;

struct LocalInfo {
    QString name;
    uint16_t reg = 0;
    StoreType type = StoreType::Variant;
    bool byRef = false;
};

// A region protected by try/except, try/finally or a Basic resume-next frame.
struct HandlerEntry {
    int32_t start = 0;      // first protected instruction
    int32_t end = 0;        // one past the last
    int32_t target = 0;     // where the handler code starts
    uint16_t excReg = 0;    // the handler receives the exception object here
};

// A call of a native method: what the Call Native instruction's b operand names.
struct NativeSite {
    QString owner;          // library or class name ("" for standard routines)
    QString name;           // method or property name
    const struct MethodDef* method = nullptr;
    const struct PropDef* prop = nullptr;   // a property read or write
    bool propWrite = false;
    ScriptObject* self = nullptr;           // the default instance, when bound to one
    std::vector<uint8_t> byRefArgs;         // argument positions written back after the call
};

struct Function {
    QString name;
    uint16_t unit = 0;
    int depth = 0;                  // 0 for unit-level routines, +1 per nesting
    int numParams = 0;
    int numRegs = 0;
    bool isFunction = false;
    bool basic = false;             // compiled from a Basic unit: run-time errors carry VBScript numbers
    int resultReg = -1;             // the Result register of a function
    std::vector<uint8_t> paramByRef;
    std::vector<Instr> code;
    std::vector<int32_t> lines;     // the source line of each instruction
    std::vector<uint8_t> stmtStart; // 1 where an instruction begins a statement
    std::vector<Value> constants;
    std::vector<LocalInfo> locals;
    std::vector<HandlerEntry> handlers;
    int32_t endLine = 0;
};

struct GlobalInfo {
    QString name;
    uint16_t unit = 0;
    StoreType type = StoreType::Variant;
};

struct Program {
    QStringList unitNames;
    std::vector<Function> functions;     // [i] for each unit: its main code, see unitMain
    std::vector<int> unitMain;           // function index of each unit's main code (-1: none)
    int mainUnit = 0;
    std::vector<GlobalInfo> globals;
    std::vector<NativeSite> natives;
};

} // namespace tw::script
