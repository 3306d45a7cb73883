// The Basic front end: a recursive-descent parser for the line-oriented statements
// and a precedence-climbing parser for expressions with the dialect's eleven
// operator levels. It produces the same tree as the Pascal front end; the places
// where Basic means something of its own are marked in the tree (ByRef by default,
// eager And/Or, a parenthesised argument passed by value).
#include "../frontend.h"
#include "../quote.h"
#include "lexer.h"
#include "../tokencursor.h"

#include <QSet>
#include <initializer_list>

namespace tw::script {
namespace basic {
namespace {

// Operator levels from loosest to tightest. Not and unary minus are prefix
// operators with their own levels: `Not a = b` is Not (a = b), `-2 ^ 2` is -(2 ^ 2)
// and `-a * b` is (-a) * b.
enum Prec : int {
    PImp = 1, PEqv, PXor, POr, PAnd, PNot, PCompare, PConcat, PAdd, PMod, PIntDiv, PMul, PNeg, PPow,
};

enum class Special : uint8_t { None, Eqv, Imp };

struct OpInfo {
    int prec = 0;
    BinaryOp op = BinaryOp::Add;
    Special special = Special::None;
};

class Parser : public TokenCursor<Parser, Token, Tok> {
    friend class TokenCursor<Parser, Token, Tok>;

public:
    Parser(const QString& src, const QString& unitName, uint16_t unitIndex)
        : TokenCursor(unitName, unitIndex), mLex(src)
    {
        mTok = mLex.next();
        if (mTok.kind == Tok::Invalid) failAt(mTok, lexError());
        mNext = mLex.next();
    }

    std::unique_ptr<Unit> parseUnit();

private:
    // {===== Tokens
    QString lexError() const
    {
        return mLex.error().isEmpty() ? QStringLiteral("Invalid character") : mLex.error();
    }
    void advance()
    {
        mTok = std::move(mNext);
        if (mTok.kind == Tok::Invalid) failAt(mTok, lexError());
        // Past the end the lexer keeps answering Eof; never read beyond a bad token.
        mNext = mTok.kind == Tok::Eof ? mTok : mLex.next();
    }
    // Keyword tests take string literals whole, so no length is counted at run time.
    template <size_t N>
    static bool sameWord(const Token& t, const char (&kw)[N])
    {
        return t.kind == Tok::Ident && t.lower == QLatin1String(kw, qsizetype(N - 1));
    }
    template <size_t N>
    bool isKw(const char (&kw)[N]) const { return sameWord(mTok, kw); }
    // For words chosen at run time (block ends).
    static bool sameWordAt(const Token& t, const char* kw)
    {
        return t.kind == Tok::Ident && t.lower == QLatin1String(kw);
    }
    template <size_t N>
    bool nextIsKw(const char (&kw)[N]) const { return sameWord(mNext, kw); }
    template <size_t N>
    bool acceptKw(const char (&kw)[N])
    {
        if (isKw(kw)) {
            advance();
            return true;
        }
        return false;
    }
    [[noreturn]] void expected(const char* what)
    {
        fail(QStringLiteral("Expected %1").arg(QLatin1String(what)));
    }
    void expect(Tok k, const char* what)
    {
        if (!accept(k)) expected(what);
    }
    template <size_t N>
    void expectKw(const char (&kw)[N], const char* what)
    {
        if (!acceptKw(kw)) expected(what);
    }
    bool isReserved() const { return mTok.kind == Tok::Ident && mTok.reserved; }
    bool isCloser() const { return mTok.kind == Tok::Ident && mTok.closer; }
    QString expectIdent()
    {
        if (mTok.kind != Tok::Ident || isReserved()) expected("identifier");
        QString s = mTok.text;
        advance();
        return s;
    }
    bool atStatementEnd() const
    {
        return mTok.kind == Tok::Newline || mTok.kind == Tok::Colon || mTok.kind == Tok::Eof
               || (mSingleLine > 0 && isKw("else"));
    }
    void endOfStatement()
    {
        if (!atStatementEnd()) expected("end of statement");
    }
    void skipSeparators()
    {
        while (mTok.kind == Tok::Newline || mTok.kind == Tok::Colon) advance();
    }


    // {===== Declarations
    void parseUses();
    void parseOption();
    RoutinePtr parseRoutine();
    void parseDim();
    void parseConst();
    void checkNewName(const QString& name, const Token& at);
    void requireConstant(const Expr& e);
    void declareReDimTargets();

    // {===== Statements
    void parseBlock(std::vector<StmtPtr>& out, std::initializer_list<const char*> stops, const QString& closer);
    void parseSingleLine(std::vector<StmtPtr>& out);
    void parseStatement(std::vector<StmtPtr>& out);
    StmtPtr parseAssignOrCall(bool isSet, bool mustAssign = false);
    StmtPtr parseCallStatement();
    StmtPtr parseIf();
    StmtPtr parseSelect();
    StmtPtr parseFor();
    StmtPtr parseDo();
    StmtPtr parseWhile();
    StmtPtr parseExit();
    StmtPtr parseOnError();
    StmtPtr parseReDim();
    void expectEnd(const char* word, const char* closer);
    static StmtPtr blockOf(std::vector<StmtPtr> body, SourcePos p)
    {
        auto b = std::make_unique<Stmt>(StmtKind::Block, p);
        b->body = std::move(body);
        return b;
    }

