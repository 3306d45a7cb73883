// The Basic lexer: source text to tokens. Basic is line-oriented, so line ends come
// through as Newline tokens; a ':' separates statements on one line. Comments (' and
// Rem) and line continuations (a '_' at the end of a line) never reach the parser.
// Identifiers and keywords are one kind of token; the parser compares them
// case-insensitively through [lower].
#pragma once

#include <QString>
#include <cstdint>

namespace tw::script::basic {

enum class Tok : uint8_t {
    Eof, Newline, Colon, Ident, Int, Real, String, Date,
    Eq, Ne, Lt, Le, Gt, Ge, Plus, Minus, Star, Slash, Backslash, Caret, Amp,
    LParen, RParen, Comma, Dot, Semi,
    Invalid,
};

struct Token {
    Tok kind = Tok::Eof;
    QString text;        // identifier as written, string value, or the bad character
    QString lower;       // identifier in lower case
    bool reserved = false;   // an identifier that is a reserved word (If, Dim, Not...)
    bool closer = false;     // a reserved word that closes a block (End, Next, Loop...)
    int64_t intValue = 0;
    bool wide = false;      // an Int beyond VBScript's 16-bit Integer: a Long
    double realValue = 0;   // Real, and Date (days since 1899-12-30, time as the fraction)
    int line = 1;
    int column = 1;
};

class Lexer {
public:
    explicit Lexer(const QString& source) : mSrc(source) {}
    Token next();
    // A message for the last Invalid token (unterminated string, bad character...).
    const QString& error() const { return mError; }

private:
    QChar peek(int ahead = 0) const
    {
        return mPos + ahead < mSrc.size() ? mSrc[mPos + ahead] : QChar(0);
    }
    void advance();
    void skipToLineEnd();
    bool atContinuation() const;
    Token number(Token t);
    Token hexOrOctal(Token t);
    Token dateLiteral(Token t);

    const QString& mSrc;
    int mPos = 0;
    int mLine = 1;
    int mCol = 1;
    Tok mLast = Tok::Newline;
    QString mError;
};

// Reads the text between the '#' signs of a date literal: "1/31/2024",
// "2024-01-31", "10:30 PM", "1/31/2024 10:30:15". Month/day order is U.S., as in
// VBScript source. Returns false for anything else or an impossible date.
bool parseDateLiteral(const QString& text, double& out);

} // namespace tw::script::basic
