// The Pascal lexer: source text to tokens. Identifiers and keywords are one kind of
// token (the parser compares them case-insensitively); string literals arrive with
// their '' and #nn parts already joined.
#pragma once

#include <QString>
#include <QHashFunctions>
#include <QStringView>
#include <cstdint>
#include <unordered_map>

namespace tw::script::pascal {

enum class Tok : uint8_t {
    Eof, Ident, Int, Real, String,
    Assign, Eq, Ne, Lt, Le, Gt, Ge, Plus, Minus, Star, Slash,
    LParen, RParen, LBracket, RBracket, Comma, Semi, Colon, Dot, DotDot, Caret, At,
    Invalid,
};

struct Token {
    Tok kind = Tok::Eof;
    QString text;        // identifier as written, string value, or the bad character
    QString lower;       // identifier in lower case
    int64_t intValue = 0;
    double realValue = 0;
    bool charLiteral = false;  // a string literal of exactly one character code
    int line = 1;
    int column = 1;
};

class Lexer {
public:
    explicit Lexer(const QString& source) : mSrc(source) {}
    Token next();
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
    // (every `begin`, every use of a variable) shares one pair of strings instead
    // of allocating two new ones.
    struct ViewHash {
        size_t operator()(QStringView v) const { return size_t(qHash(v, 0)); }
    };
    std::unordered_map<QStringView, std::pair<QString, QString>, ViewHash> mNames;

    const QString& mSrc;
    int mPos = 0;
    int mLine = 1;
    int mCol = 1;
    QString mError;
};

// How a token is named in messages: "'end'", "identifier 'Foo'", "end of file".
QString describeToken(const Token& t);

} // namespace tw::script::pascal
