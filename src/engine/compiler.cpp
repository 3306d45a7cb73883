// The compiler: resolves names to registers, globals, routines and native members,
// and emits register-VM code with typed conversions where Pascal declares types.
#include "compiler.h"
#include "engine.h"
#include "frontend.h"
#include "quote.h"
#include "vm.h"

#include <algorithm>
#include <functional>
#include <optional>

#include <QHash>
#include <QSet>
#include <cstring>
#include <functional>
#include <optional>

namespace tw::script {
namespace {

// Thrown by fail() and caught in compileProgram, so the first error ends the whole compilation and
// is reported as the single diagnostic.
struct CompileFailure {
    Diagnostic diag;
};

// One entry per declared routine, including nested and overloaded ones. func indexes
// mProg.functions, and decl is switched from a forward declaration to its body in declareUnit.
// Callers take a copy before compiling, because mRoutines grows as nested routines are declared.
struct RoutineInfo {
    Routine* decl = nullptr;
    int func = -1;
    int depth = 0;
    uint16_t unit = 0;
};

// What a name resolves to. lookup returns copies, so changing a Symbol after lookup has no effect
// unless it is inserted back into a name table.
struct Symbol {
    enum class Kind { Local, Global, Const, Routine, Native } kind = Kind::Local;
    int index = 0;                  // register, global index, routine info index
    int depth = 0;                  // Local: depth of the function owning the register
    StoreType type = StoreType::Variant;
    const TypeRef* typeRef = nullptr;
    // For a Const, the folded value. For a Local it doubles as a mark: a Boolean here means the
    // name is the current function's own name standing for Result (set by lookup). nameValue,
    // callExpr and passReference treat that as a possible recursive call.
    Value constValue;
    Engine::GlobalMember native;
    // Local: a by-reference parameter, whose register holds a reference (RefPart)
    // to the caller's variable, or the value itself when the caller passed one.
    bool byRef = false;
    bool readOnly = false;          // a typed constant held in a variable
    std::vector<int> overloads;     // Routine: every routine of this name (overload)
};

// Break and Continue jumps are collected while a loop body compiles; loopBody patches the
// continues and returns the breaks. finallyDepth is the number of enclosing finally bodies when
// the loop began, and kind lets a break aimed at one kind of loop pass over enclosing loops of
// other kinds.
struct LoopCtx {
    std::vector<int> breaks;
    std::vector<int> continues;
    size_t finallyDepth = 0;
    Stmt::BreakOf kind = Stmt::BreakOf::Any;
};

// Compile state for one routine. parent links to the enclosing routine's state; lookup walks that
// chain outward, and the depth difference becomes the b operand of GetOuter, SetOuter and
// RefOuter.
struct FuncState {
    Function* fn = nullptr;
    FuncState* parent = nullptr;
    Routine* routine = nullptr;
    int depth = 0;
    QHash<QString, Symbol> names;
    // Registers are handed out like a stack, with freeReg the next free one. Parameters, Result
    // and locals sit below firstTemp. Everything from firstTemp up is a temporary, which
    // statements and expressions release by resetting freeReg.
    int freeReg = 0;
    int firstTemp = 0;
    std::vector<LoopCtx> loops;
    std::vector<Stmt*> finallies;       // finally bodies of enclosing try/finally
    // The Jmps emitted by Exit; compileRoutine patches them to the routine's final Return.
    std::vector<int> exitJumps;
    std::vector<int> excRegs;           // handlers' exception registers (for bare raise)
    // Constants already in the table: strings by their text, the rest by kind and bits.
    QHash<QString, int> stringConstIndex;
    // The key is the kind with the subtype from bit 8 up, paired with the value's bits, as built
    // in constant().
    QHash<std::pair<int, quint64>, int> scalarConstIndex;
};

// Names are looked up case-insensitively by their lower-case form. Most names are
// written in lower case already; those share the tree's string instead of allocating.
QString foldCase(const QString& s)
{
    // Returns s itself when it has no ASCII capital and no character at or above 0x80, so "count"
    // keeps its own storage. "Count", or any non-ASCII name, goes through toLower.
    for (QChar c : s) {
        char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || u >= 0x80) return s.toLower();
    }
    return s;
}

// Gives only the stored form of a kind: enumerations are held as Integer, and kinds with no case
// here (Named, Subrange, Variant and the rest) come out as Variant. Callers that may hold a named
// type or a subrange go through storeOf, which resolves them first.
StoreType storeTypeOf(TypeRef::Kind k)
{
    using K = TypeRef::Kind;
    switch (k) {
    case K::Integer: return StoreType::Integer;
    case K::Int64: return StoreType::Int64;
    case K::Double: return StoreType::Double;
    case K::String: return StoreType::String;
    case K::Char: return StoreType::Char;
    case K::Boolean: return StoreType::Boolean;
    case K::Date: return StoreType::Date;
    case K::Object: return StoreType::Object;
    case K::Array: return StoreType::Array;
    case K::Byte: return StoreType::Byte;
    case K::ShortInt: return StoreType::ShortInt;
    case K::Word: return StoreType::Word;
    case K::SmallInt: return StoreType::SmallInt;
    case K::Cardinal: return StoreType::Cardinal;
    case K::Enum: return StoreType::Integer;
    case K::Set: return StoreType::Set;
    case K::Record: return StoreType::Record;
    default: return StoreType::Variant;
    }
}

// The instruction of a binary operator: what the compiler emits, and what folding
// a constant expression computes with. Pascal's short-circuit forms map to the
// plain ones; the compiler adds their jumps.
Op binaryOpcode(BinaryOp op)
{
    // The short-circuit forms map to the plain opcodes for the operation itself; binary() emits
    // the jump around the right operand.
    switch (op) {
    case BinaryOp::Add: return Op::Add;
    case BinaryOp::Sub: return Op::Sub;
    case BinaryOp::Mul: return Op::Mul;
    case BinaryOp::Divide: return Op::Div;
    case BinaryOp::IntDiv: return Op::IntDiv;
    case BinaryOp::Mod: return Op::Mod;
    case BinaryOp::Power: return Op::Pow;
    case BinaryOp::Concat: return Op::Concat;
    case BinaryOp::Eq: return Op::Eq;
    case BinaryOp::Ne: return Op::Ne;
    case BinaryOp::Lt: return Op::Lt;
    case BinaryOp::Le: return Op::Le;
    case BinaryOp::Gt: return Op::Gt;
    case BinaryOp::Ge: return Op::Ge;
    case BinaryOp::And:
    case BinaryOp::AndThen: return Op::And;
    case BinaryOp::Or:
    case BinaryOp::OrElse: return Op::Or;
    case BinaryOp::Xor: return Op::Xor;
    case BinaryOp::Shl: return Op::Shl;
    case BinaryOp::Shr: return Op::Shr;
    case BinaryOp::Is: return Op::Is;
    case BinaryOp::In: return Op::In;
    }
    return Op::Nop;
}

// Integers that fit in an Integer: arithmetic on them is Integer arithmetic.
bool isInt32Type(StoreType t)
{
    // Int64 and Cardinal are left out: Cardinal's range 0 .. 4294967295 does not fit an Integer.
    return t == StoreType::Integer || t == StoreType::Byte || t == StoreType::ShortInt || t == StoreType::Word
           || t == StoreType::SmallInt;
}
bool isIntegerType(StoreType t) { return isInt32Type(t) || t == StoreType::Int64 || t == StoreType::Cardinal; }

// The range of an ordinal type, and how its values are held.
struct OrdinalRange {
    // ordinal is false for any non-ordinal type, and then low and high stay 0. store is the type's
    // stored form, which decides how a bound is turned back into a value (a code into a Char, 0 or
    // 1 into a Boolean).
    bool ordinal = false;
    int64_t low = 0, high = 0;
    StoreType store = StoreType::Variant;
};

// Compiles all units into one Program; compile() is the driver. Everything else emits into the
// routine mFs points at. The emitting state (current line, statement-start flag, last expression
// type) lives in members that declarations and expressions read and write as they go.
class Compiler {
public:
    Compiler(Engine& engine, std::vector<std::unique_ptr<Unit>>& units, bool explicitDefault, Program& out,
             WatchRequest* watch)
        : mEngine(engine), mUnits(units), mExplicitDefault(explicitDefault), mProg(out), mWatch(watch)
    {
    }

    void compile(int mainIndex);

private:
    // {===== Errors and emission
    [[noreturn]] void fail(SourcePos p, const QString& msg)
    {
        QString unit = p.unit < mUnits.size() ? mUnits[p.unit]->name : QString();
        throw CompileFailure{Diagnostic{unit, p.line, p.column, msg}};
    }
    // Appends one instruction together with the current source line and the statement-start flag,
    // so code, lines and stmtStart stay the same length. The flag is cleared after the first
    // instruction, so only a statement's first instruction is marked.
    int put(Instr i)
    {
        Function& f = *mFs->fn;
        f.code.push_back(i);
        f.lines.push_back(mLine);
        f.stmtStart.push_back(mStmtStart ? 1 : 0);
        mStmtStart = false;
        // The cap is far below the 32-bit sbx range, so every jump offset inside a routine still
        // fits.
        if (f.code.size() > 0x3fffffff) fail(mPos, QStringLiteral("Routine too large"));
        return int(f.code.size()) - 1;
    }
    int emitJump(Op op = Op::Jmp, int a = 0, int c = 0)
    {
        // The offset starts as 0 and patch fills it in once the target is known, since a forward
        // jump is emitted before its target exists.
        Instr i = Instr::withSbx(op, uint16_t(a), 0);
        if (op == Op::JmpTrue || op == Op::JmpFalse) {
            // These carry the flag "only a Boolean decides" in the low half of c;
            // keep the offset 16-bit wide in b and the flag in c.
            i.c = uint16_t(c);
        }
        return put(i);
    }
    // The index the next instruction will get. It serves both as a jump target and as a jump's own
    // position.
    int here() const { return int(mFs->fn->code.size()); }
    // A jump to the routine's final Return returns where it stands: one
    // instruction fewer on the way out of every branch that ends a routine
    // (Result := ... in an if, Exit). A Jmp that only carries the offset of the
    // instruction before it (JumpNext) is no instruction of its own and stays.
    static void returnInPlaceOfJumps(Function& f)
    {
        // last is the routine's closing Return. Example: a Jmp at 5 with sbx 4 lands at 5 + 1 + 4
        // = 10; if 10 is the last instruction, the Jmp becomes a Return.
        const int last = int(f.code.size()) - 1;
        for (int i = 0; i < last; ++i) {
            Instr& in = f.code[size_t(i)];
            if (in.op != Op::Jmp || i + 1 + in.sbx() != last) continue;
            // After a fused compare, ForPrep, ForLoop, EachPrep or EachLoop, the Jmp carries that
            // instruction's offset and has to stay a Jmp.
            if (i > 0 && opShape(f.code[size_t(i) - 1].op).c == Operand::JumpNext) continue;
            in = Instr{Op::Return, 0, 0, 0};
        }
    }
    void patch(int at, int target)
    {
        // Records the highest target so far, so that convertIn's rewrite of the last instruction
        // never touches code a jump lands after.
        mLastLabel = std::max(mLastLabel, target);
        Instr& i = mFs->fn->code[size_t(at)];
        // Offsets count from the instruction after the jump: a jump at 3 targeting 8 gets 4, and
        // one targeting itself gets -1.
        int32_t off = target - (at + 1);
        if (i.op == Op::JmpTrue || i.op == Op::JmpFalse) {
            // JmpTrue and JmpFalse hold the offset in b alone, as a signed 16-bit number, because
            // c holds the Boolean-only flag. A target more than 32767 instructions away fails.
            if (off < -32768 || off > 32767) fail(mPos, QStringLiteral("Routine too large"));
            i.b = uint16_t(int16_t(off));
        } else {
            i = Instr::withSbx(i.op, i.a, off);
        }
    }
    void patchAll(const std::vector<int>& jumps, int target)
    {
        for (int j : jumps) patch(j, target);
    }
    // A loop's body: Break and Continue inside it jump out of it. The continues go
    // to the code after the body; the breaks are returned for the caller to patch
    // where the loop ends.
    std::vector<int> loopBody(Stmt* body, Stmt::BreakOf kind)
    {
        // finallyDepth records the finally bodies open now, so a Break or Continue inside the body
        // runs only the finally bodies opened within it.
        mFs->loops.push_back(LoopCtx{{}, {}, mFs->finallies.size(), kind});
        block(body);
        LoopCtx loop = std::move(mFs->loops.back());
        mFs->loops.pop_back();
        patchAll(loop.continues, here());
        return std::move(loop.breaks);
    }
    int allocReg()
    {
        // numRegs keeps the highest register count reached, which is the frame size the VM
        // reserves, even after freeReg goes back down.
        int r = mFs->freeReg++;
        if (r >= kMaxRegisters) fail(mPos, QStringLiteral("Expression too complex"));
        if (mFs->freeReg > mFs->fn->numRegs) mFs->fn->numRegs = mFs->freeReg;
        return r;
    }
    int constant(const Value& v);
    int rk(Expr& e);
    // Registers from firstTemp up are scratch and may be overwritten in place. Those below are
    // named variables that expressions must not clobber.
    bool isTemp(int reg) const { return reg >= mFs->firstTemp; }

    // {===== Declarations
    void declareUnit(uint16_t u);
    int declareRoutine(Routine& r, uint16_t unit, int depth);
    void compileRoutine(RoutineInfo& info, FuncState* parent);
    void compileUnitMain(uint16_t u);
    void declareLocals(std::vector<ConstDecl>& consts, std::vector<VarDecl>& vars, std::vector<TypeDecl>& types);
    void initVar(int reg, const TypeRef& t, SourcePos p);
    void initConst(ConstDecl& c, int reg);
    bool declareConst(ConstDecl& c, Symbol& s);
    bool constSet(Expr& e, Value& out);
    bool sameParams(const Routine& a, const Routine& b);
    TypeRef resolveType(const TypeRef& t);
    StoreType storeOf(const TypeRef& t);
    OrdinalRange ordinalRange(const TypeRef& t);
    std::optional<TypeRef> typeByName(const QString& name);
    std::optional<TypeRef> builtinType(const QString& name)
    {
        TypeRef t;
        // Only Pascal has built-in type names for casts and High/Low; other languages get nothing
        // here.
        if (lang() != Language::Pascal || !pascalBuiltinType(name, t.kind)) return std::nullopt;
        return t;
    }
    // A type named in an expression (High(Byte), Integer(x)): declared or built in.
    std::optional<TypeRef> typeNamed(Expr& e)
    {
        // A name declared as anything (variable, constant, routine) is not a type here, so a
        // variable named like a type hides the type.
        if (e.kind != ExprKind::Name || lookup(e.name, e.pos)) return std::nullopt;
        if (auto t = typeByName(e.name)) return t;
        if (auto t = builtinType(e.name)) return t;
        // A native class (TButton(Sender)): a typecast that keeps the object.
        if (const ClassRecord* c = mEngine.findClass(e.name); c && !c->name().startsWith(u'_')) {
            TypeRef t;
            t.kind = TypeRef::Kind::Object;
            t.name = c->name();
            return t;
        }
        return std::nullopt;
    }
    void declareTypeNames(TypeRef& t, QHash<QString, Symbol>& names);
    // Reports a declared type's faults (bounds, set ranges) where it is declared.
    void checkType(const TypeRef& t)
    {
        // resolveType reports bad bounds and set ranges as it goes. A use of a named type is not
        // descended into, since that declaration is checked on its own; record fields are always
        // checked.
        TypeRef r = resolveType(t);
        if (r.element && t.kind != TypeRef::Kind::Named) checkType(*r.element);
        for (auto& f : r.fields) checkType(*f.type);
    }
    bool evalConst(Expr& e, Value& out, TypeRef* type = nullptr);
    Value defaultValue(const TypeRef& t);
    Value aggregateValue(const TypeRef& t, Expr& e);
    TypeRef typeOf(Expr& e);
    TypeRef binaryTypeOf(Expr& e, const TypeRef& a);
    StoreType integerResult(StoreType a, StoreType b);
    int fieldIndex(const TypeRef& rec, const QString& name, SourcePos p);
    bool isRecordPath(Expr& target);
    void storePath(Expr& target, int reg);
    int setExpr(Expr& e, int dest);
    int setLiteralSet(Expr& e, int dest);
    int ordinalBuiltin(const QString& key, Expr& callee, std::vector<ExprPtr>& args, int dest, SourcePos p, bool& done);
    int typecast(const TypeRef& to, Expr& arg, int dest, SourcePos p);
    int pickOverload(const Symbol& s, std::vector<ExprPtr>& args, SourcePos p);
    void ordToStore(int reg, StoreType t)
    {
        // An ordinal number back to its type's value (a code to a Char, 0/1 to a Boolean).
        if (t == StoreType::Char || t == StoreType::Boolean || (t != StoreType::Integer && isIntegerType(t)))
            put(Instr{Op::Conv, uint16_t(reg), uint16_t(t), 0});
    }

    // {===== Names
    std::optional<Symbol> lookup(const QString& name, SourcePos p);
    // The error for a call of [name] that names nothing in scope, with the known
    // names closest to it.
    [[noreturn]] void failUnknownCall(const QString& name, SourcePos p);
    Symbol resolve(const QString& name, SourcePos p, bool forWrite);
    // A reference to a routine of the script (an event handler set at run time):
    // the text "Unit.Routine" that names it, or nothing when [e] names no routine.
    // [strict]: a name that is not one is an error.
    std::optional<QString> routineReference(const Expr& e, bool strict);
    // Undeclared names are errors in a watch expression, under Option Explicit, or when the
    // engine's default asks for it; otherwise resolve creates them.
    bool explicitOn() const { return mInWatch || mUnits[mUnit]->optionExplicit || mExplicitDefault; }
    Language lang() const { return mUnits[mUnit]->language; }

    // {===== Expressions
    int expr(Expr& e, int dest = -1);
    int exprImpl(Expr& e, int dest);
    int exprTo(Expr& e, int dest);
    int nameValue(Expr& e, int dest);
    int callExpr(Expr& e, Expr& callee, std::vector<ExprPtr>& args, int dest, SourcePos p);
    // The native method [name] of the class [object] is declared with, if known.
    const MethodDef* declaredMethod(Expr& object, const QString& name);
    int callRoutine(int routine, std::vector<ExprPtr>& args, int dest, SourcePos p);
    bool passReference(Expr& a, int reg, StoreType paramType);
    int64_t staticLowOf(Expr& a);
    bool callsSomething(Expr& e);
    void noteReferenceArgs(Unit& unit);
    bool takesReference(const Routine& r, size_t param) const;
    int callNative(const Engine::GlobalMember& m, const QString& name, std::vector<ExprPtr>& args, int dest,
                   SourcePos p);
    int indexValue(Expr& e, int dest);
    // An array index: Char and Boolean indices become their ordinal numbers.
    int indexOperand(Expr& a)
    {
        int idx = rk(a);
        if (mLastType != StoreType::Char && mLastType != StoreType::Boolean) return idx;
        int t = allocReg();
        // Conv rewrites its register in place, so a constant or a named variable is first copied
        // to a fresh temporary. The variable itself keeps its Char or Boolean value.
        if (idx & kConstBit) put(Instr::withSbx(Op::LoadK, uint16_t(t), idx & 0x7fff));
        else put(Instr{Op::Move, uint16_t(t), uint16_t(idx), 0});
        put(Instr{Op::Conv, uint16_t(t), uint16_t(StoreType::Ordinal), 0});
        mLastType = StoreType::Integer;
        return t;
    }
    int binary(Expr& e, int dest);
    static StoreType binaryType(BinaryOp op, StoreType lt, StoreType rt);
    int setLiteral(Expr& e, int dest);
    void convertIn(int reg, StoreType t)
    {
        // Containers and Variant take any value unchanged, and a value already of type t needs no
        // conversion.
        if (t != StoreType::Variant && t != StoreType::Array && t != StoreType::Object && t != StoreType::Set
            && t != StoreType::Record && mLastType != t) {
            // An add, subtract or multiply whose result goes straight into an Integer
            // becomes the wrapping form: the same result as the operation followed by
            // the conversion, in one instruction.
            auto& code = mFs->fn->code;
            // The rewrite needs the last instruction to write reg, and no jump target at or beyond
            // here. A jump landing after that instruction would reach this point without the
            // operation having run.
            if (t == StoreType::Integer && !code.empty() && code.back().a == reg && here() > mLastLabel) {
                Op& op = code.back().op;
                if (op == Op::Add || op == Op::Sub || op == Op::Mul) {
                    op = op == Op::Add ? Op::AddInt : op == Op::Sub ? Op::SubInt : Op::MulInt;
                    mLastType = t;
                    return;
                }
            }
            put(Instr{Op::Conv, uint16_t(reg), uint16_t(t), 0});
        }
        mLastType = t;
    }
    int condJumpFalse(Expr& cond);

    // {===== Statements
    void stmt(Stmt& s);
    void block(Stmt* s)
    {
        if (s) stmt(*s);
    }
    void assign(Expr& target, Expr& value);
    void storeReg(Expr& target, int reg);
    void forStmt(Stmt& s);
    void forEachStmt(Stmt& s);
    void caseStmt(Stmt& s);
    void tryExcept(Stmt& s);
    void tryFinally(Stmt& s);
    void leaveFinallies(size_t downTo);
    void loopStmt(Stmt& s);
    void withStmt(Stmt& s);

    Engine& mEngine;
    std::vector<std::unique_ptr<Unit>>& mUnits;
    bool mExplicitDefault;
    Program& mProg;
    // Unit-level names, one table per unit, indexed like mUnits. lookup searches the current
    // unit's table first, then the others in order.
    std::vector<QHash<QString, Symbol>> mUnitNames;
    std::vector<RoutineInfo> mRoutines;
    // "name#i" for every call anywhere in the program that hands a variable to
    // argument i of a routine called name: only those by-reference parameters need
    // a true reference (a Basic routine whose callers all pass values keeps its
    // parameters in plain registers).
    QSet<QString> mRefArgs;
    // The names (in lower case) of the routines with a var or out parameter: only
    // calls of these are looked at for mRefArgs.
    QSet<QString> mByRefRoutines;
    // The routine being compiled. compileRoutine and compileWatch save and restore it around
    // nested compiles.
    FuncState* mFs = nullptr;
    uint16_t mUnit = 0;
    // The source line stamped on every instruction put() emits. Declarations and calls set it so
    // their code maps to the right line.
    int mLine = 0;
    SourcePos mPos;
    // Set at each statement (not at blocks) and consumed by the next put(), which marks that
    // instruction as the statement's start.
    bool mStmtStart = false;
    WatchRequest* mWatch = nullptr;
    bool mInWatch = false;
    std::optional<Function> mWatchFn;
    void compileWatch(FuncState& owner);
    // The static type of the value the last compiled expression left, read right after the call.
    // convertIn skips the Conv when it already equals the target.
    StoreType mLastType = StoreType::Variant;
    // A depth counter shared by resolveType (limit 200), exprImpl and stmt (limit 1000). rk's
    // register shortcut is also skipped at 1000 and above.
    int mNesting = 0;
    int mLastLabel = 0;   // the highest jump target so far (peepholes never cross one)
};

// Adds v to the routine's constant table unless an equal constant is already there. Strings are
// matched by text, and Double, Integer, Int64 and Boolean by kind, subtype and bits. A value of
// any other kind always gets a new entry.
int Compiler::constant(const Value& v)
{
    auto add = [&] {
        mFs->fn->constants.push_back(v);
        return int(mFs->fn->constants.size()) - 1;
    };
    if (v.kind() == ValueKind::String) {
        auto it = mFs->stringConstIndex.find(v.rawString());
        if (it != mFs->stringConstIndex.end()) return *it;
        int idx = add();
        mFs->stringConstIndex.insert(v.rawString(), idx);
        return idx;
    }
    quint64 bits = 0;
    switch (v.kind()) {
    case ValueKind::Double: {
        double d = v.rawDouble();
        // Doubles are keyed by their bit pattern, so 0.0 and -0.0 are two constants, and a NaN
        // matches a NaN with the same bits.
        std::memcpy(&bits, &d, sizeof bits);
        break;
    }
    case ValueKind::Integer: bits = quint64(int64_t(v.rawInt())); break;
    case ValueKind::Int64: bits = quint64(v.rawInt64()); break;
    case ValueKind::Boolean: bits = v.rawBool() ? 1 : 0; break;
    default: return add();
    }
    // The kind fills the low byte and the subtype starts at bit 8. So values of equal bits but
    // different kind or subtype (an Integer 1 and an Int64 1, or two Integer subtypes) stay
    // separate entries.
    std::pair<int, quint64> key{int(v.kind()) | int(v.sub()) << 8, bits};   // a Basic Integer 1 is no Long 1
    auto it = mFs->scalarConstIndex.find(key);
    if (it != mFs->scalarConstIndex.end()) return *it;
    int idx = add();
    mFs->scalarConstIndex.insert(key, idx);
    return idx;
}

static StoreType typeOfValue(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Integer: return StoreType::Integer;
    case ValueKind::Int64: return StoreType::Int64;
    case ValueKind::Double: return StoreType::Double;
    case ValueKind::String: return StoreType::String;
    case ValueKind::Boolean: return StoreType::Boolean;
    default: return StoreType::Variant;
    }
}

