// The syntax tree that both front ends (Pascal and Basic) produce and the one
// compiler consumes. Nodes describe meaning, not spelling: Pascal's `div` and
// Basic's `\` are both BinaryOp::IntDiv, a Basic `Exit Do` and a Pascal `break`
// are both a Break statement. Where the dialects differ in meaning (Pascal's
// short-circuit `and` against Basic's eager `And`) the tree has two operators.
//
// Every node carries its position: the unit index (into the list of units handed
// to the compiler), the 1-based line and the 1-based column in UTF-16 units.
#pragma once

#include "nodepool.h"
#include "value.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace tw::script {

enum class Language : uint8_t { Pascal, Basic };

struct SourcePos {
    int32_t line = 0;
    int32_t column = 0;
    uint16_t unit = 0;
};

// {===== Types

// A declared type. Basic declares no types (everything is Variant); Pascal's
// declared types let the compiler convert on assignment and pick typed fast paths.
struct Expr;

struct TypeRef {
    enum class Kind : uint8_t {
        Variant, Integer, Int64, Double, String, Boolean, Date,
        Char,     // a one-character string; kept apart so Ord/Chr/s[i] behave
        Object,   // a class type: [name] holds the class name (TStringList, Exception)
        Array,    // [element] is the element type; [bounds] empty for a dynamic array
        Named,    // a name declared in a `type` section, resolved by the compiler
        // Integers narrower or wider than Integer: held as Integer (Cardinal as Int64)
        // values and truncated to their range when stored.
        Byte, ShortInt, Word, SmallInt, Cardinal,
        Enum,     // (a, b, c): [names] in order; values are their ordinal numbers
        Subrange, // lo..hi of an ordinal type: [lowExpr], [highExpr]; [low]/[high] once resolved
        Set,      // set of [element] (an ordinal type of at most 256 values)
        Record,   // [fields]
    };
    struct Bound {
        int64_t low = 0;
        int64_t high = -1;
        // As written: lo..hi expressions, or an ordinal type (array[Boolean], array[TAxis]).
        // The compiler evaluates them into low/high and notes the index's type.
        std::shared_ptr<Expr> lowExpr, highExpr;
        std::shared_ptr<TypeRef> indexType;
    };
    struct Field {
        QString name;
        std::shared_ptr<TypeRef> type;
        SourcePos pos;
    };
    Kind kind = Kind::Variant;
    QString name;                       // Object, Named
    std::shared_ptr<TypeRef> element;   // Array, Set; Subrange: the base type once resolved
    std::vector<Bound> bounds;          // Array: one per dimension of a static array
    QStringList names;                  // Enum
    std::vector<Field> fields;          // Record
    std::shared_ptr<Expr> lowExpr, highExpr;   // Subrange as written
    int64_t low = 0, high = -1;         // Subrange once resolved
    SourcePos pos;
};

// {===== Expressions

enum class ExprKind : uint8_t {
    Literal,   // value
    Name,      // name
    Member,    // object.name
    Index,     // object[args] (Pascal brackets; the compiler also resolves Basic a(i) here)
    Call,      // callee(args) or a bare callee the parser knows to be a call
    Unary,
    Binary,
    Nil,       // Pascal nil, Basic Nothing
    SetLiteral, // Pascal [a, b..c]: a set constructor, or an open array argument
    Aggregate,  // a typed constant's (a, b, c) list; [args]; record constants name
                // their fields in [fieldNames]
};

// ORDER OPR: the precedence tables of both front ends and the compiler's opcode map
// follow this order.
enum class BinaryOp : uint8_t {
    Add, Sub, Mul, Divide, IntDiv, Mod, Power, Concat,
    Eq, Ne, Lt, Le, Gt, Ge,
    And, Or, Xor,          // evaluate both sides; bitwise on integers, logical on Booleans
    AndThen, OrElse,       // Pascal: skip the right side when the left decides (Booleans)
    Shl, Shr,
    Is,                    // object identity (Basic `Is`)
    In,                    // Pascal `x in [set]`
};

enum class UnaryOp : uint8_t { Neg, Plus, Not };

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
    ExprKind kind;
    SourcePos pos;
    Value value;                 // Literal
    QString name;                // Name, Member
    ExprPtr object;              // Member, Index, Call (the callee), Unary / Binary left
    ExprPtr right;               // Binary right; SetLiteral range high
    std::vector<ExprPtr> args;   // Index, Call, SetLiteral elements
    BinaryOp binOp = BinaryOp::Add;
    UnaryOp unOp = UnaryOp::Neg;
    bool hasParens = false;      // Call/Index written with (); Basic needs it to tell a(1) apart
    // Pascal `'x'` with one character is a Char literal; #nn codes too.
    bool isCharLiteral = false;
    QStringList fieldNames;      // Aggregate of a record constant

    explicit Expr(ExprKind k, SourcePos p) : kind(k), pos(p) {}
    static void* operator new(std::size_t size) { return nodepool::allocate(size); }
    static void operator delete(void* node, std::size_t size) noexcept { nodepool::release(node, size); }
    // Takes the tree apart with a work list: generated source nests expressions
    // far deeper than the process stack would allow a recursive teardown.
    ~Expr();
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;
};

// {===== Statements

