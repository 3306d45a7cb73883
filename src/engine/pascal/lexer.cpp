#include "lexer.h"
#include "../tokencursor.h"
#include "../quote.h"

#include <cmath>

namespace tw::script::pascal {

static const char* const kKeywords[] = {
    "and", "array", "begin", "case", "const", "div", "do", "downto", "else", "end",
    "except", "finally", "for", "function", "if", "in", "is", "mod", "nil", "not", "of",
    "or", "procedure", "program", "raise", "repeat", "shl", "shr", "then", "to", "try",
    "type", "until", "uses", "var", "while", "xor", "unit", "interface", "implementation",
    "on", "out", "with", "initialization", "finalization",
};

static bool isKeyword(QStringView lower)
{
    for (const char* k : kKeywords)
        if (lower == QLatin1String(k)) return true;
    return false;
}

// Words that can never name anything; a few keywords (`unit`, `on`, `out`...) are only
// keywords where the grammar expects them.
static bool isReservedWord(const QString& lower)
{
    static const char* const kReserved[] = {
        "and", "array", "begin", "case", "const", "div", "do", "downto", "else", "end",
        "except", "finally", "for", "function", "if", "in", "is", "mod", "nil", "not", "of",
        "or", "procedure", "program", "raise", "repeat", "shl", "shr", "then", "to", "try",
        "type", "until", "uses", "var", "while", "xor", "with",
    };
    for (const char* k : kReserved)
        if (lower == QLatin1String(k)) return true;
    return false;
}

QString describeToken(const Token& t)
{
    switch (t.kind) {
    case Tok::Eof: return QStringLiteral("end of file");
    case Tok::Ident:
        if (isKeyword(t.name->lower)) return QStringLiteral("'%1'").arg(quoteText(t.name->lower));
        return QStringLiteral("identifier '%1'").arg(quoteText(t.name->text));
    case Tok::Int:
    case Tok::Real: return QStringLiteral("number '%1'").arg(quoteText(t.text));
    case Tok::String: return QStringLiteral("string constant");
    case Tok::Invalid: return QStringLiteral("'%1'").arg(quoteText(t.text));
    default: return QStringLiteral("'%1'").arg(quoteText(t.text));
    }
}

void Lexer::advance()
{
    if (mPos < mSrc.size()) {
        if (mSrc[mPos] == u'\n') {
            ++mLine;
            mCol = 1;
        } else {
            ++mCol;
        }
        ++mPos;
    }
}

// Skips blanks and the three comment forms. An unterminated comment is an error.
bool Lexer::skipBlanksAndComments(Token& bad)
{
    const QChar* data = mSrc.constData();
    const int size = int(mSrc.size());
    for (;;) {
        // Runs of blanks, the bulk of any source, without the per-character call and
        // with the position in registers until the run ends.
        int pos = mPos, line = mLine, col = mCol;
        while (pos < size) {
            char16_t u = data[pos].unicode();
            if (u == u' ' || u == u'\t' || u == u'\r' || u == u'\f' || u == 0xFEFF) {
                ++pos;
                ++col;
            } else if (u == u'\n') {
                ++pos;
                ++line;
                col = 1;
            } else {
                break;
            }
        }
        mPos = pos;
        mLine = line;
        mCol = col;
        QChar c = peek();
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == QChar(0xFEFF)) {
            advance();
        } else if (c == u'/' && peek(1) == u'/') {
            while (mPos < mSrc.size() && peek() != u'\n') advance();
        } else if (c == u'{') {
            int line = mLine, col = mCol;
            while (mPos < mSrc.size() && peek() != u'}') advance();
            if (mPos >= mSrc.size()) {
                bad.line = line;
                bad.column = col;
                mError = QStringLiteral("Unterminated comment");
                return false;
            }
            advance();
        } else if (c == u'(' && peek(1) == u'*') {
            int line = mLine, col = mCol;
            advance();
            advance();
            while (mPos < mSrc.size() && !(peek() == u'*' && peek(1) == u')')) advance();
            if (mPos >= mSrc.size()) {
                bad.line = line;
                bad.column = col;
                mError = QStringLiteral("Unterminated comment");
                return false;
            }
            advance();
            advance();
        } else {
            return true;
        }
    }
}