    // {===== Expressions
    ExprPtr parseExpr(int minPrec = PImp);
    ExprPtr parseBinaryRest(ExprPtr left, int minPrec);
    ExprPtr parsePrefix();
    ExprPtr parsePrimary();
    ExprPtr parsePostfix(ExprPtr e);
    void parseArgs(std::vector<ExprPtr>& args);
    ExprPtr parseArg();
    OpInfo binaryOp() const;
    static ExprPtr byValue(ExprPtr e);

    Lexer mLex;
    int mSingleLine = 0;                // inside the statements of a one-line If
    Unit* mUnit = nullptr;
    Routine* mRoutine = nullptr;        // the Sub or Function being parsed
    std::vector<char> mLoops;           // open loops of the routine: 'F'or, 'D'o, 'W'hile
    std::vector<QString> mClosers;      // the message for each open block's missing end
    QSet<QString> mUnitConsts;          // lower-case names, for Dim bounds
    QSet<QString> mRoutineConsts;
    bool mSawStatement = false;         // Option Explicit must come first
    struct PendingReDim {
        QString name;
        Routine* scope;
        SourcePos pos;
    };
    std::vector<PendingReDim> mReDims;
};

// unit := { [uses] | [Option Explicit] | routine | statement } separated by line ends
std::unique_ptr<Unit> Parser::parseUnit()
{
    auto unit = std::make_unique<Unit>();
    mUnit = unit.get();
    unit->name = mUnitName;
    unit->language = Language::Basic;
    unit->pos = SourcePos{1, 1, mUnitIndex};
    std::vector<StmtPtr> main;
    for (;;) {
        skipSeparators();
        if (mTok.kind == Tok::Eof) break;
        if (isKw("option")) {
            parseOption();
        } else if (isKw("uses") && mNext.kind == Tok::Ident) {
            parseUses();
        } else if (isKw("sub") || isKw("function")
                   || ((isKw("public") || isKw("private")) && (nextIsKw("sub") || nextIsKw("function")))) {
            mSawStatement = true;
            unit->routines.push_back(parseRoutine());
        } else {
            mSawStatement = true;
            parseStatement(main);
        }
        endOfStatement();
    }
    unit->main = blockOf(std::move(main), unit->pos);
    declareReDimTargets();
    return unit;
}

// uses := 'uses' name {'.' name} {',' name {'.' name}} [';']
void Parser::parseUses()
{
    advance();
    do {
        SourcePos p = pos();
        QString name = expectIdent();
        while (accept(Tok::Dot)) name += u'.' + expectIdent();
        mUnit->uses.push_back(UsesEntry{name, p});
    } while (accept(Tok::Comma));
    accept(Tok::Semi);
}

void Parser::parseOption()
{
    Token at = mTok;
    advance();
    if (!isKw("explicit")) expected("'Explicit'");
    if (mSawStatement) failAt(at, QStringLiteral("'Option Explicit' must come before any other statement"));
    advance();
    mUnit->optionExplicit = true;
}

void Parser::checkNewName(const QString& name, const Token& at)
{
    auto clash = [&](const auto& list) {
        for (const auto& d : list)
            if (d.name.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    bool taken = mRoutine ? clash(mRoutine->vars) || clash(mRoutine->consts) || clash(mRoutine->params)
                          : clash(mUnit->vars) || clash(mUnit->consts);
    if (taken) failAt(at, QStringLiteral("Identifier redeclared: '%1'").arg(quoteText(name)));
}

// Array bounds in Dim are sized when the routine starts, before any statement has
// run, so they must be constants.
void Parser::requireConstant(const Expr& e)
{
    bool ok = false;
    switch (e.kind) {
    case ExprKind::Literal: ok = e.value.isNumber(); break;
    case ExprKind::Name: {
        QString key = e.name.toLower();
        ok = mRoutineConsts.contains(key) || mUnitConsts.contains(key);
        break;
    }
    case ExprKind::Unary:
        requireConstant(*e.object);
        ok = true;
        break;
    case ExprKind::Binary:
        requireConstant(*e.object);
        requireConstant(*e.right);
        ok = true;
        break;
    default: break;
    }
    if (!ok) throw ParseFailure{Diagnostic{mUnitName, e.pos.line, e.pos.column, QStringLiteral("Expected integer constant")}};
}

// dim := ('Dim' | 'Public' | 'Private') name ['(' [bounds] ')'] {',' ...}
void Parser::parseDim()
{
    advance();
    std::vector<VarDecl>& out = mRoutine ? mRoutine->vars : mUnit->vars;
    do {
        Token at = mTok;
        VarDecl v;
        v.pos = pos();
        v.name = expectIdent();
        checkNewName(v.name, at);
        if (accept(Tok::LParen)) {
            if (accept(Tok::RParen)) {
                v.dimmedArray = true;
            } else {
                do {
                    ExprPtr b = parseExpr();
                    requireConstant(*b);
                    v.dims.push_back(std::move(b));
                } while (accept(Tok::Comma));
                if (v.dims.size() > 60) fail(QStringLiteral("Too many array dimensions"));
                expect(Tok::RParen, "')'");
            }
        }
        out.push_back(std::move(v));
    } while (accept(Tok::Comma));
}

// const := 'Const' name '=' expr {',' name '=' expr}
void Parser::parseConst()
{
    advance();
    std::vector<ConstDecl>& out = mRoutine ? mRoutine->consts : mUnit->consts;
    do {
        Token at = mTok;
        ConstDecl c;
        c.pos = pos();
        c.name = expectIdent();
        checkNewName(c.name, at);
        expect(Tok::Eq, "'='");
        c.value = parseExpr();
        (mRoutine ? mRoutineConsts : mUnitConsts).insert(c.name.toLower());
        out.push_back(std::move(c));
    } while (accept(Tok::Comma));
}

// A ReDim of a name that no Dim declares declares it, as a dynamic array of the
// routine (or of the unit at top level). Done at the end, when every Dim is known.
void Parser::declareReDimTargets()
{
    auto has = [](const auto& list, const QString& name) {
        for (const auto& d : list)
            if (d.name.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    for (auto& r : mReDims) {
        bool known = has(mUnit->vars, r.name) || has(mUnit->consts, r.name);
        if (r.scope) {
            known = known || has(r.scope->vars, r.name) || has(r.scope->params, r.name)
                    || has(r.scope->consts, r.name) || r.scope->name.compare(r.name, Qt::CaseInsensitive) == 0;
        }
        if (known) continue;
        VarDecl v;
        v.name = r.name;
        v.pos = r.pos;
        v.dimmedArray = true;
        (r.scope ? r.scope->vars : mUnit->vars).push_back(std::move(v));
    }
}

// routine := ['Public' | 'Private'] ('Sub' | 'Function') name ['(' params ')']
//            block 'End' ('Sub' | 'Function')
RoutinePtr Parser::parseRoutine()
{
    if (isKw("public") || isKw("private")) advance();
    auto r = std::make_unique<Routine>();
    r->pos = pos();
    r->isFunction = isKw("function");
    const char* closer = r->isFunction ? "'End Function'" : "'End Sub'";
    advance();
    r->name = expectIdent();
    if (accept(Tok::LParen)) {
        if (!accept(Tok::RParen)) {
            do {
                ParamDecl d;
                d.mode = ParamMode::Var;   // ByRef unless ByVal says otherwise
                if (acceptKw("byval")) d.mode = ParamMode::Value;
                else acceptKw("byref");
                Token at = mTok;
                d.pos = pos();
                d.name = expectIdent();
                for (auto& other : r->params)
                    if (other.name.compare(d.name, Qt::CaseInsensitive) == 0)
                        failAt(at, QStringLiteral("Identifier redeclared: '%1'").arg(quoteText(d.name)));
                if (accept(Tok::LParen)) expect(Tok::RParen, "')'");   // an array parameter: a()
                r->params.push_back(std::move(d));
            } while (accept(Tok::Comma));
            expect(Tok::RParen, "')'");
        }
    }
    endOfStatement();
    mRoutine = r.get();
    mRoutineConsts.clear();
    mLoops.clear();
    std::vector<StmtPtr> body;
    parseBlock(body, {"end"}, QStringLiteral("Expected %1").arg(QLatin1String(closer)));
    SourcePos endPos = pos();
    expectEnd(r->isFunction ? "function" : "sub", closer);
    r->endPos = endPos;
    // Remember where the routine ends: its last stop for the debugger.
    body.push_back(std::make_unique<Stmt>(StmtKind::Empty, endPos));
    r->body = blockOf(std::move(body), r->pos);
    mRoutine = nullptr;
    mRoutineConsts.clear();
    return r;
}

// 'End' followed by [word]; anything else is reported at the 'End' (or where the
// 'End' should have been) as the missing closer.
void Parser::expectEnd(const char* word, const char* closer)
{
    QString msg = QStringLiteral("Expected %1").arg(QLatin1String(closer));
    if (!isKw("end")) fail(msg);
    if (!sameWordAt(mNext, word)) fail(msg);
    advance();
    advance();
}

// {===== Statements

// Statements up to one of [stops] at the start of a statement. A block keyword that
// belongs to no open block, a routine header or the end of the file means the block
// was not closed: [closer] says what is missing.
void Parser::parseBlock(std::vector<StmtPtr>& out, std::initializer_list<const char*> stops, const QString& closer)
{
    mClosers.push_back(closer);
    for (;;) {
        skipSeparators();
        if (mTok.kind == Tok::Eof) fail(closer);
        bool stop = false;
        for (const char* s : stops) stop = stop || sameWordAt(mTok, s);
        if (stop) break;
        if (isCloser()) fail(closer);
        parseStatement(out);
        endOfStatement();
    }
    mClosers.pop_back();
}

// The statements after `Then` or `Else` of a one-line If: up to the line's end, or
// to an `Else` for the Then part.
void Parser::parseSingleLine(std::vector<StmtPtr>& out)
{
    ++mSingleLine;
    for (;;) {
        if (mTok.kind == Tok::Newline || mTok.kind == Tok::Eof || isKw("else")) break;
        if (accept(Tok::Colon)) continue;
        parseStatement(out);
        endOfStatement();
    }
    --mSingleLine;
}

void Parser::parseStatement(std::vector<StmtPtr>& out)
{
    DepthGuard guard(*this);
    if (mTok.kind != Tok::Ident) expected("statement");
    if (!mTok.reserved) {
        out.push_back(parseAssignOrCall(false));
        return;
    }
    const QString k = mTok.lower;
    if (k == QLatin1String("dim")) return parseDim();
    if (k == QLatin1String("const")) return parseConst();
    if (k == QLatin1String("public") || k == QLatin1String("private")) {
        if (mRoutine || !mClosers.empty() || mSingleLine) expected("statement");
        if (nextIsKw("const")) {
            advance();
            return parseConst();
        }
        return parseDim();
    }
    StmtPtr s;
    if (k == QLatin1String("if")) s = parseIf();
    else if (k == QLatin1String("for")) s = parseFor();
    else if (k == QLatin1String("do")) s = parseDo();
    else if (k == QLatin1String("while")) s = parseWhile();
    else if (k == QLatin1String("select")) s = parseSelect();
    else if (k == QLatin1String("exit")) s = parseExit();
    else if (k == QLatin1String("on")) s = parseOnError();
    else if (k == QLatin1String("redim")) s = parseReDim();
    else if (k == QLatin1String("call")) s = parseCallStatement();
    else if (k == QLatin1String("set") || k == QLatin1String("let")) {
        bool isSet = k == QLatin1String("set");
        advance();
        if (mTok.kind != Tok::Ident || isReserved()) expected("identifier");
        s = parseAssignOrCall(isSet, true);
    } else if (k == QLatin1String("sub") || k == QLatin1String("function")) {
        if (!mClosers.empty()) fail(mClosers.back());
        expected("statement");
    } else if (k == QLatin1String("option")) {
        fail(QStringLiteral("'Option Explicit' must come before any other statement"));
    } else if (k == QLatin1String("with")) {
        fail(QStringLiteral("'With' statements are not supported"));
    } else if (k == QLatin1String("class")) {
        fail(QStringLiteral("'Class' statements are not supported"));
    } else if (k == QLatin1String("goto")) {
        fail(QStringLiteral("'GoTo' is not supported"));
    } else if (isCloser()) {
        fail(QStringLiteral("Unexpected '%1'").arg(quoteText(mTok.text)));
    } else if (isReserved()) {
        expected("statement");
    } else {
        s = parseAssignOrCall(false);
    }
    out.push_back(std::move(s));
}

// A parenthesised argument is passed by value even to a ByRef parameter:
// `Increment (x)` leaves x alone. The tree marks it with a unary plus, which
// evaluates to the value and is no variable to write back to.
ExprPtr Parser::byValue(ExprPtr e)
{
    if (e->kind != ExprKind::Name && e->kind != ExprKind::Member && e->kind != ExprKind::Call
        && e->kind != ExprKind::Index)
        return e;
    auto u = std::make_unique<Expr>(ExprKind::Unary, e->pos);
    u->unOp = UnaryOp::Plus;
    u->object = std::move(e);
    return u;
}

// stmt := target '=' expr | callee [args] | callee '(' args ')'
StmtPtr Parser::parseAssignOrCall(bool isSet, bool mustAssign)
{
    SourcePos p = pos();
    if (mTok.kind != Tok::Ident || isReserved()) expected("statement");
    auto name = std::make_unique<Expr>(ExprKind::Name, p);
    name->name = mTok.text;
    advance();
    ExprPtr e = parsePostfix(std::move(name));
    if (mustAssign && mTok.kind != Tok::Eq) expected("'='");
    if (accept(Tok::Eq)) {
        auto s = std::make_unique<Stmt>(StmtKind::Assign, p);
        s->isSet = isSet;
        s->target = std::move(e);
        s->expr = parseExpr();
        return s;
    }
    auto s = std::make_unique<Stmt>(StmtKind::Call, p);
    if (atStatementEnd()) {
        // Foo, obj.Method, Foo(x): the one argument in parentheses is passed by value.
        if (e->kind == ExprKind::Call && e->hasParens && e->args.size() == 1)
            e->args[0] = byValue(std::move(e->args[0]));
        s->expr = std::move(e);
        return s;
    }
    // Arguments without parentheses: Foo a, b. The first may itself start with a
    // parenthesis, which the postfix parse above took for a call: Foo (a) + 1, b.
    auto call = std::make_unique<Expr>(ExprKind::Call, p);
    if (e->kind == ExprKind::Call && e->hasParens) {
        if (e->args.size() != 1) expected("end of statement");
        ExprPtr first = std::move(e->args[0]);
        if (binaryOp().prec > 0) first = parseBinaryRest(std::move(first), PImp);
        else first = byValue(std::move(first));
        call->object = std::move(e->object);
        call->args.push_back(std::move(first));
        if (accept(Tok::Comma)) parseArgs(call->args);
    } else {
        call->object = std::move(e);
        parseArgs(call->args);
    }
    if (!atStatementEnd()) expected("end of statement");
    s->expr = std::move(call);
    return s;
}

// Arguments without parentheses, up to the end of the statement.
void Parser::parseArgs(std::vector<ExprPtr>& args)
{
    do {
        args.push_back(parseArg());
    } while (accept(Tok::Comma));
}

// One argument; a left-out one (Foo(a, , c), FormatNumber(x, 2, , , 0)) is Empty,
// which the standard routines read as "not given".
ExprPtr Parser::parseArg()
{
    if (mTok.kind == Tok::Comma || mTok.kind == Tok::RParen) {
        auto e = std::make_unique<Expr>(ExprKind::Literal, pos());
        e->value = Value();
        return e;
    }
    return parseExpr();
}

// call := 'Call' callee ['(' args ')']; the arguments keep ByRef.
StmtPtr Parser::parseCallStatement()
{
    SourcePos p = pos();
    advance();
    if (mTok.kind != Tok::Ident || isReserved()) expected("identifier");
    auto name = std::make_unique<Expr>(ExprKind::Name, pos());
    name->name = mTok.text;
    advance();
    auto s = std::make_unique<Stmt>(StmtKind::Call, p);
    s->expr = parsePostfix(std::move(name));
    return s;
}

// if := 'If' expr 'Then' (line-end block {'ElseIf' expr 'Then' block} ['Else' block] 'End If'
//                         | stmts ['Else' stmts] line-end)
StmtPtr Parser::parseIf()
{
    auto s = std::make_unique<Stmt>(StmtKind::If, pos());
    advance();
    s->expr = parseExpr();
    expectKw("then", "'Then'");
    if (mTok.kind != Tok::Newline && mTok.kind != Tok::Eof) {
        std::vector<StmtPtr> thenPart;
        SourcePos tp = pos();
        parseSingleLine(thenPart);
        s->thenPart = blockOf(std::move(thenPart), tp);
        if (isKw("else")) {
            SourcePos ep = pos();
            advance();
            std::vector<StmtPtr> elsePart;
            parseSingleLine(elsePart);
            s->elsePart = blockOf(std::move(elsePart), ep);
        }
        return s;
    }
    const QString closer = QStringLiteral("Expected 'End If'");
    std::vector<StmtPtr> thenPart;
    SourcePos tp = pos();
    parseBlock(thenPart, {"elseif", "else", "end"}, closer);
    s->thenPart = blockOf(std::move(thenPart), tp);
    Stmt* tail = s.get();
    while (isKw("elseif")) {
        auto elseIf = std::make_unique<Stmt>(StmtKind::If, pos());
        advance();
        elseIf->expr = parseExpr();
        expectKw("then", "'Then'");
        std::vector<StmtPtr> part;
        SourcePos pp = pos();
        parseBlock(part, {"elseif", "else", "end"}, closer);
        elseIf->thenPart = blockOf(std::move(part), pp);
        Stmt* next = elseIf.get();
        tail->elsePart = std::move(elseIf);
        tail = next;
    }
    if (isKw("else")) {
        SourcePos ep = pos();
        advance();
        std::vector<StmtPtr> part;
        parseBlock(part, {"end"}, closer);
        tail->elsePart = blockOf(std::move(part), ep);
    }
    expectEnd("if", "'End If'");
    return s;
}

// select := 'Select Case' expr {'Case' labels block} ['Case Else' block] 'End Select'
// labels := label {',' label}; label := expr ['To' expr] | 'Is' compare-op expr
StmtPtr Parser::parseSelect()
{
    auto s = std::make_unique<Stmt>(StmtKind::Case, pos());
    advance();
    expectKw("case", "'Case'");
    s->expr = parseExpr();
    endOfStatement();
    skipSeparators();
    const QString closer = QStringLiteral("Expected 'End Select'");
    while (isKw("case")) {
        SourcePos bp = pos();
        advance();
        if (acceptKw("else")) {
            std::vector<StmtPtr> part;
            parseBlock(part, {"case", "end"}, closer);
            if (isKw("case")) fail(closer);
            s->elsePart = blockOf(std::move(part), bp);
            break;
        }
        CaseBranch b;
        b.pos = bp;
        do {
            CaseLabel l;
            if (acceptKw("is")) {
                l.kind = CaseLabel::Kind::Compare;
                switch (mTok.kind) {
                case Tok::Eq: l.compare = BinaryOp::Eq; break;
                case Tok::Ne: l.compare = BinaryOp::Ne; break;
                case Tok::Lt: l.compare = BinaryOp::Lt; break;
                case Tok::Le: l.compare = BinaryOp::Le; break;
                case Tok::Gt: l.compare = BinaryOp::Gt; break;
                case Tok::Ge: l.compare = BinaryOp::Ge; break;
                default: expected("comparison operator");
                }
                advance();
                l.value = parseExpr(PConcat);
            } else {
                l.value = parseExpr();
                if (acceptKw("to")) {
                    l.kind = CaseLabel::Kind::Range;
                    l.high = parseExpr();
                }
            }
            b.labels.push_back(std::move(l));
        } while (accept(Tok::Comma));
        std::vector<StmtPtr> part;
        SourcePos pp = pos();
        parseBlock(part, {"case", "end"}, closer);
        b.body = blockOf(std::move(part), pp);
        s->branches.push_back(std::move(b));
    }
    if (!isKw("end")) fail(isCloser() || mTok.kind == Tok::Eof ? closer : QStringLiteral("Expected 'Case'"));
    expectEnd("select", "'End Select'");
    return s;
}

// for := 'For' name '=' expr 'To' expr ['Step' expr] block 'Next' [name]
//      | 'For Each' name 'In' expr block 'Next' [name]
StmtPtr Parser::parseFor()
{
    auto s = std::make_unique<Stmt>(StmtKind::For, pos());
    advance();
    bool each = acceptKw("each");
    if (each) s->kind = StmtKind::ForEach;
    auto var = std::make_unique<Expr>(ExprKind::Name, pos());
    var->name = expectIdent();
    QString varName = var->name;
    s->target = std::move(var);
    if (each) {
        expectKw("in", "'In'");
        s->expr = parseExpr();
    } else {
        expect(Tok::Eq, "'='");
        s->expr = parseExpr();
        expectKw("to", "'To'");
        s->limit = parseExpr();
        if (acceptKw("step")) s->step = parseExpr();
    }
    endOfStatement();
    mLoops.push_back('F');
    std::vector<StmtPtr> body;
    SourcePos bp = pos();
    parseBlock(body, {"next"}, QStringLiteral("Expected 'Next'"));
    mLoops.pop_back();
    s->thenPart = blockOf(std::move(body), bp);
    advance();   // Next
    if (mTok.kind == Tok::Ident && !isReserved()) {
        if (mTok.text.compare(varName, Qt::CaseInsensitive) != 0)
            fail(QStringLiteral("Invalid 'Next' control variable reference: '%1'").arg(quoteText(mTok.text)));
        advance();
    }
    return s;
}

// do := 'Do' [('While' | 'Until') expr] block 'Loop' [('While' | 'Until') expr]
StmtPtr Parser::parseDo()
{
    auto s = std::make_unique<Stmt>(StmtKind::Loop, pos());
    advance();
    if (isKw("while") || isKw("until")) {
        s->loopTest = isKw("while") ? LoopTest::PreWhile : LoopTest::PreUntil;
        advance();
        s->expr = parseExpr();
    }
    endOfStatement();
    mLoops.push_back('D');
    std::vector<StmtPtr> body;
    SourcePos bp = pos();
    parseBlock(body, {"loop"}, QStringLiteral("Expected 'Loop'"));
    mLoops.pop_back();
    s->thenPart = blockOf(std::move(body), bp);
    advance();   // Loop
    if (isKw("while") || isKw("until")) {
        if (s->loopTest != LoopTest::None)
            fail(QStringLiteral("A loop cannot test both at 'Do' and at 'Loop'"));
        s->loopTest = isKw("while") ? LoopTest::PostWhile : LoopTest::PostUntil;
        advance();
        s->expr = parseExpr();
    }
    return s;
}

// while := 'While' expr block 'Wend'
StmtPtr Parser::parseWhile()
{
    auto s = std::make_unique<Stmt>(StmtKind::While, pos());
    advance();
    s->expr = parseExpr();
    endOfStatement();
    mLoops.push_back('W');
    std::vector<StmtPtr> body;
    SourcePos bp = pos();
    parseBlock(body, {"wend"}, QStringLiteral("Expected 'Wend'"));
    mLoops.pop_back();
    s->thenPart = blockOf(std::move(body), bp);
    advance();   // Wend
    return s;
}

// exit := 'Exit' ('For' | 'Do' | 'Sub' | 'Function'), each only inside its construct
StmtPtr Parser::parseExit()
{
    SourcePos p = pos();
    advance();
    auto inLoop = [&](char kind) {
        for (char c : mLoops)
            if (c == kind) return true;
        return false;
    };
    if (isKw("for") || isKw("do")) {
        bool isFor = isKw("for");
        if (!inLoop(isFor ? 'F' : 'D'))
            fail(QStringLiteral("'Exit %1' outside a %1 loop").arg(isFor ? u"For" : u"Do"));
        advance();
        auto s = std::make_unique<Stmt>(StmtKind::Break, p);
        s->breakOf = isFor ? Stmt::BreakOf::For : Stmt::BreakOf::Do;
        return s;
    }
    if (isKw("sub") || isKw("function")) {
        bool isFunction = isKw("function");
        if (!mRoutine || mRoutine->isFunction != isFunction)
            fail(QStringLiteral("'Exit %1' outside a %1").arg(isFunction ? u"Function" : u"Sub"));
        advance();
        return std::make_unique<Stmt>(StmtKind::Exit, p);
    }
    expected("'For', 'Do', 'Sub' or 'Function'");
}

// on-error := 'On Error' ('Resume Next' | 'GoTo 0')
StmtPtr Parser::parseOnError()
{
    auto s = std::make_unique<Stmt>(StmtKind::OnError, pos());
    advance();
    expectKw("error", "'Error'");
    if (acceptKw("resume")) {
        expectKw("next", "'Next'");
        s->resumeNext = true;
        return s;
    }
    if (acceptKw("goto")) {
        if (mTok.kind != Tok::Int || mTok.intValue != 0)
            fail(QStringLiteral("Only 'On Error GoTo 0' is supported"));
        advance();
        s->resumeNext = false;
        return s;
    }
    expected("'Resume Next' or 'GoTo 0'");
}

// redim := 'ReDim' ['Preserve'] name '(' bounds ')' {',' name '(' bounds ')'}
StmtPtr Parser::parseReDim()
{
    SourcePos p = pos();
    advance();
    bool preserve = acceptKw("preserve");
    std::vector<StmtPtr> list;
    do {
        auto s = std::make_unique<Stmt>(StmtKind::ReDim, pos());
        s->preserve = preserve;
        auto target = std::make_unique<Expr>(ExprKind::Name, pos());
        target->name = expectIdent();
        mReDims.push_back(PendingReDim{target->name, mRoutine, target->pos});
        s->target = std::move(target);
        expect(Tok::LParen, "'('");
        do {
            s->bounds.push_back(parseExpr());
        } while (accept(Tok::Comma));
        if (s->bounds.size() > 60) fail(QStringLiteral("Too many array dimensions"));
        expect(Tok::RParen, "')'");
        list.push_back(std::move(s));
    } while (accept(Tok::Comma));
    if (list.size() == 1) return std::move(list.front());
    return blockOf(std::move(list), p);
}

// {===== Expressions

OpInfo Parser::binaryOp() const
{
    switch (mTok.kind) {
    case Tok::Eq: return {PCompare, BinaryOp::Eq};
    case Tok::Ne: return {PCompare, BinaryOp::Ne};
    case Tok::Lt: return {PCompare, BinaryOp::Lt};
    case Tok::Le: return {PCompare, BinaryOp::Le};
    case Tok::Gt: return {PCompare, BinaryOp::Gt};
    case Tok::Ge: return {PCompare, BinaryOp::Ge};
    case Tok::Amp: return {PConcat, BinaryOp::Concat};
    case Tok::Plus: return {PAdd, BinaryOp::Add};
    case Tok::Minus: return {PAdd, BinaryOp::Sub};
    case Tok::Backslash: return {PIntDiv, BinaryOp::IntDiv};
    case Tok::Star: return {PMul, BinaryOp::Mul};
    case Tok::Slash: return {PMul, BinaryOp::Divide};
    case Tok::Caret: return {PPow, BinaryOp::Power};
    case Tok::Ident: {
        if (!mTok.reserved) return {};
        const QString& k = mTok.lower;
        if (k == QLatin1String("is")) return {PCompare, BinaryOp::Is};
        if (k == QLatin1String("mod")) return {PMod, BinaryOp::Mod};
        if (k == QLatin1String("and")) return {PAnd, BinaryOp::And};
        if (k == QLatin1String("or")) return {POr, BinaryOp::Or};
        if (k == QLatin1String("xor")) return {PXor, BinaryOp::Xor};
        if (k == QLatin1String("eqv")) return {PEqv, BinaryOp::Xor, Special::Eqv};
        if (k == QLatin1String("imp")) return {PImp, BinaryOp::Or, Special::Imp};
        return {};
    }
    default: return {};
    }
}

ExprPtr Parser::parseExpr(int minPrec)
{
    DepthGuard guard(*this);
    return parseBinaryRest(parsePrefix(), minPrec);
}

// Every binary operator associates to the left, ^ included: 2 ^ 3 ^ 2 is 64.
ExprPtr Parser::parseBinaryRest(ExprPtr left, int minPrec)
{
    for (;;) {
        OpInfo info = binaryOp();
        if (info.prec == 0 || info.prec < minPrec) return left;
        SourcePos p = pos();
        advance();
        ExprPtr right = parseExpr(info.prec + 1);
        auto e = std::make_unique<Expr>(ExprKind::Binary, p);
        e->binOp = info.op;
        if (info.special == Special::Imp) {
            // a Imp b is (Not a) Or b, bit by bit, Null rules included.
            auto notLeft = std::make_unique<Expr>(ExprKind::Unary, left->pos);
            notLeft->unOp = UnaryOp::Not;
            notLeft->object = std::move(left);
            left = std::move(notLeft);
        }
        e->object = std::move(left);
        e->right = std::move(right);
        if (info.special == Special::Eqv) {
            // a Eqv b is Not (a Xor b), bit by bit, Null rules included.
            auto n = std::make_unique<Expr>(ExprKind::Unary, p);
            n->unOp = UnaryOp::Not;
            n->object = std::move(e);
            left = std::move(n);
        } else {
            left = std::move(e);
        }
    }
}

ExprPtr Parser::parsePrefix()
{
    DepthGuard guard(*this);
    SourcePos p = pos();
    if (isKw("not")) {
        advance();
        auto e = std::make_unique<Expr>(ExprKind::Unary, p);
        e->unOp = UnaryOp::Not;
        e->object = parseExpr(PNot + 1);
        return e;
    }
    if (mTok.kind == Tok::Minus || mTok.kind == Tok::Plus) {
        bool neg = mTok.kind == Tok::Minus;
        advance();
        ExprPtr operand = parseExpr(PNeg + 1);
        if (!neg) {
            auto e = std::make_unique<Expr>(ExprKind::Unary, p);
            e->unOp = UnaryOp::Plus;
            e->object = std::move(operand);
            return e;
        }
        // Fold the sign into a number literal.
        if (operand->kind == ExprKind::Literal) {
            Value& v = operand->value;
            if (v.kind() == ValueKind::Integer && v.rawInt() != INT32_MIN) {
                v = v.sub() == SubType::Int16 ? Value::int16(-v.rawInt()) : Value(int32_t(-v.rawInt()));
                operand->pos = p;
                return operand;
            }
            if (v.kind() == ValueKind::Double) {
                v = Value(-v.rawDouble());
                operand->pos = p;
                return operand;
            }
        }
        auto e = std::make_unique<Expr>(ExprKind::Unary, p);
        e->unOp = UnaryOp::Neg;
        e->object = std::move(operand);
        return e;
    }
    return parsePostfix(parsePrimary());
}

ExprPtr Parser::parsePrimary()
{
    SourcePos p = pos();
    switch (mTok.kind) {
    case Tok::Int: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        // VBScript's literal subtypes: Integer up to 16 bits, else Long.
        e->value = mTok.wide ? Value(int32_t(mTok.intValue)) : Value::int16(int32_t(mTok.intValue));
        advance();
        return e;
    }
    case Tok::Real: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->value = Value(mTok.realValue);
        advance();
        return e;
    }
    case Tok::Date: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->value = Value::date(mTok.realValue);
        advance();
        return e;
    }
    case Tok::String: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->value = Value(mTok.text);
        advance();
        return e;
    }
    case Tok::LParen: {
        // A variable in parentheses is a value: `Call Bump((v))` passes a copy.
        advance();
        ExprPtr e = parseExpr();
        expect(Tok::RParen, "')'");
        return byValue(std::move(e));
    }
    case Tok::Ident: {
        if (!mTok.reserved) {
            auto e = std::make_unique<Expr>(ExprKind::Name, p);
            e->name = mTok.text;
            advance();
            return e;
        }
        const QString& k = mTok.lower;
        auto literal = [&](Value v) {
            auto e = std::make_unique<Expr>(ExprKind::Literal, p);
            e->value = std::move(v);
            advance();
            return e;
        };
        if (k == QLatin1String("true")) return literal(Value(true));
        if (k == QLatin1String("false")) return literal(Value(false));
        if (k == QLatin1String("empty")) return literal(Value());
        if (k == QLatin1String("null")) return literal(Value::null());
        if (k == QLatin1String("nothing")) {
            advance();
            return std::make_unique<Expr>(ExprKind::Nil, p);
        }
        if (k == QLatin1String("new")) fail(QStringLiteral("'New' is not supported; create objects with ClassName.Create"));
        if (isReserved()) expected("expression");
        auto e = std::make_unique<Expr>(ExprKind::Name, p);
        e->name = mTok.text;
        advance();
        return e;
    }
    default: expected("expression");
    }
}

// postfix := primary { '.' name | '(' [expr {',' expr}] ')' }
ExprPtr Parser::parsePostfix(ExprPtr e)
{
    int chain = 0;
    for (;;) {
        if (++chain > kMaxParseNesting) fail(QStringLiteral("Nesting too deep"));
        SourcePos p = pos();
        if (accept(Tok::Dot)) {
            auto m = std::make_unique<Expr>(ExprKind::Member, p);
            if (mTok.kind != Tok::Ident) expected("identifier");
            m->name = mTok.text;   // keywords are allowed as member names (obj.Step)
            advance();
            m->object = std::move(e);
            e = std::move(m);
        } else if (mTok.kind == Tok::LParen) {
            advance();
            auto c = std::make_unique<Expr>(ExprKind::Call, p);
            c->object = std::move(e);
            c->hasParens = true;
            if (!accept(Tok::RParen)) {
                do {
                    c->args.push_back(parseArg());
                } while (accept(Tok::Comma));
                expect(Tok::RParen, "')'");
            }
            e = std::move(c);
        } else {
            return e;
        }
    }
}

} // namespace
} // namespace basic

std::unique_ptr<Unit> parseBasic(const QString& source, const QString& unitName, uint16_t unitIndex,
                                 std::vector<Diagnostic>& errors)
{
    return parseWith(errors, [&] { return basic::Parser(source, unitName, unitIndex).parseUnit(); });
}

} // namespace tw::script
