// The Basic front end on its own: the tree it builds (written out in a compact
// prefix form, so each case reads as source -> meaning) and the messages it gives.
#include "engine/frontend.h"

#include <gtest/gtest.h>

#include <QString>

namespace tw::script {
namespace {

QString dumpExpr(const Expr* e);
QString dumpStmt(const Stmt* s);

QString dumpValue(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Empty: return QStringLiteral("Empty");
    case ValueKind::Null: return QStringLiteral("Null");
    case ValueKind::Boolean: return v.rawBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueKind::Integer: return QString::number(v.rawInt());
    case ValueKind::Int64: return QString::number(v.rawInt64()) + u'L';
    case ValueKind::Double: return QString::number(v.rawDouble(), 'g', 17) + u'd';
    case ValueKind::String: return u'"' + v.rawString() + u'"';
    case ValueKind::Date: return u'#' + QString::number(v.rawDouble(), 'g', 17) + u'#';
    default: return QStringLiteral("?");
    }
}

const char* opName(BinaryOp op)
{
    static const char* const names[] = {"+", "-", "*", "/", "\\", "mod", "^", "&", "=", "<>", "<", "<=",
                                        ">", ">=", "and", "or", "xor", "andthen", "orelse", "shl", "shr",
                                        "is", "in"};
    return names[int(op)];
}

QString dumpList(const std::vector<ExprPtr>& list)
{
    QString s;
    for (auto& a : list) s += u' ' + dumpExpr(a.get());
    return s;
}

QString dumpExpr(const Expr* e)
{
    if (!e) return QStringLiteral("_");
    switch (e->kind) {
    case ExprKind::Literal: return dumpValue(e->value);
    case ExprKind::Name: return e->name;
    case ExprKind::Nil: return QStringLiteral("Nothing");
    case ExprKind::Member: return QStringLiteral("(. %1 %2)").arg(dumpExpr(e->object.get()), e->name);
    case ExprKind::Index: return QStringLiteral("(index %1%2)").arg(dumpExpr(e->object.get()), dumpList(e->args));
    case ExprKind::Call:
        return QStringLiteral("(%1 %2%3)")
            .arg(e->hasParens ? u"call" : u"cmd", dumpExpr(e->object.get()), dumpList(e->args));
    case ExprKind::Unary: {
        const char* op = e->unOp == UnaryOp::Neg ? "neg" : e->unOp == UnaryOp::Not ? "not" : "byval";
        return QStringLiteral("(%1 %2)").arg(QLatin1String(op), dumpExpr(e->object.get()));
    }
    case ExprKind::Binary:
        return QStringLiteral("(%1 %2 %3)")
            .arg(QLatin1String(opName(e->binOp)), dumpExpr(e->object.get()), dumpExpr(e->right.get()));
    case ExprKind::SetLiteral: return QStringLiteral("[set]");
    case ExprKind::Aggregate: return QStringLiteral("(aggregate%1)").arg(dumpList(e->args));
    }
    return QStringLiteral("?");
}

QString dumpStmt(const Stmt* s)
{
    if (!s) return QStringLiteral("_");
    switch (s->kind) {
    case StmtKind::Block: {
        QStringList parts;
        for (auto& c : s->body)
            if (c->kind != StmtKind::Empty) parts << dumpStmt(c.get());
        return u'{' + parts.join(QStringLiteral("; ")) + u'}';
    }
    case StmtKind::Assign:
        return QStringLiteral("(%1 %2 %3)")
            .arg(s->isSet ? u"Set" : u"let", dumpExpr(s->target.get()), dumpExpr(s->expr.get()));
    case StmtKind::Call: return QStringLiteral("(do %1)").arg(dumpExpr(s->expr.get()));
    case StmtKind::If:
        return QStringLiteral("(if %1 %2 %3)")
            .arg(dumpExpr(s->expr.get()), dumpStmt(s->thenPart.get()), dumpStmt(s->elsePart.get()));
    case StmtKind::For:
        return QStringLiteral("(for %1 %2 %3 %4 %5)")
            .arg(dumpExpr(s->target.get()), dumpExpr(s->expr.get()), dumpExpr(s->limit.get()),
                 dumpExpr(s->step.get()), dumpStmt(s->thenPart.get()));
    case StmtKind::ForEach:
        return QStringLiteral("(foreach %1 %2 %3)")
            .arg(dumpExpr(s->target.get()), dumpExpr(s->expr.get()), dumpStmt(s->thenPart.get()));
    case StmtKind::While:
        return QStringLiteral("(while %1 %2)").arg(dumpExpr(s->expr.get()), dumpStmt(s->thenPart.get()));
    case StmtKind::Loop: {
        static const char* const tests[] = {"none", "pre-while", "pre-until", "post-while", "post-until"};
        return QStringLiteral("(loop %1 %2 %3)")
            .arg(QLatin1String(tests[int(s->loopTest)]), dumpExpr(s->expr.get()), dumpStmt(s->thenPart.get()));
    }
    case StmtKind::Break:
        return s->breakOf == Stmt::BreakOf::For ? QStringLiteral("(exit-for)")
               : s->breakOf == Stmt::BreakOf::Do ? QStringLiteral("(exit-do)")
                                                  : QStringLiteral("(break)");
    case StmtKind::Exit: return QStringLiteral("(exit)");
    case StmtKind::OnError: return s->resumeNext ? QStringLiteral("(on-error-resume-next)") : QStringLiteral("(on-error-goto-0)");
    case StmtKind::ReDim:
        return QStringLiteral("(redim%1 %2%3)")
            .arg(s->preserve ? u"-preserve" : u"", dumpExpr(s->target.get()), dumpList(s->bounds));
    case StmtKind::Case: {
        QString out = QStringLiteral("(select ") + dumpExpr(s->expr.get());
        for (auto& b : s->branches) {
            out += QStringLiteral(" (case");
            for (auto& l : b.labels) {
                if (l.kind == CaseLabel::Kind::Range)
                    out += QStringLiteral(" %1..%2").arg(dumpExpr(l.value.get()), dumpExpr(l.high.get()));
                else if (l.kind == CaseLabel::Kind::Compare)
                    out += QStringLiteral(" is%1%2").arg(QLatin1String(opName(l.compare)), dumpExpr(l.value.get()));
                else
                    out += u' ' + dumpExpr(l.value.get());
            }
            out += u' ' + dumpStmt(b.body.get()) + u')';
        }
        if (s->elsePart) out += QStringLiteral(" (else %1)").arg(dumpStmt(s->elsePart.get()));
        return out + u')';
    }
    case StmtKind::Empty: return QStringLiteral("empty");
    default: return QStringLiteral("?");
    }
}

std::unique_ptr<Unit> parse(const QString& src, std::vector<Diagnostic>& errors)
{
    return parseBasic(src, QStringLiteral("Unit1"), 3, errors);
}

// The main code of [src], or the first message.
QString mainOf(const QString& src)
{
    std::vector<Diagnostic> errors;
    auto unit = parse(src, errors);
    if (!unit) return QStringLiteral("error %1:%2 %3").arg(errors.at(0).line).arg(errors.at(0).column).arg(errors.at(0).message);
    EXPECT_TRUE(errors.empty());
    return dumpStmt(unit->main.get());
}

struct TreeCase {
    const char* source;
    const char* tree;
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.source; }

class BasicTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(BasicTree, ParsesTo)
{
    EXPECT_EQ(mainOf(QString::fromUtf8(GetParam().source)).toStdString(), GetParam().tree);
}

// Operator levels: ^, unary minus, * /, \, Mod, + -, &, comparisons and Is, Not,
// And, Or, Xor, Eqv, Imp; everything left-associative.
INSTANTIATE_TEST_SUITE_P(Precedence, BasicTree, ::testing::Values(
    TreeCase{"x = 1 + 2 * 3", "{(let x (+ 1 (* 2 3)))}"},
    TreeCase{"x = 2 ^ 3 ^ 2", "{(let x (^ (^ 2 3) 2))}"},
    TreeCase{"x = -2 ^ 2", "{(let x (neg (^ 2 2)))}"},
    TreeCase{"x = -a * b", "{(let x (* (neg a) b))}"},
    TreeCase{"x = 2 ^ -1", "{(let x (^ 2 -1))}"},
    TreeCase{"x = a * b \\ c", "{(let x (\\ (* a b) c))}"},
    TreeCase{"x = a \\ b Mod c", "{(let x (mod (\\ a b) c))}"},
    TreeCase{"x = a Mod b + c", "{(let x (+ (mod a b) c))}"},
    TreeCase{"x = a + b & c + d", "{(let x (& (+ a b) (+ c d)))}"},
    TreeCase{"x = a & b = c", "{(let x (= (& a b) c))}"},
    TreeCase{"x = a = b = c", "{(let x (= (= a b) c))}"},
    TreeCase{"x = Not a = b", "{(let x (not (= a b)))}"},
    TreeCase{"x = Not a And b", "{(let x (and (not a) b))}"},
    TreeCase{"x = a Or b And c", "{(let x (or a (and b c)))}"},
    TreeCase{"x = a Xor b Or c", "{(let x (xor a (or b c)))}"},
    TreeCase{"x = a Eqv b", "{(let x (not (xor a b)))}"},
    TreeCase{"x = a Imp b", "{(let x (or (not a) b))}"},
    TreeCase{"x = Not o Is Nothing", "{(let x (not (is o Nothing)))}"},
    TreeCase{"x = (1 + 2) * 3", "{(let x (* (+ 1 2) 3))}"},
    TreeCase{"x = a <> b Or c <= d And e >= f", "{(let x (or (<> a b) (and (<= c d) (>= e f))))}"}));

// Literals as the dialect spells them.
INSTANTIATE_TEST_SUITE_P(Literals, BasicTree, ::testing::Values(
    TreeCase{"x = \"say \"\"hi\"\"\"", "{(let x \"say \"hi\"\")}"},
    TreeCase{"x = \"\"", "{(let x \"\")}"},
    TreeCase{"x = &HFF", "{(let x 255)}"},
    TreeCase{"x = &HFFFF", "{(let x -1)}"},
    TreeCase{"x = &HFFFF&", "{(let x 65535)}"},
    TreeCase{"x = &H7FFFFFFF", "{(let x 2147483647)}"},
    TreeCase{"x = &HFFFFFFFF", "{(let x -1)}"},
    TreeCase{"x = &O17", "{(let x 15)}"},
    TreeCase{"x = 2147483647", "{(let x 2147483647)}"},
    TreeCase{"x = 2147483648", "{(let x 2147483648d)}"},
    TreeCase{"x = -2147483648", "{(let x -2147483648d)}"},
    TreeCase{"x = 1.5E3 + .25", "{(let x (+ 1500d 0.25d))}"},
    TreeCase{"x = True Or False", "{(let x (or True False))}"},
    TreeCase{"x = Empty : y = Null : Set z = Nothing", "{(let x Empty); (let y Null); (Set z Nothing)}"},
    TreeCase{"x = #1/31/2024#", "{(let x #45322#)}"},
    TreeCase{"x = #2024-01-31 6:00 PM#", "{(let x #45322.75#)}"},
    TreeCase{"x = #12:00:00#", "{(let x #0.5#)}"},
    TreeCase{"x = #12/29/1899 6:00#", "{(let x #-1.25#)}"}));

// Lines: comments, Rem, continuation, ':' and case-insensitive keywords.
INSTANTIATE_TEST_SUITE_P(Lines, BasicTree, ::testing::Values(
    TreeCase{"x = 1 ' a comment\nREM another\ny = 2 : Rem third", "{(let x 1); (let y 2)}"},
    TreeCase{"x = 1 + _\n    2", "{(let x (+ 1 2))}"},
    TreeCase{"x = 1 + _  \r\n 2\r\ny = 3", "{(let x (+ 1 2)); (let y 3)}"},
    TreeCase{"a = 1: b = 2::c = 3", "{(let a 1); (let b 2); (let c 3)}"},
    TreeCase{"IF x THEN y = 1 ELSE y = 2", "{(if x {(let y 1)} {(let y 2)})}"},
    TreeCase{"x = obj.Rem", "{(let x (. obj Rem))}"}));

// Calls and assignments: parentheses around a lone argument pass it by value.
INSTANTIATE_TEST_SUITE_P(Calls, BasicTree, ::testing::Values(
    TreeCase{"Foo", "{(do Foo)}"},
    TreeCase{"Foo a, b + 1", "{(do (cmd Foo a (+ b 1)))}"},
    TreeCase{"Foo(a)", "{(do (call Foo (byval a)))}"},
    TreeCase{"Foo (a), b", "{(do (cmd Foo (byval a) b))}"},
    TreeCase{"Foo (a) + 1, b", "{(do (cmd Foo (+ a 1) b))}"},
    TreeCase{"Foo(a, b)", "{(do (call Foo a b))}"},
    TreeCase{"Foo -1", "{(do (cmd Foo -1))}"},
    TreeCase{"Call Foo(a, b)", "{(do (call Foo a b))}"},
    TreeCase{"Call Foo(a)", "{(do (call Foo a))}"},
    TreeCase{"Call Foo", "{(do Foo)}"},
    TreeCase{"Err.Raise 5, \"src\", \"text\"", "{(do (cmd (. Err Raise) 5 \"src\" \"text\"))}"},
    TreeCase{"Err.Clear", "{(do (. Err Clear))}"},
    TreeCase{"a(1, 2) = b(3)", "{(let (call a 1 2) (call b 3))}"},
    TreeCase{"obj.Items(2).Name = \"x\"", "{(let (. (call (. obj Items) 2) Name) \"x\")}"},
    TreeCase{"Set d = list.Item(0)", "{(Set d (call (. list Item) 0))}"},
    TreeCase{"x = f()", "{(let x (call f))}"},
    TreeCase{"x = o.step", "{(let x (. o step))}"}));

// Control statements.
INSTANTIATE_TEST_SUITE_P(Control, BasicTree, ::testing::Values(
    TreeCase{"If a Then\n x = 1\nElseIf b Then\n x = 2\nElse\n x = 3\nEnd If",
             "{(if a {(let x 1)} (if b {(let x 2)} {(let x 3)}))}"},
    TreeCase{"If a Then x = 1 : y = 2 Else x = 3 : y = 4", "{(if a {(let x 1); (let y 2)} {(let x 3); (let y 4)})}"},
    TreeCase{"If a Then If b Then x = 1 Else x = 2", "{(if a {(if b {(let x 1)} {(let x 2)})} _)}"},
    TreeCase{"If a Then Else x = 2", "{(if a {} {(let x 2)})}"},
    TreeCase{"For i = 1 To 10 Step -2\n s = s + i\nNext", "{(for i 1 10 -2 {(let s (+ s i))})}"},
    TreeCase{"For i = 1 To n\nNext i", "{(for i 1 n _ {})}"},
    TreeCase{"For Each v In list\n Foo v\nNext", "{(foreach v list {(do (cmd Foo v))})}"},
    TreeCase{"Do While a < 3\n a = a + 1\nLoop", "{(loop pre-while (< a 3) {(let a (+ a 1))})}"},
    TreeCase{"Do Until a\nLoop", "{(loop pre-until a {})}"},
    TreeCase{"Do\n a = 1\nLoop While a", "{(loop post-while a {(let a 1)})}"},
    TreeCase{"Do\nLoop Until a", "{(loop post-until a {})}"},
    TreeCase{"Do\n Exit Do\nLoop", "{(loop none _ {(exit-do)})}"},
    TreeCase{"While a\n For i = 1 To 2 : Exit For : Next\nWend", "{(while a {(for i 1 2 _ {(exit-for)})})}"},
    TreeCase{"Select Case x\nCase 1, 2\n y = 1\nCase 3 To 5, Is > 10\n y = 2\nCase Else\n y = 3\nEnd Select",
             "{(select x (case 1 2 {(let y 1)}) (case 3..5 is>10 {(let y 2)}) (else {(let y 3)}))}"},
    TreeCase{"Select Case x\n' nothing yet\nEnd Select", "{(select x)}"},
    TreeCase{"On Error Resume Next\nOn Error GoTo 0", "{(on-error-resume-next); (on-error-goto-0)}"},
    TreeCase{"ReDim Preserve a(n + 1, 2), b(3)", "{{(redim-preserve a (+ n 1) 2); (redim-preserve b 3)}}"}));

TEST(BasicParser, DeclarationsGoToTheirScope)
{
    std::vector<Diagnostic> errors;
    auto unit = parse(QStringLiteral(
        "Option Explicit\n"
        "uses Classes, My.Lib\n"
        "Const N = 10, Greeting = \"hi\"\n"
        "Dim a(10), m(N, 2), d(), s\n"
        "s = 1\n"
        "Private Function Twice(ByVal x, ByRef y, z)\n"
        "  Dim t(N)\n"
        "  Const K = 2\n"
        "  If x Then Dim inner\n"
        "  Twice = x * K\n"
        "End Function\n"
        "Public Sub Show()\n"
        "  ReDim fresh(3)\n"
        "  Exit Sub\n"
        "End Sub\n"
        "ReDim late(2)\n"), errors);
    ASSERT_TRUE(unit) << errors.at(0).message.toStdString();
    EXPECT_EQ(unit->language, Language::Basic);
    EXPECT_TRUE(unit->optionExplicit);
    ASSERT_EQ(unit->uses.size(), 2u);
    EXPECT_EQ(unit->uses[1].name, QStringLiteral("My.Lib"));
    EXPECT_EQ(unit->uses[1].pos.line, 2);
    EXPECT_EQ(unit->uses[1].pos.unit, 3);
    ASSERT_EQ(unit->consts.size(), 2u);
    QStringList vars;
    for (auto& v : unit->vars)
        vars << QStringLiteral("%1/%2%3").arg(v.name).arg(v.dims.size()).arg(v.dimmedArray ? u"()" : u"");
    EXPECT_EQ(vars.join(u' '), QStringLiteral("a/1 m/2 d/0() s/0 late/0()"));
    ASSERT_EQ(unit->routines.size(), 2u);
    const Routine& f = *unit->routines[0];
    EXPECT_TRUE(f.isFunction);
    EXPECT_EQ(f.name, QStringLiteral("Twice"));
    ASSERT_EQ(f.params.size(), 3u);
    EXPECT_EQ(f.params[0].mode, ParamMode::Value);
    EXPECT_EQ(f.params[1].mode, ParamMode::Var);
    EXPECT_EQ(f.params[2].mode, ParamMode::Var);   // ByRef unless ByVal
    ASSERT_EQ(f.vars.size(), 2u);
    EXPECT_EQ(f.vars[0].dims.size(), 1u);
    EXPECT_EQ(f.vars[1].name, QStringLiteral("inner"));
    EXPECT_EQ(f.consts.size(), 1u);
    EXPECT_EQ(f.pos.line, 6);
    EXPECT_EQ(f.endPos.line, 11);
    EXPECT_EQ(dumpStmt(f.body.get()), QStringLiteral("{(if x {} _); (let Twice (* x K))}"));
    const Routine& s = *unit->routines[1];
    EXPECT_FALSE(s.isFunction);
    ASSERT_EQ(s.vars.size(), 1u);
    EXPECT_EQ(s.vars[0].name, QStringLiteral("fresh"));
    EXPECT_TRUE(s.vars[0].dimmedArray);
    EXPECT_EQ(dumpStmt(unit->main.get()), QStringLiteral("{(let s 1); (redim late 2)}"));
}

TEST(BasicParser, PositionsAreLineAndColumnInTheUnit)
{
    std::vector<Diagnostic> errors;
    auto unit = parse(QStringLiteral("x = 1\n  If  a Then _\n b = 2\n"), errors);
    ASSERT_TRUE(unit);
    ASSERT_EQ(unit->main->body.size(), 2u);
    const Stmt& ifs = *unit->main->body[1];
    EXPECT_EQ(ifs.pos.line, 2);
    EXPECT_EQ(ifs.pos.column, 3);
    EXPECT_EQ(ifs.pos.unit, 3);
    EXPECT_EQ(ifs.expr->pos.column, 7);
    const Stmt& assign = *ifs.thenPart->body.at(0);
    EXPECT_EQ(assign.pos.line, 3);
    EXPECT_EQ(assign.pos.column, 2);
}

struct ErrorCase {
    const char* source;
    int line;
    int column;
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.source; }

class BasicErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(BasicErrors, Reported)
{
    const ErrorCase& c = GetParam();
    std::vector<Diagnostic> errors;
    auto unit = parse(QString::fromUtf8(c.source), errors);
    EXPECT_FALSE(unit);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].unitName, QStringLiteral("Unit1"));
    EXPECT_EQ(errors[0].message.toStdString(), c.message);
    EXPECT_EQ(errors[0].line, c.line);
    EXPECT_EQ(errors[0].column, c.column);
}