enum class StmtKind : uint8_t {
    Block,
    Assign,     // target := value (also Basic `Set x = ...`)
    Call,       // an expression evaluated for its effect (a procedure call)
    If,         // cond, then, else (ElseIf chains nest in else)
    Case,       // Pascal case / Basic Select Case
    For,        // counted loop
    ForEach,    // Basic For Each v In collection
    While,      // test first
    Loop,       // Pascal repeat/until, Basic Do ... Loop in all its forms
    Break,      // leave the innermost loop (Pascal break, Basic Exit For / Exit Do)
    Continue,
    Exit,       // leave the routine (Pascal exit, Basic Exit Sub / Exit Function)
    TryExcept,
    TryFinally,
    Raise,      // Pascal raise [expr]; Basic Err.Raise is an ordinary call
    OnError,    // Basic On Error Resume Next / On Error GoTo 0
    ReDim,      // Basic ReDim [Preserve]
    With,       // Pascal with r1, r2 do body: bounds = the records, thenPart = the body
    Empty,
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;

// One label of a case branch: a value, a range lo..hi (Pascal) / lo To hi (Basic),
// or a comparison `Is > x` (Basic).
struct CaseLabel {
    enum class Kind : uint8_t { Value, Range, Compare };
    Kind kind = Kind::Value;
    BinaryOp compare = BinaryOp::Eq; // Compare: the operator after Is
    ExprPtr value;                   // Value, Compare, Range low
    ExprPtr high;                    // Range high
};

struct CaseBranch {
    std::vector<CaseLabel> labels;
    StmtPtr body;
    SourcePos pos;
};

struct ExceptHandler {
    QString varName;    // `on E: EConvertError do`: E (may be empty)
    QString className;  // EConvertError; empty for the catch-all part
    StmtPtr body;
    SourcePos pos;
};

// For a Loop: where the test sits and what it means.
enum class LoopTest : uint8_t { None, PreWhile, PreUntil, PostWhile, PostUntil };

struct Stmt {
    StmtKind kind;
    SourcePos pos;

    std::vector<StmtPtr> body;        // Block
    ExprPtr target;                   // Assign, For/ForEach variable, ReDim target
    ExprPtr expr;                     // Assign value, Call, If/While/Loop condition,
                                      // Case selector, For start, ForEach collection, Raise
    ExprPtr limit;                    // For end
    ExprPtr step;                     // For step (null: 1 or -1 for downto)
    StmtPtr thenPart;                 // If then; loop bodies; Try body
    StmtPtr elsePart;                 // If else; Case else; except's else part; finally part
    std::vector<CaseBranch> branches; // Case
    std::vector<ExceptHandler> handlers; // TryExcept: `on` handlers; empty: catch-all in elsePart
    std::vector<ExprPtr> bounds;      // ReDim: upper bounds per dimension; With: the records
    bool downTo = false;              // For
    bool preserve = false;            // ReDim Preserve
    bool resumeNext = false;          // OnError: Resume Next (true) or GoTo 0 (false)
    bool isSet = false;               // Assign written with Basic Set
    LoopTest loopTest = LoopTest::None;
    enum class BreakOf : uint8_t { Any, For, Do, While } breakOf = BreakOf::Any;

    explicit Stmt(StmtKind k, SourcePos p) : kind(k), pos(p) {}
    static void* operator new(std::size_t size) { return nodepool::allocate(size); }
    static void operator delete(void* node, std::size_t size) noexcept { nodepool::release(node, size); }
    // As ~Expr: long else-if chains nest as deep as they are long.
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
};

// {===== Declarations

struct ConstDecl {
    QString name;
    ExprPtr value;
    TypeRef type;   // typed constant (Pascal `const X: Integer = 1`), else Variant
    SourcePos pos;
};

struct VarDecl {
    QString name;
    TypeRef type;
    ExprPtr init;                     // Pascal `var X: Integer = 1` at unit level
    std::vector<ExprPtr> dims;        // Basic `Dim a(10, 5)`: upper bounds, evaluated at run time
    bool dimmedArray = false;         // Basic `Dim a()`: a dynamic array with no bounds yet
    SourcePos pos;
};

struct TypeDecl {
    QString name;
    TypeRef type;
    SourcePos pos;
};

enum class ParamMode : uint8_t { Value, Var, Const, Out };

struct ParamDecl {
    QString name;
    ParamMode mode = ParamMode::Value;
    TypeRef type;
    ExprPtr defaultValue;            // optional parameter
    SourcePos pos;
};

struct Routine;
using RoutinePtr = std::unique_ptr<Routine>;

struct Routine {
    QString name;
    bool isFunction = false;
    std::vector<ParamDecl> params;
    TypeRef resultType;              // functions
    std::vector<ConstDecl> consts;
    std::vector<TypeDecl> types;
    std::vector<VarDecl> vars;
    std::vector<RoutinePtr> nested;  // routines declared inside this one
    StmtPtr body;                    // null for a forward declaration
    bool isForward = false;
    bool isOverload = false;         // one of several routines of this name, told apart by parameters
    SourcePos pos;
    SourcePos endPos;                // the `end` / `End Sub` line (a place to stop before leaving)
};

struct UsesEntry {
    QString name;
    SourcePos pos;
};

// An object the host makes when a run starts (a form and its components): the
// unit's code reaches it by [name] as a global variable of type [type].
struct HostObjectDecl {
    QString name;
    TypeRef type;                    // Object, named after the object's class
};

struct Unit {
    QString name;                    // the unit's name (file base name or `program X`)
    Language language = Language::Pascal;
    bool optionExplicit = false;     // Basic `Option Explicit` in the source, or the engine's setting
    std::vector<UsesEntry> uses;
    std::vector<ConstDecl> consts;
    std::vector<TypeDecl> types;
    std::vector<VarDecl> vars;
    std::vector<RoutinePtr> routines;
    StmtPtr main;                    // the main block / top-level statements; may be null
    std::vector<HostObjectDecl> hostObjects;
    SourcePos pos;
};

// A message from a front end or the compiler.
struct Diagnostic {
    QString unitName;
    int line = 0;
    int column = 0;
    QString message;
};

} // namespace tw::script
