// The Pascal front end: a recursive-descent parser for statements and declarations
// and a precedence-climbing parser for expressions, driven by one operator table.
#include "../frontend.h"
#include "lexer.h"
#include "../tokencursor.h"

#include <QSet>
#include <stdexcept>

namespace tw::script {
namespace pascal {
namespace {

// ORDER OPR: precedence of the binary operators; 0 = not a binary operator.
// Pascal has four levels: relational < additive < multiplicative < unary.
struct OpInfo {
    // Binding level of the current token as a binary operator: 1 relational (also in, is), 2
    // additive (also or, xor), 3 multiplicative (also and, div, mod, shl, shr). Zero means the
    // token cannot continue an expression, so parseExpr stops there.
    int prec;
    // Meaningful only when prec is nonzero; binaryOp returns Add as a filler alongside prec 0.
    BinaryOp op;
};

// The cursor base supplies accept, pos, fail, failAt, DepthGuard and the unit name and index used
// below. The friend declaration lets the base call back into this class's private members, as the
// CRTP argument intends.
class Parser : public TokenCursor<Parser, Token, Tok> {
    friend class TokenCursor<Parser, Token, Tok>;

public:
    // Primes two tokens before any parse call: mTok is the current token and mNext a one-token
    // lookahead. The lookahead is what tells `Low..High` from a type name, `Name:` in a record
    // constant from a value, and `break := 1` from a break statement.
    Parser(const QString& src, const QString& unitName, uint16_t unitIndex)
        : TokenCursor(unitName, unitIndex), mLex(src)
    {
        // next() builds the first token; read() then fills the lookahead in place.
        mTok = mLex.next();
        mLex.read(mNext);
    }

    // Parses the whole source into one Unit, or throws through fail/expected at the first error;
    // nothing is recovered after an error.
    std::unique_ptr<Unit> parseUnit();

private:
    // {===== Tokens
    void advance()
    {
        // Only the very first token can still be Invalid here, because every later token is
        // checked by the block below as it becomes current.
        if (mTok.kind == Tok::Invalid) fail(mLex.error().isEmpty() ? QStringLiteral("Illegal character") : mLex.error());
        // The lookahead becomes current; mNext is refilled by read() at the end of this method.
        mTok = std::move(mNext);
        if (mTok.kind == Tok::Invalid) {
            // Report a bad token where it sits, with the lexer's reason.
            QString msg = mLex.error();
            // failAt reports at the bad token's own line and column rather than the parser's
            // position.
            failAt(mTok, msg.isEmpty() ? QStringLiteral("Illegal character") : msg);
        }
        // read() fills mNext in place, reusing the Token already held there.
        mLex.read(mNext);
    }
    // Keyword tests take the literal's length from its type: no strlen per test.
    template <size_t N>
    bool isKw(const char (&kw)[N]) const
    {
        // The length test rejects most mismatches cheaply. N - 1 drops the literal's terminating
        // NUL: for "end", N is 4 and three characters are compared against the lower-case
        // spelling.
        return mTok.kind == Tok::Ident && mTok.name->lower.size() == qsizetype(N - 1)
            && mTok.name->lower == QLatin1String(kw, N - 1);
    }
    // For a keyword held in a variable. (Named apart: an overload taking a pointer would
    // win over the template for every literal and bring back the strlen.)
    bool isKwNamed(const char* kw) const { return mTok.kind == Tok::Ident && mTok.name->lower == QLatin1String(kw); }
    // Consumes the keyword only when it matches; otherwise the token stays current for the
    // caller's next test.
    template <size_t N>
    bool acceptKw(const char (&kw)[N])
    {
        if (isKw(kw)) {
            advance();
            return true;
        }
        return false;
    }
    template <size_t N>
    void expectKw(const char (&kw)[N])
    {
        // expected() throws, so after this call the keyword has been consumed or parsing has
        // ended.
        if (!acceptKw(kw)) expected(QStringLiteral("'%1'").arg(QLatin1String(kw)));
    }
    bool acceptKwNamed(const char* kw)
    {
        if (isKwNamed(kw)) {
            advance();
            return true;
        }
        return false;
    }
    // Builds messages such as "';' expected but 'end' found"; it never returns because fail
    // throws.
    [[noreturn]] void expected(const QString& what)
    {
        fail(QStringLiteral("%1 expected but %2 found").arg(what, describeToken(mTok)));
    }
    void expect(Tok k, const char* text)
    {
        if (!accept(k)) expected(QStringLiteral("'%1'").arg(QLatin1String(text)));
    }
    void expectKwNamed(const char* kw)
    {
        if (!acceptKwNamed(kw)) expected(QStringLiteral("'%1'").arg(QLatin1String(kw)));
    }
    // The lexer gives keywords the Ident kind, so this flag on the interned name is the only thing
    // separating `begin` from a variable.
    bool isReserved() const;
    QString expectIdent()
    {
        // A reserved word has the Ident kind but is still refused here, so `var begin: Integer`
        // fails with "identifier expected".
        if (mTok.kind != Tok::Ident || isReserved()) expected(QStringLiteral("identifier"));
        // Returns the spelling as first written anywhere in the source, not the current token's
        // own case: if `Foo` appears before `FOO`, both yield "Foo".
        QString s = mTok.name->text;
        advance();
        return s;
    }


    // {===== Declarations
    void parseUses(std::vector<UsesEntry>& uses);
    // Each section parser is entered on its keyword and consumes it with its first advance().
    void parseConstSection(std::vector<ConstDecl>& out);
    // unitLevel tells unit variables from a routine's locals; parseUnit passes true and
    // parseRoutine passes false.
    void parseVarSection(std::vector<VarDecl>& out, bool unitLevel);
    void parseTypeSection(std::vector<TypeDecl>& out);
    TypeRef parseType();
    ExprPtr parseTypedConstValue(bool aggregate);
    RoutinePtr parseRoutine();
    void parseParams(Routine& r);

    // {===== Statements
    StmtPtr parseCompound();          // begin ... end
    // Stops in front of any of the given end keywords without consuming it; each caller then
    // checks that keyword itself with expectKw.
    void parseStatementList(std::vector<StmtPtr>& out, const char* end1, const char* end2 = nullptr,
                            const char* end3 = nullptr);
    StmtPtr parseStatement();
    StmtPtr parseIf();
    StmtPtr parseCase();
    StmtPtr parseFor();
    StmtPtr parseWhile();
    StmtPtr parseRepeat();
    StmtPtr parseTry();