const InternedName& Lexer::intern(QStringView spelling, uint32_t hash)
{
    if (mSlots.empty()) mSlots.resize(1024);
    size_t mask = mSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = mSlots[i];
        if (!slot.name) break;
        if (slot.hash == hash && slot.spelling == spelling) return *slot.name;
    }
    QString text = spelling.toString();
    QString lower = text.toLower();
    bool reserved = isReservedWord(lower);
    const InternedName& name = mNames.emplace_back(InternedName{std::move(text), std::move(lower), reserved});
    // Keep the table at most half full.
    if ((mNames.size()) * 2 > mSlots.size()) {
        std::vector<Slot> old(mSlots.size() * 2);
        old.swap(mSlots);
        mask = mSlots.size() - 1;
        for (const Slot& s : old) {
            if (!s.name) continue;
            size_t j = s.hash & mask;
            while (mSlots[j].name) j = (j + 1) & mask;
            mSlots[j] = s;
        }
    }
    size_t j = hash & mask;
    while (mSlots[j].name) j = (j + 1) & mask;
    mSlots[j] = Slot{spelling, hash, &name};
    return name;
}

// Fills a token in place: the parser reads into the same two tokens all along, so no
// token is built and torn down per call.
void Lexer::read(Token& t)
{
    t.kind = Tok::Eof;
    t.text = QStringView();
    if (!t.value.isNull()) t.value = QString();
    t.name = nullptr;
    t.intValue = 0;
    t.realValue = 0;
    t.charLiteral = false;
    t.line = 1;
    t.column = 1;
    if (!skipBlanksAndComments(t)) {
        t.kind = Tok::Invalid;
        t.text = u"{";
        return;
    }
    t.line = mLine;
    t.column = mCol;
    if (mPos >= mSrc.size()) {
        t.kind = Tok::Eof;
        return;
    }
    QChar c = peek();
    int start = mPos;
    auto identChar = [](QChar ch) {
        char16_t u = ch.unicode();
        if (u < 128) return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        return ch.isLetterOrNumber();
    };
    if ((c.unicode() < 128 ? identChar(c) && !c.isDigit() : c.isLetter()) || c == u'_') {
        // An identifier never spans lines: advance the column by its length.
        const QChar* data = mSrc.constData();
        int end = mPos;
        while (end < mSrc.size() && identChar(data[end])) ++end;
        mCol += end - mPos;
        mPos = end;
        t.kind = Tok::Ident;
        QStringView view = QStringView(mSrc).mid(start, mPos - start);
        uint32_t hash = 2166136261u;
        for (QChar ch : view) hash = (hash ^ ch.unicode()) * 16777619u;
        const InternedName& name = intern(view, hash);
        t.text = view;
        t.name = &name;
        return;
    }
    if (c.isDigit() || (c == u'$' && isxdigit(peek(1).toLatin1()))) {
        if (c == u'$') {
            advance();
            uint64_t v = 0;
            bool overflow = false;
            while (peek().toLatin1() && isxdigit(peek().toLatin1())) {
                if (v >> 60) overflow = true;
                v = v * 16 + QString(peek()).toUInt(nullptr, 16);
                advance();
            }
            t.kind = Tok::Int;
            t.text = QStringView(mSrc).mid(start, mPos - start);
            if (overflow) {
                t.kind = Tok::Invalid;
                mError = QStringLiteral("Constant out of range: %1").arg(quoteText(t.text));
                return;
            }
            t.intValue = int64_t(v);
            return;
        }
        const DecimalScan scan = scanDecimal(mSrc, mPos);
        const bool real = scan.real;
        while (mPos < scan.end) advance();
        t.text = QStringView(mSrc).mid(start, mPos - start);
        bool ok = false;
        if (!real && t.text.size() <= 18) {
            // Up to 18 ASCII digits cannot overflow: the common case without a library call.
            int64_t v = 0;
            bool ascii = true;
            for (QChar ch : t.text) {
                char16_t u = ch.unicode();
                if (u < u'0' || u > u'9') {
                    ascii = false;
                    break;
                }
                v = v * 10 + (u - u'0');
            }
            if (ascii) {
                t.intValue = v;
                t.kind = Tok::Int;
                return;
            }
        }
        if (!real) {
            t.intValue = t.text.toLongLong(&ok);
            if (ok) {
                t.kind = Tok::Int;
                return;
            }
        }
        t.kind = Tok::Real;
        t.realValue = t.text.toDouble(&ok);
        return;
    }
    if (c == u'\'' || c == u'#') {
        // A run of quoted parts and #nn codes is one literal: 'a'#13#10'b'.
        QString value;
        int parts = 0;
        bool onlyOneCode = false;
        while (peek() == u'\'' || peek() == u'#') {
            ++parts;
            if (peek() == u'\'') {
                advance();
                for (;;) {
                    if (mPos >= mSrc.size() || peek() == u'\n' || peek() == u'\r') {
                        t.kind = Tok::Invalid;
                        t.text = u"'";
                        mError = QStringLiteral("String exceeds line");
                        return;
                    }
                    if (peek() == u'\'') {
                        if (peek(1) == u'\'') {
                            value += u'\'';
                            advance();
                            advance();
                            continue;
                        }
                        advance();
                        break;
                    }
                    value += peek();
                    advance();
                }
                onlyOneCode = false;
            } else {
                advance();
                uint32_t code = 0;
                bool any = false;
                if (peek() == u'$') {
                    advance();
                    while (peek().toLatin1() && isxdigit(peek().toLatin1())) {
                        code = code * 16 + QString(peek()).toUInt(nullptr, 16);
                        if (code > 0x10FFFF) code = 0x110000;
                        advance();
                        any = true;
                    }
                } else {
                    while (peek().isDigit()) {
                        code = code * 10 + uint32_t(peek().digitValue());
                        if (code > 0x10FFFF) code = 0x110000;
                        advance();
                        any = true;
                    }
                }
                if (!any || code > 0x10FFFF) {
                    t.kind = Tok::Invalid;
                    t.text = u"#";
                    mError = QStringLiteral("Illegal character code");
                    return;
                }
                if (code > 0xFFFF) {
                    char32_t cp = code;
                    value += QString::fromUcs4(&cp, 1);
                } else {
                    value += QChar(char16_t(code));
                }
                onlyOneCode = parts == 1;
            }
        }
        t.kind = Tok::String;
        t.value = value;
        t.charLiteral = value.size() == 1 || onlyOneCode;
        return;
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
    case ':': two(u'=', Tok::Assign, Tok::Colon); break;
    case '=': t.kind = Tok::Eq; break;
    case '<':
        if (peek() == u'>') { advance(); t.kind = Tok::Ne; }
        else two(u'=', Tok::Le, Tok::Lt);
        break;
    case '>': two(u'=', Tok::Ge, Tok::Gt); break;
    case '+': t.kind = Tok::Plus; break;
    case '-': t.kind = Tok::Minus; break;
    case '*': t.kind = Tok::Star; break;
    case '/': t.kind = Tok::Slash; break;
    case '(': t.kind = Tok::LParen; break;
    case ')': t.kind = Tok::RParen; break;
    case '[': t.kind = Tok::LBracket; break;
    case ']': t.kind = Tok::RBracket; break;
    case ',': t.kind = Tok::Comma; break;
    case ';': t.kind = Tok::Semi; break;
    case '.': two(u'.', Tok::DotDot, Tok::Dot); break;
    case '^': t.kind = Tok::Caret; break;
    case '@': t.kind = Tok::At; break;
    default:
        t.kind = Tok::Invalid;
        mError = QStringLiteral("Illegal character '%1'").arg(quoteText(c));
        break;
    }
    t.text = QStringView(mSrc).mid(start, mPos - start);
    return;
}

} // namespace tw::script::pascal