// An operand for an RK slot: a constant when the expression is a literal (or a named
// constant) and the constant table still has direct slots, else a register.
int Compiler::rk(Expr& e)
{
    // Literals and named constants become RK constants, and a plain local of this routine is
    // returned as its own register. Anything else is compiled into a register by expr.
    const Value* lit = nullptr;
    std::optional<Symbol> sym;
    if (e.kind == ExprKind::Literal) lit = &e.value;
    else if (e.kind == ExprKind::Name) {
        sym = lookup(e.name, e.pos);
        if (sym && sym->kind == Symbol::Kind::Const) lit = &sym->constValue;
        // A plain local of this routine is its own register: what expr() would return,
        // without looking the name up a second time. (A Boolean mark means the
        // function's own name, which expr() may turn into a call.)
        if (sym && sym->kind == Symbol::Kind::Local && sym->depth == mFs->depth && !sym->byRef
            && sym->constValue.kind() != ValueKind::Boolean && mNesting < 1000) {
            mPos = e.pos;
            mLastType = sym->type;
            // Keeps freeReg above the register returned, so a temporary allocated afterwards
            // cannot reuse it.
            if (sym->index >= mFs->freeReg) mFs->freeReg = sym->index + 1;
            return sym->index;
        }
    }
    if (lit) {
        int k = constant(*lit);
        // Only indexes below 0x7fff fit the 15 bits an RK operand has. A larger table falls back
        // to expr, which loads the value with LoadK's 32-bit index.
        if (k < 0x7fff) {
            mLastType = typeOfValue(*lit);
            // A one-character literal written as a Char is typed Char, and a named constant keeps
            // its declared type, so later conversions see it as declared.
            if (e.kind == ExprKind::Literal && e.isCharLiteral) mLastType = StoreType::Char;
            else if (sym && sym->type != StoreType::Variant) mLastType = sym->type;
            return kConstBit | k;
        }
    }
    return expr(e);
}

// {===== Declarations

// A type declared by name: in the routines being compiled (innermost first), then in
// the units.
std::optional<TypeRef> Compiler::typeByName(const QString& name)
{
    // The first match wins: enclosing routines from the innermost out, then the current unit, then
    // every unit in order, which visits the current one again.
    for (FuncState* fs = mFs; fs; fs = fs->parent) {
        if (!fs->routine) continue;
        for (auto& td : fs->routine->types)
            if (td.name.compare(name, Qt::CaseInsensitive) == 0) return td.type;
    }
    for (auto& td : mUnits[mUnit]->types)
        if (td.name.compare(name, Qt::CaseInsensitive) == 0) return td.type;
    for (auto& unit : mUnits) {
        for (auto& td : unit->types)
            if (td.name.compare(name, Qt::CaseInsensitive) == 0) return td.type;
    }
    return std::nullopt;
}

// The type with names followed to their declarations and bounds evaluated: static
// array dimensions get their low/high, subranges their range and base type.
TypeRef Compiler::resolveType(const TypeRef& tIn)
{
    using K = TypeRef::Kind;
    // Every resolveType call pushes the shared depth toward 200. A type declared in terms of
    // itself (T = T, or a chain back to itself) therefore ends in this error instead of recursing
    // without end.
    if (++mNesting > 200) fail(tIn.pos, QStringLiteral("Type declarations nest too deep or refer to themselves"));
    struct Guard {
        int& n;
        ~Guard() { --n; }
    } guard{mNesting};
    if (tIn.kind == K::Named) {
        if (auto t = typeByName(tIn.name)) return resolveType(*t);
        QString key = foldCase(tIn.name);
        // A name with no type declaration is taken as an object type when the engine knows such a
        // class, or when its lower-case form starts with 't' or 'e'. Any other unknown name fails.
        if (mEngine.findClass(tIn.name) || key.startsWith(u't') || key.startsWith(u'e')) {
            TypeRef o;
            o.kind = K::Object;
            o.name = tIn.name;
            return o;
        }
        fail(tIn.pos, QStringLiteral("Undeclared identifier: '%1'").arg(quoteText(tIn.name)));
    }
    if (tIn.kind == K::Array) {
        TypeRef t = tIn;
        for (auto& b : t.bounds) {
            // An index given as a type (array[Boolean], array[TColor]) takes that type's range:
            // array[Boolean] gets the bounds 0..1.
            if (b.indexType && !b.lowExpr) {
                OrdinalRange r = ordinalRange(*b.indexType);
                if (!r.ordinal) fail(b.indexType->pos, QStringLiteral("Ordinal type required"));
                b.low = r.low;
                b.high = r.high;
            } else if (b.lowExpr && b.highExpr) {
                TypeRef lt;
                Value lv, hv;
                // Bounds given as constants are evaluated now. The index type is the low bound's
                // type, or, when that is unknown, is chosen from its value's kind: 'a'..'z'
                // indexes by Char and 1..10 by Integer.
                if (!evalConst(*b.lowExpr, lv, &lt) || !evalConst(*b.highExpr, hv))
                    fail(b.lowExpr->pos, QStringLiteral("Constant expression expected"));
                b.low = ordinalOf(lv);
                b.high = ordinalOf(hv);
                auto idx = std::make_shared<TypeRef>(lt);
                if (lt.kind == K::Variant) idx->kind = lv.isString() ? K::Char : lv.kind() == ValueKind::Boolean ? K::Boolean : K::Integer;
                b.indexType = idx;
            } else {
                // Dynamic arrays have no bounds to resolve.
                continue;
            }
            // The high bound must not be below the low one, and a dimension holds at most
            // 100000001 elements: 5..4 fails.
            if (b.high < b.low || b.high - b.low > 100000000)
                fail(t.pos, QStringLiteral("Invalid array bounds %1..%2").arg(b.low).arg(b.high));
        }
        return t;
    }
    if (tIn.kind == K::Subrange) {
        TypeRef t = tIn;
        // A subrange that already carries its base type was resolved before and is returned as it
        // is.
        if (!t.element) {
            TypeRef base;
            Value lv, hv;
            if (!t.lowExpr || !evalConst(*t.lowExpr, lv, &base) || !evalConst(*t.highExpr, hv))
                fail(t.pos, QStringLiteral("Constant expression expected"));
            t.low = ordinalOf(lv);
            t.high = ordinalOf(hv);
            // The base is the low bound's type: 'a'..'z' gets Char, 1..9 gets Integer.
            if (base.kind == K::Variant)
                base.kind = lv.isString() ? K::Char : lv.kind() == ValueKind::Boolean ? K::Boolean : K::Integer;
            if (t.high < t.low) fail(t.pos, QStringLiteral("Low bound exceeds high bound"));
            t.element = std::make_shared<TypeRef>(base);
        }
        return t;
    }
    if (tIn.kind == K::Set) {
        OrdinalRange r = tIn.element ? ordinalRange(*tIn.element) : OrdinalRange{};
        if (!r.ordinal) fail(tIn.pos, QStringLiteral("Ordinal type required for a set"));
        // Sets hold at most 256 members; a set of Char holds any code (Delphi narrows
        // it to the first 256 with a warning).
        if (r.store != StoreType::Char && (r.low < 0 || r.high > 255))
            fail(tIn.pos, QStringLiteral("Sets may have at most 256 elements: the base type's range %1..%2 is too large")
                              .arg(r.low).arg(r.high));
    }
    return tIn;
}

// A subrange is stored as its base type, so a 1..9 variable is held as an Integer.
StoreType Compiler::storeOf(const TypeRef& tIn)
{
    TypeRef t = resolveType(tIn);
    if (t.kind == TypeRef::Kind::Subrange) return storeOf(*t.element);
    return storeTypeOf(t.kind);
}

// A subrange's range is its own bounds; any other ordinal gets its type's full range. ordinal
// stays true for the kinds listed and becomes false for all others.
OrdinalRange Compiler::ordinalRange(const TypeRef& tIn)
{
    using K = TypeRef::Kind;
    TypeRef t = resolveType(tIn);
    OrdinalRange r;
    r.ordinal = true;
    r.store = storeOf(t);
    switch (t.kind) {
    case K::Integer: r.low = INT32_MIN; r.high = INT32_MAX; break;
    case K::Int64: r.low = INT64_MIN; r.high = INT64_MAX; break;
    case K::Byte: r.low = 0; r.high = 255; break;
    case K::ShortInt: r.low = -128; r.high = 127; break;
    case K::Word: r.low = 0; r.high = 65535; break;
    case K::SmallInt: r.low = -32768; r.high = 32767; break;
    case K::Cardinal: r.low = 0; r.high = 4294967295LL; break;
    case K::Char: r.low = 0; r.high = 65535; break;
    case K::Boolean: r.low = 0; r.high = 1; break;
    // An enumeration's values run from 0 to count - 1 in declaration order.
    case K::Enum: r.low = 0; r.high = int64_t(t.names.size()) - 1; break;
    case K::Subrange: r.low = t.low; r.high = t.high; break;
    default: r.ordinal = false; break;
    }
    return r;
}

// Enumerated types declare their values as constants of the type.
void Compiler::declareTypeNames(TypeRef& t, QHash<QString, Symbol>& names)
{
    // Recurses into element and field types, so an enumeration written inline in an array or
    // record also declares its names. Each value becomes an Integer constant equal to its
    // position, with typeRef pointing at the type so Succ, High and for loops know it.
    if (t.kind == TypeRef::Kind::Enum) {
        for (int i = 0; i < t.names.size(); ++i) {
            QString key = foldCase(t.names[i]);
            // A name already in the same table fails, as with any other identifier.
            if (names.contains(key)) fail(t.pos, QStringLiteral("Identifier redeclared: '%1'").arg(t.names[i]));
            Symbol s;
            s.kind = Symbol::Kind::Const;
            s.constValue = Value(int32_t(i));
            s.type = StoreType::Integer;
            s.typeRef = &t;
            names.insert(key, s);
        }
    }
    if (t.element) declareTypeNames(*t.element, names);
    for (auto& f : t.fields) declareTypeNames(*f.type, names);
}

// Evaluates a constant expression at compile time: literals, named constants, the
// operators, and Ord, Chr, High, Low, Succ, Pred, SizeOf of constants and type names.
// [type] receives the expression's type where it is known (an enumeration's values).
bool Compiler::evalConst(Expr& e, Value& out, TypeRef* type)
{
    using K = TypeRef::Kind;
    // Folding uses the same arith and convertTo as a run does, so any ScriptError they raise
    // becomes a compile error at the expression.
    try {
        switch (e.kind) {
        case ExprKind::Literal:
            out = e.value;
            if (type && e.isCharLiteral) type->kind = K::Char;
            return true;
        case ExprKind::Name: {
            std::optional<Symbol> s = lookup(e.name, e.pos);
            // Only constants fold; a variable, routine or unknown name means the expression needs
            // run-time code.
            if (!s || s->kind != Symbol::Kind::Const) return false;
            out = s->constValue;
            if (type) {
                if (s->typeRef) *type = resolveType(*s->typeRef);
                else if (s->type == StoreType::Char) type->kind = K::Char;
            }
            return true;
        }
        case ExprKind::Unary: {
            Value v;
            if (!evalConst(*e.object, v, type)) return false;
            if (e.unOp == UnaryOp::Plus) out = v;
            else if (e.unOp == UnaryOp::Neg) out = arith(Op::Sub, Value(int32_t(0)), v);
            else out = v.kind() == ValueKind::Boolean ? Value(!v.rawBool()) : arith(Op::Xor, v, Value(int32_t(-1)));
            return true;
        }
        case ExprKind::Binary: {
            Value a, b;
            // In and Is are never folded.
            if (e.binOp == BinaryOp::In || e.binOp == BinaryOp::Is) return false;
            if (!evalConst(*e.object, a, type) || !evalConst(*e.right, b)) return false;
            int c;
            switch (e.binOp) {
            case BinaryOp::Eq: case BinaryOp::Ne: case BinaryOp::Lt: case BinaryOp::Le: case BinaryOp::Gt:
            case BinaryOp::Ge:
                // compareValues gives -1, 0 or 1; Le accepts -1 or 0, Ge 1 or 0.
                c = compareValues(a, b);
                out = Value(e.binOp == BinaryOp::Eq ? c == 0 : e.binOp == BinaryOp::Ne ? c != 0
                            : e.binOp == BinaryOp::Lt ? c == -1 : e.binOp == BinaryOp::Le ? (c == -1 || c == 0)
                            : e.binOp == BinaryOp::Gt ? c == 1 : (c == 1 || c == 0));
                if (type) type->kind = K::Boolean;
                return true;
            // Power and concatenation wait for the run.
            case BinaryOp::Power: case BinaryOp::Concat: return false;
            default: break;
            }
            out = arith(binaryOpcode(e.binOp), a, b);
            // Arithmetic on a Char gives a String: 'a' + 'b' is typed String, not Char.
            if (type && type->kind == K::Char) type->kind = K::String;
            return true;
        }
        case ExprKind::Call: {
            if (e.object->kind != ExprKind::Name || e.args.size() != 1) return false;
            QString key = foldCase(e.object->name);
            Expr& a = *e.args[0];
            if (key == u"high" || key == u"low") {
                std::optional<TypeRef> t;
                // Only a name that is no declared symbol counts as a type, so High(x) of a
                // variable x does not fold here.
                if (a.kind == ExprKind::Name && !lookup(a.name, a.pos)) t = typeByName(a.name);
                if (!t && a.kind == ExprKind::Name) t = builtinType(a.name);
                if (!t) return false;
                OrdinalRange r = ordinalRange(*t);
                if (!r.ordinal) return false;
                int64_t v = key == u"high" ? r.high : r.low;
                // The bound becomes a value of the type's stored form. High(Char) is a
                // one-character string, High(Boolean) is True, and High(Cardinal), 4294967295, is
                // an Int64 because it exceeds the Integer range.
                out = r.store == StoreType::Char ? Value(QString(QChar(char16_t(v))))
                      : r.store == StoreType::Boolean ? Value(v != 0)
                      : v >= INT32_MIN && v <= INT32_MAX ? Value(int32_t(v)) : Value(int64_t(v));
                if (type) *type = resolveType(*t);
                return true;
            }
            Value v;
            TypeRef at;
            if (!evalConst(a, v, &at)) return false;
            if (key == u"ord") { out = convertTo(v, StoreType::Ordinal); return true; }
            if (key == u"chr") {
                out = convertTo(v, StoreType::Char);
                if (type) type->kind = K::Char;
                return true;
            }
            if (key == u"succ" || key == u"pred") {
                // Steps the ordinal number and rebuilds the value: Succ('a') is 'b', Pred(True) is
                // False, and integers come back as Integer.
                int64_t o = ordinalOf(v) + (key == u"succ" ? 1 : -1);
                out = v.isString() ? Value(QString(QChar(char16_t(o)))) : v.kind() == ValueKind::Boolean ? Value(o != 0)
                                                                                                         : Value(int32_t(o));
                if (type) *type = at;
                return true;
            }
            return false;
        }
        default: return false;
        }
    } catch (const ScriptError& err) {
        fail(e.pos, err.message);
    }
}

// Appends an empty Function now, so that calls compiled before the routine's body already know its
// index; compileRoutine fills in the code later. The index returned is into mRoutines, not into
// mProg.functions.
int Compiler::declareRoutine(Routine& r, uint16_t unit, int depth)
{
    RoutineInfo info;
    info.decl = &r;
    info.depth = depth;
    info.unit = unit;
    info.func = int(mProg.functions.size());
    mProg.functions.emplace_back();
    Function& f = mProg.functions.back();
    f.name = r.name;
    f.unit = unit;
    f.depth = depth;
    f.isFunction = r.isFunction;
    f.basic = mUnits[unit]->language == Language::Basic;
    f.numParams = int(r.params.size());
    // These flags are the by-reference modes as declared; compileRoutine rebuilds them from what
    // takesReference decides.
    for (auto& p : r.params) f.paramByRef.push_back(p.mode == ParamMode::Var || p.mode == ParamMode::Out);
    mRoutines.push_back(info);
    return int(mRoutines.size()) - 1;
}

// Declares in this order: enumeration names, constants, type checks, host objects, variables,
// routines. Constants come before types are checked and variables declared, so bounds and
// declarations can use them.
void Compiler::declareUnit(uint16_t u)
{
    Unit& unit = *mUnits[u];
    auto& names = mUnitNames[u];
    mUnit = u;
    for (auto& t : unit.types) declareTypeNames(t.type, names);
    for (auto& c : unit.consts) {
        // A name already in the unit's table, such as an enumeration value or an earlier constant,
        // is a redeclaration.
        if (names.contains(foldCase(c.name))) fail(c.pos, QStringLiteral("Identifier redeclared: '%1'").arg(c.name));
        Symbol s;
        if (declareConst(c, s)) {
            names.insert(foldCase(c.name), s);
            continue;
        }
        // Not a constant expression, or a typed constant of an array or record:
        // a read-only global initialised at start.
        s.kind = Symbol::Kind::Global;
        s.index = int(mProg.globals.size());
        s.readOnly = true;
        // declareConst left the declared type in s, which becomes the global's stored type;
        // compileUnitMain emits the code that sets it.
        mProg.globals.push_back(GlobalInfo{c.name, u, s.type});
        names.insert(foldCase(c.name), s);
    }
    for (auto& t : unit.types) checkType(t.type);
    auto declareGlobal = [&](const QString& name, const SourcePos& pos, const TypeRef* type, StoreType store,
                             bool hostObject) {
        QString key = foldCase(name);
        if (names.contains(key)) fail(pos, QStringLiteral("Identifier redeclared: '%1'").arg(quoteText(name)));
        Symbol s;
        s.kind = Symbol::Kind::Global;
        s.index = int(mProg.globals.size());
        s.typeRef = type;
        s.type = store;
        GlobalInfo g{name, u, store};
        g.hostObject = hostObject;
        mProg.globals.push_back(g);
        names.insert(key, s);
    };
    // The host's objects (a form and its components) are globals that no code of
    // the unit initialises: the host fills them before any unit's main code runs.
    for (auto& o : unit.hostObjects) declareGlobal(o.name, unit.pos, &o.type, StoreType::Object, true);
    for (auto& v : unit.vars) declareGlobal(v.name, v.pos, &v.type, storeOf(v.type), false);
    for (auto& r : unit.routines) {
        QString key = foldCase(r->name);
        auto it = names.find(key);
        if (it != names.end()) {
            // The body of a forward declaration replaces it.
            if (it->kind == Symbol::Kind::Routine) {
                for (int idx : it->overloads) {
                    RoutineInfo& info = mRoutines[size_t(idx)];
                    // The body takes over the forward declaration's RoutineInfo and Function slot,
                    // so calls compiled against the forward reach the body. goto next skips the
                    // insertion below.
                    if (info.decl->isForward && !r->isForward && sameParams(*info.decl, *r)) {
                        info.decl = r.get();
                        goto next;
                    }
                }
                // Overloading needs the overload directive on the new routine or on the first one
                // declared. Two overloads with the same parameters fail.
                if (r->isOverload || mRoutines[size_t(it->overloads.front())].decl->isOverload) {
                    for (int idx : it->overloads)
                        if (sameParams(*mRoutines[size_t(idx)].decl, *r))
                            fail(r->pos, QStringLiteral("Overloaded routine '%1' declared twice with the same parameters").arg(r->name));
                    it->overloads.push_back(declareRoutine(*r, u, 0));
                    continue;
                }
            }
            // Any other clash fails, such as a routine named like a variable or a second routine
            // without overload.
            fail(r->pos, QStringLiteral("Identifier redeclared: '%1'").arg(quoteText(r->name)));
        }
        {
            Symbol s;
            s.kind = Symbol::Kind::Routine;
            s.index = declareRoutine(*r, u, 0);
            s.overloads.push_back(s.index);
            names.insert(key, s);
        }
    next:;
    }
}

// Two routines with the same parameter types (a forward declaration and its body).
bool Compiler::sameParams(const Routine& a, const Routine& b)
{
    // Compares only resolved kinds, stored types and, for objects, class names; parameter names
    // and modes are not compared.
    if (a.params.size() != b.params.size()) return false;
    for (size_t i = 0; i < a.params.size(); ++i) {
        TypeRef x = resolveType(a.params[i].type), y = resolveType(b.params[i].type);
        if (x.kind != y.kind || storeOf(x) != storeOf(y)) return false;
        if (x.kind == TypeRef::Kind::Object && x.name.compare(y.name, Qt::CaseInsensitive) != 0) return false;
    }
    return true;
}

// A constant whose value is known now: a Const symbol. False for one that needs
// code (a typed array or record constant, or an expression of variables); [s] then
// carries its type for the variable that holds it.
bool Compiler::declareConst(ConstDecl& c, Symbol& s)
{
    using K = TypeRef::Kind;
    // Reset first, so that a typed constant that cannot fold still leaves its declared type in s.
    s.typeRef = nullptr;
    s.type = StoreType::Variant;
    if (c.type.kind != K::Variant) {
        TypeRef t = resolveType(c.type);
        s.typeRef = &c.type;
        s.type = storeOf(t);
        // Typed array and record constants always return false: they need a variable, which
        // initConst builds.
        if (t.kind == K::Array || t.kind == K::Record) return false;
        Value v;
        if (t.kind == K::Set) {
            if (c.value->kind != ExprKind::SetLiteral || !constSet(*c.value, v)) return false;
        } else if (!evalConst(*c.value, v)) {
            return false;
        }
        s.kind = Symbol::Kind::Const;
        // The value is converted to the declared type now, so the constant already holds its typed
        // value.
        s.constValue = s.type == StoreType::Variant ? v : convertTo(v, s.type);
        return true;
    }
    Value v;
    TypeRef vt;
    if (c.value->kind == ExprKind::SetLiteral) {
        if (!constSet(*c.value, v)) return false;
        s.type = StoreType::Set;
    } else {
        if (!evalConst(*c.value, v, &vt)) return false;
        // An untyped constant that is one Char literal is typed Char, not String.
        if (vt.kind == K::Char && v.isString() && v.rawString().size() == 1) s.type = StoreType::Char;
        else if (vt.kind == K::Enum) {
            s.type = StoreType::Integer;
            // The constant keeps the enumeration's type (for Succ, High, loops).
            for (auto& unit : mUnits)
                for (auto& td : unit->types)
                    if (td.type.kind == K::Enum && td.type.names.size() == vt.names.size() && td.type.names == vt.names)
                        s.typeRef = &td.type;
        }
    }
    s.kind = Symbol::Kind::Const;
    s.constValue = v;
    return true;
}

