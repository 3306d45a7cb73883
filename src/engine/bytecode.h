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

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <iterator>
#include <vector>

namespace tw::script {

// Operand kinds: what an instruction's a, b and c fields hold. The verifier of
// compiled files and the disassembler read them, so a new opcode needs only its row.
enum class Operand : uint8_t {
    None,       // unused
    Reg,        // a register
    Reg2,       // a register and the one after it
    RK,         // a register, or with kConstBit set the constant K[x & 0x7fff]
    Const,      // a constant's index (with Wide: bx)
    Name,       // a string constant: a method, property or class name
    Shape,      // an array constant: a static array's element default and bounds
    Proto,      // c & 15: array levels; (c >> 4) - 1: an array constant, or none when 0
    Global,     // bx: a global variable
    Imm,        // a number the instruction uses as it is (with Wide: sbx)
    Count,      // the count a range operand (Args, ArgsValue, Pairs, Bounds) reads
    Args,       // registers a .. a + c: a result and c arguments
    ArgsValue,  // registers a .. a + c + 1: an object, c indexes and a value
    Pairs,      // registers b .. b + 2c - 1
    Bounds,     // registers b .. b + (c & ~kFixedArray) - 1
    Jump,       // bx: pc + 1 + sbx
    Jump16,     // b: pc + 1 + int16(b)
    JumpNext,   // the next instruction's sbx: pc + 2 + next.sbx
    Flag,       // 0 or 1
    Level,      // static levels up, at most the routine's depth
    OuterReg,   // a register of an enclosing frame (checked when the VM reaches it)
    Type,       // a StoreType
    Routine,    // a function's index
    Native,     // a native site's index
    CopyMode,   // 0 .. 3
    Wide,       // the high half of bx: b names what bx holds
};

// All opcodes: name, the kinds of the a, b and c operands, and what the instruction
// does. The enum, the VM's dispatch table, the compiled-file verifier and the
// disassembler all come from this one list; a new opcode is one row here and its
// case in the VM.
//   R = register, K = constant, RK = either, bx/sbx = b and c as one 32-bit value
#define TW_OPCODES(X) \
    X(Nop,        None,     None,     None,     "") \
    X(Move,       Reg,      Reg,      None,     "R[a] = R[b]") \
    X(LoadK,      Reg,      Const,    Wide,     "R[a] = K[bx]") \
    X(LoadInt,    Reg,      Imm,      Wide,     "R[a] = sbx") \
    X(LoadBool,   Reg,      Imm,      None,     "R[a] = b != 0") \
    X(LoadEmpty,  Reg,      None,     None,     "R[a] = Empty") \
    X(LoadNull,   Reg,      None,     None,     "R[a] = Null") \
    X(LoadNil,    Reg,      None,     None,     "R[a] = nil") \
    X(GetGlobal,  Reg,      Global,   Wide,     "R[a] = G[bx]") \
    X(SetGlobal,  Reg,      Global,   Wide,     "G[bx] = R[a]") \
    X(GetOuter,   Reg,      Level,    OuterReg, "R[a] = register c of the frame b static levels up") \
    X(SetOuter,   Reg,      Level,    OuterReg, "that register = R[a]") \
    X(Add,        Reg,      RK,       RK,       "R[a] = RK[b] + RK[c]") \
    X(Sub,        Reg,      RK,       RK,       "R[a] = RK[b] - RK[c]") \
    X(AddInt,     Reg,      RK,       RK,       "R[a] = RK[b] + RK[c] stored as a 32-bit Integer (wraps)") \
    X(SubInt,     Reg,      RK,       RK,       "R[a] = RK[b] - RK[c] stored as a 32-bit Integer (wraps)") \
    X(MulInt,     Reg,      RK,       RK,       "R[a] = RK[b] * RK[c] stored as a 32-bit Integer (wraps)") \
    X(AddI64,     Reg,      RK,       RK,       "R[a] = RK[b] + RK[c] as a 64-bit Int64 (wraps)") \
    X(SubI64,     Reg,      RK,       RK,       "R[a] = RK[b] - RK[c] as a 64-bit Int64 (wraps)") \
    X(MulI64,     Reg,      RK,       RK,       "R[a] = RK[b] * RK[c] as a 64-bit Int64 (wraps)") \
    X(Mul,        Reg,      RK,       RK,       "R[a] = RK[b] * RK[c]") \
    X(Div,        Reg,      RK,       RK,       "R[a] = RK[b] / RK[c] (always real)") \
    X(IntDiv,     Reg,      RK,       RK,       "R[a] = RK[b] div RK[c]") \
    X(Mod,        Reg,      RK,       RK,       "R[a] = RK[b] mod RK[c]") \
    X(Pow,        Reg,      RK,       RK,       "R[a] = RK[b] ^ RK[c]") \
    X(Concat,     Reg,      RK,       RK,       "R[a] = text(RK[b]) & text(RK[c])") \
    X(Eq,         Reg,      RK,       RK,       "R[a] = RK[b] = RK[c]") \
    X(Ne,         Reg,      RK,       RK,       "R[a] = RK[b] <> RK[c]") \
    X(Lt,         Reg,      RK,       RK,       "R[a] = RK[b] < RK[c]") \
    X(Le,         Reg,      RK,       RK,       "R[a] = RK[b] <= RK[c]") \
    X(Gt,         Reg,      RK,       RK,       "R[a] = RK[b] > RK[c]") \
    X(Ge,         Reg,      RK,       RK,       "R[a] = RK[b] >= RK[c]") \
    X(And,        Reg,      RK,       RK,       "R[a] = RK[b] and RK[c]") \
    X(Or,         Reg,      RK,       RK,       "R[a] = RK[b] or RK[c]") \
    X(Xor,        Reg,      RK,       RK,       "R[a] = RK[b] xor RK[c]") \
    X(Shl,        Reg,      RK,       RK,       "R[a] = RK[b] shl RK[c]") \
    X(Shr,        Reg,      RK,       RK,       "R[a] = RK[b] shr RK[c]") \
    X(Is,         Reg,      RK,       RK,       "R[a] = RK[b] is the same object as RK[c]") \
    X(In,         Reg,      RK,       RK,       "R[a] = ordinal of RK[b] is in the set RK[c] (x in s for a set value s)") \
    X(MakeSet,    Reg,      Pairs,    Count,    "R[a] = set of the ordinal ranges R[b], R[b+1] .. (c pairs)") \
    X(SetUnion,   Reg,      RK,       RK,       "R[a] = set RK[b] + set RK[c]") \
    X(SetDiff,    Reg,      RK,       RK,       "R[a] = set RK[b] - set RK[c]") \
    X(SetInter,   Reg,      RK,       RK,       "R[a] = set RK[b] * set RK[c]") \
    X(SetEq,      Reg,      RK,       RK,       "R[a] = set RK[b] = set RK[c]") \
    X(SetLe,      Reg,      RK,       RK,       "R[a] = set RK[b] is a subset of set RK[c]") \
    X(Not,        Reg,      RK,       None,     "R[a] = not RK[b]") \
    X(Neg,        Reg,      RK,       None,     "R[a] = -RK[b]") \
    X(Jmp,        None,     Jump,     Wide,     "pc += sbx") \
    X(JmpTrue,    Reg,      Jump16,   Flag,     "if R[a] then pc += b (c = 1: only a Boolean jumps)") \
    X(JmpFalse,   Reg,      Jump16,   Flag,     "if not R[a] then pc += b (c = 1: only a Boolean jumps)") \
    X(JmpNotLt,   RK,       RK,       JumpNext, "if not (RK[a] < RK[b]) then pc += next.sbx; pc++") \
    X(JmpNotLe,   RK,       RK,       JumpNext, "if not (RK[a] <= RK[b]) then pc += next.sbx; pc++") \
    X(JmpNotGt,   RK,       RK,       JumpNext, "if not (RK[a] > RK[b]) then pc += next.sbx; pc++") \
    X(JmpNotGe,   RK,       RK,       JumpNext, "if not (RK[a] >= RK[b]) then pc += next.sbx; pc++") \
    X(JmpNotEq,   RK,       RK,       JumpNext, "if not (RK[a] = RK[b]) then pc += next.sbx; pc++") \
    X(JmpNotNe,   RK,       RK,       JumpNext, "if not (RK[a] <> RK[b]) then pc += next.sbx; pc++") \
    X(ForPrep,    Reg,      Reg2,     JumpNext, "R[a] counter, R[b] limit, R[b+1] step; skip loop: pc += next.sbx") \
    X(ForLoop,    Reg,      Reg2,     JumpNext, "R[a] += R[b+1]; if within R[b]: pc += next.sbx") \
    X(EachPrep,   Reg2,     None,     JumpNext, "R[a] collection, R[a+1] position; empty: pc += next.sbx") \
    X(EachLoop,   Reg2,     Reg,      JumpNext, "if more: R[b] = next item, pc += next.sbx") \
    X(Call,       Args,     Routine,  Count,    "R[a] = routine b (R[a+1] .. R[a+c])") \
    X(CallNative, Args,     Native,   Count,    "R[a] = native site b (R[a+1] .. R[a+c])") \
    X(CallMethod, Args,     Name,     Count,    "R[a] = R[a].K[b](R[a+1] .. R[a+c])") \
    X(GetProp,    Reg,      Reg,      Name,     "R[a] = R[b].K[c]") \
    X(SetProp,    Reg,      Name,     RK,       "R[a].K[b] = RK[c]") \
    X(GetPropIdx, Args,     Name,     Count,    "R[a] = R[a].K[b][R[a+1] .. R[a+c]]") \
    X(SetPropIdx, ArgsValue, Name,     Count,    "R[a].K[b][R[a+1] .. R[a+c]] = R[a+c+1]") \
    X(GetIndex,   Reg,      Reg,      RK,       "R[a] = R[b][RK[c]]") \
    X(SetIndex,   Reg,      RK,       RK,       "R[a][RK[b]] = RK[c]") \
    X(Conv,       Reg,      Type,     None,     "R[a] = R[a] converted to the declared type b") \
    X(NewArray,   Reg,      RK,       RK,       "R[a] = array RK[b] .. RK[c]") \
    X(FillArray,  Reg,      None,     Shape,    "every element of R[a] (and nested arrays) = the default the shape K[c] names") \
    X(FillEmpty,  Reg,      Type,     Proto,    "every Empty element of R[a] (c & 15 array levels deep) = default of type b, or a copy of K[(c >> 4) - 1]") \
    X(ReDim,      Reg,      Bounds,   Count,    "R[a] = array with upper bounds R[b] .. R[b+c-1] (Basic; c | kFixedArray: a Dim's fixed array)") \
    X(ReDimKeep,  Reg,      Bounds,   Count,    "as ReDim, keeping the elements") \
    X(CopyArray,  Reg,      Reg,      CopyMode, "R[a] = a copy of array R[b] (value semantics); c = 1: starting at 0; c = 2: starting at 0, copied only when it does not; c = 3: R[b]'s elements into array R[a]") \
    X(RefReg,     Reg,      Reg,      None,     "R[a] = reference to R[b] (R[b] itself when it holds one)") \
    X(RefGlobal,  Reg,      Global,   Wide,     "R[a] = reference to G[bx]") \
    X(RefOuter,   Reg,      Level,    OuterReg, "R[a] = reference to register c of the frame b static levels up") \
    X(RefIndex,   Reg,      Reg,      RK,       "R[a] = reference to element RK[c] of array R[b] (other containers: the element's value)") \
    X(GetRef,     Reg,      Reg,      None,     "R[a] = the variable R[b] refers to (R[b] when no reference)") \
    X(SetRef,     Reg,      Reg,      None,     "the variable R[a] refers to (R[a] when no reference) = R[b]") \
    X(Raise,      Reg,      None,     None,     "raise R[a] (an exception object or a message)") \
    X(Reraise,    Reg,      None,     None,     "raise the exception held in R[a] again") \
    X(ExcIs,      Reg,      Reg,      Name,     "R[a] = exception R[b] is of class K[c] or a descendant") \
    X(OnError,    Flag,     None,     None,     "a = 1: resume next on errors in this frame; 0: stop") \
    X(Return,     None,     None,     None,     "leave the routine") \
    X(Halt,       None,     None,     None,     "end the run") \
    X(Break,      None,     None,     None,     "the debugger's mark over the first instruction of a statement it watches, only while a run is debugged (never in a compiled file)")

enum class Op : uint16_t {
#define TW_OP_ENUM(name, a, b, c, doc) name,
    TW_OPCODES(TW_OP_ENUM)
#undef TW_OP_ENUM
    Count_
};

const char* opName(Op op);

struct OpShape {
    Operand a, b, c;
};
inline constexpr OpShape kOpShapes[] = {
#define TW_OP_SHAPE(name, a, b, c, doc) {Operand::a, Operand::b, Operand::c},
    TW_OPCODES(TW_OP_SHAPE)
#undef TW_OP_SHAPE
};
static_assert(std::size(kOpShapes) == size_t(Op::Count_));
inline constexpr OpShape opShape(Op op) { return kOpShapes[size_t(op)]; }
struct Function;
struct Program;
// A listing of [f]'s instructions, one a line, each operand shown by its kind (with
// [program], routines, globals and native sites by name), for tests and debugging.
QString disassemble(const Function& f, const Program* program = nullptr);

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
    bool hostObject = false;             // filled by the engine's object host when a run starts
};

struct Program {
    QStringList unitNames;
    std::vector<Function> functions;     // [i] for each unit: its main code, see unitMain
    std::vector<int> unitMain;           // function index of each unit's main code (-1: none)
    int mainUnit = 0;
    std::vector<GlobalInfo> globals;
    std::vector<NativeSite> natives;
    // Per unit: what the unit carries for the object host (a form's design), opaque
    // to the engine; empty for most units. Same length as unitNames.
    std::vector<QByteArray> unitResources;
};

} // namespace tw::script