INSTANTIATE_TEST_SUITE_P(Messages, BasicErrors, ::testing::Values(
    ErrorCase{"If a Then\n x = 1\n", 3, 1, "Expected 'End If'"},
    ErrorCase{"If a Then\n x = 1\nEnd Sub", 3, 1, "Expected 'End If'"},
    ErrorCase{"If a Then\n Next\nEnd If", 2, 2, "Expected 'End If'"},
    ErrorCase{"If a x = 1", 1, 6, "Expected 'Then'"},
    ErrorCase{"For i = 1 To 3\n", 2, 1, "Expected 'Next'"},
    ErrorCase{"For i = 1 To 3\nNext j", 2, 6, "Invalid 'Next' control variable reference: 'j'"},
    ErrorCase{"For i 1 To 3\nNext", 1, 7, "Expected '='"},
    ErrorCase{"For Each v Of list\nNext", 1, 12, "Expected 'In'"},
    ErrorCase{"Do\n x = 1\n", 3, 1, "Expected 'Loop'"},
    ErrorCase{"Do While a\nLoop Until b", 2, 6, "A loop cannot test both at 'Do' and at 'Loop'"},
    ErrorCase{"While a\n", 2, 1, "Expected 'Wend'"},
    ErrorCase{"Select Case x\n y = 1\nEnd Select", 2, 2, "Expected 'Case'"},
    ErrorCase{"Select Case x\nCase Else\nCase 1\nEnd Select", 3, 1, "Expected 'End Select'"},
    ErrorCase{"Select Case x\nCase Is 3\nEnd Select", 2, 9, "Expected comparison operator"},
    ErrorCase{"Sub Foo\n x = 1\n", 3, 1, "Expected 'End Sub'"},
    ErrorCase{"Function Foo\n x = 1\nEnd Sub", 3, 1, "Expected 'End Function'"},
    ErrorCase{"Sub Foo\nSub Bar\nEnd Sub", 2, 1, "Expected 'End Sub'"},
    ErrorCase{"Sub Foo(a, A)\nEnd Sub", 1, 12, "Identifier redeclared: 'A'"},
    ErrorCase{"Dim x\nDim X", 2, 5, "Identifier redeclared: 'X'"},
    ErrorCase{"Dim a(n)", 1, 7, "Expected integer constant"},
    ErrorCase{"Exit For", 1, 6, "'Exit For' outside a For loop"},
    ErrorCase{"Do\n Exit For\nLoop", 2, 7, "'Exit For' outside a For loop"},
    ErrorCase{"Sub S\n Exit Function\nEnd Sub", 2, 7, "'Exit Function' outside a Function"},
    ErrorCase{"Exit Sub", 1, 6, "'Exit Sub' outside a Sub"},
    ErrorCase{"Exit While", 1, 6, "Expected 'For', 'Do', 'Sub' or 'Function'"},
    ErrorCase{"On Error GoTo Handler", 1, 15, "Only 'On Error GoTo 0' is supported"},
    ErrorCase{"On Error Stop", 1, 10, "Expected 'Resume Next' or 'GoTo 0'"},
    ErrorCase{"x = 1\nOption Explicit", 2, 1, "'Option Explicit' must come before any other statement"},
    ErrorCase{"x = \"abc\ny = 1", 1, 5, "Unterminated string constant"},
    ErrorCase{"x = 1 $ 2", 1, 7, "Invalid character '$'"},
    ErrorCase{"x = #13/45/2020#", 1, 5, "Invalid date constant: #13/45/2020#"},
    ErrorCase{"x = #1/1/2020", 1, 5, "Unterminated date constant"},
    ErrorCase{"x = &H100000000", 1, 5, "Number out of range: &H100000000"},
    ErrorCase{"x = 1 +", 1, 8, "Expected expression"},
    ErrorCase{"x = (1 + 2", 1, 11, "Expected ')'"},
    ErrorCase{"x = 1 2", 1, 7, "Expected end of statement"},
    ErrorCase{"Next", 1, 1, "Unexpected 'Next'"},
    ErrorCase{"End If", 1, 1, "Unexpected 'End'"},
    ErrorCase{"Dim If", 1, 5, "Expected identifier"},
    ErrorCase{"Set x 1", 1, 7, "Expected '='"},
    ErrorCase{"x = New Foo", 1, 5, "'New' is not supported; create objects with ClassName.Create"},
    ErrorCase{"With obj\nEnd With", 1, 1, "'With' statements are not supported"},
    ErrorCase{"Class Foo\nEnd Class", 1, 1, "'Class' statements are not supported"},
    ErrorCase{"If a Then\nSub Foo\nEnd Sub\nEnd If", 2, 1, "Expected 'End If'"}));

TEST(BasicParser, DeepNestingIsAnErrorNotACrash)
{
    std::vector<Diagnostic> errors;
    QString deepParens = QStringLiteral("x = ") + QString(100000, u'(') + u'1';
    EXPECT_FALSE(parse(deepParens, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, QStringLiteral("Nesting too deep"));

    errors.clear();
    QString deepIfs;
    for (int i = 0; i < 5000; ++i) deepIfs += QStringLiteral("If a Then\n");
    EXPECT_FALSE(parse(deepIfs, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, QStringLiteral("Nesting too deep"));

    errors.clear();
    QString minuses = QStringLiteral("x = ") + QString(100000, u'-') + u'1';
    EXPECT_FALSE(parse(minuses, errors));
    EXPECT_EQ(errors.at(0).message, QStringLiteral("Nesting too deep"));
}

} // namespace
} // namespace tw::script