// A set constructor of constants as a set value.
bool Compiler::constSet(Expr& e, Value& out)
{
    // A range element a..b arrives as a Binary In node, and a single element x stands alone with
    // lo = hi. So [1, 3..5] becomes the pairs (1,1) and (3,5).
    std::vector<Value> pairs;
    for (auto& el : e.args) {
        Value lo, hi;
        if (el->kind == ExprKind::Binary && el->binOp == BinaryOp::In) {
            if (!evalConst(*el->object, lo) || !evalConst(*el->right, hi)) return false;
        } else {
            if (!evalConst(*el, lo)) return false;
            hi = lo;
        }
        pairs.push_back(lo);
        pairs.push_back(hi);
    }
    try {
        // Errors makeSetValue raises are reported at the set constructor.
        out = makeSetValue(pairs.data(), int(pairs.size() / 2));
    } catch (const ScriptError& err) {
        fail(e.pos, err.message);
    }
    return true;
}

// The value a variable of type [t] starts with: records and static arrays in full.
Value Compiler::defaultValue(const TypeRef& tIn)
{
    using K = TypeRef::Kind;
    // Used for constants and prototypes: initVar loads a record's default from the constant table
    // and copies it with CopyArray, while a subrange's default is loaded as it is.
    TypeRef t = resolveType(tIn);
    switch (t.kind) {
    case K::Integer: case K::Byte: case K::ShortInt: case K::Word: case K::SmallInt: case K::Enum:
        return Value(int32_t(0));
    case K::Int64: case K::Cardinal: return Value(int64_t(0));
    case K::Double: return Value(0.0);
    case K::Date: return Value::date(0);
    case K::String: case K::Char: return Value(QString());
    case K::Boolean: return Value(false);
    case K::Object: return Value::nil();
    case K::Set: return Value::newArray(0);
    case K::Subrange: {
        OrdinalRange r = ordinalRange(t);
        // A subrange starts at its low bound: 5..9 starts at 5, 'a'..'z' at 'a'.
        if (r.store == StoreType::Char) return Value(QString(QChar(char16_t(r.low))));
        if (r.store == StoreType::Boolean) return Value(r.low != 0);
        return convertTo(Value(int64_t(r.low)), r.store == StoreType::Variant ? StoreType::Integer : r.store);
    }
    case K::Record: {
        Value rec = Value::newArray(0);
        for (auto& f : t.fields) rec.rawArray()->items.push_back(defaultValue(*f.type));
        return rec;
    }
    case K::Array: {
        if (t.bounds.empty()) return Value::newArray(0);
        Value elem = t.element ? defaultValue(*t.element) : Value();
        int64_t cells = 1;
        // The element count is the product of the dimensions, and anything over a million fails:
        // array[1..1000, 1..1001] has 1001000 cells and is rejected.
        for (auto& b : t.bounds) cells *= (b.high - b.low + 1);
        if (cells > 1000000) fail(t.pos, QStringLiteral("Array too large for a record or constant"));
        std::function<Value(size_t)> build = [&](size_t dim) {
            const auto& b = t.bounds[dim];
            // Each dimension is an array with that dimension's low bound. Every leaf gets its own
            // copy of the element default, so record elements share nothing.
            Value a = Value::newArray(b.high - b.low + 1, int32_t(b.low));
            for (Value& el : a.rawArray()->items) el = dim + 1 < t.bounds.size() ? build(dim + 1) : copyArrayValue(elem);
            return a;
        };
        return build(0);
    }
    default: return Value();
    }
}

// A typed constant's (a, b, c) list as a value of type [t]: element counts and field
// names are checked against the type.
Value Compiler::aggregateValue(const TypeRef& tIn, Expr& e)
{
    using K = TypeRef::Kind;
    TypeRef t = resolveType(tIn);
    // A static array needs one parenthesised list per dimension, nested for each further
    // dimension, each checked against the declared bounds.
    if (t.kind == K::Array && !t.bounds.empty()) {
        std::function<Value(Expr&, size_t)> build = [&](Expr& x, size_t dim) -> Value {
            const auto& b = t.bounds[dim];
            int64_t n = b.high - b.low + 1;
            if (x.kind != ExprKind::Aggregate || !x.fieldNames.isEmpty())
                fail(x.pos, QStringLiteral("'(' expected: an array constant lists its %1 elements in parentheses").arg(n));
            // Counts must match exactly: array[1..3] needs three elements.
            if (int64_t(x.args.size()) != n)
                fail(x.pos, QStringLiteral("Number of elements (%1) differs from declaration (%2)").arg(x.args.size()).arg(n));
            Value a = Value::newArray(0, int32_t(b.low));
            for (auto& el : x.args)
                a.rawArray()->items.push_back(dim + 1 < t.bounds.size() ? build(*el, dim + 1) : aggregateValue(*t.element, *el));
            return a;
        };
        return build(e, 0);
    }
    if (t.kind == K::Record) {
        if (e.kind != ExprKind::Aggregate || (e.fieldNames.isEmpty() && !e.args.empty()))
            fail(e.pos, QStringLiteral("A record constant names its fields: (Field: value; ...)"));
        // Starts from the record's defaults, so fields the constant leaves out keep them; fields
        // may be named in any order.
        Value rec = defaultValue(t);
        for (qsizetype i = 0; i < e.fieldNames.size(); ++i) {
            int f = fieldIndex(t, e.fieldNames[i], e.args[size_t(i)]->pos);
            rec.rawArray()->items[size_t(f)] = aggregateValue(*t.fields[size_t(f)].type, *e.args[size_t(i)]);
        }
        return rec;
    }
    Expr* x = &e;
    // A single parenthesised value such as (5) is treated as 5.
    if (x->kind == ExprKind::Aggregate && x->args.size() == 1 && x->fieldNames.isEmpty()) x = x->args[0].get();
    Value v;
    if (t.kind == K::Set && x->kind == ExprKind::SetLiteral) {
        if (!constSet(*x, v)) fail(x->pos, QStringLiteral("Constant expression expected"));
        return v;
    }
    if (x->kind == ExprKind::Aggregate || !evalConst(*x, v)) fail(x->pos, QStringLiteral("Constant expression expected"));
    StoreType st = storeOf(t);
    try {
        return st == StoreType::Variant ? v : convertTo(v, st);
    } catch (const ScriptError& err) {
        fail(x->pos, err.message);
    }
}