    // {===== Expressions
    ExprPtr parseExpr(int minPrec = 1);
    ExprPtr parseUnary();
    ExprPtr parsePrimary();
    ExprPtr parsePostfix(ExprPtr e);
    void parseArgs(std::vector<ExprPtr>& args, Tok close, const char* closeText);
    OpInfo binaryOp() const;

    Lexer mLex;
};

// True only for a reserved identifier; numbers, symbols and plain names all give false.
bool Parser::isReserved() const
{
    return mTok.kind == Tok::Ident && mTok.name->reserved;
}

// unit := ['program' id ';' | 'unit' id ';'] {'interface' | 'implementation' | uses |
//         decl-section | routine} ['begin' stmts 'end' | 'initialization' stmts 'end'] ['.']
std::unique_ptr<Unit> Parser::parseUnit()
{
    // The unit's name comes from the caller, never from a `program` or `unit` heading.
    auto unit = std::make_unique<Unit>();
    unit->name = mUnitName;
    unit->language = Language::Pascal;
    // The unit's position is that of its first token.
    unit->pos = pos();
    // The optional heading is checked for form only; the name in it is read and discarded.
    if (isKw("program") || isKw("unit")) {
        advance();
        expectIdent();
        expect(Tok::Semi, ";");
    }
    for (;;) {
        // `interface` and `implementation` are only skipped, so declarations from both parts land
        // in the same lists.
        if (acceptKw("interface") || acceptKw("implementation")) continue;
        // Sections and routines may come in any order and may repeat; the first token that starts
        // none of them ends the loop.
        if (isKw("uses")) parseUses(unit->uses);
        else if (isKw("const")) parseConstSection(unit->consts);
        else if (isKw("var")) parseVarSection(unit->vars, true);
        else if (isKw("type")) parseTypeSection(unit->types);
        else if (isKw("procedure") || isKw("function")) unit->routines.push_back(parseRoutine());
        else break;
    }
    // `begin` and `initialization` both open the main block, which is stored as a Block statement.
    if (isKw("begin") || isKw("initialization")) {
        SourcePos p = pos();
        advance();
        auto block = std::make_unique<Stmt>(StmtKind::Block, p);
        // Stops at `end` or at `finalization`.
        parseStatementList(block->body, "end", "finalization");
        if (acceptKw("finalization")) {
            std::vector<StmtPtr> ignored;
            parseStatementList(block->body, "end");
        }
        // The main block must close with `end`.
        expectKw("end");
        unit->main = std::move(block);
        // The final dot is required unless the file ends right after `end`.
        if (mTok.kind != Tok::Eof) expect(Tok::Dot, ".");
    } else if (isKw("end")) {
        advance();
        if (mTok.kind != Tok::Eof) expect(Tok::Dot, ".");
    } else if (mTok.kind == Tok::Dot) {
        advance();
    }
    // Any tokens still left after the unit's closing part are reported as a missing 'begin'.
    if (mTok.kind != Tok::Eof) expected(QStringLiteral("'begin'"));
    return unit;
}

// Steps over `uses`, then reads comma-separated unit names up to the semicolon.
void Parser::parseUses(std::vector<UsesEntry>& uses)
{
    advance();
    do {
        // The entry's position is that of the name's first part, even for a dotted name such as
        // `System.SysUtils`.
        SourcePos p = pos();
        QString name = expectIdent();
        while (accept(Tok::Dot)) name += u'.' + expectIdent();   // dotted unit names
        // For `Foo in 'foo.pas'`, the file name is checked to be a string and then dropped.
        if (acceptKw("in")) {
            if (mTok.kind != Tok::String) expected(QStringLiteral("string constant"));
            advance();
        }
        uses.push_back(UsesEntry{name, p});
    } while (accept(Tok::Comma));
    expect(Tok::Semi, ";");
}

// const-section := 'const' { id [':' type] '=' expr ';' }
void Parser::parseConstSection(std::vector<ConstDecl>& out)
{
    // Steps over `const`.
    advance();
    // One declaration per pass. The section runs on while the next token is a plain identifier, so
    // a reserved word such as `begin`, `var` or `procedure` ends it.
    do {
        ConstDecl c;
        c.pos = pos();
        c.name = expectIdent();
        // The type is optional: `N = 10` has none and `Max: Integer = 10` has one.
        if (accept(Tok::Colon)) c.type = parseType();
        expect(Tok::Eq, "=");
        using K = TypeRef::Kind;
        // For array, record or named types the value may be a parenthesised list. A named type may
        // be an alias for either, and that is left for the compiler to resolve. Any other value is
        // read as a plain expression.
        c.value = parseTypedConstValue(c.type.kind == K::Array || c.type.kind == K::Record || c.type.kind == K::Named);
        expect(Tok::Semi, ";");
        out.push_back(std::move(c));
    } while (mTok.kind == Tok::Ident && !isReserved());
}

// var-section := 'var' { id {',' id} ':' type ['=' expr] ';' }
void Parser::parseVarSection(std::vector<VarDecl>& out, bool unitLevel)
{
    // Steps over `var`; declarations then repeat while a non-reserved identifier starts the next
    // one.
    advance();
    do {
        // The names are gathered first because the shared type comes only after the last of them.
        std::vector<std::pair<QString, SourcePos>> names;
        do {
            SourcePos p = pos();
            names.emplace_back(expectIdent(), p);
        } while (accept(Tok::Comma));
        expect(Tok::Colon, ":");
        TypeRef type = parseType();
        ExprPtr init;
        if ((unitLevel || true) && accept(Tok::Eq)) init = parseExpr();
        expect(Tok::Semi, ";");
        // Each name becomes its own VarDecl holding a copy of the one parsed type.
        for (size_t i = 0; i < names.size(); ++i) {
            VarDecl v;
            v.name = names[i].first;
            v.pos = names[i].second;
            v.type = type;
            if (init && i == names.size() - 1) v.init = std::move(init);
            out.push_back(std::move(v));
        }
    } while (mTok.kind == Tok::Ident && !isReserved());
}

// Steps over `type`, then reads `Name = type;` pairs until a reserved word or any non-identifier.
void Parser::parseTypeSection(std::vector<TypeDecl>& out)
{
    advance();
    do {
        TypeDecl t;
        t.pos = pos();
        t.name = expectIdent();
        expect(Tok::Eq, "=");
        t.type = parseType();
        expect(Tok::Semi, ";");
        out.push_back(std::move(t));
    } while (mTok.kind == Tok::Ident && !isReserved());
}

// type := 'array' ['[' index {',' index} ']'] 'of' type | 'set' 'of' type
//       | 'record' fields 'end' | '(' id {',' id} ')' | lo '..' hi | ['packed'] id
// index := lo '..' hi | ordinal-type-name. Bounds stay expressions: named constants
// and constant expressions are the compiler's to evaluate.
TypeRef Parser::parseType()
{
    // A DepthGuard lives for the whole call, as in each of the recursive parsers here, because
    // types nest through arrays, sets and records.
    DepthGuard guard(*this);
    TypeRef t;
    t.pos = pos();
    using K = TypeRef::Kind;
    // `packed` is accepted before any type form and has no effect.
    acceptKw("packed");
    if (acceptKw("array")) {
        t.kind = K::Array;
        if (accept(Tok::LBracket)) {
            do {
                TypeRef::Bound b;
                // One token of lookahead picks the index form. `[TColor]` or `[Boolean, Byte]` is
                // an ordinal type name, because the name is followed by `]` or `,`. `[1..N]` or
                // `[Low..High]` goes to the bound expressions instead.
                if (mTok.kind == Tok::Ident && !isReserved() && (mNext.kind == Tok::RBracket || mNext.kind == Tok::Comma)) {
                    b.indexType = std::make_shared<TypeRef>(parseType());
                } else {
                    // Parsing from level 2 leaves relational operators (level 1, among them `in`
                    // and `=`) out of a bound, while `1..N-1` still reads `N-1` whole.
                    b.lowExpr = parseExpr(2);
                    expect(Tok::DotDot, "..");
                    b.highExpr = parseExpr(2);
                }
                t.bounds.push_back(std::move(b));
            } while (accept(Tok::Comma));
            // Several bounds give a multi-dimensional array, e.g. `[0..2, 0..3]`; with no brackets
            // at all, bounds stays empty.
            expect(Tok::RBracket, "]");
        }
        expectKw("of");
        // `array of const` keeps a default-constructed element type, which stands for variant
        // elements.
        if (acceptKw("const")) {
            t.element = std::make_shared<TypeRef>();   // array of const: variants
        } else {
            t.element = std::make_shared<TypeRef>(parseType());
        }
        return t;
    }
    if (acceptKw("set")) {
        t.kind = K::Set;
        expectKw("of");
        t.element = std::make_shared<TypeRef>(parseType());
        return t;
    }
    if (acceptKw("record")) {
        t.kind = K::Record;
        // The field list is read until `end`. The `end` test comes before each group, so a `;`
        // after the last field is accepted.
        while (!isKw("end")) {
            std::vector<std::pair<QString, SourcePos>> names;
            do {
                SourcePos p = pos();
                names.emplace_back(expectIdent(), p);
            } while (accept(Tok::Comma));
            expect(Tok::Colon, ":");
            auto ft = std::make_shared<TypeRef>(parseType());
            // Each new name is compared with the fields seen so far, ignoring case, so `a, A:
            // Integer` throws "Duplicate identifier" at the second name's position.
            for (auto& [n, p] : names) {
                for (auto& f : t.fields)
                    if (f.name.compare(n, Qt::CaseInsensitive) == 0)
                        throw ParseFailure{Diagnostic{mUnitName, p.line, p.column,
                                                      QStringLiteral("Duplicate identifier '%1'").arg(n)}};
                // All names of one group share the same element TypeRef through the shared
                // pointer.
                t.fields.push_back(TypeRef::Field{n, ft, p});
            }
            // A group not followed by `;` must be the last one; expectKw then demands `end`.
            if (!accept(Tok::Semi)) break;
        }
        expectKw("end");
        return t;
    }
    // `(Red, Green, Blue)` is an enumeration; names are kept in order as written.
    if (accept(Tok::LParen)) {
        t.kind = K::Enum;
        do t.names.push_back(expectIdent());
        while (accept(Tok::Comma));
        expect(Tok::RParen, ")");
        return t;
    }
    // A subrange is chosen when the type starts with anything but a plain identifier (a number, a
    // string, a minus or a reserved word), or with an identifier followed by `..`. `0..9`,
    // `'a'..'z'`, `-5..5` and `Low..High` all take this path.
    if (mTok.kind != Tok::Ident || isReserved() || mNext.kind == Tok::DotDot) {
        // A subrange: 0..9, 'a'..'z', -5..5, Low..High of named constants.
        t.kind = K::Subrange;
        t.lowExpr = parseExpr(2);
        expect(Tok::DotDot, "..");
        t.highExpr = parseExpr(2);
        return t;
    }
    // A qualified name keeps only its last part: `System.Integer` becomes `Integer`.
    QString name = expectIdent();
    while (accept(Tok::Dot)) name = expectIdent();   // System.Integer
    // Known names such as `LongInt` or `string` get their fixed kind, matched case-insensitively;
    // any other name is left to the compiler as Named.
    if (!pascalBuiltinType(name, t.kind)) {
        t.kind = K::Named;   // a class name or a declared type; the compiler decides
        t.name = name;
    }
    // The length in `string[20]` is parsed and then discarded.
    if (t.kind == K::String && accept(Tok::LBracket)) {   // string[20]
        parseExpr();
        expect(Tok::RBracket, "]");
    }
    return t;
}

// A typed constant's value: an expression, or for arrays and records a parenthesised
// list: (1, 2, 3), ((1, 2), (3, 4)), (Number: 1; Name: 'T1').
ExprPtr Parser::parseTypedConstValue(bool aggregate)
{
    // The guard counts here too, because record and array values nest without limit.
    DepthGuard guard(*this);
    // A value that is not an aggregate, or that does not start with `(`, is an ordinary
    // expression. For a scalar type, `(1 + 2)` is therefore just a parenthesised expression.
    if (!aggregate || mTok.kind != Tok::LParen) return parseExpr();
    auto e = std::make_unique<Expr>(ExprKind::Aggregate, pos());
    advance();
    // Lookahead for `Ident :` selects the record form `(Number: 1; Name: 'T1')`; anything else is
    // taken as a positional list.
    if (mTok.kind == Tok::Ident && !isReserved() && mNext.kind == Tok::Colon) {
        do {
            // Lets a `;` stand right before the closing parenthesis.
            if (isKw("end") || mTok.kind == Tok::RParen) break;
            e->fieldNames.push_back(expectIdent());
            expect(Tok::Colon, ":");
            // Nested values are read as aggregates again, so `((1, 2), (3, 4))` becomes an
            // Aggregate of two Aggregates.
            e->args.push_back(parseTypedConstValue(true));
        } while (accept(Tok::Semi));
    } else {
        // The array form: comma-separated values in order, with no field names.
        do e->args.push_back(parseTypedConstValue(true));
        while (accept(Tok::Comma));
    }
    expect(Tok::RParen, ")");
    return e;
}

// routine := ('procedure' | 'function') id ['(' params ')'] [':' type] ';'
//            ['forward' ';'] {decl-section | routine} 'begin' stmts 'end' ';'
RoutinePtr Parser::parseRoutine()
{
    // Guarded because routines nest inside routines.
    DepthGuard guard(*this);
    auto r = std::make_unique<Routine>();
    r->pos = pos();
    // The keyword is tested before advance() consumes it; a procedure has no result type.
    r->isFunction = isKw("function");
    advance();
    r->name = expectIdent();
    if (accept(Tok::LParen)) {
        // An empty `()` is accepted and leaves the parameter list empty.
        if (!accept(Tok::RParen)) {
            parseParams(*r);
            expect(Tok::RParen, ")");
        }
    }
    // A function must declare its result type after the parameters.
    if (r->isFunction) {
        expect(Tok::Colon, ":");
        r->resultType = parseType();
    }
    expect(Tok::Semi, ";");
    // Directives: overload, inline (no meaning here), forward.
    for (;;) {
        // `overload` and `inline` may follow in any order and any number, each ending with its own
        // `;`; `inline` is recorded nowhere.
        if (acceptKw("overload")) r->isOverload = true;
        else if (!acceptKw("inline")) break;
        expect(Tok::Semi, ";");
    }
    // A forward declaration has no local declarations and no body, though `overload` may still
    // follow it.
    if (isKw("forward")) {
        advance();
        expect(Tok::Semi, ";");
        r->isForward = true;
        if (acceptKw("overload")) {
            r->isOverload = true;
            expect(Tok::Semi, ";");
        }
        return r;
    }
    // Local constants, variables, types and nested routines may appear in any order and may
    // repeat, until `begin`.
    for (;;) {
        if (isKw("const")) parseConstSection(r->consts);
        else if (isKw("var")) parseVarSection(r->vars, false);
        else if (isKw("type")) parseTypeSection(r->types);
        else if (isKw("procedure") || isKw("function")) r->nested.push_back(parseRoutine());
        else break;
    }
    // Checked here so that a missing body gives "'begin' expected" instead of whatever expectKw in
    // parseCompound would name.
    if (!isKw("begin")) expected(QStringLiteral("'begin'"));
    r->body = parseCompound();
    // endPos takes the line of the body block's position (parseCompound keeps it at the `begin`)
    // with column 0.
    r->endPos = SourcePos{r->body ? r->body->pos.line : 0, 0, mUnitIndex};
    // A routine body ends with `end;`.
    expect(Tok::Semi, ";");
    return r;
}

// params := param {';' param}; param := ['var'|'const'|'out'] id {',' id} [':' type] ['=' expr]
void Parser::parseParams(Routine& r)
{
    // Parameter groups are separated by `;`, as in `(var A, B: Integer; const S: string)`.
    do {
        ParamMode mode = ParamMode::Value;
        // The mode keyword applies to every name in its group.
        if (acceptKw("var")) mode = ParamMode::Var;
        else if (acceptKw("const")) mode = ParamMode::Const;
        else if (acceptKw("out")) mode = ParamMode::Out;
        std::vector<std::pair<QString, SourcePos>> names;
        do {
            SourcePos p = pos();
            names.emplace_back(expectIdent(), p);
        } while (accept(Tok::Comma));
        TypeRef type;
        // The type is optional, so untyped parameters such as `var Buf` keep a default TypeRef.
        if (accept(Tok::Colon)) type = parseType();
        ExprPtr def;
        if (accept(Tok::Eq)) def = parseExpr();
        for (auto& [name, p] : names) {
            ParamDecl d;
            d.name = name;
            d.pos = p;
            d.mode = mode;
            d.type = type;
            r.params.push_back(std::move(d));
        }
        // The default value is attached only to the group's last name: for `A, B: Integer = 0`,
        // only B gets it.
        if (def) r.params.back().defaultValue = std::move(def);
    } while (accept(Tok::Semi));
}

// {===== Statements

StmtPtr Parser::parseCompound()
{
    // The block's position is that of `begin`.
    SourcePos p = pos();
    expectKw("begin");
    auto block = std::make_unique<Stmt>(StmtKind::Block, p);
    parseStatementList(block->body, "end");
    block->pos.line = p.line;
    // The position is taken before expectKw consumes `end`, so it points at the `end` token
    // itself.
    SourcePos endp = pos();
    expectKw("end");
    // Remember where the block ends: a routine's last stop for the debugger.
    auto endStmt = std::make_unique<Stmt>(StmtKind::Empty, endp);
    // Every block ends with this Empty statement at its `end`, so even `begin end` has one
    // statement.
    block->body.push_back(std::move(endStmt));
    return block;
}

// stmts := stmt {';' stmt}, up to one of the given end keywords
void Parser::parseStatementList(std::vector<StmtPtr>& out, const char* end1, const char* end2, const char* end3)
{
    for (;;) {
        // End keywords are tested before each statement, which accepts both an empty list and a
        // `;` just before `end`.
        if (isKwNamed(end1) || (end2 && isKwNamed(end2)) || (end3 && isKwNamed(end3))) return;
        // Running into the end of the file is reported as a missing first end keyword, e.g. "'end'
        // expected".
        if (mTok.kind == Tok::Eof) expected(QStringLiteral("'%1'").arg(QLatin1String(end1)));
        StmtPtr s = parseStatement();
        if (s) out.push_back(std::move(s));
        // Each statement must be followed by `;` or by one of the end keywords; anything else
        // gives "';' expected".
        if (accept(Tok::Semi)) continue;
        if (isKwNamed(end1) || (end2 && isKwNamed(end2)) || (end3 && isKwNamed(end3))) return;
        expected(QStringLiteral("';'"));
    }
}

StmtPtr Parser::parseStatement()
{
    // Guarded because statements nest through blocks, loops, with and try.
    DepthGuard guard(*this);
    SourcePos p = pos();
    // A lone `;` becomes an Empty statement; the `;` itself is left for the statement list to
    // consume.
    if (mTok.kind == Tok::Semi) return std::make_unique<Stmt>(StmtKind::Empty, p);
    // Keyword dispatch applies only to identifiers; a statement starting with `(` goes straight to
    // the designator path below.
    if (mTok.kind == Tok::Ident) {
        if (isKw("begin")) return parseCompound();
        if (isKw("if")) return parseIf();
        if (isKw("case")) return parseCase();
        if (isKw("for")) return parseFor();
        if (isKw("while")) return parseWhile();
        if (isKw("repeat")) return parseRepeat();
        if (isKw("try")) return parseTry();
        // `break := 1` assigns to a variable named break. The lookahead keeps that from being read
        // as a loop break, and the same test is used for continue and exit.
        if (isKw("break") && mNext.kind != Tok::Assign) {
            advance();
            return std::make_unique<Stmt>(StmtKind::Break, p);
        }
        if (isKw("continue") && mNext.kind != Tok::Assign) {
            advance();
            return std::make_unique<Stmt>(StmtKind::Continue, p);
        }
        if (isKw("exit") && mNext.kind != Tok::Assign) {
            advance();
            auto s = std::make_unique<Stmt>(StmtKind::Exit, p);
            // `Exit(Value)` carries a result; `Exit` and `Exit()` carry none.
            if (accept(Tok::LParen)) {
                if (!accept(Tok::RParen)) {
                    s->expr = parseExpr();
                    expect(Tok::RParen, ")");
                }
            }
            return s;
        }
        if (isKw("raise")) {
            advance();
            auto s = std::make_unique<Stmt>(StmtKind::Raise, p);
            // A raise with no expression, as in `raise;` or `raise end`, leaves expr empty.
            if (mTok.kind != Tok::Semi && !isKw("end") && !isKw("else") && !isKw("except")
                && !isKw("finally") && !isKw("until"))
                s->expr = parseExpr();
            return s;
        }
        // A statement slot that is empty before a closing keyword, as in `while C do end`, yields
        // an Empty statement and consumes nothing.
        if (isKw("end") || isKw("else") || isKw("until") || isKw("except") || isKw("finally"))
            return std::make_unique<Stmt>(StmtKind::Empty, p);
        // `with A, B do S` keeps its expressions in bounds and its body in thenPart.
        if (isKw("with")) {
            advance();
            auto s = std::make_unique<Stmt>(StmtKind::With, p);
            do s->bounds.push_back(parseExpr());
            while (accept(Tok::Comma));
            expectKw("do");
            s->thenPart = parseStatement();
            return s;
        }
        // Any other reserved word, such as `then` or `of`, cannot start a statement.
        if (isReserved()) expected(QStringLiteral("statement"));
    }
    if (mTok.kind != Tok::Ident && mTok.kind != Tok::LParen)
        expected(QStringLiteral("statement"));
    // The target is a full designator with its postfix chain (a.b[i].c, f(x)), but no binary
    // operators.
    ExprPtr target = parseUnary();
    if (accept(Tok::Assign)) {
        auto s = std::make_unique<Stmt>(StmtKind::Assign, p);
        s->target = std::move(target);
        s->expr = parseExpr();
        return s;
    }
    // A designator followed by `=` draws "':=' expected" in place of the generic error.
    if (mTok.kind == Tok::Eq) expected(QStringLiteral("':='"));
    // Anything else is a call statement; a bare name such as `Foo` becomes a Call whose expr is
    // just the Name.
    auto s = std::make_unique<Stmt>(StmtKind::Call, p);
    s->expr = std::move(target);
    return s;
}

// if := 'if' expr 'then' stmt ['else' stmt]
// An `else if` chain is read in a loop, so that its length is not bounded by the
// nesting limit: generated lookup tables have thousands of branches.
StmtPtr Parser::parseIf()
{
    // Only the head of the chain is returned; s walks down through the elsePart links.
    auto first = std::make_unique<Stmt>(StmtKind::If, pos());
    Stmt* s = first.get();
    for (;;) {
        // The first pass steps over `if`. Later passes step over the `if` that follows `else`,
        // which was tested but not consumed.
        advance();
        s->expr = parseExpr();
        expectKw("then");
        // In `if C then else X`, thenPart stays null.
        if (!isKw("else")) s->thenPart = parseStatement();
        if (!acceptKw("else")) break;
        if (!isKw("if")) {
            s->elsePart = parseStatement();
            break;
        }
        // Each `else if` hangs a new If node on elsePart and keeps looping, so a chain of 5000
        // branches costs no recursion depth.
        s->elsePart = std::make_unique<Stmt>(StmtKind::If, pos());
        s = s->elsePart.get();
    }
    return first;
}

// case := 'case' expr 'of' { labels ':' stmt ';' } ['else' stmts] 'end'
StmtPtr Parser::parseCase()
{
    // Steps over `case` and reads the selector.
    auto s = std::make_unique<Stmt>(StmtKind::Case, pos());
    advance();
    s->expr = parseExpr();
    expectKw("of");
    // Branches are read until `else`, `otherwise` or `end`.
    while (!isKw("else") && !isKw("otherwise") && !isKw("end")) {
        CaseBranch b;
        b.pos = pos();
        do {
            CaseLabel l;
            l.value = parseExpr();
            // `3..7` makes a Range label with value 3 and high 7; a single value keeps the label's
            // default kind.
            if (accept(Tok::DotDot)) {
                l.kind = CaseLabel::Kind::Range;
                l.high = parseExpr();
            }
            b.labels.push_back(std::move(l));
        } while (accept(Tok::Comma));
        expect(Tok::Colon, ":");
        b.body = parseStatement();
        s->branches.push_back(std::move(b));
        // The last branch may omit its `;`.
        if (!accept(Tok::Semi)) break;
    }
    // The else part is a statement list wrapped in a Block, not a single statement.
    if (acceptKw("else") || acceptKw("otherwise")) {
        auto block = std::make_unique<Stmt>(StmtKind::Block, pos());
        parseStatementList(block->body, "end");
        s->elsePart = std::move(block);
    }
    expectKw("end");
    return s;
}

// for := 'for' id ':=' expr ('to' | 'downto') expr 'do' stmt
StmtPtr Parser::parseFor()
{
    // The loop variable is a plain name; a designator such as `a.b` is not accepted here.
    auto s = std::make_unique<Stmt>(StmtKind::For, pos());
    advance();
    SourcePos vp = pos();
    auto var = std::make_unique<Expr>(ExprKind::Name, vp);
    var->name = expectIdent();
    s->target = std::move(var);
    // `for X in List do` switches the node to ForEach; expr holds the collection and limit stays
    // empty.
    if (acceptKw("in")) {
        s->kind = StmtKind::ForEach;
        s->expr = parseExpr();
        expectKw("do");
        s->thenPart = parseStatement();
        return s;
    }
    expect(Tok::Assign, ":=");
    s->expr = parseExpr();
    // `downto` counts down; otherwise `to` is required.
    if (acceptKw("downto")) s->downTo = true;
    else expectKw("to");
    s->limit = parseExpr();
    expectKw("do");
    s->thenPart = parseStatement();
    return s;
}

StmtPtr Parser::parseWhile()
{
    // A While node holds its condition in expr and its body in thenPart.
    auto s = std::make_unique<Stmt>(StmtKind::While, pos());
    advance();
    s->expr = parseExpr();
    expectKw("do");
    s->thenPart = parseStatement();
    return s;
}

StmtPtr Parser::parseRepeat()
{
    // `repeat ... until C` becomes a Loop tested after the body; the body runs at least once.
    auto s = std::make_unique<Stmt>(StmtKind::Loop, pos());
    s->loopTest = LoopTest::PostUntil;
    advance();
    auto block = std::make_unique<Stmt>(StmtKind::Block, s->pos);
    // The list runs up to `until`, so no begin/end is needed around several statements.
    parseStatementList(block->body, "until");
    expectKw("until");
    s->thenPart = std::move(block);
    s->expr = parseExpr();
    return s;
}

// try := 'try' stmts ('finally' stmts | 'except' (handlers ['else' stmts] | stmts)) 'end'
StmtPtr Parser::parseTry()
{
    // Both try forms are positioned at the `try` keyword.
    SourcePos p = pos();
    advance();
    auto body = std::make_unique<Stmt>(StmtKind::Block, p);
    // The protected statements run up to `except` or `finally`.
    parseStatementList(body->body, "except", "finally");
    // The finally form keeps the protected part in thenPart and the cleanup in elsePart.
    if (acceptKw("finally")) {
        auto s = std::make_unique<Stmt>(StmtKind::TryFinally, p);
        s->thenPart = std::move(body);
        auto fin = std::make_unique<Stmt>(StmtKind::Block, pos());
        parseStatementList(fin->body, "end");
        expectKw("end");
        s->elsePart = std::move(fin);
        return s;
    }
    expectKw("except");
    auto s = std::make_unique<Stmt>(StmtKind::TryExcept, p);
    s->thenPart = std::move(body);
    // Handlers are `on E: EClass do S` or `on EClass do S`; if the first token is not `on`, the
    // whole except part is one plain block.
    if (isKw("on")) {
        while (isKw("on")) {
            ExceptHandler h;
            h.pos = pos();
            advance();
            QString first = expectIdent();
            // A colon after the first name means that name is the exception variable and the class
            // name follows.
            if (accept(Tok::Colon)) {
                h.varName = first;
                h.className = expectIdent();
            } else {
                h.className = first;
            }
            expectKw("do");
            h.body = parseStatement();
            s->handlers.push_back(std::move(h));
            // The last handler may omit its `;`.
            if (!accept(Tok::Semi)) break;
        }
        // An `else` after the handlers collects the statements that run when no handler matches.
        if (acceptKw("else")) {
            auto block = std::make_unique<Stmt>(StmtKind::Block, pos());
            parseStatementList(block->body, "end");
            s->elsePart = std::move(block);
        }
    } else {
        // A bare except part is stored as elsePart, and handlers stays empty.
        auto block = std::make_unique<Stmt>(StmtKind::Block, pos());
        parseStatementList(block->body, "end");
        s->elsePart = std::move(block);
    }
    expectKw("end");
    return s;
}

// {===== Expressions

OpInfo Parser::binaryOp() const
{
    // Looks only at the current token and consumes nothing; parseExpr does the advancing.
    switch (mTok.kind) {
    case Tok::Eq: return {1, BinaryOp::Eq};
    case Tok::Ne: return {1, BinaryOp::Ne};
    case Tok::Lt: return {1, BinaryOp::Lt};
    case Tok::Le: return {1, BinaryOp::Le};
    case Tok::Gt: return {1, BinaryOp::Gt};
    case Tok::Ge: return {1, BinaryOp::Ge};
    case Tok::Plus: return {2, BinaryOp::Add};
    case Tok::Minus: return {2, BinaryOp::Sub};
    case Tok::Star: return {3, BinaryOp::Mul};
    case Tok::Slash: return {3, BinaryOp::Divide};
    case Tok::Ident: {
        // A plain identifier is never an operator, so in `a b` the expression stops after `a`.
        if (!mTok.name->reserved) return {0, BinaryOp::Add};
        if (isKw("in")) return {1, BinaryOp::In};
        if (isKw("is")) return {1, BinaryOp::Is};
        // Pascal places `or` with + and `and` with *, so `a < b and c` parses as `a < (b and c)`.
        if (isKw("or")) return {2, BinaryOp::OrElse};
        if (isKw("xor")) return {2, BinaryOp::Xor};
        if (isKw("and")) return {3, BinaryOp::AndThen};
        if (isKw("div")) return {3, BinaryOp::IntDiv};
        if (isKw("mod")) return {3, BinaryOp::Mod};
        if (isKw("shl")) return {3, BinaryOp::Shl};
        if (isKw("shr")) return {3, BinaryOp::Shr};
        return {0, BinaryOp::Add};
    }
    default: return {0, BinaryOp::Add};
    }
}

// expr := unary {binop unary}, by precedence climbing; all operators associate left.
ExprPtr Parser::parseExpr(int minPrec)
{
    // Guarded because each right operand and each parenthesised expression recurses into this
    // method.
    DepthGuard guard(*this);
    ExprPtr left = parseUnary();
    for (;;) {
        OpInfo info = binaryOp();
        // Trace of `1 + 2 * 3` at minPrec 1: the `+` (level 2) is taken, and its right side is
        // parsed at level 3, which takes `2 * 3`. For `1 - 2 - 3`, the right side at level 3 stops
        // before the second `-`, giving (1 - 2) - 3.
        if (info.prec == 0 || info.prec < minPrec) return left;
        SourcePos p = pos();
        advance();
        // Parsing the right side one level higher than the operator is what makes every operator
        // associate to the left.
        ExprPtr right = parseExpr(info.prec + 1);
        // The node takes the left operand's start position.
        auto e = std::make_unique<Expr>(ExprKind::Binary, left->pos);   // errors point at the operand's start
        (void)p;
        e->binOp = info.op;
        e->object = std::move(left);
        e->right = std::move(right);
        left = std::move(e);
    }
}

ExprPtr Parser::parseUnary()
{
    DepthGuard guard(*this);
    SourcePos p = pos();
    // Prefix operators recurse into themselves, so `- -x` and `not not b` nest.
    if (isKw("not") || mTok.kind == Tok::Minus || mTok.kind == Tok::Plus) {
        UnaryOp op = isKw("not") ? UnaryOp::Not : mTok.kind == Tok::Minus ? UnaryOp::Neg : UnaryOp::Plus;
        advance();
        ExprPtr operand = parseUnary();
        // Fold a minus sign into a number literal so -2147483648 stays an Integer.
        if (op == UnaryOp::Neg && operand->kind == ExprKind::Literal && operand->value.isNumber()) {
            Value& v = operand->value;
            // Negating INT32_MIN in 32 bits would overflow, so that case falls through to a Unary
            // node.
            if (v.kind() == ValueKind::Integer && v.rawInt() != INT32_MIN) v = Value(int32_t(-v.rawInt()));
            else if (v.kind() == ValueKind::Int64) {
                int64_t x = v.rawInt64();
                // 2147483648 does not fit in 32 bits, so parsePrimary made it an Int64. Negated,
                // it fits again and becomes the Integer -2147483648.
                if (x == int64_t(2147483648LL)) v = Value(int32_t(INT32_MIN));
                else v = Value(int64_t(-x));
            } else if (v.kind() == ValueKind::Double) v = Value(-v.rawDouble());
            else goto general;
            // The folded literal now starts at the minus sign.
            operand->pos = p;
            return operand;
        }
    // Reached for not, unary plus, non-literals and non-numeric literals, which all become Unary
    // nodes.
    general:
        auto e = std::make_unique<Expr>(ExprKind::Unary, p);
        e->unOp = op;
        e->object = std::move(operand);
        return e;
    }
    // Postfix binds tighter than prefix: `-a.b` is -(a.b) and `not f(x)` is not (f(x)).
    return parsePostfix(parsePrimary());
}

ExprPtr Parser::parsePrimary()
{
    SourcePos p = pos();
    switch (mTok.kind) {
    case Tok::Int: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        int64_t v = mTok.intValue;
        // A literal that fits 32 bits becomes an Integer; 3000000000 becomes an Int64.
        if (v >= INT32_MIN && v <= INT32_MAX) e->value = Value(int32_t(v));
        else e->value = Value(int64_t(v));
        advance();
        return e;
    }
    case Tok::Real: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->value = Value(mTok.realValue);
        advance();
        return e;
    }
    case Tok::String: {
        auto e = std::make_unique<Expr>(ExprKind::Literal, p);
        e->value = Value(mTok.value);
        // Char literals are flagged so a one-character string constant can be told from a longer
        // one.
        e->isCharLiteral = mTok.charLiteral;
        advance();
        return e;
    }
    case Tok::LParen: {
        advance();
        // Parentheses add no node; they only shape the tree.
        ExprPtr e = parseExpr();
        expect(Tok::RParen, ")");
        return e;
    }
    case Tok::LBracket: {
        // A set constructor: [a, b..c]
        auto e = std::make_unique<Expr>(ExprKind::SetLiteral, p);
        advance();
        if (!accept(Tok::RBracket)) {
            do {
                ExprPtr lo = parseExpr();
                if (accept(Tok::DotDot)) {
                    auto range = std::make_unique<Expr>(ExprKind::Binary, lo->pos);
                    // In `[1, 3..5]`, args holds the literal 1 followed by a Binary In node with
                    // object 3 and right 5.
                    range->binOp = BinaryOp::In;   // marks a lo..hi pair inside a set
                    range->object = std::move(lo);
                    range->right = parseExpr();
                    e->args.push_back(std::move(range));
                } else {
                    e->args.push_back(std::move(lo));
                }
            } while (accept(Tok::Comma));
            expect(Tok::RBracket, "]");
        }
        return e;
    }
    // `@Foo` is rewritten as the call `Addr(Foo)`, positioned at the `@`.
    case Tok::At: {
        // @Routine: a reference to a routine, as Addr(Routine) is; no other pointers.
        advance();
        if (mTok.kind != Tok::Ident || isReserved()) fail(QStringLiteral("Pointers are not supported"));
        auto name = std::make_unique<Expr>(ExprKind::Name, pos());
        name->name = mTok.name->text;
        advance();
        // `@a.b`, `@a[1]` and `@a^` are all refused with the same message.
        if (mTok.kind == Tok::Dot || mTok.kind == Tok::LBracket || mTok.kind == Tok::Caret)
            fail(QStringLiteral("Pointers are not supported"));
        auto call = std::make_unique<Expr>(ExprKind::Call, p);
        call->object = std::make_unique<Expr>(ExprKind::Name, p);
        call->object->name = QStringLiteral("Addr");
        call->hasParens = true;
        call->args.push_back(std::move(name));
        return call;
    }
    case Tok::Ident: {
        if (isKw("nil")) {
            advance();
            return std::make_unique<Expr>(ExprKind::Nil, p);
        }
        if (isKw("inherited")) fail(QStringLiteral("'inherited' is not supported"));
        // Other reserved words cannot start an operand, as in `x := then`.
        if (isReserved()) expected(QStringLiteral("expression"));
        auto e = std::make_unique<Expr>(ExprKind::Name, p);
        // The name keeps its first-seen spelling, as in expectIdent.
        e->name = mTok.name->text;
        advance();
        return e;
    }
    default:
        // expected() throws, so no value is returned on this path.
        expected(QStringLiteral("expression"));
    }
}

// postfix := primary { '.' id | '[' args ']' | '(' args ')' | '^' }
ExprPtr Parser::parsePostfix(ExprPtr e)
{
    // Each step wraps e one level deeper, so the count caps the tree depth that a long `a.b.c...`
    // chain could build without recursion.
    int chain = 0;
    for (;;) {
        if (++chain > kMaxParseNesting) fail(QStringLiteral("Nesting too deep"));
        SourcePos p = pos();
        if (accept(Tok::Dot)) {
            auto m = std::make_unique<Expr>(ExprKind::Member, p);
            // Any identifier, reserved or not, is taken after a dot.
            if (mTok.kind != Tok::Ident) expected(QStringLiteral("identifier"));
            m->name = mTok.name->text;   // keywords are allowed as member names (obj.Type)
            advance();
            m->object = std::move(e);
            e = std::move(m);
        } else if (accept(Tok::LBracket)) {
            auto x = std::make_unique<Expr>(ExprKind::Index, p);
            x->object = std::move(e);
            parseArgs(x->args, Tok::RBracket, "]");
            // `a[]` is refused, since an index needs at least one expression.
            if (x->args.empty()) fail(QStringLiteral("Expression expected"));
            e = std::move(x);
        } else if (mTok.kind == Tok::LParen) {
            advance();
            auto c = std::make_unique<Expr>(ExprKind::Call, e->pos);
            c->object = std::move(e);
            c->hasParens = true;
            parseArgs(c->args, Tok::RParen, ")");
            e = std::move(c);
        } else if (accept(Tok::Caret)) {
            continue;
        } else {
            return e;
        }
    }
}

// args := [arg {',' arg}] close; an argument may carry WriteLn's ':width[:decimals]'.
void Parser::parseArgs(std::vector<ExprPtr>& args, Tok close, const char* closeText)
{
    // An immediate closing token gives an empty argument list.
    if (accept(close)) return;
    do {
        ExprPtr a = parseExpr();
        // Width and precision apply only inside parentheses. `WriteLn(x:10:2)` first wraps x as
        // __WriteFormat(x, 10); the second colon then appends 2, giving __WriteFormat(x, 10, 2).
        while (close == Tok::RParen && mTok.kind == Tok::Colon) {
            // x:10:2 becomes a call of the formatting helper.
            SourcePos p = pos();
            advance();
            auto f = std::make_unique<Expr>(ExprKind::Call, p);
            auto callee = std::make_unique<Expr>(ExprKind::Name, p);
            callee->name = QStringLiteral("__WriteFormat");
            f->object = std::move(callee);
            f->hasParens = true;
            // After the first colon, a is already the __WriteFormat call, so each further width is
            // appended to it and no new wrapper is built.
            if (a->kind == ExprKind::Call && a->object && a->object->kind == ExprKind::Name
                && a->object->name == u"__WriteFormat") {
                a->args.push_back(parseExpr());
                f = nullptr;
            } else {
                f->args.push_back(std::move(a));
                f->args.push_back(parseExpr());
                a = std::move(f);
            }
        }
        args.push_back(std::move(a));
    } while (accept(Tok::Comma));
    // Each argument must be followed by `,` or by the given closing token.
    expect(close, closeText);
}

} // namespace
} // namespace pascal

