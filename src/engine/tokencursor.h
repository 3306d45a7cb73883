// What the Pascal and the Basic parser share: the current and the next token, the
// unit they parse, failing with a diagnostic at a token, the nesting guard, the
// parse entry that turns a failure into a diagnostic, and the scan of a decimal
// number that both lexers read.
#pragma once

#include "ast.h"

#include <QStringView>
#include <memory>
#include <vector>

namespace tw::script {

// A parse stops at its first error with this; parseWith() reports it.
struct ParseFailure {
    Diagnostic diag;
};

// Deeper nesting than this is certainly not a hand-written script; refusing it keeps
// a parser's own recursion far from the thread's stack limit.
constexpr int kMaxParseNesting = 400;

// The base of a dialect's parser [Derived], over its lexer's [Token] (with kind,
// line and column) and token kinds [TokKind]. The parser reads its first two tokens
// and supplies advance(), which moves mNext into mTok and reads the next one.
template <class Derived, class Token, class TokKind>
class TokenCursor {
protected:
    TokenCursor(const QString& unitName, uint16_t unitIndex) : mUnitName(unitName), mUnitIndex(unitIndex) {}

    bool accept(TokKind k)
    {
        if (mTok.kind == k) {
            static_cast<Derived*>(this)->advance();
            return true;
        }
        return false;
    }
    [[noreturn]] void failAt(const Token& t, const QString& msg) const
    {
        throw ParseFailure{Diagnostic{mUnitName, t.line, t.column, msg}};
    }
    [[noreturn]] void fail(const QString& msg) const { failAt(mTok, msg); }
    SourcePos pos() const { return posOf(mTok); }
    SourcePos posOf(const Token& t) const { return SourcePos{t.line, t.column, mUnitIndex}; }

    // Counts one level of nesting for as long as it lives.
    struct DepthGuard {
        TokenCursor& cursor;
        explicit DepthGuard(TokenCursor& c) : cursor(c)
        {
            if (++cursor.mDepth > kMaxParseNesting) cursor.fail(QStringLiteral("Nesting too deep"));
        }
        ~DepthGuard() { --cursor.mDepth; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
    };

    Token mTok;
    Token mNext;
    QString mUnitName;
    uint16_t mUnitIndex;
    int mDepth = 0;
};

// Runs [parse] (which returns the unit) and turns a failure into a diagnostic in
// [errors]; the unit, or null after an error.
template <class Parse>
std::unique_ptr<Unit> parseWith(std::vector<Diagnostic>& errors, Parse&& parse)
{
    try {
        return parse();
    } catch (const ParseFailure& f) {
        errors.push_back(f.diag);
        return nullptr;
    }
}

// A decimal number starting at [pos] of [src] (a digit, or for Basic a point
// before a digit): digits, a fraction (a point followed by a digit) and an
// exponent (e or E, an optional sign, a digit). [end] is one past it; [real] says
// a fraction or an exponent was there.
struct DecimalScan {
    qsizetype end = 0;
    bool real = false;
};

inline DecimalScan scanDecimal(QStringView src, qsizetype pos)
{
    auto at = [&](qsizetype i) { return i < src.size() ? src[i] : QChar(0); };
    DecimalScan d;
    qsizetype i = pos;
    while (at(i).isDigit()) ++i;
    if (at(i) == u'.' && at(i + 1).isDigit()) {
        d.real = true;
        ++i;
        while (at(i).isDigit()) ++i;
    }
    if ((at(i) == u'e' || at(i) == u'E')
        && (at(i + 1).isDigit() || ((at(i + 1) == u'+' || at(i + 1) == u'-') && at(i + 2).isDigit()))) {
        d.real = true;
        ++i;
        if (at(i) == u'+' || at(i) == u'-') ++i;
        while (at(i).isDigit()) ++i;
    }
    d.end = i;
    return d;
}

} // namespace tw::script
