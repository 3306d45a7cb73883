#include "lexer.h"
#include "../tokencursor.h"
#include "../quote.h"

#include <QHash>
#include <QStringList>
#include <cctype>
#include <cmath>

namespace tw::script::basic {

// Words that cannot name a variable or routine.
static const char* const kReserved[] = {
    "and", "byref", "byval", "call", "case", "class", "const", "dim", "do", "each", "else",
    "elseif", "empty", "end", "eqv", "exit", "false", "for", "function", "goto", "if", "imp",
    "in", "is", "let", "loop", "mod", "new", "next", "not", "nothing", "null", "on", "option",
    "or", "preserve", "private", "public", "redim", "resume", "select", "set", "sub", "then",
    "to", "true", "until", "wend", "while", "with", "xor",
};

// Words that close a block; met where no open block expects them they are errors.
static const char* const kClosers[] = {"end", "next", "loop", "wend", "else", "elseif", "case"};

// Classifies an identifier once, so the parser's many keyword tests stay cheap.
static void classify(Token& t)
{
    static const QHash<QString, int> words = [] {
        QHash<QString, int> h;
        for (const char* w : kReserved) h.insert(QString::fromLatin1(w), 1);
        for (const char* w : kClosers) h.insert(QString::fromLatin1(w), 3);
        return h;
    }();
    int kind = words.value(t.lower, 0);
    t.reserved = kind != 0;
    t.closer = kind == 3;
}

void Lexer::advance()
{
    if (mPos >= mSrc.size()) return;
    QChar c = mSrc[mPos];
    ++mPos;
    if (c == u'\n' || (c == u'\r' && peek() != u'\n')) {
        ++mLine;
        mCol = 1;
    } else {
        ++mCol;
    }
}

void Lexer::skipToLineEnd()
{
    while (mPos < mSrc.size() && peek() != u'\n' && peek() != u'\r') advance();
}

// A '_' that ends its line (blanks may follow) joins the next line to this one.
bool Lexer::atContinuation() const
{
    if (peek() != u'_') return false;
    int i = 1;
    while (peek(i) == u' ' || peek(i) == u'\t') ++i;
    QChar c = peek(i);
    return c == u'\n' || c == u'\r' || mPos + i >= mSrc.size();
}

static bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

Token Lexer::next()
{
    Token t;
    for (;;) {
        QChar c = peek();
        if (c == u' ' || c == u'\t' || c == u'\f' || c == QChar(0xFEFF) || c == QChar(0xA0)) {
            advance();
        } else if (c == u'\'') {
            skipToLineEnd();
        } else if (atContinuation()) {
            advance();
            while (peek() == u' ' || peek() == u'\t') advance();
            if (peek() == u'\r') advance();
            if (peek() == u'\n') advance();
        } else {
            break;
        }
    }
    t.line = mLine;
    t.column = mCol;
    if (mPos >= mSrc.size()) {
        t.kind = Tok::Eof;
        mLast = t.kind;
        return t;
    }
    QChar c = peek();
    int start = mPos;
    if (c == u'\n' || c == u'\r') {
        if (c == u'\r' && peek(1) == u'\n') advance();
        advance();
        t.kind = Tok::Newline;
        t.text = QStringLiteral("end of line");
        mLast = t.kind;
        return t;
    }
    if (c.isLetter() || (c == u'_' && isIdentChar(peek(1)))) {
        while (isIdentChar(peek())) advance();
        t.kind = Tok::Ident;
        t.text = mSrc.mid(start, mPos - start);
        t.lower = t.text.toLower();
        // Rem starts a comment, except as a member name (obj.Rem).
        if (t.lower == u"rem" && mLast != Tok::Dot) {
            skipToLineEnd();
            return next();
        }
        classify(t);
        mLast = t.kind;
        return t;
    }
    if (c.isDigit() || (c == u'.' && peek(1).isDigit() && mLast != Tok::Ident && mLast != Tok::RParen)) {
        t = number(t);
        mLast = t.kind;
        return t;
    }
    if (c == u'&' && ((peek(1) == u'h' || peek(1) == u'H') && isxdigit(peek(2).toLatin1()))) {
        t = hexOrOctal(t);
        mLast = t.kind;
        return t;
    }
    if (c == u'&' && ((peek(1) == u'o' || peek(1) == u'O') && peek(2) >= u'0' && peek(2) <= u'7')) {
        t = hexOrOctal(t);
        mLast = t.kind;
        return t;
    }
    if (c == u'"') {
        advance();
        QString value;
        for (;;) {
            if (mPos >= mSrc.size() || peek() == u'\n' || peek() == u'\r') {
                t.kind = Tok::Invalid;
                t.text = QStringLiteral("\"");
                mError = QStringLiteral("Unterminated string constant");
                mLast = t.kind;
                return t;
            }
            if (peek() == u'"') {
                advance();
                if (peek() == u'"') {
                    value += u'"';
                    advance();
                    continue;
                }
                break;
            }
            value += peek();
            advance();
        }
        t.kind = Tok::String;
        t.text = value;
        mLast = t.kind;
        return t;
    }
    if (c == u'#') {
        t = dateLiteral(t);
        mLast = t.kind;
        return t;
    }
    advance();
    auto two = [&](QChar second, Tok k2, Tok k1) {
        if (peek() == second) {
            advance();
            t.kind = k2;
        } else {
            t.kind = k1;
        }
    };
    switch (c.unicode()) {
    case ':': t.kind = Tok::Colon; break;
    case '=': t.kind = Tok::Eq; break;
    case '<':
        if (peek() == u'>') {
            advance();
            t.kind = Tok::Ne;
        } else {
            two(u'=', Tok::Le, Tok::Lt);
        }
        break;
    case '>': two(u'=', Tok::Ge, Tok::Gt); break;
    case '+': t.kind = Tok::Plus; break;
    case '-': t.kind = Tok::Minus; break;
    case '*': t.kind = Tok::Star; break;
    case '/': t.kind = Tok::Slash; break;
    case '\\': t.kind = Tok::Backslash; break;
    case '^': t.kind = Tok::Caret; break;
    case '&': t.kind = Tok::Amp; break;
    case '(': t.kind = Tok::LParen; break;
    case ')': t.kind = Tok::RParen; break;
    case ',': t.kind = Tok::Comma; break;
    case '.': t.kind = Tok::Dot; break;
    case ';': t.kind = Tok::Semi; break;
    default:
        t.kind = Tok::Invalid;
        t.text = mSrc.mid(start, mPos - start);
        mError = QStringLiteral("Invalid character '%1'").arg(quoteText(c));
        break;
    }
    mLast = t.kind;
    return t;
}

// Decimal numbers. A whole number that fits 32 bits is an Integer, a larger one a
// Double (the dialect has no 64-bit literals); a point or exponent makes a Double.
Token Lexer::number(Token t)
{
    int start = mPos;
    const DecimalScan scan = scanDecimal(mSrc, mPos);
    const bool real = scan.real;
    while (mPos < scan.end) advance();
    t.text = mSrc.mid(start, mPos - start);
    bool ok = false;
    if (!real) {
        qlonglong v = t.text.toLongLong(&ok);
        if (ok && v <= INT32_MAX) {
            t.kind = Tok::Int;
            t.intValue = v;
            t.wide = v > 32767;
            return t;
        }
    }
    t.realValue = t.text.toDouble(&ok);
    if (!ok || !std::isfinite(t.realValue)) {
        t.kind = Tok::Invalid;
        mError = QStringLiteral("Number out of range: %1").arg(quoteText(t.text));
        return t;
    }
    t.kind = Tok::Real;
    return t;
}

// &H1F and &O17. As in VBScript, up to 16 bits the constant is a signed 16-bit
// Integer (&HFFFF is -1) and up to 32 bits a signed Long (&HFFFFFFFF is -1); a
// trailing '&' asks for the Long reading at once (&HFFFF& is 65535).
Token Lexer::hexOrOctal(Token t)
{
    int start = mPos;
    advance();   // &
    bool hex = peek() == u'h' || peek() == u'H';
    advance();
    uint64_t v = 0;
    bool overflow = false;
    for (;;) {
        QChar c = peek();
        int digit = -1;
        if (hex && c.toLatin1() && isxdigit(c.toLatin1())) digit = QString(c).toInt(nullptr, 16);
        else if (!hex && c >= u'0' && c <= u'7') digit = c.unicode() - u'0';
        if (digit < 0) break;
        v = v * (hex ? 16 : 8) + uint64_t(digit);
        if (v > 0xFFFFFFFFull) overflow = true, v = 0xFFFFFFFFull + 1;
        advance();
    }
    bool forceLong = false;
    if (peek() == u'&') {
        advance();
        forceLong = true;
    }
    t.text = mSrc.mid(start, mPos - start);
    if (overflow) {
        t.kind = Tok::Invalid;
        mError = QStringLiteral("Number out of range: %1").arg(quoteText(t.text));
        return t;
    }
    t.kind = Tok::Int;
    if (v <= 0xFFFF && !forceLong) t.intValue = int16_t(uint16_t(v));
    else t.intValue = int32_t(uint32_t(v)), t.wide = true;
    return t;
}

Token Lexer::dateLiteral(Token t)
{
    int start = mPos;
    advance();   // #
    QString inner;
    while (mPos < mSrc.size() && peek() != u'#' && peek() != u'\n' && peek() != u'\r') {
        inner += peek();
        advance();
    }
    if (peek() != u'#') {
        t.kind = Tok::Invalid;
        t.text = QStringLiteral("#");
        mError = QStringLiteral("Unterminated date constant");
        return t;
    }
    advance();
    t.text = mSrc.mid(start, mPos - start);
    double d = 0;
    if (!parseDateLiteral(inner, d)) {
        t.kind = Tok::Invalid;
        mError = QStringLiteral("Invalid date constant: %1").arg(quoteText(t.text));
        return t;
    }
    t.kind = Tok::Date;
    t.realValue = d;
    return t;
}

// Days from 1899-12-30 to the given day of the proleptic Gregorian calendar.
static int64_t daysFromEpoch(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t civil = era * 146097 + doe - 719468;   // days from 1970-01-01
    return civil + 25569;
}

static bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool parseDateLiteral(const QString& text, double& out)
{
    QStringList parts = text.simplified().split(u' ', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 3) return false;
    bool haveDate = false, haveTime = false;
    int64_t days = 0;
    double frac = 0;
    int i = 0;
    auto toInt = [](const QString& s, int& v) {
        bool ok = false;
        v = s.toInt(&ok);
        return ok && !s.isEmpty() && s.size() <= 4 && s[0].isDigit();
    };
    if (parts[i].contains(u'/') || parts[i].contains(u'-')) {
        QStringList f = parts[i].split(parts[i].contains(u'/') ? u'/' : u'-');
        if (f.size() != 3) return false;
        int a, b, c;
        if (!toInt(f[0], a) || !toInt(f[1], b) || !toInt(f[2], c)) return false;
        int y, m, d;
        if (f[0].size() == 4) {   // 2024-01-31
            y = a, m = b, d = c;
        } else {                  // 1/31/2024, U.S. order
            m = a, d = b, y = c;
            if (f[2].size() <= 2) y += y < 30 ? 2000 : 1900;
        }
        static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
        if (d > kDays[m - 1] + (m == 2 && isLeap(y) ? 1 : 0)) return false;
        days = daysFromEpoch(y, m, d);
        haveDate = true;
        ++i;
    }
    if (i < parts.size()) {
        QString tm = parts[i++];
        QString ampm;
        if (i < parts.size()) ampm = parts[i++].toUpper();
        else if (tm.endsWith(QLatin1String("AM"), Qt::CaseInsensitive) || tm.endsWith(QLatin1String("PM"), Qt::CaseInsensitive)) {
            ampm = tm.right(2).toUpper();
            tm.chop(2);
        }
        if (!ampm.isEmpty() && ampm != u"AM" && ampm != u"PM") return false;
        QStringList f = tm.split(u':');
        if (f.size() > 3 || (f.size() == 1 && ampm.isEmpty())) return false;
        int h = 0, mi = 0, s = 0;
        if (!toInt(f[0], h)) return false;
        if (f.size() > 1 && !toInt(f[1], mi)) return false;
        if (f.size() > 2 && !toInt(f[2], s)) return false;
        if (!ampm.isEmpty()) {
            if (h < 1 || h > 12) return false;
            h = h % 12 + (ampm == u"PM" ? 12 : 0);
        }
        if (h > 23 || mi > 59 || s > 59) return false;
        frac = (h * 3600 + mi * 60 + s) / 86400.0;
        haveTime = true;
    }
    if (i != parts.size() || (!haveDate && !haveTime)) return false;
    // Before the epoch the fraction still counts forward from its day: the date
    // part is negative and the time part is subtracted.
    out = days < 0 ? double(days) - frac : double(days) + frac;
    return true;
}

} // namespace tw::script::basic