// Returns the field's position, which is its element index in the record's array value. An unknown
// name fails at p.
int Compiler::fieldIndex(const TypeRef& rec, const QString& name, SourcePos p)
{
    for (size_t i = 0; i < rec.fields.size(); ++i)
        if (rec.fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    fail(p, QStringLiteral("Unknown record field '%1'").arg(name));
}

// Emits the code that gives reg the type's default value at run time.
void Compiler::initVar(int reg, const TypeRef& tIn, SourcePos p)
{
    TypeRef t = resolveType(tIn);
    using K = TypeRef::Kind;
    switch (t.kind) {
    case K::Byte: case K::ShortInt: case K::Word: case K::SmallInt: case K::Enum:
    case K::Integer: put(Instr::withSbx(Op::LoadInt, uint16_t(reg), 0)); break;
    case K::Cardinal:
    // Int64 and Cardinal variables start as an Int64 0 from the constant table.
    case K::Int64: put(Instr::withSbx(Op::LoadK, uint16_t(reg), constant(Value(int64_t(0))))); break;
    case K::Subrange: put(Instr::withSbx(Op::LoadK, uint16_t(reg), constant(defaultValue(t)))); break;
    // MakeSet with a pair count of 0 builds the empty set.
    case K::Set: put(Instr{Op::MakeSet, uint16_t(reg), 0, 0}); break;
    case K::Record:
        put(Instr::withSbx(Op::LoadK, uint16_t(reg), constant(defaultValue(t))));
        // The constant is shared by every execution of this code; CopyArray gives each variable
        // its own record before it can be changed.
        put(Instr{Op::CopyArray, uint16_t(reg), uint16_t(reg), 0});
        break;
    case K::Double: put(Instr::withSbx(Op::LoadK, uint16_t(reg), constant(Value(0.0)))); break;
    case K::Date: put(Instr::withSbx(Op::LoadK, uint16_t(reg), constant(Value::date(0)))); break;
    case K::String:
    case K::Char: put(Instr::withSbx(Op::LoadK, uint16_t(reg), constant(Value(QString())))); break;
    case K::Boolean: put(Instr{Op::LoadBool, uint16_t(reg), 0, 0}); break;
    case K::Object: put(Instr{Op::LoadNil, uint16_t(reg), 0, 0}); break;
    case K::Array:
        if (!t.bounds.empty()) {
            // Static arrays: nested arrays, one level per dimension, filled with the
            // element type's default value.
            const auto& b = t.bounds.front();
            // The first dimension's bounds go in as constants, and NewArray builds just that
            // level.
            put(Instr{Op::NewArray, uint16_t(reg), uint16_t(kConstBit | constant(Value(int64_t(b.low)))),
                       uint16_t(kConstBit | constant(Value(int64_t(b.high))))});
            // FillArray runs only when there is more shape to build: further dimensions or a known
            // element type.
            if (t.bounds.size() > 1 || t.element) {
                // Encode the remaining shape as constants the FillArray instruction reads:
                // K[c] is an array [elemType, low2, high2, low3, high3, ...].
                Value shape = Value::newArray(0);
                TypeRef elem = t.element ? resolveType(*t.element) : TypeRef{};
                // Record elements start as copies of a prototype record.
                auto leaf = [&](const TypeRef& lt) {
                    TypeRef r = resolveType(lt);
                    // A record leaf is a prototype record value; any other leaf is its stored
                    // type's number, held as an Integer.
                    return r.kind == K::Record ? defaultValue(r) : Value(int32_t(storeOf(r)));
                };
                shape.rawArray()->items.push_back(leaf(elem));
                for (size_t i = 1; i < t.bounds.size(); ++i) {
                    shape.rawArray()->items.push_back(Value(int64_t(t.bounds[i].low)));
                    shape.rawArray()->items.push_back(Value(int64_t(t.bounds[i].high)));
                }
                // Element arrays with their own static bounds (array of array[..]).
                if (elem.kind == K::Array && !elem.bounds.empty() && t.bounds.size() == 1) {
                    TypeRef inner = elem;
                    shape.rawArray()->items[0] = inner.element ? leaf(*inner.element) : Value(int32_t(StoreType::Variant));
                    for (auto& bb : inner.bounds) {
                        shape.rawArray()->items.push_back(Value(int64_t(bb.low)));
                        shape.rawArray()->items.push_back(Value(int64_t(bb.high)));
                    }
                }
                put(Instr{Op::FillArray, uint16_t(reg), 0, uint16_t(constant(shape))});
            }
        } else {
            // A dynamic array starts empty.
            put(Instr::withSbx(Op::LoadK, uint16_t(reg), constant(Value::newArray(0))));
            // A shared empty constant would be mutated by SetLength; give each variable its own.
            put(Instr{Op::CopyArray, uint16_t(reg), uint16_t(reg), 0});
        }
        break;
    // Variant and every other kind start as Empty.
    default: put(Instr{Op::LoadEmpty, uint16_t(reg), 0, 0}); break;
    }
    (void)p;
}

// The code that sets a constant's variable (a typed array or record constant, or a
// constant of a run-time expression).
void Compiler::initConst(ConstDecl& c, int reg)
{
    using K = TypeRef::Kind;
    // Typed arrays and records get their checked aggregate value as a constant, copied so the
    // variable does not share it. Other values are computed at run time and converted to the
    // declared type.
    TypeRef t = resolveType(c.type);
    if (t.kind == K::Array || t.kind == K::Record) {
        put(Instr::withSbx(Op::LoadK, uint16_t(reg), constant(aggregateValue(t, *c.value))));
        put(Instr{Op::CopyArray, uint16_t(reg), uint16_t(reg), 0});
        return;
    }
    if (t.kind == K::Set) setExpr(*c.value, reg);
    else exprTo(*c.value, reg);
    if (t.kind != K::Variant) convertIn(reg, storeOf(t));
}

// Locals take registers in declaration order, after the parameters and Result. Each one moves
// firstTemp up, so temporaries used by later initialisers are allocated above every local declared
// so far.
void Compiler::declareLocals(std::vector<ConstDecl>& consts, std::vector<VarDecl>& vars, std::vector<TypeDecl>& types)
{
    for (auto& t : types) declareTypeNames(t.type, mFs->names);
    for (auto& c : consts) {
        if (mFs->names.contains(foldCase(c.name))) fail(c.pos, QStringLiteral("Identifier redeclared: '%1'").arg(c.name));
        Symbol s;
        if (!declareConst(c, s)) {
            s.kind = Symbol::Kind::Local;
            s.index = allocReg();
            s.depth = mFs->depth;
            s.readOnly = true;
            mFs->firstTemp = mFs->freeReg;
            mFs->fn->locals.push_back(LocalInfo{c.name, uint16_t(s.index), s.type, false});
            // The initialising code carries the declaration's line.
            mLine = c.pos.line;
            initConst(c, s.index);
        }
        mFs->names.insert(foldCase(c.name), s);
    }
    for (auto& t : types) checkType(t.type);
    for (auto& v : vars) {
        QString key = foldCase(v.name);
        if (mFs->names.contains(key)) fail(v.pos, QStringLiteral("Identifier redeclared: '%1'").arg(quoteText(v.name)));
        Symbol s;
        s.kind = Symbol::Kind::Local;
        s.index = allocReg();
        s.depth = mFs->depth;
        s.typeRef = &v.type;
        s.type = storeOf(v.type);
        mFs->firstTemp = mFs->freeReg;
        mFs->names.insert(key, s);
        mFs->fn->locals.push_back(LocalInfo{v.name, uint16_t(s.index), s.type, false});
        mLine = v.pos.line;
        initVar(s.index, v.type, v.pos);
        if (v.init) {
            exprTo(*v.init, s.index);
            convertIn(s.index, s.type);
        }
        // A Basic Dim with bounds becomes a ReDim whose count has kFixedArray set; Dim a() with no
        // bounds becomes a ReDim with count 0 and no flag. The registers holding the bounds are
        // released afterwards.
        if (!v.dims.empty() || v.dimmedArray) {
            int base = mFs->freeReg;
            for (auto& d : v.dims) exprTo(*d, allocReg());
            put(Instr{Op::ReDim, uint16_t(s.index), uint16_t(base), uint16_t(v.dims.size() | (v.dims.empty() ? 0 : kFixedArray))});
            mFs->freeReg = base;
        }
    }
}

// True only for a var or out parameter that some call in the program hands a variable. For any
// other parameter the callee gets a plain value in its register.
bool Compiler::takesReference(const Routine& r, size_t param) const
{
    ParamMode m = r.params[param].mode;
    if (m != ParamMode::Var && m != ParamMode::Out) return false;
    return mRefArgs.contains(foldCase(r.name) + u'#' + QString::number(param));
}

// An argument that may name a variable: a name, an element, a field, or a Basic a(i).
static bool mayBeVariable(const Expr& a)
{
    return a.kind == ExprKind::Name || a.kind == ExprKind::Index || a.kind == ExprKind::Call || a.kind == ExprKind::Member;
}

// Records a "name#i" key for every argument that may be a variable, in every call by name of a
// routine with a var or out parameter. Keys go by name alone, so calls of any routine with that
// name count.
void Compiler::noteReferenceArgs(Unit& unit)
{
    // Work lists, not recursion: generated source nests expressions and else-if
    // chains far deeper than the stack would allow.
    std::vector<Expr*> exprs;
    std::vector<Stmt*> stmts;
    auto drainExprs = [&] {
        while (!exprs.empty()) {
            Expr* e = exprs.back();
            exprs.pop_back();
            if (!e) continue;
            // Only calls by plain name with arguments are looked at; method calls are not.
            if (e->kind == ExprKind::Call && e->object && e->object->kind == ExprKind::Name && !e->args.empty()) {
                QString name = foldCase(e->object->name);
                if (mByRefRoutines.contains(name)) {
                    QString key = name + u'#';
                    for (size_t i = 0; i < e->args.size(); ++i)
                        if (e->args[i] && mayBeVariable(*e->args[i])) mRefArgs.insert(key + QString::number(i));
                }
            }
            if (e->object) exprs.push_back(e->object.get());
            if (e->right) exprs.push_back(e->right.get());
            for (auto& a : e->args) exprs.push_back(a.get());
        }
    };
    auto ex = [&](Expr* e) {
        exprs.push_back(e);
        drainExprs();
    };
    auto st = [&](Stmt* first) {
        stmts.push_back(first);
        while (!stmts.empty()) {
            Stmt* s = stmts.back();
            stmts.pop_back();
            if (!s) continue;
            for (auto& b : s->body) stmts.push_back(b.get());
            ex(s->target.get());
            ex(s->expr.get());
            ex(s->limit.get());
            ex(s->step.get());
            stmts.push_back(s->thenPart.get());
            stmts.push_back(s->elsePart.get());
            for (auto& br : s->branches) {
                for (auto& l : br.labels) {
                    ex(l.value.get());
                    ex(l.high.get());
                }
                stmts.push_back(br.body.get());
            }
            for (auto& h : s->handlers) stmts.push_back(h.body.get());
            for (auto& b : s->bounds) ex(b.get());
        }
    };
    auto decls = [&](std::vector<ConstDecl>& consts, std::vector<VarDecl>& vars) {
        for (auto& c : consts) ex(c.value.get());
        for (auto& v : vars) {
            ex(v.init.get());
            for (auto& d : v.dims) ex(d.get());
        }
    };
    std::function<void(Routine&)> routine = [&](Routine& r) {
        for (auto& p : r.params) ex(p.defaultValue.get());
        decls(r.consts, r.vars);
        for (auto& n : r.nested) routine(*n);
        st(r.body.get());
    };
    decls(unit.consts, unit.vars);
    for (auto& r : unit.routines) routine(*r);
    st(unit.main.get());
}

// Parameters take registers 0 .. n-1 in order, matching a call that puts argument i in base + 1 +
// i, just above the result register. Then out parameters are reset, Result and locals follow, and
// the body is compiled. Nested routines are compiled last.
void Compiler::compileRoutine(RoutineInfo& info, FuncState* parent)
{
    Routine& r = *info.decl;
    // A routine declared only forward or external and never given a body fails here.
    if (!r.body) fail(r.pos, QStringLiteral("Unsatisfied forward or external declaration: '%1'").arg(quoteText(r.name)));
    FuncState fs;
    fs.fn = &mProg.functions[size_t(info.func)];
    fs.parent = parent;
    fs.routine = &r;
    fs.depth = info.depth;
    FuncState* saved = mFs;
    mFs = &fs;
    int savedLabel = mLastLabel;
    mLastLabel = 0;
    mLine = r.pos.line;
    mPos = r.pos;
    Function& f = *fs.fn;
    f.name = r.name;
    f.numParams = int(r.params.size());
    f.paramByRef.clear();
    std::vector<size_t> outParams;
    for (size_t pi = 0; pi < r.params.size(); ++pi) {
        ParamDecl& p = r.params[pi];
        QString key = foldCase(p.name);
        if (fs.names.contains(key)) fail(p.pos, QStringLiteral("Identifier redeclared: '%1'").arg(quoteText(p.name)));
        Symbol s;
        s.kind = Symbol::Kind::Local;
        s.index = allocReg();
        s.depth = fs.depth;
        s.typeRef = &p.type;
        TypeRef resolved = resolveType(p.type);
        s.type = storeOf(resolved);
        // The callee reads this parameter through a reference only when some call passes a
        // variable to it (takesReference); paramByRef is rebuilt to match.
        s.byRef = takesReference(r, pi);
        fs.names.insert(key, s);
        f.paramByRef.push_back(s.byRef);
        f.locals.push_back(LocalInfo{p.name, uint16_t(s.index), s.type, s.byRef});
        if (lang() == Language::Basic) {
            // Basic arrays are values: a ByVal array parameter gets its own copy, so
            // the routine's changes stay away from the caller's array.
            if (p.mode == ParamMode::Value) put(Instr{Op::CopyArray, uint16_t(s.index), uint16_t(s.index), 0});
        } else if (p.mode == ParamMode::Out) {
            using K = TypeRef::Kind;
            // Only String, Variant and dynamic array out parameters are reset; others keep
            // whatever the caller passed.
            if (resolved.kind == K::String || resolved.kind == K::Variant || (resolved.kind == K::Array && resolved.bounds.empty()))
                outParams.push_back(pi);
        } else if (resolved.kind == TypeRef::Kind::Array && p.mode != ParamMode::Var) {
            // CopyArray mode 1 copies the argument into a new array counting from 0 (value
            // parameters). Mode 2, for the other modes, copies only when the argument does not
            // already start at 0.
            if (p.type.kind == TypeRef::Kind::Array && p.type.bounds.empty()) {
                // An open array (`array of T` written in the parameter list) counts
                // from 0; a value parameter is the callee's own copy.
                put(Instr{Op::CopyArray, uint16_t(s.index), uint16_t(s.index), uint16_t(p.mode == ParamMode::Value ? 1 : 2)});
            } else if (!resolved.bounds.empty() && p.mode == ParamMode::Value) {
                // A static array passed by value is a copy.
                put(Instr{Op::CopyArray, uint16_t(s.index), uint16_t(s.index), 0});
            }
        } else if (resolved.kind == TypeRef::Kind::Record && p.mode == ParamMode::Value) {
            // A record passed by value is the routine's own copy.
            put(Instr{Op::CopyArray, uint16_t(s.index), uint16_t(s.index), 0});
        }
    }
    // An out parameter of a managed type (text, variant, dynamic array) starts
    // empty; the caller's old value is gone.
    for (size_t pi : outParams) {
        // Parameters occupy registers 0 .. n-1, so pi is also the out parameter's register. The
        // default is built in a temporary and stored through the reference, and then the temporary
        // is released.
        int t = allocReg();
        initVar(t, r.params[pi].type, r.params[pi].pos);
        put(Instr{Op::SetRef, uint16_t(pi), uint16_t(t), 0});
        fs.freeReg = t;
    }
    fs.firstTemp = fs.freeReg;
    // Result is a local named "result" after the parameters, reached by that name or, through
    // lookup, by the function's own name.
    if (r.isFunction) {
        Symbol s;
        s.kind = Symbol::Kind::Local;
        s.index = allocReg();
        s.depth = fs.depth;
        s.typeRef = &r.resultType;
        s.type = storeOf(r.resultType);
        f.resultReg = s.index;
        fs.names.insert(QStringLiteral("result"), s);
        f.locals.push_back(LocalInfo{QStringLiteral("Result"), uint16_t(s.index), s.type, false});
        fs.firstTemp = fs.freeReg;
        // Initialising Result belongs to the routine's entry, not to any statement.
        mStmtStart = false;
        initVar(s.index, r.resultType, r.pos);
    }
    // Nested routines see this routine's names; declare them before the body.
    for (auto& n : r.nested) {
        Symbol s;
        s.kind = Symbol::Kind::Routine;
        // Nested routines are declared one level deeper, in their parent's name table, so the
        // parent and, through the parent chain, each other can see them.
        s.index = declareRoutine(*n, info.unit, info.depth + 1);
        fs.names.insert(foldCase(n->name), s);
    }
    // Re-fetch: declareRoutine may have grown the function list.
    fs.fn = &mProg.functions[size_t(info.func)];
    declareLocals(r.consts, r.vars, r.types);
    fs.firstTemp = fs.freeReg;
    block(r.body.get());
    // Every Exit jumps to the final Return.
    for (int j : fs.exitJumps) patch(j, here());
    mLine = r.endPos.line ? r.endPos.line : mLine;
    put(Instr{Op::Return, 0, 0, 0});
    // Done only after the final Return exists, since the jumps are compared against it.
    returnInPlaceOfJumps(*fs.fn);
    fs.fn->endLine = mLine;
    // Nested routines compile after their parent so their outer registers are known.
    for (auto& n : r.nested) {
        Symbol s = fs.names.value(foldCase(n->name));
        // A copy, because compiling may add entries to mRoutines and move its elements.
        RoutineInfo copy = mRoutines[size_t(s.index)];
        compileRoutine(copy, &fs);
    }
    // The watch expression is compiled while this routine's state (names, registers) is still
    // live, as a function nested in it.
    if (mWatch && info.func == mWatch->inFunction) compileWatch(fs);
    mFs = saved;
    mLastLabel = savedLabel;
}

// The watch expression as a function nested in [owner]: its value in register 0.
void Compiler::compileWatch(FuncState& owner)
{
    // Compiled as a function one level deeper than the routine it is evaluated in, so its names
    // reach that routine's registers through GetOuter. mInWatch makes any undeclared name an error
    // instead of a new variable. compile() appends the function after all the others.
    Function fn;
    fn.name = QStringLiteral("(watch)");
    fn.unit = owner.fn->unit;
    fn.depth = owner.depth + 1;
    fn.isFunction = true;
    fn.basic = owner.fn->basic;
    FuncState ws;
    ws.fn = &fn;
    ws.parent = &owner;
    ws.depth = fn.depth;
    FuncState* saved = mFs;
    const int savedLabel = mLastLabel;
    const int savedLine = mLine;
    mFs = &ws;
    mLastLabel = 0;
    mInWatch = true;
    mLine = mWatch->expr->pos.line;
    // The result goes in register 0, the first one allocated in this fresh state.
    fn.resultReg = allocReg();
    ws.firstTemp = ws.freeReg;
    mStmtStart = true;
    exprTo(*mWatch->expr, fn.resultReg);
    put(Instr{Op::Return, 0, 0, 0});
    fn.endLine = mLine;
    mInWatch = false;
    mFs = saved;
    mLastLabel = savedLabel;
    mLine = savedLine;
    mWatchFn = std::move(fn);
}

// Builds the unit's main function. Each unit variable is built in a scratch register and stored
// with SetGlobal, then the constants that need code, then the unit's own statements. freeReg goes
// back to 0 after each one, so every initialiser reuses the same low registers.
void Compiler::compileUnitMain(uint16_t u)
{
    Unit& unit = *mUnits[u];
    mUnit = u;
    mProg.functions.emplace_back();
    int fi = int(mProg.functions.size()) - 1;
    mProg.unitMain[u] = fi;
    Function& f = mProg.functions.back();
    f.name = unit.name;
    f.unit = u;
    f.basic = unit.language == Language::Basic;
    FuncState fs;
    fs.fn = &f;
    mFs = &fs;
    mLastLabel = 0;
    mLine = unit.pos.line;
    mPos = unit.pos;
    // Unit-level variables start with their type's default, and their initial value.
    for (auto& v : unit.vars) {
        Symbol s = mUnitNames[u].value(foldCase(v.name));
        int t = allocReg();
        mLine = v.pos.line;
        initVar(t, v.type, v.pos);
        if (v.init) {
            exprTo(*v.init, t);
            convertIn(t, s.type);
        }
        if (!v.dims.empty() || v.dimmedArray) {
            int base = mFs->freeReg;
            for (auto& d : v.dims) exprTo(*d, allocReg());
            put(Instr{Op::ReDim, uint16_t(t), uint16_t(base), uint16_t(v.dims.size() | (v.dims.empty() ? 0 : kFixedArray))});
            mFs->freeReg = base;
        }
        put(Instr::withSbx(Op::SetGlobal, uint16_t(t), s.index));
        mFs->freeReg = 0;
    }
    for (auto& c : unit.consts) {
        Symbol s = mUnitNames[u].value(foldCase(c.name));
        // Only constants that became read-only globals in declareUnit need code; folded ones need
        // none.
        if (s.kind != Symbol::Kind::Global) continue;
        int t = allocReg();
        mLine = c.pos.line;
        initConst(c, t);
        put(Instr::withSbx(Op::SetGlobal, uint16_t(t), s.index));
        mFs->freeReg = 0;
    }
    fs.firstTemp = 0;
    block(unit.main.get());
    put(Instr{Op::Return, 0, 0, 0});
    if (mWatch && fi == mWatch->inFunction) compileWatch(fs);
    mFs = nullptr;
}

// Phases, in order: check uses clauses, find routines with var or out parameters and the calls
// that pass them variables, declare every unit (so any unit can call another's routines), compile
// unit-level routines, compile each unit's main code, add the watch function.
void Compiler::compile(int mainIndex)
{
    mUnitNames.resize(mUnits.size());
    mProg.unitMain.assign(mUnits.size(), -1);
    mProg.mainUnit = mainIndex;
    for (auto& u : mUnits) mProg.unitNames.push_back(u->name);
    // Uses clauses: a registered library, a unit of the project, or a standard name.
    static const char* const kStandard[] = {
        "classes", "sysutils", "forms", "dialogs", "controls", "stdctrls", "windows", "messages", "graphics",
        "extctrls", "comctrls", "menus", "buttons", "imglist", "system", "variants", "math", "strutils",
        "dateutils",
    };
    for (auto& u : mUnits) {
        for (auto& use : u->uses) {
            QString n = foldCase(use.name);
            bool ok = false;
            // A uses name passes if it is a standard unit name, a unit of the project, or a
            // library the engine has. The first name that fails stops compilation.
            for (const char* s : kStandard) ok = ok || n == QLatin1String(s);
            for (auto& other : mUnits) ok = ok || other->name.compare(use.name, Qt::CaseInsensitive) == 0;
            ok = ok || mEngine.library(use.name) != nullptr;
            if (!ok) {
                QString unitName = u->name;
                throw CompileFailure{Diagnostic{unitName, use.pos.line, use.pos.column,
                                                QStringLiteral("Unit not found: '%1'").arg(quoteText(use.name))}};
            }
        }
    }
    // Which calls hand a variable to a var parameter matters only when some routine
    // has one; most programs pass everything by value, and skip the walk.
    std::vector<Routine*> routines;
    for (auto& u : mUnits)
        for (auto& r : u->routines) routines.push_back(r.get());
    while (!routines.empty()) {
        Routine* r = routines.back();
        routines.pop_back();
        for (auto& n : r->nested) routines.push_back(n.get());
        for (const ParamDecl& p : r->params)
            if (p.mode == ParamMode::Var || p.mode == ParamMode::Out) mByRefRoutines.insert(foldCase(r->name));
    }
    if (!mByRefRoutines.isEmpty())
        for (auto& u : mUnits) noteReferenceArgs(*u);
    for (uint16_t u = 0; u < mUnits.size(); ++u) declareUnit(u);
    // Only unit-level routines are compiled here; compileRoutine compiles each routine's nested
    // routines itself, after the parent.
    for (size_t i = 0; i < mRoutines.size(); ++i) {
        if (mRoutines[i].depth != 0) continue;
        // mUnit decides lang() and which unit is searched first, so it must be the routine's own
        // unit.
        mUnit = mRoutines[i].unit;
        RoutineInfo copy = mRoutines[i];
        compileRoutine(copy, nullptr);
    }
    for (uint16_t u = 0; u < mUnits.size(); ++u) compileUnitMain(u);
    if (mWatch) {
        // A watch whose function index matched no compiled routine or unit main fails with this
        // message.
        if (!mWatchFn) throw CompileFailure{Diagnostic{QString(), 0, 0, QStringLiteral("No such routine to evaluate in")}};
        mWatch->func = int(mProg.functions.size());
        mProg.functions.push_back(std::move(*mWatchFn));
    }
}

// {===== Names

// The declared type of an expression where the declarations tell it (variables,
// their elements and fields, function results, typecasts, literals), else Variant.
// Operators whose result is a Boolean whatever their operands are.
static bool isComparison(BinaryOp op)
{
    // In and Is count as comparisons: their result is a Boolean whatever the operands are.
    switch (op) {
    case BinaryOp::Eq: case BinaryOp::Ne: case BinaryOp::Lt: case BinaryOp::Le: case BinaryOp::Gt:
    case BinaryOp::Ge: case BinaryOp::In: case BinaryOp::Is:
        return true;
    default:
        return false;
    }
}

// Only Pascal has declared types; in other languages every expression gets an empty TypeRef
// (Variant).
TypeRef Compiler::typeOf(Expr& e)
{
    using K = TypeRef::Kind;
    TypeRef none;
    if (lang() != Language::Pascal) return none;
    switch (e.kind) {
    case ExprKind::Literal: {
        TypeRef t;
        switch (e.value.kind()) {
        case ValueKind::Integer: t.kind = K::Integer; break;
        case ValueKind::Int64: t.kind = K::Int64; break;
        case ValueKind::Double: t.kind = K::Double; break;
        case ValueKind::Boolean: t.kind = K::Boolean; break;
        case ValueKind::String: t.kind = e.isCharLiteral ? K::Char : K::String; break;
        default: break;
        }
        return t;
    }
    case ExprKind::Name: {
        std::optional<Symbol> s = lookup(e.name, e.pos);
        if (!s) return none;
        if (s->kind == Symbol::Kind::Routine) {
            Routine& r = *mRoutines[size_t(s->index)].decl;
            // A routine named alone stands for its call, so the type is its result type, or
            // Variant for a procedure.
            return r.isFunction ? resolveType(r.resultType) : none;
        }
        if (s->typeRef) return resolveType(*s->typeRef);
        TypeRef t;
        switch (s->type) {
        case StoreType::Integer: t.kind = K::Integer; break;
        case StoreType::Char: t.kind = K::Char; break;
        case StoreType::Set: t.kind = K::Set; break;
        default:
            // A constant without a declared type gets the type of its value, as if it were written
            // as a literal.
            if (s->kind == Symbol::Kind::Const) {
                Expr lit(ExprKind::Literal, e.pos);
                lit.value = s->constValue;
                return typeOf(lit);
            }
            break;
        }
        return t;
    }
    case ExprKind::Index: {
        // obj.Prop[i] on something that is not a record is an indexed property read, whose type is
        // unknown.
        if (e.object->kind == ExprKind::Member && typeOf(*e.object->object).kind != K::Record) return none;
        TypeRef t = typeOf(*e.object);
        size_t dim = 0;
        for (size_t i = 0; i < e.args.size(); ++i) {
            // Indexing a string gives a Char; a further index then finds no array and gives
            // Variant.
            if (t.kind == K::String) {
                t = TypeRef{};
                t.kind = K::Char;
                continue;
            }
            if (t.kind != K::Array || !t.element) return none;
            // Each index consumes one dimension. With array[1..3, 1..4] of T, a[i] returns the
            // array type with the first bound removed, and a[i, j] reaches T.
            if (dim + 1 < t.bounds.size()) {
                ++dim;
                continue;
            }
            t = resolveType(*t.element);
            dim = 0;
        }
        if (dim > 0) {
            // Part of a multi-dimensional array's dimensions: the rest of the array.
            TypeRef rest = t;
            rest.bounds.erase(rest.bounds.begin(), rest.bounds.begin() + std::ptrdiff_t(dim));
            return rest;
        }
        return t;
    }
    case ExprKind::Member: {
        TypeRef t = typeOf(*e.object);
        if (t.kind != K::Record) return none;
        for (auto& f : t.fields)
            if (f.name.compare(e.name, Qt::CaseInsensitive) == 0) return resolveType(*f.type);
        return none;
    }
    case ExprKind::Call: {
        if (e.object->kind != ExprKind::Name) return none;
        QString key = foldCase(e.object->name);
        if (e.args.size() == 1) {
            // A cast with one argument has the type it casts to.
            if (auto cast = typeNamed(*e.object)) return resolveType(*cast);
            if (key == u"succ" || key == u"pred" || key == u"high" || key == u"low") {
                if (auto t = typeNamed(*e.args[0])) return resolveType(*t);
                TypeRef t = typeOf(*e.args[0]);
                if (key == u"high" || key == u"low") {
                    if (t.kind == K::Array) {
                        TypeRef i;
                        // High and Low of a static array give its index type (Char for
                        // array['a'..'z']); any other array gives Integer.
                        if (!t.bounds.empty() && t.bounds[0].indexType) return resolveType(*t.bounds[0].indexType);
                        i.kind = K::Integer;
                        return i;
                    }
                    if (!ordinalRange(t).ordinal) return none;
                }
                return t;
            }
            if (key == u"chr" || key == u"upcase") {
                TypeRef t;
                t.kind = K::Char;
                return t;
            }
            if (key == u"ord") {
                TypeRef t;
                t.kind = K::Integer;
                return t;
            }
        }
        std::optional<Symbol> s = lookup(e.object->name, e.pos);
        if (s && s->kind == Symbol::Kind::Routine) {
            // With overloads, the one the arguments select decides the type.
            int idx = s->overloads.size() > 1 ? pickOverload(*s, e.args, e.pos) : s->index;
            Routine& r = *mRoutines[size_t(idx)].decl;
            return r.isFunction ? resolveType(r.resultType) : none;
        }
        return none;
    }
    case ExprKind::SetLiteral: {
        TypeRef t;
        t.kind = K::Set;
        return t;
    }
    case ExprKind::Unary: {
        TypeRef t = typeOf(*e.object);
        if (e.unOp == UnaryOp::Not && (t.kind == K::Boolean || ordinalRange(t).ordinal)) return t;
        if (e.unOp != UnaryOp::Not && (t.kind == K::Double || t.kind == K::Int64)) return t;
        if (e.unOp != UnaryOp::Not && ordinalRange(t).ordinal) {
            TypeRef i;
            i.kind = K::Integer;
            return i;
        }
        return none;
    }
    case ExprKind::Binary: {
        // A left-leaning chain (a + b + c ..., generated tables of thousands of
        // terms) is walked with a list, not by recursion: it can be far deeper than
        // the stack.
        std::vector<Expr*> spine;
        // Descends the left spine until it reaches a comparison or a non-binary operand. A
        // comparison at the bottom counts as Boolean, and the types are then combined from the
        // bottom up.
        Expr* x = &e;
        while (x->kind == ExprKind::Binary && !isComparison(x->binOp)) {
            spine.push_back(x);
            x = x->object.get();
        }
        TypeRef t;
        if (x->kind == ExprKind::Binary) t.kind = K::Boolean;
        else t = typeOf(*x);
        for (size_t k = spine.size(); k-- > 0;)
            t = binaryTypeOf(*spine[k], t);
        return t;
    }
    default: return none;
    }
}

// The type of the result of [e], a binary operation that is no comparison, whose
// left operand has the type [a].
TypeRef Compiler::binaryTypeOf(Expr& e, const TypeRef& a)
{
    using K = TypeRef::Kind;
    TypeRef t;
    TypeRef b = typeOf(*e.right);
        // A set on either side makes the result a set.
        if (a.kind == K::Set || b.kind == K::Set) return a.kind == K::Set ? a : b;
        StoreType x = storeOf(a), y = storeOf(b);
        if (e.binOp == BinaryOp::Divide) {
            t.kind = K::Double;
            return t;
        }
        // A Double with an integer or another Double gives a Double, in either order.
        if ((x == StoreType::Double && (isIntegerType(y) || y == StoreType::Double))
            || (y == StoreType::Double && isIntegerType(x))) {
            t.kind = K::Double;
            return t;
        }
        // Only + joins two Strings or Chars into a String.
        if ((x == StoreType::String || x == StoreType::Char) && (y == StoreType::String || y == StoreType::Char)
            && e.binOp == BinaryOp::Add) {
            t.kind = K::String;
            return t;
        }
        if (x == StoreType::Boolean && y == StoreType::Boolean) {
            t.kind = K::Boolean;
            return t;
        }
        // Two integers give Integer, Int64 or Cardinal as integerResult decides; any other mix
        // gives Variant.
        if (isIntegerType(x) && isIntegerType(y)) t.kind = integerResult(x, y) == StoreType::Int64 ? K::Int64
                                                        : integerResult(x, y) == StoreType::Cardinal ? K::Cardinal
                                                                                                    : K::Integer;
        return t;
}

// The type Delphi computes an integer operation in: Integer for the types that fit,
// Cardinal for two unsigned operands of which one is Cardinal, else Int64.
StoreType Compiler::integerResult(StoreType a, StoreType b)
{
    // Examples: Byte + Word gives Integer; Cardinal + Word gives Cardinal; Cardinal + Integer
    // gives Int64, because Integer is signed; anything with Int64 gives Int64.
    auto unsignedType = [](StoreType t) { return t == StoreType::Byte || t == StoreType::Word || t == StoreType::Cardinal; };
    if (a == StoreType::Int64 || b == StoreType::Int64) return StoreType::Int64;
    if (a == StoreType::Cardinal || b == StoreType::Cardinal)
        return unsignedType(a) && unsignedType(b) ? StoreType::Cardinal : StoreType::Int64;
    return StoreType::Integer;
}

// Search order: the routine being compiled and its enclosing routines (innermost first), the
// current unit, the other units in order, the engine's global members, then True and False, and
// for Basic Empty, Null and Nothing. The first hit wins, so a script name hides a library name.
std::optional<Symbol> Compiler::lookup(const QString& name, SourcePos p)
{
    (void)p;
    QString key = foldCase(name);
    for (FuncState* fs = mFs; fs; fs = fs->parent) {
        auto it = fs->names.find(key);
        if (it != fs->names.end()) return *it;
        // Inside a function, its own name stands for its result.
        if (fs->routine && fs->routine->isFunction && fs->routine->name.compare(name, Qt::CaseInsensitive) == 0
            && fs == mFs) {
            auto r = fs->names.find(QStringLiteral("result"));
            if (r != fs->names.end()) {
                Symbol s = *r;
                s.kind = Symbol::Kind::Local;
                // The Boolean mark travels in constValue, which a Local does not otherwise use.
                s.constValue = Value(true);   // marks "the function's own name"
                return s;
            }
        }
    }
    auto it = mUnitNames[mUnit].find(key);
    if (it != mUnitNames[mUnit].end()) return *it;
    for (size_t u = 0; u < mUnitNames.size(); ++u) {
        if (u == mUnit) continue;
        auto jt = mUnitNames[u].find(key);
        if (jt != mUnitNames[u].end()) return *jt;
    }
    if (auto m = mEngine.findGlobalMember(name, lang())) {
        Symbol s;
        s.kind = Symbol::Kind::Native;
        s.native = *m;
        return s;
    }
    if (key == u"true" || key == u"false") {
        Symbol s;
        s.kind = Symbol::Kind::Const;
        s.constValue = Value(key == u"true");
        return s;
    }
    if (lang() == Language::Basic && (key == u"empty" || key == u"null" || key == u"nothing")) {
        Symbol s;
        s.kind = Symbol::Kind::Const;
        s.constValue = key == u"empty" ? Value() : key == u"null" ? Value::null() : Value::nil();
        return s;
    }
    return std::nullopt;
}

// Edit distance with adjacent transpositions (SetLien -> SetLine is one edit),
// case-insensitive; stops early beyond [limit].
static int nameDistance(const QString& a, const QString& b, int limit)
{
    // Optimal string alignment distance over lower-cased characters. Lengths differing by more
    // than limit return limit + 1 at once; otherwise the whole table is filled. "SetLien" to
    // "SetLine" swaps two neighbours: distance 1.
    const int n = int(a.size()), m = int(b.size());
    if (std::abs(n - m) > limit) return limit + 1;
    std::vector<std::vector<int>> d(size_t(n + 1), std::vector<int>(size_t(m + 1)));
    for (int i = 0; i <= n; ++i) d[size_t(i)][0] = i;
    for (int j = 0; j <= m; ++j) d[0][size_t(j)] = j;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= m; ++j) {
            int cost = a[i - 1].toLower() == b[j - 1].toLower() ? 0 : 1;
            int v = std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1, d[size_t(i - 1)][size_t(j - 1)] + cost});
            if (i > 1 && j > 1 && a[i - 1].toLower() == b[j - 2].toLower() && a[i - 2].toLower() == b[j - 1].toLower())
                v = std::min(v, d[size_t(i - 2)][size_t(j - 2)] + 1);
            d[size_t(i)][size_t(j)] = v;
        }
    }
    return d[size_t(n)][size_t(m)];
}

