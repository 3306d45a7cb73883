// The Pascal lexer: source text to tokens. Identifiers and keywords are one kind of
// token (the parser compares them case-insensitively); string literals arrive with
// their '' and #nn parts already joined.
#pragma once

#include <QString>
#include <QHashFunctions>
#include <QStringView>
#include <cstdint>
#include <deque>
#include <vector>

namespace tw::script::pascal {

enum class Tok : uint8_t {
    Eof, Ident, Int, Real, String,
    Assign, Eq, Ne, Lt, Le, Gt, Ge, Plus, Minus, Star, Slash,
    LParen, RParen, LBracket, RBracket, Comma, Semi, Colon, Dot, DotDot, Caret, At,
    Invalid,
};

// An identifier's spellings, kept once per distinct name in the source.
struct InternedName {
    QString text;        // as first written
    QString lower;       // in lower case
    bool reserved;       // a reserved word (never a name)
};

// Tokens point into the source text and the lexer's name table instead of owning
// strings: both outlive the parse, and a unit has a hundred thousand tokens.
struct Token {
    Tok kind = Tok::Eof;
    QStringView text;    // the token as written, or the bad character
    QString value;       // String: the literal's value
    const InternedName* name = nullptr;  // Ident: its spellings and whether it is reserved
    int64_t intValue = 0;
    double realValue = 0;
    bool charLiteral = false;  // a string literal of exactly one character code
    int line = 1;
    int column = 1;
};

class Lexer {
public:
    explicit Lexer(const QString& source) : mSrc(source) {}
    Token next()
    {
        Token t;
        read(t);
        return t;
    }
    void read(Token& t);
    // A message for the last Invalid token (unterminated string or comment...).
    const QString& error() const { return mError; }

private:
    QChar peek(int ahead = 0) const
    {
        return mPos + ahead < mSrc.size() ? mSrc[mPos + ahead] : QChar(0);
    }
    void advance();
    bool skipBlanksAndComments(Token& bad);

    // Identifiers seen so far, keyed by their text in the source: a repeated name
    // (every `begin`, every use of a variable) shares one entry. An open-addressing
    // table whose hash is summed while the identifier is scanned; the names live in
    // a deque so tokens may point at them.
    const InternedName& intern(QStringView spelling, uint32_t hash);
    struct Slot {
        QStringView spelling;
        uint32_t hash = 0;
        const InternedName* name = nullptr;
    };
    std::vector<Slot> mSlots;
    std::deque<InternedName> mNames;

    const QString& mSrc;
    int mPos = 0;
    int mLine = 1;
    int mCol = 1;
    QString mError;
};

// How a token is named in messages: "'end'", "identifier 'Foo'", "end of file".
QString describeToken(const Token& t);

} // namespace tw::script::pascal
