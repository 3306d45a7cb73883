/*
 * Reads and writes the text form format: raw bytes are checked as UTF-8 with any BOM dropped, then
 * split into tokens by Lexer and parsed by Reader into a Component tree. While parsing, each
 * class, containment, property, event and name is checked against the component catalog. Every
 * read problem is thrown as a ReadFault and caught only in readSfm or parseSfmValue, so a failed
 * read returns an error with a line and never a partial form. Writing walks the tree with
 * two-space indents and CRLF line ends, in a form Reader accepts again. attachDesign stores the
 * written text and a flat object list in a source unit.
 */
#include "forms/sfmformat.h"

#include "forms/componentcatalog.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace tw::forms {

// Gives "file, line N: message" when a line is known (line > 0) and "file: message" otherwise, as
// for an empty or unreadable file.
QString SfmError::text() const
{
    if (line > 0) return QStringLiteral("%1, line %2: %3").arg(file).arg(line).arg(message);
    return QStringLiteral("%1: %2").arg(file, message);
}

namespace {

// {===== Reading

// A fault found while reading; caught once at the top so nothing half-read escapes.
struct ReadFault {
    // 1-based line from the lexer's count, copied into SfmError::line by readSfm.
    int line;
    QString message;
};

// The index of the first byte of [bytes] that does not start a well-formed UTF-8
// sequence (no overlong forms, no surrogates, nothing above U+10FFFF), or -1.
qsizetype firstBadUtf8(const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        // ASCII is one byte. Lead bytes 0x80–0xC1 and 0xF5–0xFF fall to the final else and are
        // rejected, because C0 and C1 could only start overlong two-byte forms.
        if (c < 0x80) { ++i; continue; }
        int len = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return i;
        // A sequence cut off by the end of the data is reported at its lead byte.
        if (i + len > n) return i;
        for (int k = 1; k < len; ++k) {
            // Each continuation byte must have the form 10xxxxxx, and its low six bits are shifted
            // into the code point.
            if ((s[i + k] & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Worked cases: E0 80 80 decodes to 0 (< 0x800, overlong); F4 90 80 80 decodes to 0x110000
        // (too large); ED A0 80 decodes to 0xD800 (a surrogate). All three are reported at their
        // first byte.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += len;
    }
    return -1;
}

enum class Tok { End, Ident, Integer, String, Symbol };

// One lexed token. line is where the token starts, after leading space.
struct Token {
    Tok kind = Tok::End;
    QString text;       // Ident (dotted names included), String (decoded), Symbol (one char)
    // Set only for Tok::Integer.
    qint64 integer = 0;
    int line = 1;
};

// Scans a QStringView, so the viewed text must outlive the lexer. Each next() returns one token,
// and at end of text it keeps returning Tok::End.
class Lexer {
public:
    explicit Lexer(QStringView text, int firstLine = 1) : mText(text), mLine(firstLine) {}

    // The first character picks the token kind. Only ASCII letters and '_' start a name, and
    // anything non-ASCII outside a string is an error.
    Token next()
    {
        skipSpace();
        Token t;
        t.line = mLine;
        if (mPos >= mText.size()) return t;
        const QChar c = mText[mPos];
        if (isIdentStart(c)) {
            const qsizetype start = mPos;
            ++mPos;
            while (mPos < mText.size()) {
                const QChar d = mText[mPos];
                if (isIdentStart(d) || isDigit(d)) { ++mPos; continue; }
                // A dotted name: "Font.Style", "Items.Strings".
                if (d == u'.' && mPos + 1 < mText.size() && isIdentStart(mText[mPos + 1])) { ++mPos; continue; }
                break;
            }
            t.kind = Tok::Ident;
            t.text = mText.mid(start, mPos - start).toString();
            return t;
        }
        // '-' is only ever a sign, so "-x" or a lone "-" fails inside number with "a number
        // expected".
        if (c == u'-' || c == u'$' || isDigit(c)) return number(t);
        if (c == u'\'' || c == u'#') return string(t);
        // Each of these characters is a one-character Symbol token. '<' and '{' are lexed only so
        // readValue can name them as unsupported.
        if (QStringView(u":=[](),+<>{}").contains(c)) {
            ++mPos;
            t.kind = Tok::Symbol;
            t.text = c;
            return t;
        }
        // Non-printable or non-ASCII characters are shown by describe as a code, for example
        // U+00E9.
        throw ReadFault{mLine, QStringLiteral("unexpected character %1").arg(describe(c))};
    }

private:
    static bool isIdentStart(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
    }
    static bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
    static bool isHex(QChar c)
    {
        const char16_t u = c.unicode();
        return isDigit(c) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    }
    static QString describe(QChar c)
    {
        if (c.unicode() >= 33 && c.unicode() < 127) return QStringLiteral("'%1'").arg(c);
        return QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper().replace(u'X', u'x');
    }

    // Only space, tab, CR and LF are skipped, so the format has no comment syntax. Line counting
    // here drives every line number in error messages.
    void skipSpace()
    {
        while (mPos < mText.size()) {
            const QChar c = mText[mPos];
            if (c == u'\n') ++mLine;
            else if (c == u'\r') {
                // CR LF or a lone CR: one line end.
                if (!(mPos + 1 < mText.size() && mText[mPos + 1] == u'\n')) ++mLine;
            } else if (c != u' ' && c != u'\t') return;
            ++mPos;
        }
    }

    // Digits, or '$' and hex digits, after an optional '-'. Whole numbers only, within
    // 32 bits (signed, or unsigned for colors written as $FFxxxxxx).
    Token number(Token& t)
    {
        bool negative = false;
        if (mText[mPos] == u'-') {
            negative = true;
            ++mPos;
        }
        const bool hex = mPos < mText.size() && mText[mPos] == u'$';
        if (hex) ++mPos;
        const qsizetype start = mPos;
        qint64 v = 0;
        while (mPos < mText.size() && (hex ? isHex(mText[mPos]) : isDigit(mText[mPos]))) {
            // Base-16 conversion of one character also gives the right value for a decimal digit,
            // since 0–9 mean the same in both bases.
            v = v * (hex ? 16 : 10) + QString(mText[mPos]).toInt(nullptr, 16);
            // This check bounds v on every digit so the qint64 can never overflow. The exact
            // accepted range is decided after the sign is applied.
            if (v > qint64(UINT32_MAX) + 1) throw ReadFault{mLine, QStringLiteral("number out of range")};
            ++mPos;
        }
        // Catches "$" or "-" with no digits after them.
        if (mPos == start) throw ReadFault{mLine, QStringLiteral("a number expected")};
        if (mPos < mText.size() && (mText[mPos] == u'.' || mText[mPos] == u'e' || mText[mPos] == u'E'))
            throw ReadFault{mLine, QStringLiteral("only whole numbers are allowed")};
        // Rejects runs such as "12ab" or "$FFG" instead of splitting them into two tokens.
        if (mPos < mText.size() && (isIdentStart(mText[mPos]) || isDigit(mText[mPos])))
            throw ReadFault{mLine, QStringLiteral("malformed number")};
        if (negative) v = -v;
        // The accepted range is -2147483648 to 4294967295. For example $FF000000 (4278190080) and
        // -$1 (-1) pass, while -4294967295 fails.
        if (v < INT32_MIN || v > qint64(UINT32_MAX)) throw ReadFault{mLine, QStringLiteral("number out of range")};
        t.kind = Tok::Integer;
        t.integer = v;
        return t;
    }

    // One string piece run: 'quoted' parts ('' for a quote) and #nnn / #$hh character
    // codes, with nothing between them.
    Token string(Token& t)
    {
        QString out;
        while (mPos < mText.size()) {
            const QChar c = mText[mPos];
            if (c == u'\'') {
                ++mPos;
                for (;;) {
                    // A quoted part cannot run past a line end.
                    if (mPos >= mText.size() || mText[mPos] == u'\n' || mText[mPos] == u'\r')
                        throw ReadFault{mLine, QStringLiteral("unterminated string")};
                    if (mText[mPos] == u'\'') {
                        if (mPos + 1 < mText.size() && mText[mPos + 1] == u'\'') {
                            out += u'\'';
                            mPos += 2;
                            continue;
                        }
                        ++mPos;
                        break;
                    }
                    out += mText[mPos++];
                }
            } else if (c == u'#') {
                ++mPos;
                const bool hex = mPos < mText.size() && mText[mPos] == u'$';
                if (hex) ++mPos;
                const qsizetype start = mPos;
                qint64 v = 0;
                while (mPos < mText.size() && (hex ? isHex(mText[mPos]) : isDigit(mText[mPos]))) {
                    v = v * (hex ? 16 : 10) + QString(mText[mPos]).toInt(nullptr, 16);
                    // Each code is one UTF-16 unit, so a character above U+FFFF needs two codes,
                    // which is how quote writes it. Example: 'It''s'#13#10'ok' decodes to It's, CR
                    // LF, ok.
                    if (v > 0xFFFF) throw ReadFault{mLine, QStringLiteral("character code above 65535")};
                    ++mPos;
                }
                if (mPos == start) throw ReadFault{mLine, QStringLiteral("a character code expected after #")};
                out += QChar(char16_t(v));
            } else {
                // Any other character ends the run, including a space. So 'a' 'b' is two tokens,
                // which readValue's list form depends on.
                break;
            }
        }
        t.kind = Tok::String;
        t.text = out;
        return t;
    }

    QStringView mText;
    qsizetype mPos = 0;
    int mLine = 1;
};

// A pending reference from a property to a component, checked once all are read.
struct Reference {
    QString name;
    int line;
};

// Recursive-descent parser with one token of lookahead in mTok. Component names and references are
// gathered across the whole file.
class Reader {
public:
    // Reading the first token here lets atEnd answer before any parse call.
    explicit Reader(QStringView text) : mLex(text) { advance(); }

    // References are resolved only after the whole tree is read, so a property may name a
    // component declared later in the file.
    Component readForm()
    {
        Component form = readObject(nullptr, 0);
        if (mTok.kind != Tok::End) throw ReadFault{mTok.line, QStringLiteral("text after the form's final end")};
        for (const Reference& r : mReferences)
            if (!findComponent(form, r.name))
                throw ReadFault{r.line, QStringLiteral("no component named '%1' in this form").arg(r.name)};
        return form;
    }

    // value := integer | string {'+' string} | ident | '[' names ']' | '(' strings ')'
    PropertyValue readValue()
    {
        PropertyValue v;
        switch (mTok.kind) {
        case Tok::Integer:
            v = PropertyValue::fromInteger(mTok.integer);
            advance();
            return v;
        case Tok::String:
            return PropertyValue::fromString(readString());
        case Tok::Ident:
            v = PropertyValue::fromIdent(mTok.text);
            // The lexer joins dotted names, so a value such as Font.Style arrives as one Ident and
            // is refused here.
            if (mTok.text.contains(u'.')) throw ReadFault{mTok.line, QStringLiteral("a plain name expected, not %1").arg(mTok.text)};
            advance();
            return v;
        case Tok::Symbol:
            if (mTok.text == u"[") {
                advance();
                QStringList names;
                // An empty set "[]" is allowed and gives an empty list of names.
                if (!isSymbol(u']')) {
                    for (;;) {
                        if (mTok.kind != Tok::Ident || mTok.text.contains(u'.'))
                            throw ReadFault{mTok.line, QStringLiteral("a name expected in the set")};
                        names << mTok.text;
                        advance();
                        if (isSymbol(u']')) break;
                        expectSymbol(u',', "',' or ']' expected in the set");
                    }
                }
                advance();
                return PropertyValue::fromSet(names);
            }
            if (mTok.text == u"(") {
                advance();
                QStringList lines;
                // Entries are not separated by commas. Each entry may itself be pieces joined by
                // '+', and an empty "()" is allowed.
                while (!isSymbol(u')')) {
                    if (mTok.kind != Tok::String)
                        throw ReadFault{mTok.line, mTok.kind == Tok::End ? QStringLiteral("the list is not closed with ')'")
                                                                        : QStringLiteral("a string expected in the list")};
                    lines << readString();
                }
                advance();
                return PropertyValue::fromStrings(lines);
            }
            if (mTok.text == u"<")
                throw ReadFault{mTok.line, QStringLiteral("collections (< ... >) are not supported")};
            if (mTok.text == u"{")
                throw ReadFault{mTok.line, QStringLiteral("binary data ({ ... }) is not supported")};
            // Any other symbol, such as ':' or ')', ends up as "a value expected".
            break;
        case Tok::End:
            break;
        }
        throw ReadFault{mTok.line, QStringLiteral("a value expected")};
    }

    bool atEnd() const { return mTok.kind == Tok::End; }

private:
    void advance() { mTok = mLex.next(); }
    bool isSymbol(char16_t c) const { return mTok.kind == Tok::Symbol && mTok.text.size() == 1 && mTok.text[0] == c; }
    // Keywords match without regard to case, so "END" and "Object" are accepted.
    bool isKeyword(const char* w) const
    {
        return mTok.kind == Tok::Ident && mTok.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    void expectSymbol(char16_t c, const char* message)
    {
        if (!isSymbol(c)) throw ReadFault{mTok.line, QString::fromLatin1(message)};
        advance();
    }
    // Joins 'a' + 'b' into one string, the form writeString uses for long text.
    QString readString()
    {
        QString s = mTok.text;
        advance();
        while (isSymbol(u'+')) {
            advance();
            if (mTok.kind != Tok::String) throw ReadFault{mTok.line, QStringLiteral("a string expected after '+'")};
            s += mTok.text;
            advance();
        }
        return s;
    }
    QString readName(const char* what)
    {
        if (mTok.kind != Tok::Ident || mTok.text.contains(u'.'))
            throw ReadFault{mTok.line, QStringLiteral("%1 expected").arg(QLatin1String(what))};
        QString s = mTok.text;
        advance();
        return s;
    }

    // object := 'object' Name ':' Class { property | object } 'end'
    Component readObject(const ClassInfo* parent, int depth)
    {
        // The root is depth 0. This cap bounds recursion on deeply nested input.
        if (depth >= kMaxSfmNesting)
            throw ReadFault{mTok.line, QStringLiteral("components nested more than %1 deep").arg(kMaxSfmNesting)};
        // These keywords are recognised only to give a clearer message than "'object' expected".
        if (isKeyword("inherited") || isKeyword("inline"))
            throw ReadFault{mTok.line, QStringLiteral("inherited forms are not supported; 'object' expected")};
        if (!isKeyword("object"))
            throw ReadFault{mTok.line, depth == 0 ? QStringLiteral("a form file starts with 'object'")
                                                  : QStringLiteral("'object' expected")};
        const int line = mTok.line;
        advance();
        Component c;
        c.name = readName("a component name");
        expectSymbol(u':', "':' and a class name expected after the component name");
        c.className = readName("a class name");
        const bool isRoot = parent == nullptr;
        const ClassInfo* cls = nullptr;
        // The root's class may be any name not in the catalog, such as TMainForm, and is checked
        // as TForm. Its written class name is kept as is. A known class other than TForm is
        // refused.
        if (isRoot) {
            const ClassInfo* named = findComponentClass(c.className);
            if (named && named->name != QLatin1String("TForm"))
                throw ReadFault{line, QStringLiteral("the outer object must be a form, not a %1").arg(named->name)};
            cls = findComponentClass(u"TForm");
        } else {
            cls = findComponentClass(c.className);
            if (!cls) throw ReadFault{line, QStringLiteral("unknown component class %1").arg(c.className)};
            if (cls->name == QLatin1String("TForm"))
                throw ReadFault{line, QStringLiteral("a form cannot be placed inside another component")};
            // Nested components take the catalog's spelling of the class name.
            c.className = cls->name;
            if (!canContain(*parent, *cls))
                throw ReadFault{line, QStringLiteral("a %1 cannot be placed in a %2").arg(cls->name, parent->name)};
        }
        // Names must be unique across the whole file, root included, ignoring case: Button1 and
        // button1 clash.
        if (mNames.contains(c.name.toLower()))
            throw ReadFault{line, QStringLiteral("the name %1 is used twice").arg(c.name)};
        mNames.insert(c.name.toLower());

        // Properties, events and child objects may come in any order until 'end'. Children keep
        // their file order.
        for (;;) {
            if (isKeyword("end")) {
                advance();
                return c;
            }
            if (isKeyword("object") || isKeyword("inherited") || isKeyword("inline")) {
                c.children.push_back(readObject(cls, depth + 1));
                continue;
            }
            if (mTok.kind != Tok::Ident)
                throw ReadFault{mTok.line, mTok.kind == Tok::End
                                               ? QStringLiteral("the file ends before 'end' of %1").arg(c.name)
                                               : QStringLiteral("a property name or 'end' expected")};
            readProperty(c, *cls);
        }
    }

    // property := Name '=' value
    void readProperty(Component& c, const ClassInfo& cls)
    {
        const int line = mTok.line;
        QString name = mTok.text;
        advance();
        expectSymbol(u'=', "'=' expected after the property name");

        // Events are looked up before properties. The value must be a single plain name, and a
        // second binding for the same event is refused.
        if (const EventInfo* e = cls.findEvent(name)) {
            if (mTok.kind != Tok::Ident || mTok.text.contains(u'.'))
                throw ReadFault{mTok.line, QStringLiteral("%1 expects the name of a handler routine").arg(e->name)};
            if (!c.handler(e->name).isEmpty()) throw ReadFault{line, QStringLiteral("%1 is set twice").arg(e->name)};
            c.events.append(EventBinding{e->name, mTok.text});
            advance();
            return;
        }
        // A string list is written "Items.Strings = (...)".
        bool strings = false;
        // For example "Items.Strings" becomes "Items". ".Strings" has eight characters, and the
        // suffix matches ignoring case.
        if (name.endsWith(QLatin1String(".Strings"), Qt::CaseInsensitive)) {
            name.chop(8);
            strings = true;
        }
        const PropertyInfo* info = cls.findProperty(name);
        if (!info)
            throw ReadFault{line, QStringLiteral("%1 has no property %2").arg(cls.name, name)};
        if (info->type == PropertyType::Strings && !strings)
            throw ReadFault{line, QStringLiteral("%1 is a string list, written %1.Strings = ( ... )").arg(info->name)};
        if (info->type != PropertyType::Strings && strings)
            throw ReadFault{line, QStringLiteral("%1 is not a string list").arg(info->name)};
        // Duplicates are found by the catalog's property name, so two spellings that differ only
        // in case still clash if findProperty resolves both to one property.
        if (c.findProperty(info->name)) throw ReadFault{line, QStringLiteral("%1 is set twice").arg(info->name)};
        PropertyValue v = readValue();
        // conformValue returns an empty text when the value fits the property, and otherwise a
        // message that follows the property name.
        const QString error = conformValue(*info, v);
        if (!error.isEmpty()) throw ReadFault{line, QStringLiteral("%1 %2").arg(info->name, error)};
        // Component-typed properties given as a plain name are checked in readForm once every name
        // is known.
        if (info->type == PropertyType::Component && v.kind == PropertyValue::Kind::Ident)
            mReferences.append(Reference{v.text, line});
        c.properties.append(Property{info->name, v});
    }

    Lexer mLex;
    Token mTok;
    // Lower-cased component names seen so far, for the duplicate check.
    QSet<QString> mNames;
    // Names used by component properties, with their lines, resolved at the end of readForm.
    QList<Reference> mReferences;
};

// {===== Writing

bool plain(QChar c) { return c.unicode() >= 32 && c.unicode() < 127; }

// One piece of a string as form text: quoted runs of plain characters and #nnn for
// every other UTF-16 unit.
QString quote(QStringView s)
{
    // "''" reads back as an empty string token.
    if (s.isEmpty()) return QStringLiteral("''");
    QString out;
    bool open = false;
    // Example: "It's\tgo" gives 'It''s'#9'go' and "é" gives #233. A quote is doubled inside a run.
    for (QChar c : s) {
        if (plain(c)) {
            if (!open) { out += u'\''; open = true; }
            out += c;
            if (c == u'\'') out += u'\'';
        } else {
            if (open) { out += u'\''; open = false; }
            out += u'#' + QString::number(c.unicode());
        }
    }
    if (open) out += u'\'';
    return out;
}

// Strings longer than this many UTF-16 units are written in pieces joined by " +".
constexpr qsizetype kPieceLength = 64;

// A string over 64 units is cut every 64. For example 150 units give pieces of 64, 64 and 22
// units, each on a new CRLF line after " +". A cut inside a surrogate pair still round-trips,
// because each half is written as its own #nnn.
void writeString(QString& out, const QString& s, const QString& continuationIndent)
{
    if (s.size() <= kPieceLength) {
        out += quote(s);
        return;
    }
    for (qsizetype i = 0; i < s.size(); i += kPieceLength) {
        if (i > 0) out += QStringLiteral(" +\r\n") + continuationIndent;
        out += quote(QStringView(s).mid(i, kPieceLength));
    }
}

// indent is that of the property line. String continuations go two spaces deeper. List entries
// each start a new line two spaces deeper, and their continuations go four spaces deeper.
void writeValue(QString& out, const PropertyValue& v, const QString& indent)
{
    using K = PropertyValue::Kind;
    switch (v.kind) {
    case K::Integer: out += QString::number(v.integer); break;
    case K::String: writeString(out, v.text, indent + QStringLiteral("  ")); break;
    case K::Ident: out += v.text; break;
    case K::Set: out += u'[' + v.items.join(QStringLiteral(", ")) + u']'; break;
    case K::Strings:
        out += u'(';
        for (const QString& line : v.items) {
            out += QStringLiteral("\r\n") + indent + QStringLiteral("  ");
            writeString(out, line, indent + QStringLiteral("    "));
        }
        out += u')';
        break;
    }
}

// Writes properties, then events, then children, whatever order they were read in. This is
// harmless because readObject accepts any order.
void writeObject(QString& out, const Component& c, const QString& indent)
{
    out += indent + QStringLiteral("object ") + c.name + QStringLiteral(": ") + c.className + QStringLiteral("\r\n");
    const QString inner = indent + QStringLiteral("  ");
    for (const Property& p : c.properties) {
        out += inner + p.name;
        // Restores the suffix that readProperty removes, so string lists read back as the same
        // property.
        if (p.value.kind == PropertyValue::Kind::Strings) out += QStringLiteral(".Strings");
        out += QStringLiteral(" = ");
        writeValue(out, p.value, inner);
        out += QStringLiteral("\r\n");
    }
    for (const EventBinding& e : c.events) out += inner + e.event + QStringLiteral(" = ") + e.handler + QStringLiteral("\r\n");
    for (const Component& child : c.children) writeObject(out, child, inner);
    out += indent + QStringLiteral("end\r\n");
}

} // namespace

SfmReadResult readSfm(const QByteArray& bytes, const QString& fileName)
{
    SfmReadResult result;
    result.error.file = fileName;
    QByteArray data = bytes;
    // A UTF-8 byte order mark is dropped before checking.
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    const qsizetype bad = firstBadUtf8(data);
    if (bad >= 0) {
        // The line is the number of LF bytes before the bad byte, plus 1.
        result.error.line = int(data.left(bad).count('\n')) + 1;
        result.error.message = QStringLiteral("the file is not UTF-8 text");
        return result;
    }
    const QString text = QString::fromUtf8(data);
    try {
        Reader reader(text);
        // An empty or whitespace-only file is reported with no line number.
        if (reader.atEnd()) {
            result.error.message = QStringLiteral("the file holds no form");
            return result;
        }
        result.form = reader.readForm();
    } catch (const ReadFault& f) {
        result.error.line = f.line;
        result.error.message = f.message;
    }
    return result;
}

SfmReadResult readSfmFile(const QString& path)
{
    QFile f(path);
    // The device's error text is added to the message for a file that cannot be opened.
    if (!f.open(QIODevice::ReadOnly)) {
        SfmReadResult r;
        r.error.file = path;
        r.error.message = QStringLiteral("cannot be read: %1").arg(f.errorString());
        return r;
    }
    return readSfm(f.readAll(), path);
}

// The result is UTF-8 without a BOM, with CRLF line ends, and starts with the root at no indent.
QByteArray writeSfm(const Component& form)
{
    QString out;
    writeObject(out, form, QString());
    return out.toUtf8();
}

// Parses one value on its own, for example "[akLeft, akTop]" or "'a' + 'b'". No property type is
// checked here. Only the message is returned through error, which may be null.
std::optional<PropertyValue> parseSfmValue(QStringView text, QString* error)
{
    try {
        Reader reader(text);
        PropertyValue v = reader.readValue();
        // Only one value may be given. Anything after it, even another value, is refused.
        if (!reader.atEnd()) throw ReadFault{1, QStringLiteral("text after the value")};
        return v;
    } catch (const ReadFault& f) {
        if (error) *error = f.message;
        return std::nullopt;
    }
}

// Gives a one-line text that parseSfmValue reads back. Strings are quoted unsplit and list entries
// are separated by spaces, as in ('a' 'b'). Other kinds use writeValue.
QString sfmValueText(const PropertyValue& v)
{
    using K = PropertyValue::Kind;
    switch (v.kind) {
    case K::String: return quote(v.text);
    case K::Strings: {
        QStringList parts;
        for (const QString& s : v.items) parts << quote(s);
        return u'(' + parts.join(u' ') + u')';
    }
    default: {
        QString out;
        writeValue(out, v, QString());
        return out;
    }
    }
}

// Replaces unit.resource with the written form and rebuilds unit.objects with one entry per
// component from allComponents. The root is always listed as TForm, whatever class name it was
// written with.
void attachDesign(script::SourceUnit& unit, const Component& design)
{
    unit.resource = writeSfm(design);
    unit.objects.clear();
    for (const Component* c : allComponents(design)) {
        const bool root = c == &design;
        unit.objects.push_back(script::HostObject{c->name, root ? QStringLiteral("TForm") : c->className});
    }
}

} // namespace tw::forms