void Compiler::failUnknownCall(const QString& name, SourcePos p)
{
    // Every name the call could have meant: this routine's and its parents', the
    // units', and the libraries' and standard routines' reachable by plain name.
    QStringList known;
    for (FuncState* fs = mFs; fs; fs = fs->parent) {
        for (auto it = fs->names.begin(); it != fs->names.end(); ++it) {
            // Locals come only from routine frames; unit-level variables are globals, listed
            // below.
            if (it->kind == Symbol::Kind::Local && fs->routine) {
                for (const LocalInfo& l : fs->fn->locals)
                    if (foldCase(l.name) == it.key()) known << l.name;
            }
        }
    }
    for (const RoutineInfo& r : mRoutines) known << r.decl->name;
    for (const GlobalInfo& g : mProg.globals) known << g.name;
    for (const Engine::GlobalMember& m : mEngine.globalMembers(lang()))
        known << (m.method ? m.method->name : m.prop->name);
    // The allowed distance grows with the name's length: 1 edit for up to 3 characters, 2 for up
    // to 6, 3 for longer names.
    const int limit = name.size() <= 3 ? 1 : name.size() <= 6 ? 2 : 3;
    std::vector<std::pair<int, QString>> close;
    QSet<QString> seen;
    for (const QString& k : known) {
        QString key = k.toLower();
        // Names are compared case-insensitively, so the same name found twice is counted once.
        if (seen.contains(key)) continue;
        seen.insert(key);
        int dist = nameDistance(name, k, limit);
        if (dist <= limit) close.emplace_back(dist, k);
    }
    // The stable sort keeps the search order among equal distances, and at most three names of the
    // smallest distance are suggested.
    std::stable_sort(close.begin(), close.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    QString msg = QStringLiteral("Undeclared identifier: '%1'").arg(name);
    if (!close.empty()) {
        QStringList best;
        for (size_t i = 0; i < close.size() && i < 3 && close[i].first == close[0].first; ++i) best << close[i].second;
        msg += QStringLiteral("; did you mean %1?").arg(best.join(QStringLiteral(" or ")));
    }
    fail(p, msg);
}

Symbol Compiler::resolve(const QString& name, SourcePos p, bool forWrite)
{
    (void)forWrite;
    // Without Option Explicit, an unknown name creates a Variant variable (a local inside a
    // routine, a global at unit level), which later uses find.
    if (auto s = lookup(name, p)) return *s;
    if (explicitOn())
        fail(p, QStringLiteral("Undeclared identifier: '%1'").arg(quoteText(name)));
    // Option Explicit off: the name becomes a variant variable of the routine (or a
    // global at unit level) from here on.
    Symbol s;
    if (mFs->routine) {
        s.kind = Symbol::Kind::Local;
        s.depth = mFs->depth;
        // Implicit locals take a register below the temporaries: shift is not possible
        // mid-routine, so give them a fresh register and reserve it for the routine.
        s.index = allocReg();
        // firstTemp moves past the new register, so later temporaries stay clear of it.
        mFs->firstTemp = mFs->freeReg;
        mFs->fn->locals.push_back(LocalInfo{name, uint16_t(s.index), StoreType::Variant, false});
        mFs->names.insert(foldCase(name), s);
    } else {
        s.kind = Symbol::Kind::Global;
        s.index = int(mProg.globals.size());
        mProg.globals.push_back(GlobalInfo{name, mUnit, StoreType::Variant});
        mUnitNames[mUnit].insert(foldCase(name), s);
    }
    return s;
}

// {===== Expressions

int Compiler::exprTo(Expr& e, int dest)
{
    // Always leaves the value in dest, adding a Move when the expression ended elsewhere.
    int r = expr(e, dest);
    if (r != dest) put(Instr{Op::Move, uint16_t(dest), uint16_t(r), 0});
    return dest;
}

// Every expression leaves the temporaries it used free again: only its result
// register (when it is a fresh temporary) stays allocated.
int Compiler::expr(Expr& e, int dest)
{
    // With a dest, every temporary is released (freeReg returns to mark). Without one, freeReg
    // ends one past the result: with mark 5 and a result in 7, freeReg becomes 8. A result below
    // mark, which is a local's own register, keeps nothing reserved.
    int mark = mFs->freeReg;
    int r = exprImpl(e, dest);
    if (dest >= 0 && r != dest) {
        put(Instr{Op::Move, uint16_t(dest), uint16_t(r), 0});
        r = dest;
    }
    if (dest >= 0 || r < mark) mFs->freeReg = mark;
    else mFs->freeReg = std::max(mark, r + 1);
    return r;
}

int Compiler::exprImpl(Expr& e, int dest)
{
    // Counts toward the depth limit shared with stmt and resolveType. The guard lowers the count
    // on every exit, including a thrown failure.
    if (++mNesting > 1000) fail(e.pos, QStringLiteral("Expression too complex"));
    struct Guard {
        int& n;
        ~Guard() { --n; }
    } guard{mNesting};
    mPos = e.pos;
    switch (e.kind) {
    case ExprKind::Literal: {
        int r = dest >= 0 ? dest : allocReg();
        const Value& v = e.value;
        // Only a plain Integer uses LoadInt; an Integer with a subtype goes through the constant
        // table, which keeps the subtype.
        if (v.kind() == ValueKind::Integer && v.sub() == SubType::None) put(Instr::withSbx(Op::LoadInt, uint16_t(r), v.rawInt()));
        else if (v.kind() == ValueKind::Boolean) put(Instr{Op::LoadBool, uint16_t(r), uint16_t(v.rawBool()), 0});
        else put(Instr::withSbx(Op::LoadK, uint16_t(r), constant(v)));
        mLastType = typeOfValue(v);
        return r;
    }
    case ExprKind::Nil: {
        int r = dest >= 0 ? dest : allocReg();
        put(Instr{Op::LoadNil, uint16_t(r), 0, 0});
        mLastType = StoreType::Object;
        return r;
    }
    case ExprKind::Name: return nameValue(e, dest);
    case ExprKind::Member: {
        // Class.Member (TStringList.Create) goes to the class's native method.
        if (e.object->kind == ExprKind::Name && !lookup(e.object->name, e.pos)) {
            if (ClassRecord* cls = mEngine.findClass(e.object->name)) {
                std::vector<ExprPtr> none;
                Engine::GlobalMember m;
                m.method = cls->findMethod(e.name);
                m.prop = m.method ? nullptr : cls->findProp(e.name);
                m.owner = cls->name();
                m.self = mEngine.classReference(cls);
                if (!m.method && !m.prop)
                    fail(e.pos, QStringLiteral("Undeclared identifier: '%1'").arg(quoteText(e.name)));
                return callNative(m, e.name, none, dest, e.pos);
            }
        }
        TypeRef ot = typeOf(*e.object);
        // Records are arrays at run time, so reading a field is a GetIndex with the field's
        // position as a constant.
        if (ot.kind == TypeRef::Kind::Record) {
            // A record field: an element of the record's field list.
            int f = fieldIndex(ot, e.name, e.pos);
            int base = expr(*e.object);
            // The base register is reused when it is a temporary.
            int r = dest >= 0 ? dest : isTemp(base) ? base : allocReg();
            put(Instr{Op::GetIndex, uint16_t(r), uint16_t(base), uint16_t(kConstBit | constant(Value(int32_t(f))))});
            mLastType = storeOf(*ot.fields[size_t(f)].type);
            return r;
        }
        // Any other member is a property read by name, resolved at run time.
        int base = allocReg();
        exprTo(*e.object, base);
        int r = dest >= 0 ? dest : base;
        put(Instr{Op::GetProp, uint16_t(r), uint16_t(base), uint16_t(constant(Value(e.name)))});
        mLastType = StoreType::Variant;
        return r;
    }
    case ExprKind::Index: return indexValue(e, dest);
    case ExprKind::Call: return callExpr(e, *e.object, e.args, dest, e.pos);
    case ExprKind::Unary: {
        if (e.unOp == UnaryOp::Plus) return expr(*e.object, dest);
        // The operand's temporaries are released before the result register is chosen, so the
        // result may reuse the operand's register.
        int mark = mFs->freeReg;
        int b = rk(*e.object);
        StoreType t = mLastType;
        mFs->freeReg = mark;
        int r = dest >= 0 ? dest : allocReg();
        put(Instr{e.unOp == UnaryOp::Neg ? Op::Neg : Op::Not, uint16_t(r), uint16_t(b), 0});
        mLastType = e.unOp == UnaryOp::Not && t == StoreType::Boolean ? StoreType::Boolean
                    : e.unOp == UnaryOp::Neg && t == StoreType::Double ? StoreType::Double
                                                                        : StoreType::Variant;
        // Signed types keep the raw result; Byte, Word and Cardinal are converted back to their
        // own range.
        if (e.unOp == UnaryOp::Not && isIntegerType(t)) {
            // `not` keeps its operand's type: not of a Byte 5 is the Byte 250.
            if (t == StoreType::Byte || t == StoreType::Word || t == StoreType::Cardinal)
                put(Instr{Op::Conv, uint16_t(r), uint16_t(t), 0});
            mLastType = t;
        }
        return r;
    }
    case ExprKind::Binary: return binary(e, dest);
    case ExprKind::SetLiteral: return setLiteral(e, dest);
    case ExprKind::Aggregate: fail(e.pos, QStringLiteral("A parenthesised list is only allowed as a typed constant's value"));
    }
    fail(e.pos, QStringLiteral("Expression expected"));
}

int Compiler::setLiteral(Expr& e, int dest)
{
    // Outside `in`, a bracket list is an open array (Format's arguments).
    int r = dest >= 0 && isTemp(dest) ? dest : allocReg();
    put(Instr{Op::NewArray, uint16_t(r), uint16_t(kConstBit | constant(Value(int32_t(0)))),
               uint16_t(kConstBit | constant(Value(int32_t(int(e.args.size()) - 1))))});
    for (size_t i = 0; i < e.args.size(); ++i) {
        int mark = mFs->freeReg;
        int v = rk(*e.args[i]);
        put(Instr{Op::SetIndex, uint16_t(r), uint16_t(kConstBit | constant(Value(int32_t(i)))), uint16_t(v)});
        mFs->freeReg = mark;
    }
    mLastType = StoreType::Array;
    if (dest >= 0 && r != dest) put(Instr{Op::Move, uint16_t(dest), uint16_t(r), 0});
    return dest >= 0 ? dest : r;
}

int Compiler::nameValue(Expr& e, int dest)
{
    Symbol s = resolve(e.name, e.pos, false);
    switch (s.kind) {
    case Symbol::Kind::Local:
        // A parameterless function's own name reads Result; in a function with parameters, the
        // bare name is a call of the function.
        if (s.constValue.kind() == ValueKind::Boolean && lang() == Language::Pascal && mFs->routine
            && !mFs->routine->params.empty()) {
            // Pascal: a function's own name in an expression calls it again.
            std::vector<ExprPtr> none;
            for (size_t i = 0; i < mRoutines.size(); ++i)
                if (mRoutines[i].decl == mFs->routine) return callRoutine(int(i), none, dest, e.pos);
        }
        mLastType = s.type;
        // A variable of an enclosing routine is read with GetOuter, b being how many levels up; a
        // by-reference one is then followed to its variable.
        if (s.depth != mFs->depth) {
            int r = dest >= 0 ? dest : allocReg();
            put(Instr{Op::GetOuter, uint16_t(r), uint16_t(mFs->depth - s.depth), uint16_t(s.index)});
            if (s.byRef) put(Instr{Op::GetRef, uint16_t(r), uint16_t(r), 0});
            return r;
        }
        if (s.byRef) {
            int r = dest >= 0 ? dest : allocReg();
            put(Instr{Op::GetRef, uint16_t(r), uint16_t(s.index), 0});
            return r;
        }
        // A local of this routine is its own register, so no instruction is needed unless a
        // different dest is asked for.
        if (dest >= 0 && dest != s.index) put(Instr{Op::Move, uint16_t(dest), uint16_t(s.index), 0});
        return dest >= 0 ? dest : s.index;
    case Symbol::Kind::Global: {
        int r = dest >= 0 ? dest : allocReg();
        put(Instr::withSbx(Op::GetGlobal, uint16_t(r), s.index));
        mLastType = mProg.globals[size_t(s.index)].type;
        return r;
    }
    // A constant compiles as if its value had been written as a literal.
    case Symbol::Kind::Const: {
        Expr lit(ExprKind::Literal, e.pos);
        lit.value = s.constValue;
        return expr(lit, dest);
    }
    case Symbol::Kind::Routine: {
        std::vector<ExprPtr> none;
        // A routine named alone is called with no arguments.
        return callRoutine(s.overloads.size() > 1 ? pickOverload(s, none, e.pos) : s.index, none, dest, e.pos);
    }
    case Symbol::Kind::Native: {
        std::vector<ExprPtr> none;
        return callNative(s.native, e.name, none, dest, e.pos);
    }
    }
    return dest;
}

int Compiler::indexValue(Expr& e, int dest)
{
    if (e.object->kind == ExprKind::Member && typeOf(*e.object->object).kind != TypeRef::Kind::Record) {
        // obj.Prop[i, j]: an indexed property read.
        Expr& m = *e.object;
        // The object goes in base and the indexes after it; GetPropIdx leaves the result in base.
        int base = allocReg();
        exprTo(*m.object, base);
        for (auto& a : e.args) exprTo(*a, allocReg());
        put(Instr{Op::GetPropIdx, uint16_t(base), uint16_t(constant(Value(m.name))), uint16_t(e.args.size())});
        mFs->freeReg = base + 1;
        mLastType = StoreType::Variant;
        if (dest >= 0) {
            put(Instr{Op::Move, uint16_t(dest), uint16_t(base), 0});
            return dest;
        }
        return base;
    }
    // Each index applies GetIndex to the previous result, and a temporary container is overwritten
    // in place.
    int obj = expr(*e.object);
    StoreType objType = mLastType;
    int r = obj;
    for (size_t i = 0; i < e.args.size(); ++i) {
        int mark = mFs->freeReg;
        int idx = indexOperand(*e.args[i]);
        mFs->freeReg = mark;
        int out = (i + 1 == e.args.size() && dest >= 0) ? dest : (isTemp(r) ? r : allocReg());
        put(Instr{Op::GetIndex, uint16_t(out), uint16_t(r), uint16_t(idx)});
        r = out;
    }
    // In Pascal, indexing a string once gives a Char and elements of declared arrays take the
    // element type; everything else is Variant.
    mLastType = objType == StoreType::String ? StoreType::String : StoreType::Variant;
    if (lang() == Language::Pascal && objType == StoreType::String && e.args.size() == 1) mLastType = StoreType::Char;
    if (lang() == Language::Pascal && objType != StoreType::String) {
        StoreType et = storeOf(typeOf(e));
        if (et != StoreType::Variant) mLastType = et;
    }
    return r;
}

// Register layout: base holds the result, and argument i goes in base + 1 + i, which become the
// callee's parameter registers. Missing trailing arguments take the parameter defaults, and every
// argument is converted to its parameter's type before the Call.
int Compiler::callRoutine(int routine, std::vector<ExprPtr>& args, int dest, SourcePos p)
{
    RoutineInfo info = mRoutines[size_t(routine)];
    Routine& r = *info.decl;
    size_t required = 0;
    for (auto& prm : r.params)
        if (!prm.defaultValue) ++required;
    if (args.size() < required) fail(p, QStringLiteral("Not enough actual parameters"));
    if (args.size() > r.params.size()) fail(p, QStringLiteral("Too many actual parameters"));
    int base = allocReg();
    // Arguments that name no variable of their own (a property, a typed string's
    // character) are copied in and stored back after the call.
    std::vector<size_t> copyBack, openBack;
    for (size_t i = 0; i < r.params.size(); ++i) {
        int reg = allocReg();
        ParamDecl& prm = r.params[i];
        StoreType t = storeOf(prm.type);
        if (i < args.size()) {
            bool byRef = prm.mode == ParamMode::Var || prm.mode == ParamMode::Out;
            Expr& a = *args[i];
            if (byRef && lang() == Language::Pascal) {
                // Pascal rejects a literal or an operator expression for a var or out parameter.
                if (a.kind == ExprKind::Literal || a.kind == ExprKind::Binary || a.kind == ExprKind::Unary)
                    fail(a.pos, QStringLiteral("Variable identifier expected"));
            }
            // A static array whose first bound is not 0 is passed to a var open array as a copy
            // counting from 0. After the call its elements are copied back into the original
            // (CopyArray mode 3).
            if (byRef && prm.type.kind == TypeRef::Kind::Array && prm.type.bounds.empty() && staticLowOf(a) != 0) {
                // A var open array counts from 0: a static array with other bounds
                // goes in as a copy counting from 0, its elements copied back after.
                exprTo(a, reg);
                put(Instr{Op::CopyArray, uint16_t(reg), uint16_t(reg), 1});
                openBack.push_back(i);
                continue;
            }
            // When no reference can be made, an element or member argument is copied in and stored
            // back after the call. A native property is copied back always in Pascal, and in Basic
            // only when it has a setter.
            if (byRef && takesReference(r, i)) {
                if (passReference(a, reg, t)) continue;
                std::optional<Symbol> v = a.kind == ExprKind::Name ? lookup(a.name, a.pos) : std::nullopt;
                // A Basic named constant (vbCr, a read-only property) passes its value.
                if (a.kind == ExprKind::Member || a.kind == ExprKind::Index
                    || (v && v->kind == Symbol::Kind::Native && v->native.prop
                        && (lang() != Language::Basic || v->native.prop->setter)))
                    copyBack.push_back(i);
            }
            if (storeOf(prm.type) == StoreType::Set) setExpr(a, reg);
            else exprTo(a, reg);
        } else {
            exprTo(*prm.defaultValue, reg);
        }
        convertIn(reg, t);
    }
    mLine = p.line;
    // The call's own line is stamped on the Call, not the last argument's line.
    put(Instr{Op::Call, uint16_t(base), uint16_t(info.func), uint16_t(r.params.size())});
    // Copy-back arguments are stored from their parameter registers, which hold what the callee
    // left there.
    for (size_t i : copyBack) storeReg(*args[i], base + 1 + int(i));
    for (size_t i : openBack) {
        int mark = mFs->freeReg;
        int orig = expr(*args[i]);
        put(Instr{Op::CopyArray, uint16_t(orig), uint16_t(base + 1 + int(i)), 3});
        mFs->freeReg = mark;
    }
    // The arguments are released; only the result register stays reserved.
    mFs->freeReg = base + 1;
    mLastType = r.isFunction ? storeOf(r.resultType) : StoreType::Variant;
    if (dest >= 0 && dest != base) {
        put(Instr{Op::Move, uint16_t(dest), uint16_t(base), 0});
        mFs->freeReg = base;
        return dest;
    }
    return base;
}

// Whether evaluating [e] may call a routine (and so must happen only once).
bool Compiler::callsSomething(Expr& e)
{
    // A member may be a property whose read runs code, so it counts as a call.
    if (e.kind == ExprKind::Call || e.kind == ExprKind::Member) return true;
    if (e.kind == ExprKind::Name) {
        std::optional<Symbol> s = lookup(e.name, e.pos);
        return s && (s->kind == Symbol::Kind::Routine || s->kind == Symbol::Kind::Native
                     || (s->kind == Symbol::Kind::Local && s->constValue.kind() == ValueKind::Boolean));
    }
    if (e.object && callsSomething(*e.object)) return true;
    if (e.right && callsSomething(*e.right)) return true;
    for (auto& a : e.args)
        if (a && callsSomething(*a)) return true;
    return false;
}

// The first low bound of the static array variable [a] names; 0 for anything else.
int64_t Compiler::staticLowOf(Expr& a)
{
    // Only a named variable with a declared static array type can have a low bound other than 0
    // here.
    if (a.kind != ExprKind::Name) return 0;
    std::optional<Symbol> s = lookup(a.name, a.pos);
    if (!s || !s->typeRef || (s->kind != Symbol::Kind::Local && s->kind != Symbol::Kind::Global)) return 0;
    TypeRef t = resolveType(*s->typeRef);
    return t.kind == TypeRef::Kind::Array && !t.bounds.empty() ? t.bounds.front().low : 0;
}

// Puts a reference to the variable [a] names in [reg] and returns true; false when
// [a] is no variable (a Basic expression, constant or function call: the callee
// gets the value) or has none of its own (a property, a character of a typed
// string: the caller copies it back).
bool Compiler::passReference(Expr& a, int reg, StoreType paramType)
{
    // An element's containers are read now, so the element chosen is fixed before the call runs.
    mPos = a.pos;
    std::vector<ExprPtr>* indices = nullptr;
    Expr* base = &a;
    if (a.kind == ExprKind::Index) {
        if (a.object->kind == ExprKind::Member) return false;
        base = a.object.get();
        indices = &a.args;
    } else if (a.kind == ExprKind::Call) {
        // Basic a(i): an element when a is a variable, else a call.
        if (a.object->kind != ExprKind::Name || a.args.empty()) return false;
        std::optional<Symbol> v = lookup(a.object->name, a.pos);
        if (!v || (v->kind != Symbol::Kind::Local && v->kind != Symbol::Kind::Global)
            || v->constValue.kind() == ValueKind::Boolean)
            return false;
        base = a.object.get();
        indices = &a.args;
    } else if (a.kind != ExprKind::Name) {
        return false;
    }
    if (!indices) {
        Symbol s = resolve(a.name, a.pos, true);
        if (s.kind == Symbol::Kind::Local && s.constValue.kind() == ValueKind::Boolean) return false;   // a function's own name
        if (s.kind == Symbol::Kind::Local || s.kind == Symbol::Kind::Global) {
            StoreType vt = s.kind == Symbol::Kind::Global ? mProg.globals[size_t(s.index)].type : s.type;
            // Pascal requires the variable's type to equal the parameter's, unless either side is
            // Variant or an array.
            if (lang() == Language::Pascal && vt != paramType && vt != StoreType::Variant && paramType != StoreType::Variant
                && vt != StoreType::Array && paramType != StoreType::Array)
                fail(a.pos, QStringLiteral("Types of actual and formal var parameters must be identical"));
        }
        switch (s.kind) {
        case Symbol::Kind::Local:
            if (s.depth != mFs->depth)
                put(Instr{Op::RefOuter, uint16_t(reg), uint16_t(mFs->depth - s.depth), uint16_t(s.index)});
            else
                put(Instr{Op::RefReg, uint16_t(reg), uint16_t(s.index), 0});
            return true;
        case Symbol::Kind::Global: put(Instr::withSbx(Op::RefGlobal, uint16_t(reg), s.index)); return true;
        case Symbol::Kind::Native:
            if (s.native.prop) return false;   // a library property: copied back
            [[fallthrough]];
        default:
            if (lang() == Language::Pascal) fail(a.pos, QStringLiteral("Variable identifier expected"));
            return false;
        }
    }
    // An element: the containers are walked now, and the last index chosen now.
    int mark = mFs->freeReg;
    int container = expr(*base);
    StoreType ct = mLastType;
    // One index into a string names a character, which has no variable of its own, so the caller
    // copies it back.
    if (ct == StoreType::String && indices->size() == 1) {
        mFs->freeReg = mark;
        return false;
    }
    // Every index but the last is applied now, and the last is taken as a reference.
    for (size_t i = 0; i + 1 < indices->size(); ++i) {
        int m2 = mFs->freeReg;
        int idx = rk(*(*indices)[i]);
        mFs->freeReg = m2;
        int out = isTemp(container) ? container : allocReg();
        put(Instr{Op::GetIndex, uint16_t(out), uint16_t(container), uint16_t(idx)});
        container = out;
    }
    int idx = rk(*indices->back());
    put(Instr{Op::RefIndex, uint16_t(reg), uint16_t(container), uint16_t(idx)});
    mFs->freeReg = mark;
    return true;
}

// Each call site gets its own NativeSite entry, whose index is CallNative's b operand. Arguments
// go in base + 1 + i as in a routine call. Arguments that the method's hints mark by-reference are
// stored back into their variables after the call.
int Compiler::callNative(const Engine::GlobalMember& m, const QString& name, std::vector<ExprPtr>& args, int dest,
                         SourcePos p)
{
    NativeSite site;
    site.owner = m.owner;
    site.name = name;
    site.method = m.method;
    site.prop = m.prop;
    site.self = m.self;
    std::vector<ParamHint> hints;
    if (m.method) {
        hints = m.method->hints;
        if (!m.method->varArgs) {
            int maxArgs = m.method->argCount;
            int minArgs = maxArgs - m.method->defArgCount;
            // Basic checks the count when the call runs (VBScript's error 450).
            if (int(args.size()) < minArgs && lang() != Language::Basic) fail(p, QStringLiteral("Not enough actual parameters"));
            if (int(args.size()) > maxArgs && lang() != Language::Basic) fail(p, QStringLiteral("Too many actual parameters"));
        }
    } else if (m.prop) {
        // A property takes exactly its index count as arguments: an Items property with one index
        // needs one.
        if (int(args.size()) != m.prop->indexCount)
            fail(p, m.prop->indexCount ? QStringLiteral("Not enough actual parameters")
                                       : QStringLiteral("Too many actual parameters"));
    }
    for (size_t i = 0; i < hints.size() && i < args.size(); ++i)
        if (hints[i].byRef) site.byRefArgs.push_back(uint8_t(i));
    mProg.natives.push_back(site);
    int siteIndex = int(mProg.natives.size()) - 1;
    // The site index travels in a 16-bit operand.
    if (siteIndex > 0xffff) fail(p, QStringLiteral("Program too large"));
    int base = allocReg();
    for (auto& a : args) exprTo(*a, allocReg());
    mLine = p.line;
    put(Instr{Op::CallNative, uint16_t(base), uint16_t(siteIndex), uint16_t(args.size())});
    for (uint8_t i : site.byRefArgs) {
        Expr& a = *args[i];
        // SetLength(a, n) on a typed dynamic array: FillEmpty gives the new Empty elements their
        // element type's default before the array is stored back.
        if (a.kind == ExprKind::Name && i == 0 && name.compare(QLatin1String("SetLength"), Qt::CaseInsensitive) == 0) {
            // A typed dynamic array's new elements start as its element type's default.
            std::optional<Symbol> v = lookup(a.name, a.pos);
            if (v && v->typeRef) {
                TypeRef t = resolveType(*v->typeRef);
                if (t.kind == TypeRef::Kind::Array && t.element) {
                    TypeRef el = resolveType(*t.element);
                    int levels = 0;   // arrays inside the elements (array of array of T: 1)
                    while (el.kind == TypeRef::Kind::Array && el.element) {
                        el = resolveType(*el.element);
                        ++levels;
                    }
                    StoreType st = storeOf(el);
                    // Record elements start as copies of a prototype record: K[(c >> 4) - 1].
                    int proto = el.kind == TypeRef::Kind::Record ? constant(defaultValue(el)) + 1 : 0;
                    if (proto >= 4096 || levels > 15) fail(a.pos, QStringLiteral("Routine too large"));
                    if (st != StoreType::Variant || levels > 0)
                        put(Instr{Op::FillEmpty, uint16_t(base + 1), uint16_t(st), uint16_t(levels | (proto << 4))});
                }
            }
        }
        // Only names, elements and members can take a value back; Pascal rejects any other
        // argument here.
        if (a.kind == ExprKind::Name || a.kind == ExprKind::Index || a.kind == ExprKind::Member)
            storeReg(a, base + 1 + i);
        else if (lang() == Language::Pascal)
            fail(a.pos, QStringLiteral("Variable identifier expected"));
    }
    mFs->freeReg = base + 1;
    mLastType = StoreType::Variant;
    if (dest >= 0 && dest != base) {
        put(Instr{Op::Move, uint16_t(dest), uint16_t(base), 0});
        mFs->freeReg = base;
        return dest;
    }
    return base;
}

const MethodDef* Compiler::declaredMethod(Expr& object, const QString& name)
{
    if (object.kind != ExprKind::Name) return nullptr;
    std::optional<Symbol> v = lookup(object.name, object.pos);
    if (!v || !v->typeRef) return nullptr;
    TypeRef t = resolveType(*v->typeRef);
    if (t.kind != TypeRef::Kind::Object) return nullptr;
    ClassRecord* cls = mEngine.findClass(t.name);
    return cls ? cls->findMethod(name) : nullptr;
}

int Compiler::callExpr(Expr& e, Expr& callee, std::vector<ExprPtr>& args, int dest, SourcePos p)
{
    if (callee.kind == ExprKind::Name) {
        QString key = foldCase(callee.name);
        // Addr(Routine) (Pascal, also written @Routine) and GetRef("Routine") (Basic):
        // a reference to a routine of the script.
        if (((key == u"addr" && lang() == Language::Pascal) || (key == u"getref" && lang() == Language::Basic))
            && !lookup(callee.name, p)) {
            if (args.size() != 1)
                fail(p, QStringLiteral("Wrong number of parameters specified for call to \"%1\"").arg(quoteText(callee.name)));
            Expr& a = *args[0];
            // Basic GetRef of anything but a string literal passes the text through unchecked.
            if (lang() == Language::Basic && !(a.kind == ExprKind::Literal && a.value.isString())) {
                // A name computed at run time: the text itself; whoever takes it checks it.
                return expr(a, dest);
            }
            // Otherwise the reference becomes the string literal "Unit.Routine", checked now.
            Expr ref(ExprKind::Literal, a.pos);
            if (lang() == Language::Basic) {
                Expr name(ExprKind::Name, a.pos);
                name.name = a.value.toString();
                ref.value = Value(*routineReference(name, true));
            } else {
                ref.value = Value(*routineReference(a, true));
            }
            return expr(ref, dest);
        }
        // Inc / Dec on a variable compile to an add and a store.
        if (key == u"writeln" || key == u"write") {
            // Pascal writes each argument as soon as it is evaluated, so output of
            // routines called by later arguments comes after the earlier ones.
            std::optional<Symbol> w = lookup(callee.name, p);
            // A standard variadic Write or WriteLn with several arguments becomes one Write call
            // per argument, so each argument is written as soon as it is evaluated. WriteLn then
            // calls WriteLn with no arguments.
            if (w && w->kind == Symbol::Kind::Native && w->native.owner.isEmpty() && w->native.method
                && w->native.method->varArgs && args.size() > 1) {
                std::optional<Symbol> single = lookup(QStringLiteral("Write"), p);
                for (auto& a : args) {
                    std::vector<ExprPtr> one;
                    one.push_back(std::move(a));
                    callNative(single->native, QStringLiteral("Write"), one, -1, p);
                    // Each argument is moved back into args after its call, leaving the tree as it
                    // was.
                    a = std::move(one[0]);
                }
                std::vector<ExprPtr> none;
                if (key == u"writeln") return callNative(w->native, callee.name, none, dest, p);
                // Write yields no value, but a register is still returned.
                return dest >= 0 ? dest : allocReg();
            }
        }
        if (lang() == Language::Pascal) {
            bool done = false;
            int r = ordinalBuiltin(key, callee, args, dest, p, done);
            if (done) return r;
        }
        std::optional<Symbol> own = (key == u"inc" || key == u"dec") ? lookup(callee.name, p) : std::nullopt;
        // Inc and Dec are compiled inline unless a script routine of that name hides them.
        if ((key == u"inc" || key == u"dec") && (!own || own->kind == Symbol::Kind::Native)) {
            if (args.empty() || args.size() > 2) fail(p, QStringLiteral("Wrong number of parameters specified for call to \"%1\"").arg(quoteText(callee.name)));
            int mark = mFs->freeReg;
            // Inc(a[f()]) must evaluate f() once, so the element is taken by reference, read,
            // changed and written back through the reference.
            if (args[0]->kind == ExprKind::Index && callsSomething(*args[0])) {
                // Inc(a[NextIndex]): the element is chosen once, through a reference.
                int ref = allocReg();
                if (passReference(*args[0], ref, StoreType::Variant)) {
                    int v = allocReg();
                    put(Instr{Op::GetRef, uint16_t(v), uint16_t(ref), 0});
                    int amount = args.size() == 2 ? rk(*args[1]) : (kConstBit | constant(Value(int32_t(1))));
                    put(Instr{key == u"inc" ? Op::Add : Op::Sub, uint16_t(v), uint16_t(v), uint16_t(amount)});
                    put(Instr{Op::SetRef, uint16_t(ref), uint16_t(v), 0});
                    mFs->freeReg = mark;
                    mLastType = StoreType::Variant;
                    return dest >= 0 ? dest : v;
                }
                mFs->freeReg = mark;
            }
            int t = allocReg();
            StoreType st = storeOf(typeOf(*args[0]));
            exprTo(*args[0], t);
            StoreType vt = mLastType;
            // Char and Boolean are stepped as ordinals and converted back: Inc(c) with c = 'a'
            // computes 97 + 1 and stores 'b'.
            bool ordinal = st == StoreType::Char || st == StoreType::Boolean;
            if (ordinal) put(Instr{Op::Conv, uint16_t(t), uint16_t(StoreType::Ordinal), 0});
            int amount = args.size() == 2 ? rk(*args[1]) : (kConstBit | constant(Value(int32_t(1))));
            Op op = key == u"inc" ? Op::Add : Op::Sub;
            // Int64 and Cardinal variables step with the 64-bit wrapping forms.
            if (st == StoreType::Int64 || st == StoreType::Cardinal) op = key == u"inc" ? Op::AddI64 : Op::SubI64;
            put(Instr{op, uint16_t(t), uint16_t(t), uint16_t(amount)});
            mLastType = StoreType::Variant;
            // Char, Boolean, Int64, Cardinal and the integers narrower than Integer are converted
            // back to their own type. Otherwise an Integer or Int64 value is converted to the type
            // it was read as.
            if (ordinal || (isIntegerType(st) && st != StoreType::Integer)) ordToStore(t, st);
            else if (vt == StoreType::Integer || vt == StoreType::Int64) convertIn(t, vt);
            storeReg(*args[0], t);
            mFs->freeReg = mark;
            return dest >= 0 ? dest : t;
        }
        // A call of a name that is nothing here is an error now, not a run that
        // stops (or makes an empty variable) when it gets there.
        if (!lookup(callee.name, p)) failUnknownCall(callee.name, callee.pos);
        Symbol s = resolve(callee.name, p, false);
        // A library method and a standard routine of the same name: the argument
        // count chooses.
        if (s.kind == Symbol::Kind::Native)
            if (auto m = mEngine.findGlobalMember(callee.name, lang(), int(args.size()))) s.native = *m;
        // The function's own name is a recursive call when it has arguments, or in Pascal always.
        if (s.kind == Symbol::Kind::Local && s.constValue.kind() == ValueKind::Boolean
            && (lang() == Language::Pascal || !args.empty())) {
            // A function's own name with arguments: a recursive call.
            for (size_t i = 0; i < mRoutines.size(); ++i)
                if (mRoutines[i].decl == mFs->routine) return callRoutine(int(i), args, dest, p);
        }
        switch (s.kind) {
        case Symbol::Kind::Routine:
            return callRoutine(s.overloads.size() > 1 ? pickOverload(s, args, p) : s.index, args, dest, p);
        case Symbol::Kind::Native: return callNative(s.native, callee.name, args, dest, p);
        default: {
            // A variable with arguments: Basic's a(i), or calling a function result.
            if (args.empty() && e.hasParens && lang() == Language::Basic) return nameValue(callee, dest);
            // A variable called with arguments is indexed. The arguments move into a temporary
            // Index node and are moved back afterwards.
            Expr idx(ExprKind::Index, p);
            idx.object = std::make_unique<Expr>(ExprKind::Name, callee.pos);
            idx.object->name = callee.name;
            for (auto& a : args) idx.args.push_back(std::move(a));
            int r = indexValue(idx, dest);
            for (size_t i = 0; i < idx.args.size(); ++i) args[i] = std::move(idx.args[i]);
            return r;
        }
        }
    }
    if (callee.kind == ExprKind::Member) {
        // Class.Method(...), where no script name hides the class name, calls the class's native
        // method.
        if (callee.object->kind == ExprKind::Name && !lookup(callee.object->name, p)) {
            if (ClassRecord* cls = mEngine.findClass(callee.object->name)) {
                Engine::GlobalMember m;
                m.method = cls->findMethod(callee.name);
                m.owner = cls->name();
                m.self = mEngine.classReference(cls);
                if (!m.method) fail(callee.pos, QStringLiteral("Undeclared identifier: '%1'").arg(quoteText(callee.name)));
                return callNative(m, callee.name, args, dest, p);
            }
        }
        // Same layout as other calls: the object in base, arguments after it, and the result back
        // in base.
        int base = allocReg();
        exprTo(*callee.object, base);
        for (auto& a : args) exprTo(*a, allocReg());
        mLine = p.line;
        put(Instr{Op::CallMethod, uint16_t(base), uint16_t(constant(Value(callee.name))), uint16_t(args.size())});
        // A native method's var parameters (TStringList.Find's Index) are written
        // back when the object's class is known from its declaration.
        if (const MethodDef* method = declaredMethod(*callee.object, callee.name)) {
            for (size_t i = 0; i < method->hints.size() && i < args.size(); ++i) {
                if (!method->hints[i].byRef) continue;
                Expr& a = *args[i];
                if (a.kind == ExprKind::Name || a.kind == ExprKind::Index || a.kind == ExprKind::Member)
                    storeReg(a, base + 1 + int(i));
                else if (lang() == Language::Pascal)
                    fail(a.pos, QStringLiteral("Variable identifier expected"));
            }
        }
        mFs->freeReg = base + 1;
        mLastType = StoreType::Variant;
        if (dest >= 0 && dest != base) {
            put(Instr{Op::Move, uint16_t(dest), uint16_t(base), 0});
            mFs->freeReg = base;
            return dest;
        }
        return base;
    }
    // Calling the result of an expression: index it.
    int obj = expr(callee);
    int r = obj;
    for (auto& a : args) {
        int mark = mFs->freeReg;
        int idx = rk(*a);
        mFs->freeReg = mark;
        int out = isTemp(r) ? r : allocReg();
        put(Instr{Op::GetIndex, uint16_t(out), uint16_t(r), uint16_t(idx)});
        r = out;
    }
    if (dest >= 0 && dest != r) put(Instr{Op::Move, uint16_t(dest), uint16_t(r), 0});
    return dest >= 0 ? dest : r;
}

// The standard routines that work on any ordinal type or on sets, compiled in place:
// Ord, Succ, Pred, High, Low of types and ordinal values, typecasts, Include, Exclude.
int Compiler::ordinalBuiltin(const QString& key, Expr& callee, std::vector<ExprPtr>& args, int dest, SourcePos p,
                             bool& done)
{
    using K = TypeRef::Kind;
    // done tells the caller whether the call was compiled here. When it is false the result is -1
    // and no code was emitted, so the call is compiled the normal way.
    done = false;
    std::optional<Symbol> own = lookup(callee.name, p);
    // A script routine or variable named Ord, High and so on hides these built-ins.
    if (own && own->kind != Symbol::Kind::Native) return -1;
    if (args.size() == 1) {
        if (auto cast = typeNamed(callee)) {
            done = true;
            return typecast(resolveType(*cast), *args[0], dest, p);
        }
    }
    auto result = [&](int r) {
        done = true;
        if (dest >= 0 && r != dest) {
            put(Instr{Op::Move, uint16_t(dest), uint16_t(r), 0});
            return dest;
        }
        return r;
    };
    if ((key == u"high" || key == u"low") && args.size() == 1) {
        Value v;
        TypeRef t = typeOf(*args[0]);
        std::optional<TypeRef> named = typeNamed(*args[0]);
        // High and Low of an ordinal type or value fold to a constant: High(Byte) loads 255.
        if (named || (t.kind != K::Array && t.kind != K::String && ordinalRange(t).ordinal)) {
            OrdinalRange r = ordinalRange(named ? *named : t);
            if (!r.ordinal) fail(args[0]->pos, QStringLiteral("Ordinal type required"));
            int64_t x = key == u"high" ? r.high : r.low;
            v = r.store == StoreType::Char ? Value(QString(QChar(char16_t(x)))) : r.store == StoreType::Boolean ? Value(x != 0)
                : x >= INT32_MIN && x <= INT32_MAX ? Value(int32_t(x)) : Value(int64_t(x));
        } else if (t.kind == K::Array && !t.bounds.empty() && t.bounds[0].indexType) {
            // A static array's bounds are its index type's values (High of array['a'..'z'] is 'z').
            OrdinalRange r = ordinalRange(*t.bounds[0].indexType);
            int64_t x = key == u"high" ? t.bounds[0].high : t.bounds[0].low;
            v = r.store == StoreType::Char ? Value(QString(QChar(char16_t(x)))) : r.store == StoreType::Boolean ? Value(x != 0)
                                                                                                               : Value(int32_t(x));
        } else {
            // Dynamic arrays and strings are left to the native High and Low, which look at the
            // value.
            return -1;
        }
        Expr lit(ExprKind::Literal, p);
        lit.value = v;
        lit.isCharLiteral = v.isString();
        int r = expr(lit, dest);
        if (v.isString()) mLastType = StoreType::Char;
        done = true;
        return r;
    }
    if ((key == u"ord" || key == u"succ" || key == u"pred") && args.size() == 1) {
        TypeRef t = typeOf(*args[0]);
        StoreType st = storeOf(t);
        // Succ and Pred of a non-ordinal are left to the native routines.
        if (key != u"ord" && !ordinalRange(t).ordinal) return -1;
        int r = dest >= 0 && isTemp(dest) ? dest : allocReg();
        exprTo(*args[0], r);
        put(Instr{Op::Conv, uint16_t(r), uint16_t(StoreType::Ordinal), 0});
        if (key == u"ord") {
            // Ord of an Int64 or Cardinal may not fit an Integer, so its type is left open.
            mLastType = st == StoreType::Int64 || st == StoreType::Cardinal ? StoreType::Variant : StoreType::Integer;
            return result(r);
        }
        Op op = key == u"succ" ? Op::Add : Op::Sub;
        if (st == StoreType::Int64 || st == StoreType::Cardinal) op = key == u"succ" ? Op::AddI64 : Op::SubI64;
        put(Instr{op, uint16_t(r), uint16_t(r), uint16_t(kConstBit | constant(Value(int32_t(1))))});
        ordToStore(r, st);
        mLastType = st;
        return result(r);
    }
    if (key == u"chr" && args.size() == 1) {
        int r = dest >= 0 && isTemp(dest) ? dest : allocReg();
        exprTo(*args[0], r);
        put(Instr{Op::Conv, uint16_t(r), uint16_t(StoreType::Char), 0});
        mLastType = StoreType::Char;
        return result(r);
    }
    // x is added to or removed from the set through a one-element set built from the pair (x, x).
    // The result is then stored back into the set variable.
    if ((key == u"include" || key == u"exclude") && args.size() == 2) {
        if (typeOf(*args[0]).kind != K::Set) fail(args[0]->pos, QStringLiteral("Set variable expected"));
        int mark = mFs->freeReg;
        int t = allocReg();
        exprTo(*args[0], t);
        int pair = allocReg();
        allocReg();
        exprTo(*args[1], pair);
        put(Instr{Op::Move, uint16_t(pair + 1), uint16_t(pair), 0});
        int one = allocReg();
        put(Instr{Op::MakeSet, uint16_t(one), uint16_t(pair), 1});
        put(Instr{key == u"include" ? Op::SetUnion : Op::SetDiff, uint16_t(t), uint16_t(t), uint16_t(one)});
        mLastType = StoreType::Set;
        storeReg(*args[0], t);
        mFs->freeReg = mark;
        done = true;
        return dest >= 0 ? dest : t;
    }
    return -1;
}

// Type(x): a value of one ordinal type as another (Byte(300) = 44, Char(65) = 'A',
// Integer('A') = 65, Boolean(1) = True, Cardinal(-1) = 4294967295).
int Compiler::typecast(const TypeRef& to, Expr& arg, int dest, SourcePos p)
{
    (void)p;
    // A Conv is emitted only when the target type differs from the argument's. When the target is
    // ordinal, a Char or Boolean goes through its ordinal first, so Integer('A') gives 65. Object
    // and container targets keep the value unchanged.
    StoreType target = storeOf(to);
    StoreType from = storeOf(typeOf(arg));
    int r = dest >= 0 && isTemp(dest) ? dest : allocReg();
    exprTo(arg, r);
    bool ordinalTarget = ordinalRange(to).ordinal;
    if (ordinalTarget && (from == StoreType::Char || from == StoreType::Boolean) && target != from)
        put(Instr{Op::Conv, uint16_t(r), uint16_t(StoreType::Ordinal), 0});
    if (target != StoreType::Variant && target != StoreType::Object && target != StoreType::Array
        && target != StoreType::Set && target != StoreType::Record && target != from)
        put(Instr{Op::Conv, uint16_t(r), uint16_t(target), 0});
    mLastType = target;
    if (dest >= 0 && r != dest) {
        put(Instr{Op::Move, uint16_t(dest), uint16_t(r), 0});
        return dest;
    }
    return r;
}

// A set operand: set constructors become set values, anything else is evaluated.
int Compiler::setExpr(Expr& e, int dest)
{
    if (e.kind == ExprKind::SetLiteral) return setLiteralSet(e, dest);
    return exprTo(e, dest);
}

int Compiler::setLiteralSet(Expr& e, int dest)
{
    Value constant;
    // A constructor made only of constants is folded into one set constant. Otherwise each element
    // fills a lo/hi register pair, side by side, for MakeSet.
    if (constSet(e, constant)) {
        int r = dest >= 0 ? dest : allocReg();
        put(Instr::withSbx(Op::LoadK, uint16_t(r), this->constant(constant)));
        mLastType = StoreType::Set;
        return r;
    }
    int mark = mFs->freeReg;
    int base = mFs->freeReg;
    for (auto& el : e.args) {
        int lo = allocReg(), hi = allocReg();
        if (el->kind == ExprKind::Binary && el->binOp == BinaryOp::In) {
            exprTo(*el->object, lo);
            exprTo(*el->right, hi);
        } else {
            exprTo(*el, lo);
            put(Instr{Op::Move, uint16_t(hi), uint16_t(lo), 0});
        }
    }
    int r = dest >= 0 ? dest : base;
    put(Instr{Op::MakeSet, uint16_t(r), uint16_t(base), uint16_t(e.args.size())});
    // Without a dest, the result stays in base, which remains reserved; the pair registers above
    // it are released.
    mFs->freeReg = dest >= 0 ? mark : base + 1;
    mLastType = StoreType::Set;
    return r;
}

// The routine an overloaded name means for these arguments: the one whose parameter
// types the arguments' types match best (the same type, then a wider integer, then a
// real; a Char for a string), among those taking this many arguments.
int Compiler::pickOverload(const Symbol& s, std::vector<ExprPtr>& args, SourcePos p)
{
    // Each argument's type is costed against each candidate's parameter: 0 for the same type, 1
    // for another integer (2 when the parameter is Int64), 3 for an integer to a Double, 1 for
    // Char to String or between Double and Date, 10 for a Variant argument, 20 for a Variant
    // parameter, and no match otherwise. The lowest total wins: a Byte argument picks an Integer
    // parameter (1) over a Double one (3).
    std::vector<StoreType> argTypes;
    for (auto& a : args) argTypes.push_back(a->kind == ExprKind::SetLiteral ? StoreType::Set : storeOf(typeOf(*a)));
    auto cost = [&](StoreType a, StoreType prm) -> int {
        if (a == prm) return 0;
        if (prm == StoreType::Variant) return 20;
        if (a == StoreType::Variant) return 10;
        if (isIntegerType(a) && isIntegerType(prm)) return prm == StoreType::Int64 ? 2 : 1;
        if (isIntegerType(a) && prm == StoreType::Double) return 3;
        if (a == StoreType::Char && prm == StoreType::String) return 1;
        if ((a == StoreType::Double && prm == StoreType::Date) || (a == StoreType::Date && prm == StoreType::Double)) return 1;
        return -1;
    };
    int best = -1, bestCost = 0;
    bool tie = false;
    for (int idx : s.overloads) {
        Routine& r = *mRoutines[size_t(idx)].decl;
        size_t required = 0;
        for (auto& prm : r.params)
            if (!prm.defaultValue) ++required;
        // A candidate must accept this many arguments, counting parameter defaults.
        if (args.size() < required || args.size() > r.params.size()) continue;
        int total = 0;
        for (size_t i = 0; i < args.size() && total >= 0; ++i) {
            int c = cost(argTypes[i], storeOf(r.params[i].type));
            total = c < 0 ? -1 : total + c;
        }
        if (total < 0) continue;
        if (best < 0 || total < bestCost) {
            best = idx;
            bestCost = total;
            tie = false;
        } else if (total == bestCost) {
            // A tie is remembered only at the best cost so far; a cheaper candidate found later
            // clears it.
            tie = true;
        }
    }
    QString name = mRoutines[size_t(s.overloads.front())].decl->name;
    if (best < 0) fail(p, QStringLiteral("There is no overloaded version of '%1' that can be called with these arguments").arg(name));
    if (tie) fail(p, QStringLiteral("Ambiguous overloaded call to '%1'").arg(name));
    return best;
}

// Dispatches by operator: set operations, membership tests, and the general left-leaning chain,
// which uses the Integer or Int64 forms where the operand types allow.
int Compiler::binary(Expr& e, int dest)
{
    BinaryOp op = e.binOp;
    using K = TypeRef::Kind;
    // A set on either side makes + - * the union, difference and intersection, and = <> <= >= set
    // comparisons.
    if (lang() == Language::Pascal && op != BinaryOp::In
        && (op == BinaryOp::Add || op == BinaryOp::Sub || op == BinaryOp::Mul || op == BinaryOp::Eq
            || op == BinaryOp::Ne || op == BinaryOp::Le || op == BinaryOp::Ge)
        && (typeOf(*e.object).kind == K::Set || typeOf(*e.right).kind == K::Set)) {
        // Set operators: union, difference, intersection, equality and inclusion.
        int mark = mFs->freeReg;
        int a = allocReg(), b = allocReg();
        setExpr(*e.object, a);
        setExpr(*e.right, b);
        mFs->freeReg = mark;
        int r = dest >= 0 ? dest : allocReg();
        switch (op) {
        case BinaryOp::Add: put(Instr{Op::SetUnion, uint16_t(r), uint16_t(a), uint16_t(b)}); break;
        case BinaryOp::Sub: put(Instr{Op::SetDiff, uint16_t(r), uint16_t(a), uint16_t(b)}); break;
        case BinaryOp::Mul: put(Instr{Op::SetInter, uint16_t(r), uint16_t(a), uint16_t(b)}); break;
        case BinaryOp::Le: put(Instr{Op::SetLe, uint16_t(r), uint16_t(a), uint16_t(b)}); break;
        // a >= b is compiled as b <= a: b is a subset of a.
        case BinaryOp::Ge: put(Instr{Op::SetLe, uint16_t(r), uint16_t(b), uint16_t(a)}); break;
        default:
            put(Instr{Op::SetEq, uint16_t(r), uint16_t(a), uint16_t(b)});
            // <> is SetEq followed by Not.
            if (op == BinaryOp::Ne) put(Instr{Op::Not, uint16_t(r), uint16_t(r), 0});
            break;
        }
        mLastType = op == BinaryOp::Add || op == BinaryOp::Sub || op == BinaryOp::Mul ? StoreType::Set : StoreType::Boolean;
        return r;
    }
    // x in s, where s is not a constructor, tests membership in a set value with In.
    if (op == BinaryOp::In && e.right->kind != ExprKind::SetLiteral) {
        // x in s: a membership test of a set value.
        int mark = mFs->freeReg;
        int x = rk(*e.object);
        int set = allocReg();
        setExpr(*e.right, set);
        mFs->freeReg = mark;
        int r = dest >= 0 ? dest : allocReg();
        put(Instr{Op::In, uint16_t(r), uint16_t(x), uint16_t(set)});
        mLastType = StoreType::Boolean;
        return r;
    }
    // x in [...] becomes comparisons ORed into r, which starts as False: x in [1, 3..5] is (x = 1)
    // or (x >= 3 and x <= 5). x is evaluated once into its own register.
    if (op == BinaryOp::In) {
        // x in [a, b..c]: comparisons against each element.
        int r = allocReg();
        int x = allocReg();
        exprTo(*e.object, x);
        put(Instr{Op::LoadBool, uint16_t(r), 0, 0});
        int t = allocReg();
        for (auto& el : e.right->args) {
            int mark = mFs->freeReg;
            if (el->kind == ExprKind::Binary && el->binOp == BinaryOp::In) {
                int lo = rk(*el->object);
                int hi = rk(*el->right);
                int t2 = allocReg();
                put(Instr{Op::Ge, uint16_t(t), uint16_t(x), uint16_t(lo)});
                put(Instr{Op::Le, uint16_t(t2), uint16_t(x), uint16_t(hi)});
                put(Instr{Op::And, uint16_t(t), uint16_t(t), uint16_t(t2)});
            } else {
                int v = rk(*el);
                put(Instr{Op::Eq, uint16_t(t), uint16_t(x), uint16_t(v)});
            }
            put(Instr{Op::Or, uint16_t(r), uint16_t(r), uint16_t(t)});
            mFs->freeReg = mark;
        }
        mFs->freeReg = r + 1;
        mLastType = StoreType::Boolean;
        if (dest >= 0) {
            put(Instr{Op::Move, uint16_t(dest), uint16_t(r), 0});
            return dest;
        }
        return r;
    }
    // A chain of operators that associate left (a + b + c ..., generated tables
    // with thousands of terms) is a left-leaning tree as deep as it is long: walk
    // its spine with a list instead of recursing, and keep the running result in
    // one register.
    std::vector<Expr*> spine{&e};
    // Gathers the chain from the top node down through its left operands; the bottom node's left
    // operand is the first value computed.
    while (spine.back()->object->kind == ExprKind::Binary && spine.back()->object->binOp != BinaryOp::In)
        spine.push_back(spine.back()->object.get());
    if (lang() == Language::Pascal && spine.size() > 1) {
        // Set operations and comparisons of sets take their own path: the chain ends
        // above the first of them. The operands' types are found bottom up, once.
        std::vector<TypeRef> leftType(spine.size());
        leftType.back() = typeOf(*spine.back()->object);
        for (size_t k = spine.size() - 1; k-- > 0;) {
            Expr& below = *spine[k + 1];
            if (isComparison(below.binOp)) leftType[k].kind = K::Boolean;
            else leftType[k] = binaryTypeOf(below, leftType[k + 1]);
        }
        size_t keep = spine.size();
        // The chain is cut at the node nearest the top, other than the top itself, whose result is
        // a set or that compares sets. That node and everything below it compile through rk as the
        // left operand of the node above, which takes binary()'s set path.
        for (size_t k = spine.size(); k-- > 1;) {
            Expr& n = *spine[k];
            const bool setOp = leftType[k - 1].kind == K::Set
                               || ((n.binOp == BinaryOp::Eq || n.binOp == BinaryOp::Ne || n.binOp == BinaryOp::Le
                                    || n.binOp == BinaryOp::Ge)
                                   && (leftType[k].kind == K::Set || typeOf(*n.right).kind == K::Set));
            if (setOp) keep = k;
        }
        spine.resize(keep);
    }
    int mark = mFs->freeReg;
    // acc holds the running value: first the bottom left operand, then each node's result.
    int acc = rk(*spine.back()->object);
    StoreType lt = mLastType;
    int r = -1;
    for (size_t k = spine.size(); k-- > 0;) {
        Expr& node = *spine[k];
        mPos = node.pos;
        const BinaryOp nodeOp = node.binOp;
        const bool last = k == 0;
        // Only a Boolean left side skips the right one, because JmpFalse and JmpTrue carry the
        // Boolean-only flag. An integer left side falls through and is combined bitwise by And or
        // Or.
        if (nodeOp == BinaryOp::AndThen || nodeOp == BinaryOp::OrElse) {
            // Only a Boolean left side decides alone; integers are combined bitwise.
            mFs->freeReg = mark;
            r = allocReg();
            if (acc & kConstBit) put(Instr::withSbx(Op::LoadK, uint16_t(r), acc & ~kConstBit));
            else if (acc != r) put(Instr{Op::Move, uint16_t(r), uint16_t(acc), 0});
            int j = emitJump(nodeOp == BinaryOp::AndThen ? Op::JmpFalse : Op::JmpTrue, r, 1);
            int b = rk(*node.right);
            StoreType rt = mLastType;
            put(Instr{binaryOpcode(nodeOp), uint16_t(r), uint16_t(r), uint16_t(b)});
            mFs->freeReg = r + 1;
            patch(j, here());
            lt = binaryType(nodeOp, lt, rt);
            if (last && dest >= 0) {
                put(Instr{Op::Move, uint16_t(dest), uint16_t(r), 0});
                r = dest;
            }
        } else {
            int c = rk(*node.right);
            StoreType rt = mLastType;
            mFs->freeReg = mark;
            r = last && dest >= 0 ? dest : allocReg();
            Op opcode = binaryOpcode(nodeOp);
            // Integer arithmetic happens in Integer or Int64 as the operands' types
            // say, and wraps as it does with overflow checks off.
            StoreType intType = lang() == Language::Pascal && isIntegerType(lt) && isIntegerType(rt)
                                    ? integerResult(lt, rt) : StoreType::Variant;
            if (intType != StoreType::Variant
                && (nodeOp == BinaryOp::Add || nodeOp == BinaryOp::Sub || nodeOp == BinaryOp::Mul)) {
                if (intType == StoreType::Integer)
                    opcode = nodeOp == BinaryOp::Add ? Op::AddInt : nodeOp == BinaryOp::Sub ? Op::SubInt : Op::MulInt;
                else
                    opcode = nodeOp == BinaryOp::Add ? Op::AddI64 : nodeOp == BinaryOp::Sub ? Op::SubI64 : Op::MulI64;
            }
            put(Instr{opcode, uint16_t(r), uint16_t(acc), uint16_t(c)});
            if (opcode != binaryOpcode(nodeOp)) {
                // A Cardinal result is computed in 64 bits and converted back to Cardinal's range.
                if (intType == StoreType::Cardinal) put(Instr{Op::Conv, uint16_t(r), uint16_t(StoreType::Cardinal), 0});
                lt = intType;
            } else {
                lt = binaryType(nodeOp, lt, rt);
            }
        }
        acc = r;
    }
    mLastType = lt;
    return r;
}

// The static type of [op]'s result from its operands' types.
StoreType Compiler::binaryType(BinaryOp op, StoreType lt, StoreType rt)
{
    // Gives a type where no wrapping form was chosen: Double when a Double takes part, String for
    // two Strings joined by +, Integer for mod and the bitwise operators on Integer-sized
    // operands, Variant otherwise.
    auto num = [](StoreType t) { return t == StoreType::Integer || t == StoreType::Double || t == StoreType::Int64; };
    switch (op) {
    case BinaryOp::AndThen: case BinaryOp::OrElse:
        return lt == StoreType::Boolean && rt == StoreType::Boolean ? StoreType::Boolean : StoreType::Variant;
    case BinaryOp::Eq: case BinaryOp::Ne: case BinaryOp::Lt: case BinaryOp::Le: case BinaryOp::Gt:
    case BinaryOp::Ge: case BinaryOp::Is:
        return StoreType::Boolean;
    case BinaryOp::Divide: return StoreType::Double;
    case BinaryOp::Concat: return StoreType::String;
    case BinaryOp::Add: case BinaryOp::Sub: case BinaryOp::Mul:
        if (num(lt) && num(rt) && (lt == StoreType::Double || rt == StoreType::Double)) return StoreType::Double;
        if (op == BinaryOp::Add && lt == StoreType::String && rt == StoreType::String) return StoreType::String;
        return StoreType::Variant;
    case BinaryOp::Mod:
        // The remainder is never larger than its operands.
        return isInt32Type(lt) && isInt32Type(rt) ? StoreType::Integer : StoreType::Variant;
    case BinaryOp::And: case BinaryOp::Or: case BinaryOp::Xor:
        return isInt32Type(lt) && isInt32Type(rt) ? StoreType::Integer
               : lt == StoreType::Boolean && rt == StoreType::Boolean ? StoreType::Boolean : StoreType::Variant;
    default: return StoreType::Variant;
    }
}

// Compiles [cond] and a jump taken when it is false; returns the jump to patch.
int Compiler::condJumpFalse(Expr& cond)
{
    // A comparison becomes a fused test followed by a Jmp that carries its offset: `if a < b`
    // emits JmpNotLt a, b and a Jmp that the caller patches to the else part. Any other condition
    // is computed into a register and tested with JmpFalse.
    int mark = mFs->freeReg;
    if (cond.kind == ExprKind::Binary) {
        Op fused = Op::Nop;
        switch (cond.binOp) {
        case BinaryOp::Lt: fused = Op::JmpNotLt; break;
        case BinaryOp::Le: fused = Op::JmpNotLe; break;
        case BinaryOp::Gt: fused = Op::JmpNotGt; break;
        case BinaryOp::Ge: fused = Op::JmpNotGe; break;
        case BinaryOp::Eq: fused = Op::JmpNotEq; break;
        case BinaryOp::Ne: fused = Op::JmpNotNe; break;
        default: break;
        }
        if (fused != Op::Nop) {
            int a = rk(*cond.object);
            int b = rk(*cond.right);
            put(Instr{fused, uint16_t(a), uint16_t(b), 0});
            int j = emitJump();
            mFs->freeReg = mark;
            return j;
        }
    }
    int r = expr(cond);
    int j = emitJump(Op::JmpFalse, r);
    mFs->freeReg = mark;
    return j;
}

// {===== Statements

void Compiler::storeReg(Expr& target, int reg)
{
    // Stores reg into the place target names: a variable (converted to its type), a native
    // property, an object property, an indexed property, an element, or a record field path.
    mPos = target.pos;
    switch (target.kind) {
    case ExprKind::Name: {
        Symbol s = resolve(target.name, target.pos, true);
        switch (s.kind) {
        case Symbol::Kind::Local:
            if (s.byRef) {
                // Through the reference, converted to the parameter's type first.
                int mark = mFs->freeReg;
                int v = reg;
                // A typed by-reference parameter converts a copy, leaving reg unchanged.
                if (s.type != StoreType::Variant && s.type != StoreType::Array && s.type != StoreType::Object) {
                    v = allocReg();
                    put(Instr{Op::Move, uint16_t(v), uint16_t(reg), 0});
                    mLastType = StoreType::Variant;
                    convertIn(v, s.type);
                }
                int ref = s.index;
                if (s.depth != mFs->depth) {
                    ref = allocReg();
                    put(Instr{Op::GetOuter, uint16_t(ref), uint16_t(mFs->depth - s.depth), uint16_t(s.index)});
                }
                put(Instr{Op::SetRef, uint16_t(ref), uint16_t(v), 0});
                mFs->freeReg = mark;
            } else if (s.depth != mFs->depth) {
                put(Instr{Op::SetOuter, uint16_t(reg), uint16_t(mFs->depth - s.depth), uint16_t(s.index)});
            } else if (reg != s.index) {
                // The Move and conversion happen only when reg is not already the variable's
                // register.
                put(Instr{Op::Move, uint16_t(s.index), uint16_t(reg), 0});
                mLastType = StoreType::Variant;
                convertIn(s.index, s.type);
            }
            return;
        case Symbol::Kind::Global:
            put(Instr::withSbx(Op::SetGlobal, uint16_t(reg), s.index));
            return;
        case Symbol::Kind::Native: {
            // Writing a library property becomes a one-argument CallNative to a write site. A
            // property without a setter, or a method, cannot be assigned.
            if (!s.native.prop || !s.native.prop->setter)
                fail(target.pos, QStringLiteral("Cannot assign to a read-only property: '%1'").arg(quoteText(target.name)));
            NativeSite site;
            site.owner = s.native.owner;
            site.name = target.name;
            site.prop = s.native.prop;
            site.propWrite = true;
            site.self = s.native.self;
            mProg.natives.push_back(site);
            int base = allocReg();
            // The value goes in base + 1 as the call's single argument.
            put(Instr{Op::Move, uint16_t(base + 1), uint16_t(reg), 0});
            allocReg();
            put(Instr{Op::CallNative, uint16_t(base), uint16_t(mProg.natives.size() - 1), 1});
            mFs->freeReg = base;
            return;
        }
        default:
            fail(target.pos, QStringLiteral("Variable identifier expected"));
        }
    }
    case ExprKind::Member: {
        if (isRecordPath(target)) return storePath(target, reg);
        int mark = mFs->freeReg;
        int obj = expr(*target.object);
        put(Instr{Op::SetProp, uint16_t(obj), uint16_t(constant(Value(target.name))), uint16_t(reg)});
        mFs->freeReg = mark;
        return;
    }
    case ExprKind::Call:
    case ExprKind::Index: {
        if (target.kind == ExprKind::Index && isRecordPath(target)) return storePath(target, reg);
        // obj.Prop[i] := v lays out the object, the indexes and then the value in consecutive
        // registers for SetPropIdx.
        if (target.object->kind == ExprKind::Member) {
            Expr& m = *target.object;
            int base = allocReg();
            exprTo(*m.object, base);
            for (auto& a : target.args) exprTo(*a, allocReg());
            allocReg();   // the value slot after the indices
            put(Instr{Op::Move, uint16_t(base + 1 + target.args.size()), uint16_t(reg), 0});
            put(Instr{Op::SetPropIdx, uint16_t(base), uint16_t(constant(Value(m.name))), uint16_t(target.args.size())});
            mFs->freeReg = base;
            return;
        }
        // Basic `c() = v`, or `c()` handed to a ByRef parameter: no index, so the
        // store goes to the variable itself.
        if (target.args.empty()) return storeReg(*target.object, reg);
        int mark = mFs->freeReg;
        // Walk to the innermost container: a[i][j] := v sets element j of a[i].
        std::vector<Expr*> chain;
        for (auto& a : target.args) chain.push_back(a.get());
        int container;
        bool writeBack = false;
        Expr& base = *target.object;
        container = expr(base);
        if (!isTemp(container) || base.kind != ExprKind::Name) {
        }
        // Strings are values: a character store must land in the variable itself.
        if (base.kind == ExprKind::Name) {
            Symbol s = resolve(base.name, base.pos, true);
            // A local of this routine is changed in place by SetIndex. A global, an outer variable
            // or a by-reference parameter was read into a copy, which is written back.
            writeBack = !(s.kind == Symbol::Kind::Local && s.depth == mFs->depth && !s.byRef);
        } else if (base.kind == ExprKind::Index) {
            // names[3][1] := 'T': the element is a string of its own, stored back.
            writeBack = true;
        } else if (base.kind == ExprKind::Call && base.object->kind == ExprKind::Name && !base.args.empty()) {
            std::optional<Symbol> v = lookup(base.object->name, base.pos);
            writeBack = v && (v->kind == Symbol::Kind::Local || v->kind == Symbol::Kind::Global)
                        && v->constValue.kind() != ValueKind::Boolean;
        }
        // The innermost container goes back into its parent after the store: a
        // string element (names[3][1] := 'T') is a value of its own, an array
        // element the same array again.
        int parent = -1, parentIdx = -1;
        // a[i][j] := v reads every container but the last with GetIndex. The last container's
        // parent and index are kept, so the changed inner value is put back into it.
        for (size_t i = 0; i + 1 < chain.size(); ++i) {
            int m2 = mFs->freeReg;
            int idx = indexOperand(*chain[i]);
            bool last = i + 2 == chain.size();
            if (!last) mFs->freeReg = m2;
            int out = allocReg();
            put(Instr{Op::GetIndex, uint16_t(out), uint16_t(container), uint16_t(idx)});
            if (last) {
                parent = container;
                parentIdx = idx;
            }
            container = out;
            // Once containers have been walked, the parent SetIndex does the write back instead of
            // storeReg.
            writeBack = false;
        }
        int idx = indexOperand(*chain.back());
        put(Instr{Op::SetIndex, uint16_t(container), uint16_t(idx), uint16_t(reg)});
        if (parent >= 0) put(Instr{Op::SetIndex, uint16_t(parent), uint16_t(parentIdx), uint16_t(container)});
        if (writeBack) storeReg(base, container);
        mFs->freeReg = mark;
        return;
    }
    default:
        fail(target.pos, QStringLiteral("Variable identifier expected"));
    }
}

// A store target that goes through a record's field (r.x, a[i].x, r.list[2]) or into
// a typed constant.
bool Compiler::isRecordPath(Expr& target)
{
    // Only Pascal has records. A path rooted at a read-only name or a constant also comes here, so
    // that storePath can report it.
    if (lang() != Language::Pascal) return false;
    for (Expr* e = &target; e; e = e->object.get()) {
        if (e->kind == ExprKind::Member) {
            if (typeOf(*e->object).kind == TypeRef::Kind::Record) return true;
        } else if (e->kind == ExprKind::Name) {
            std::optional<Symbol> s = lookup(e->name, e->pos);
            return s && (s->readOnly || s->kind == Symbol::Kind::Const);
        } else if (e->kind != ExprKind::Index) {
            return false;
        }
    }
    return false;
}

// Stores [reg] at the end of a path of indices and record fields: the containers on
// the way are shared parts, so a store into the innermost one changes the variable.
void Compiler::storePath(Expr& target, int reg)
{
    // Collected from the target inwards to the root, then reversed. Fields become their positions;
    // indexes stay expressions.
    struct Step {
        Expr* index = nullptr;   // an index expression, or null for a field
        int field = 0;
    };
    std::vector<Step> steps;
    Expr* root = &target;
    while (root->kind == ExprKind::Index || root->kind == ExprKind::Member) {
        if (root->kind == ExprKind::Member) {
            TypeRef rt = typeOf(*root->object);
            if (rt.kind != TypeRef::Kind::Record) fail(root->pos, QStringLiteral("Record expected before '.%1'").arg(root->name));
            steps.push_back(Step{nullptr, fieldIndex(rt, root->name, root->pos)});
        } else {
            // Indexes are pushed last first, so after the reverse below the steps read from the
            // root outward.
            for (size_t i = root->args.size(); i > 0; --i) steps.push_back(Step{root->args[i - 1].get(), 0});
        }
        root = root->object.get();
    }
    std::reverse(steps.begin(), steps.end());
    if (root->kind == ExprKind::Name) {
        std::optional<Symbol> s = lookup(root->name, root->pos);
        if (s && (s->readOnly || s->kind == Symbol::Kind::Const))
            fail(target.pos, QStringLiteral("Cannot assign to the constant '%1'").arg(root->name));
    }
    int mark = mFs->freeReg;
    int container = expr(*root);
    for (size_t i = 0; i < steps.size(); ++i) {
        int m2 = mFs->freeReg;
        // Index steps go through indexOperand, so Char and Boolean indexes become their ordinal
        // numbers; field steps are constant positions.
        int idx = steps[i].index ? indexOperand(*steps[i].index) : (kConstBit | constant(Value(int32_t(steps[i].field))));
        if (i + 1 == steps.size()) {
            put(Instr{Op::SetIndex, uint16_t(container), uint16_t(idx), uint16_t(reg)});
            break;
        }
        mFs->freeReg = m2;
        int out = allocReg();
        put(Instr{Op::GetIndex, uint16_t(out), uint16_t(container), uint16_t(idx)});
        container = out;
    }
    mFs->freeReg = mark;
}

// Returns "UnitName.RoutineName" with the declared spellings. Overloaded and nested routines
// cannot be referenced.
std::optional<QString> Compiler::routineReference(const Expr& e, bool strict)
{
    std::optional<Symbol> s;
    if (e.kind == ExprKind::Name) s = lookup(e.name, e.pos);
    if (!s || s->kind != Symbol::Kind::Routine) {
        if (!strict) return std::nullopt;
        fail(e.pos, e.kind == ExprKind::Name
                        ? QStringLiteral("'%1' is not a routine of the script").arg(quoteText(e.name))
                        : QStringLiteral("A routine name expected"));
    }
    if (s->overloads.size() > 1)
        fail(e.pos, QStringLiteral("The overloaded routine '%1' cannot be referenced").arg(quoteText(e.name)));
    const RoutineInfo& ri = mRoutines[size_t(s->index)];
    if (ri.depth != 0)
        fail(e.pos, QStringLiteral("The nested routine '%1' cannot be referenced").arg(quoteText(e.name)));
    return mUnits[ri.unit]->name + u'.' + ri.decl->name;
}

// When the value names a routine that is handed over rather than called, Pascal assigns a
// reference literal in its place.
void Compiler::assign(Expr& target, Expr& value)
{
    // Pascal: `Button1.OnClick := Button1Click` hands over the procedure, not a call
    // of it; so does any routine that cannot be called without arguments.
    if (lang() == Language::Pascal && value.kind == ExprKind::Name) {
        std::optional<Symbol> s = lookup(value.name, value.pos);
        if (s && s->kind == Symbol::Kind::Routine) {
            const Routine& r = *mRoutines[size_t(s->index)].decl;
            // A function whose parameters all have defaults can be called bare, so it is called. A
            // procedure, or a function needing arguments, is handed over as a reference.
            const bool needsArgs = std::any_of(r.params.begin(), r.params.end(),
                                               [](const ParamDecl& d) { return !d.defaultValue; });
            if (!r.isFunction || needsArgs) {
                Expr ref(ExprKind::Literal, value.pos);
                ref.value = Value(*routineReference(value, true));
                assign(target, ref);
                return;
            }
        }
    }
    // A Pascal element or field is computed in a temporary, converted to its declared type, copied
    // when it is a record or static array, and then stored.
    if (lang() == Language::Pascal && target.kind != ExprKind::Name) {
        // An element or field: converted to its declared type; records and static
        // arrays are values, so the store takes a copy.
        TypeRef tt = typeOf(target);
        using K = TypeRef::Kind;
        int mark = mFs->freeReg;
        int t = allocReg();
        if (tt.kind == K::Set) setExpr(value, t);
        else exprTo(value, t);
        StoreType st = storeOf(tt);
        convertIn(t, st);
        if (tt.kind == K::Record || (tt.kind == K::Array && !tt.bounds.empty()))
            put(Instr{Op::CopyArray, uint16_t(t), uint16_t(t), 0});
        storeReg(target, t);
        mFs->freeReg = mark;
        return;
    }
    if (target.kind == ExprKind::Name) {
        Symbol s = resolve(target.name, target.pos, true);
        // Assigning nil to a dynamic array variable stores a fresh empty array.
        if (value.kind == ExprKind::Nil && (s.kind == Symbol::Kind::Local || s.kind == Symbol::Kind::Global)
            && (s.kind == Symbol::Kind::Global ? mProg.globals[size_t(s.index)].type : s.type) == StoreType::Array) {
            // A dynamic array set to nil is an empty array: Length, High and
            // SetLength work on it as on one never assigned.
            int mark = mFs->freeReg;
            int t = allocReg();
            TypeRef empty;
            empty.kind = TypeRef::Kind::Array;
            initVar(t, empty, value.pos);
            storeReg(target, t);
            mFs->freeReg = mark;
            return;
        }
        // Arrays are shared by reference, but a Basic assignment from a variable
        // and a Pascal static array assignment copy the elements.
        bool copy = false;
        // Basic copies an array assigned from a plain variable (or +variable); Pascal copies only
        // static arrays and records.
        if (lang() == Language::Basic) {
            copy = value.kind == ExprKind::Name
                   || (value.kind == ExprKind::Unary && value.unOp == UnaryOp::Plus && value.object->kind == ExprKind::Name);
        } else if (s.typeRef) {
            TypeRef t = resolveType(*s.typeRef);
            copy = (t.kind == TypeRef::Kind::Array && !t.bounds.empty()) || t.kind == TypeRef::Kind::Record;
            if (t.kind == TypeRef::Kind::Set && value.kind == ExprKind::SetLiteral) {
                // A set constructor assigned to a set: built as a set, then stored.
                int mark = mFs->freeReg;
                int r = allocReg();
                setLiteralSet(value, r);
                storeReg(target, r);
                mFs->freeReg = mark;
                return;
            }
        }
        if (s.readOnly) fail(target.pos, QStringLiteral("Cannot assign to the constant '%1'").arg(target.name));
        // A local of this routine is computed straight into its register, then converted and, for
        // value types, copied.
        if (s.kind == Symbol::Kind::Local && s.depth == mFs->depth && !s.byRef) {
            int r = expr(value, s.index);
            if (r != s.index) put(Instr{Op::Move, uint16_t(s.index), uint16_t(r), 0});
            convertIn(s.index, s.type);
            if (copy) put(Instr{Op::CopyArray, uint16_t(s.index), uint16_t(s.index), 0});
            return;
        }
        if (s.kind == Symbol::Kind::Const || s.kind == Symbol::Kind::Routine)
            fail(target.pos, QStringLiteral("Variable identifier expected"));
        int mark = mFs->freeReg;
        int t = allocReg();
        exprTo(value, t);
        StoreType type = s.kind == Symbol::Kind::Global ? mProg.globals[size_t(s.index)].type : s.type;
        // Native properties take the value unconverted.
        if (s.kind != Symbol::Kind::Native) convertIn(t, type);
        if (copy) put(Instr{Op::CopyArray, uint16_t(t), uint16_t(t), 0});
        storeReg(target, t);
        mFs->freeReg = mark;
        return;
    }
    int mark = mFs->freeReg;
    int t = allocReg();
    exprTo(value, t);
    storeReg(target, t);
    mFs->freeReg = mark;
}

// Each finally body between here and the target is compiled again at this point. While one
// compiles, the list holds only the bodies enclosing it, so a jump inside it does not run it
// again; the list is restored afterwards.
void Compiler::leaveFinallies(size_t downTo)
{
    // Run the finally parts between here and the jump's target, innermost first.
    std::vector<Stmt*> saved = mFs->finallies;
    for (size_t i = saved.size(); i > downTo; --i) {
        mFs->finallies.resize(i - 1);
        block(saved[i - 1]);
    }
    mFs->finallies = saved;
}

void Compiler::stmt(Stmt& s)
{
    if (++mNesting > 1000) fail(s.pos, QStringLiteral("Statement nesting too deep"));
    struct Guard {
        int& n;
        ~Guard() { --n; }
    } guard{mNesting};
    mLine = s.pos.line;
    mPos = s.pos;
    // Blocks do not mark a statement start; their first statement does.
    if (s.kind != StmtKind::Block) mStmtStart = true;
    int mark = mFs->freeReg;
    switch (s.kind) {
    case StmtKind::Block:
        for (auto& c : s.body) stmt(*c);
        break;
    case StmtKind::Empty:
        if (mStmtStart) {
            mStmtStart = false;
        }
        break;
    case StmtKind::Assign: assign(*s.target, *s.expr); break;
    case StmtKind::Call: {
        Expr& e = *s.expr;
        if (e.kind == ExprKind::Name || e.kind == ExprKind::Member || e.kind == ExprKind::Call) {
            if (e.kind == ExprKind::Name && !lookup(e.name, e.pos)) failUnknownCall(e.name, e.pos);
            if (e.kind == ExprKind::Member) {
                // obj.Method with no arguments as a statement.
                std::vector<ExprPtr> none;
                callExpr(e, e, none, -1, e.pos);
            } else {
                expr(e);
            }
        } else {
            fail(e.pos, QStringLiteral("Illegal expression"));
        }
        break;
    }
    case StmtKind::If: {
        // An else-if chain (a generated lookup table may have thousands of
        // branches) nests in the else parts; it is compiled in one loop.
        std::vector<int> ends;
        // Each branch's condition jumps to the next test when false, and every branch that runs
        // jumps to the common end.
        for (Stmt* branch = &s;;) {
            int jElse = condJumpFalse(*branch->expr);
            block(branch->thenPart.get());
            if (!branch->elsePart) {
                patch(jElse, here());
                break;
            }
            ends.push_back(emitJump());
            patch(jElse, here());
            Stmt* next = branch->elsePart.get();
            if (next->kind != StmtKind::If) {
                block(next);
                break;
            }
            // What stmt() does at the start of the nested if.
            branch = next;
            mLine = branch->pos.line;
            mPos = branch->pos;
            mStmtStart = true;
        }
        patchAll(ends, here());
        break;
    }
    // The condition is tested at the top, and the body ends with a jump back to it.
    case StmtKind::While: {
        int top = here();
        int jExit = condJumpFalse(*s.expr);
        std::vector<int> breaks = loopBody(s.thenPart.get(), Stmt::BreakOf::While);
        int jb = emitJump();
        patch(jb, top);
        patch(jExit, here());
        patchAll(breaks, here());
        break;
    }
    case StmtKind::Loop: loopStmt(s); break;
    case StmtKind::For: forStmt(s); break;
    case StmtKind::ForEach: forEachStmt(s); break;
    case StmtKind::Break:
    case StmtKind::Continue: {
        // A break aimed at one kind of loop passes over loops of other kinds; a loop of kind Any
        // takes any break.
        int li = int(mFs->loops.size()) - 1;
        if (s.breakOf != Stmt::BreakOf::Any)
            while (li >= 0 && mFs->loops[size_t(li)].kind != s.breakOf && mFs->loops[size_t(li)].kind != Stmt::BreakOf::Any)
                --li;
        if (li < 0) fail(s.pos, s.kind == StmtKind::Break ? QStringLiteral("BREAK not allowed")
                                                        : QStringLiteral("CONTINUE not allowed"));
        // Finally bodies opened inside the loop run before the jump leaves them.
        leaveFinallies(mFs->loops[size_t(li)].finallyDepth);
        int j = emitJump();
        if (s.kind == StmtKind::Break) mFs->loops[size_t(li)].breaks.push_back(j);
        else mFs->loops[size_t(li)].continues.push_back(j);
        break;
    }
    case StmtKind::Exit: {
        // Exit(value) stores into Result, converted to Result's type, then leaves like a plain
        // Exit.
        if (s.expr) {
            if (!mFs->routine || !mFs->routine->isFunction) fail(s.pos, QStringLiteral("Exit with a value outside a function"));
            int rr = mFs->fn->resultReg;
            exprTo(*s.expr, rr);
            mLastType = StoreType::Variant;
            Symbol res = mFs->names.value(QStringLiteral("result"));
            convertIn(rr, res.type);
        }
        // Exit runs every enclosing finally body.
        leaveFinallies(0);
        mFs->exitJumps.push_back(emitJump());
        break;
    }
    case StmtKind::Case: caseStmt(s); break;
    case StmtKind::TryExcept: tryExcept(s); break;
    case StmtKind::TryFinally: tryFinally(s); break;
    case StmtKind::Raise: {
        if (s.expr) {
            int r = expr(*s.expr);
            put(Instr{Op::Raise, uint16_t(r), 0, 0});
        } else {
            // A bare raise re-raises the innermost handler's exception; outside any handler it
            // fails.
            if (mFs->excRegs.empty()) fail(s.pos, QStringLiteral("Re-raising an exception only allowed in exception handler"));
            put(Instr{Op::Reraise, uint16_t(mFs->excRegs.back()), 0, 0});
        }
        break;
    }
    case StmtKind::With: withStmt(s); break;
    case StmtKind::OnError: put(Instr{Op::OnError, uint16_t(s.resumeNext ? 1 : 0), 0, 0}); break;
    case StmtKind::ReDim: {
        // The target array is read, rebuilt with the new bounds (keeping its elements with
        // Preserve), and stored back.
        int t = allocReg();
        exprTo(*s.target, t);
        int base = mFs->freeReg;
        for (auto& b : s.bounds) exprTo(*b, allocReg());
        put(Instr{s.preserve ? Op::ReDimKeep : Op::ReDim, uint16_t(t), uint16_t(base), uint16_t(s.bounds.size())});
        storeReg(*s.target, t);
        break;
    }
    }
    // Every statement releases the temporaries it used.
    mFs->freeReg = mark;
}

namespace {
// Deep-copies the fields used here, so each rewritten name gets its own record expression.
ExprPtr cloneExpr(const Expr& e)
{
    auto c = std::make_unique<Expr>(e.kind, e.pos);
    c->value = e.value;
    c->name = e.name;
    if (e.object) c->object = cloneExpr(*e.object);
    if (e.right) c->right = cloneExpr(*e.right);
    for (auto& a : e.args) c->args.push_back(cloneExpr(*a));
    c->binOp = e.binOp;
    c->unOp = e.unOp;
    c->hasParens = e.hasParens;
    c->isCharLiteral = e.isCharLiteral;
    c->fieldNames = e.fieldNames;
    return c;
}

// The names a `with` statement's body uses for fields of its records: name -> the
// record expression, innermost record last.
struct WithScope {
    // Each entry pairs a record's field names with the record expression. find looks from the
    // last, innermost entry back, and names in shadow belong to a nested with.
    std::vector<std::pair<QStringList, const Expr*>> records;
    const Expr* find(const QString& name, const QSet<QString>& shadow) const
    {
        QString key = name.toLower();
        if (shadow.contains(key)) return nullptr;
        for (size_t i = records.size(); i > 0; --i)
            for (const QString& f : records[i - 1].first)
                if (f.compare(name, Qt::CaseInsensitive) == 0) return records[i - 1].second;
        return nullptr;
    }
};

// Rewrites every name that is a field of a with-record into record.field, in place, throughout the
// expression tree.
void withExpr(ExprPtr& e, const WithScope& w, const QSet<QString>& shadow)
{
    if (!e) return;
    if (e->kind == ExprKind::Name) {
        if (const Expr* rec = w.find(e->name, shadow)) {
            auto m = std::make_unique<Expr>(ExprKind::Member, e->pos);
            m->name = e->name;
            m->object = cloneExpr(*rec);
            e = std::move(m);
        }
        return;
    }
    withExpr(e->object, w, shadow);
    withExpr(e->right, w, shadow);
    for (auto& a : e->args) withExpr(a, w, shadow);
}
} // namespace

// with r do body: the body's names of r's fields become r.field. Nested with
// statements' own fields are left to them.
void Compiler::withStmt(Stmt& s)
{
    // The body is rewritten in place first, then compiled as an ordinary block. The record
    // expression is cloned into each use, so it is evaluated at every use.
    WithScope scope;
    for (auto& r : s.bounds) {
        TypeRef t = typeOf(*r);
        if (t.kind != TypeRef::Kind::Record) fail(r->pos, QStringLiteral("Record expected in 'with'"));
        QStringList fields;
        for (auto& f : t.fields) fields << f.name;
        scope.records.emplace_back(fields, r.get());
    }
    std::function<void(Stmt&, const QSet<QString>&)> walk = [&](Stmt& st, const QSet<QString>& shadow) {
        // A nested with's record expressions are rewritten with the outer scope, and its records'
        // field names are shadowed for its body.
        if (st.kind == StmtKind::With) {
            for (auto& r : st.bounds) withExpr(r, scope, shadow);
            // The inner records' fields are the inner statement's to resolve.
            QSet<QString> inner = shadow;
            for (auto& r : st.bounds) {
                TypeRef t = typeOf(*r);
                for (auto& f : t.fields) inner.insert(f.name.toLower());
            }
            if (st.thenPart) walk(*st.thenPart, inner);
            return;
        }
        // A for loop's counter is not rewritten.
        if (st.kind != StmtKind::For && st.kind != StmtKind::ForEach) withExpr(st.target, scope, shadow);
        withExpr(st.expr, scope, shadow);
        withExpr(st.limit, scope, shadow);
        withExpr(st.step, scope, shadow);
        for (auto& b : st.bounds) withExpr(b, scope, shadow);
        for (auto& c : st.body) walk(*c, shadow);
        if (st.thenPart) walk(*st.thenPart, shadow);
        if (st.elsePart) walk(*st.elsePart, shadow);
        for (auto& br : st.branches) {
            for (auto& l : br.labels) {
                withExpr(l.value, scope, shadow);
                withExpr(l.high, scope, shadow);
            }
            if (br.body) walk(*br.body, shadow);
        }
        for (auto& h : st.handlers)
            if (h.body) walk(*h.body, shadow);
    };
    if (s.thenPart) {
        walk(*s.thenPart, {});
        block(s.thenPart.get());
    }
}

// Loop forms: test before (while or until), test after, or no test. PreUntil exits when the test
// is true, PostUntil jumps back while it is false, and PostWhile jumps back while it is true.
void Compiler::loopStmt(Stmt& s)
{
    int top = here();
    int jExit = -1;
    if (s.loopTest == LoopTest::PreWhile) {
        jExit = condJumpFalse(*s.expr);
    } else if (s.loopTest == LoopTest::PreUntil) {
        int r = expr(*s.expr);
        jExit = emitJump(Op::JmpTrue, r);
        mFs->freeReg = mFs->firstTemp > mFs->freeReg ? mFs->freeReg : mFs->freeReg;
    }
    std::vector<int> breaks = loopBody(s.thenPart.get(), Stmt::BreakOf::Do);
    mLine = s.expr ? s.expr->pos.line : mLine;
    if (s.loopTest == LoopTest::PostUntil) {
        int j = condJumpFalse(*s.expr);
        patch(j, top);
    } else if (s.loopTest == LoopTest::PostWhile) {
        int mark = mFs->freeReg;
        int r = expr(*s.expr);
        int j = emitJump(Op::JmpTrue, r);
        patch(j, top);
        mFs->freeReg = mark;
    } else {
        int j = emitJump();
        patch(j, top);
    }
    if (jExit >= 0) patch(jExit, here());
    patchAll(breaks, here());
}

// The counter, limit and step take three consecutive registers, as ForPrep and ForLoop read them.
void Compiler::forStmt(Stmt& s)
{
    Expr& var = *s.target;
    Symbol sym = resolve(var.name, var.pos, true);
    // A plain local of this routine is the counter itself; any other variable is counted in a
    // hidden register and stored into the variable on each turn.
    bool direct = sym.kind == Symbol::Kind::Local && sym.depth == mFs->depth && !sym.byRef;
    if (sym.kind == Symbol::Kind::Const || sym.kind == Symbol::Kind::Routine || sym.kind == Symbol::Kind::Native)
        fail(var.pos, QStringLiteral("Illegal counter variable"));
    // Char and Boolean counters count their ordinal numbers in a hidden counter.
    StoreType vt = sym.typeRef ? storeOf(*sym.typeRef) : sym.type;
    // Char and Boolean counters run over ordinal numbers and are converted back before each turn.
    bool byOrdinal = vt == StoreType::Char || vt == StoreType::Boolean;
    if (byOrdinal) direct = false;
    int counter = direct ? sym.index : allocReg();
    int limit = allocReg();
    allocReg();   // step
    exprTo(*s.expr, counter);
    if (direct) convertIn(counter, sym.type);
    if (byOrdinal) put(Instr{Op::Conv, uint16_t(counter), uint16_t(StoreType::Ordinal), 0});
    exprTo(*s.limit, limit);
    if (byOrdinal) put(Instr{Op::Conv, uint16_t(limit), uint16_t(StoreType::Ordinal), 0});
    if (s.step) exprTo(*s.step, limit + 1);
    else put(Instr::withSbx(Op::LoadInt, uint16_t(limit + 1), s.downTo ? -1 : 1));
    // ForPrep reads the Jmp after it; jSkip is patched to the end, where the loop is skipped
    // entirely.
    put(Instr{Op::ForPrep, uint16_t(counter), uint16_t(limit), 0});
    int jSkip = emitJump();
    int top = here();
    if (byOrdinal) {
        int v = allocReg();
        put(Instr{Op::Move, uint16_t(v), uint16_t(counter), 0});
        put(Instr{Op::Conv, uint16_t(v), uint16_t(vt), 0});
        storeReg(var, v);
    } else if (!direct) {
        storeReg(var, counter);
    }
    std::vector<int> breaks = loopBody(s.thenPart.get(), Stmt::BreakOf::For);
    mLine = s.pos.line;
    // A Basic counter is an ordinary variable: what the body assigned to it is
    // where the next turn starts from (the limit and step stay as first read).
    if (!direct && lang() == Language::Basic) exprTo(var, counter);
    // ForLoop steps the counter and, through the Jmp after it, goes back to top while the counter
    // is within the limit.
    put(Instr{Op::ForLoop, uint16_t(counter), uint16_t(limit), 0});
    int jBack = emitJump();
    patch(jBack, top);
    patch(jSkip, here());
    // A Basic counter that lives outside this routine's registers keeps the
    // value the loop ended with: one step past the limit, or the start value
    // when the body never ran. Exit For leaves it as the body had it.
    if (!direct && lang() == Language::Basic) storeReg(var, counter);
    patchAll(breaks, here());
}

// The collection goes in base and its position in base + 1; EachLoop writes the next item into
// item.
void Compiler::forEachStmt(Stmt& s)
{
    Expr& var = *s.target;
    int base = allocReg();
    allocReg();   // position
    exprTo(*s.expr, base);
    put(Instr{Op::EachPrep, uint16_t(base), 0, 0});
    int item = allocReg();
    int top = here();
    put(Instr{Op::EachLoop, uint16_t(base), uint16_t(item), 0});
    // The Jmp after EachLoop is patched to the end of the loop. The body stores the item into the
    // variable and ends with a jump back to EachLoop.
    int jExit = emitJump();
    storeReg(var, item);
    std::vector<int> breaks = loopBody(s.thenPart.get(), Stmt::BreakOf::For);
    int jb = emitJump();
    patch(jb, top);
    patch(jExit, here());
    patchAll(breaks, here());
}

// The selector is evaluated once into sel. Labels are tested in order, each with a JmpTrue into
// its branch; when no label of a branch matches, control moves on to the next branch's tests and
// finally to the else part.
void Compiler::caseStmt(Stmt& s)
{
    int sel = allocReg();
    exprTo(*s.expr, sel);
    int t = allocReg();
    std::vector<int> ends;
    for (auto& br : s.branches) {
        std::vector<int> toBody;
        for (auto& l : br.labels) {
            int mark = mFs->freeReg;
            if (l.kind == CaseLabel::Kind::Range) {
                int lo = rk(*l.value);
                int hi = rk(*l.high);
                int t2 = allocReg();
                put(Instr{Op::Ge, uint16_t(t), uint16_t(sel), uint16_t(lo)});
                put(Instr{Op::Le, uint16_t(t2), uint16_t(sel), uint16_t(hi)});
                put(Instr{Op::And, uint16_t(t), uint16_t(t), uint16_t(t2)});
            } else {
                int v = rk(*l.value);
                Op op = Op::Eq;
                // Compare labels use their own comparison operator instead of equality.
                if (l.kind == CaseLabel::Kind::Compare) op = binaryOpcode(l.compare);
                put(Instr{op, uint16_t(t), uint16_t(sel), uint16_t(v)});
            }
            toBody.push_back(emitJump(Op::JmpTrue, t));
            mFs->freeReg = mark;
        }
        int jNext = emitJump();
        for (int j : toBody) patch(j, here());
        block(br.body.get());
        ends.push_back(emitJump());
        patch(jNext, here());
    }
    block(s.elsePart.get());
    patchAll(ends, here());
}

// The handler entry covers the protected body from start to end. Normal completion jumps past the
// handlers; on an exception, code runs from target with the exception in excReg and tests each
// handler's class in order.
void Compiler::tryExcept(Stmt& s)
{
    int excReg = allocReg();
    mFs->firstTemp = std::max(mFs->firstTemp, 0);
    int start = here();
    block(s.thenPart.get());
    int end = here();
    int jOk = emitJump();
    int target = here();
    mFs->fn->handlers.push_back(HandlerEntry{start, end, target, uint16_t(excReg)});
    std::vector<int> ends;
    mFs->excRegs.push_back(excReg);
    if (!s.handlers.empty()) {
        int t = allocReg();
        for (auto& h : s.handlers) {
            mLine = h.pos.line;
            put(Instr{Op::ExcIs, uint16_t(t), uint16_t(excReg), uint16_t(constant(Value(h.className)))});
            int jNext = emitJump(Op::JmpFalse, t);
            // The `on E:` variable names excReg only inside its own handler; the name table is
            // restored afterwards.
            QHash<QString, Symbol> saved = mFs->names;
            if (!h.varName.isEmpty()) {
                Symbol v;
                v.kind = Symbol::Kind::Local;
                v.index = excReg;
                v.depth = mFs->depth;
                v.type = StoreType::Object;
                mFs->names.insert(foldCase(h.varName), v);
            }
            block(h.body.get());
            mFs->names = saved;
            ends.push_back(emitJump());
            patch(jNext, here());
        }
        if (s.elsePart) {
            block(s.elsePart.get());
            ends.push_back(emitJump());
        }
        // An exception that no handler matched is raised again.
        put(Instr{Op::Reraise, uint16_t(excReg), 0, 0});
    } else {
        block(s.elsePart.get());
    }
    mFs->excRegs.pop_back();
    patchAll(ends, here());
    patch(jOk, here());
}

// The finally body is compiled twice: once after the protected body for the normal path, and once
// at the handler target, followed by Reraise. It sits on finallies while the body compiles, so
// Exit, Break and Continue inside the body copy it too.
void Compiler::tryFinally(Stmt& s)
{
    int excReg = allocReg();
    int start = here();
    mFs->finallies.push_back(s.elsePart.get());
    size_t handlerIndex = mFs->fn->handlers.size();
    (void)handlerIndex;
    block(s.thenPart.get());
    mFs->finallies.pop_back();
    int end = here();
    block(s.elsePart.get());
    int jOk = emitJump();
    int target = here();
    mFs->fn->handlers.push_back(HandlerEntry{start, end, target, uint16_t(excReg)});
    block(s.elsePart.get());
    put(Instr{Op::Reraise, uint16_t(excReg), 0, 0});
    patch(jOk, here());
}

} // namespace

// Returns false with one diagnostic when compilation stops. A ScriptError thrown from elsewhere is
// reported without a unit or position.
bool compileProgram(Engine& engine, std::vector<std::unique_ptr<Unit>>& units, int mainIndex, bool explicitDefault,
                    Program& out, std::vector<Diagnostic>& errors, WatchRequest* watch)
{
    try {
        Compiler c(engine, units, explicitDefault, out, watch);
        c.compile(mainIndex);
        return true;
    } catch (const CompileFailure& f) {
        errors.push_back(f.diag);
        return false;
    } catch (const ScriptError& e) {
        errors.push_back(Diagnostic{QString(), 0, 0, e.message});
        return false;
    }
}

} // namespace tw::script