// Lowercases the name and scans the table in order; kind is written only on a match, and false
// leaves it untouched.
bool pascalBuiltinType(const QString& name, TypeRef::Kind& kind)
{
    using K = TypeRef::Kind;
    // Several spellings share one kind: longint maps to Integer, single and currency to Double,
    // uint64 and nativeint to Int64.
    static const struct {
        const char* name;
        K kind;
    } kTypes[] = {
        {"integer", K::Integer}, {"longint", K::Integer}, {"byte", K::Byte}, {"uint8", K::Byte},
        {"shortint", K::ShortInt}, {"int8", K::ShortInt}, {"word", K::Word}, {"uint16", K::Word},
        {"smallint", K::SmallInt}, {"int16", K::SmallInt}, {"cardinal", K::Cardinal}, {"longword", K::Cardinal},
        {"uint32", K::Cardinal}, {"int64", K::Int64}, {"uint64", K::Int64}, {"nativeint", K::Int64},
        {"double", K::Double}, {"real", K::Double}, {"single", K::Double}, {"extended", K::Double},
        {"currency", K::Double}, {"string", K::String}, {"ansistring", K::String}, {"widestring", K::String},
        {"unicodestring", K::String}, {"shortstring", K::String}, {"char", K::Char}, {"widechar", K::Char},
        {"ansichar", K::Char}, {"boolean", K::Boolean}, {"tdatetime", K::Date}, {"tdate", K::Date},
        {"ttime", K::Date}, {"variant", K::Variant}, {"olevariant", K::Variant},
    };
    QString n = name.toLower();
    for (const auto& t : kTypes) {
        if (n == QLatin1String(t.name)) {
            kind = t.kind;
            return true;
        }
    }
    return false;
}

std::unique_ptr<Unit> parsePascal(const QString& source, const QString& unitName, uint16_t unitIndex,
                                  std::vector<Diagnostic>& errors)
{
    // The parser lives only for this call. Its lexer holds a reference to source, and tokens point
    // into that text, so the text must outlive the parse.
    return parseWith(errors, [&] { return pascal::Parser(source, unitName, unitIndex).parseUnit(); });
}

} // namespace tw::script
