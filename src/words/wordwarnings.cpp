#include "words/wordwarnings.h"

#include "linetext/linetext.h"
#include "words/address.h"

#include <QStringList>

#include <array>

namespace tw {

namespace {

// ORDER WarningKind.
constexpr std::array<const char*, kWarningKindCount> kWarningTitles = {
    "lower-case address",
    "value not a number",
    "missing X or Y in absolute mode",
    "lone arc centre",
    "word in a ';' comment",
    "space inside a word",
    "second comment",
};

// Which checks an address undergoes.
enum Check : unsigned {
    CheckCase = 1,       // the other case of the address used as a word
    CheckNumber = 2,     // the value after the address is no number
    CheckSemicolon = 4,  // the address is found first inside a ";" comment
    CheckSpace = 8,      // a space between the address and its number
    CheckSecond = 16,    // a second comment on a line holding the address
};

// Adds a finding; the same detail is noted once per line, further details of one
// kind are joined to the first.
void Add(WordFindings& out, WarningKind kind, const QString& detail)
{
    for (WordFinding& f : out) {
        if (f.kind != kind)
            continue;
        JoinDetail(f.detail, detail);
        return;
    }
    out.append({kind, detail});
}

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// A character that begins the value of a word as a control reads it: a number, a
// sign, a parameter or a bracketed expression.
bool StartsValue(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-' || c == u'#' || c == u'[';
}

// The first position at or after [from] that is not a space.
qsizetype SkipSpaces(QStringView line, qsizetype from)
{
    while (from < line.size() && line[from] == u' ')
        ++from;
    return from;
}

// Marks which characters of [line] a control reads as words: none inside "(...)"
// comments, none from a ";" outside them to the end of the line.
QVarLengthArray<bool, 256> CodeMask(QStringView line)
{
    QVarLengthArray<bool, 256> code(line.size());
    bool inComment = false;
    bool rest = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line[i].unicode();
        if (!inComment && c == u';')
            rest = true;
        if (!rest && !inComment && c == u'(')
            inComment = true;
        code[i] = !rest && !inComment;
        if (inComment && c == u')')
            inComment = false;
    }
    return code;
}

// [address] with the case of each ASCII letter swapped.
QString OtherCase(QStringView address)
{
    QString other = address.toString();
    for (QChar& c : other) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(u - 32);
        else if (u >= u'A' && u <= u'Z')
            c = QChar(u + 32);
    }
    return other;
}

// The word at [at] as it is written, for a message: its letter and what follows up
// to the next space, comment or letter, or a bracketed expression through its
// closing bracket; at most 32 characters.
QString WordAt(QStringView line, qsizetype at)
{
    qsizetype end = at + 1;
    int depth = 0;
    while (end < line.size() && end - at < 32) {
        const char16_t c = line[end].unicode();
        if (c == u'[')
            ++depth;
        else if (c == u']')
            --depth;
        else if (depth <= 0 && (c == u' ' || c == u'(' || c == u';' || IsLetter(c)))
            break;
        ++end;
    }
    return line.sliced(at, end - at).toString();
}

// Whether the spaceless value text after [from] is a number: a leading "+" dropped,
// not empty, not followed by a parameter or a bracket, and a valid expression.
bool NumberFollows(QStringView line, qsizetype from)
{
    ValueTextBuffer text;
    const qsizetype end = GatherValueText(line, from, text);
    if (end < line.size() && (line[end] == u'#' || line[end] == u'['))
        return false;
    double value = 0;
    return ReadSignedNumber(QStringView(text.constData(), text.size()), value);
}

// Whether [line] could give any finding for [letters] at all: only a line with a
// lower-case letter, a ";", "#", "[" or "(", or one of [letters] followed by a space
// can. Most lines of a program have none of these and cost this one walk.
bool MayHaveFindings(QStringView line, QStringView letters)
{
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = line[i].unicode();
        if ((c >= u'a' && c <= u'z') || c == u';' || c == u'#' || c == u'[' || c == u'(' || c >= 0x80)
            return true;
        if (c == u' ' && i > 0 && letters.contains(line[i - 1]))
            return true;
    }
    return false;
}

void CheckAddress(QStringView operation, QStringView address, unsigned checks, QStringView line,
                  WordFindings& out)
{
    if (address.isEmpty())
        return;
    const QString op = operation.toString();
    const QVarLengthArray<bool, 256> code = CodeMask(line);
    const bool endsInLetter = IsLetter(address.back().unicode());

    // The other case of the address as a word the control reads.
    const QString other = OtherCase(address);
    bool holdsAddress = false;
    for (qsizetype i = 0; i + address.size() <= line.size(); ++i) {
        if (!code[i])
            continue;
        const QStringView here = line.sliced(i, address.size());
        if (here == address) {
            holdsAddress = true;
        } else if (other != address && here == other) {
            holdsAddress = true;
            const qsizetype next = SkipSpaces(line, i + address.size());
            if ((checks & CheckCase) && (!endsInLetter || (next < line.size() && StartsValue(line[next].unicode()))))
                Add(out, WarningKind::LowerCase, QStringLiteral("%1 (%2)").arg(WordAt(line, i), op));
        }
    }

    // The rest checks follow the operation's own search: the first occurrence of the
    // address in the line without its first comment.
    const CommentSetAside split(line);
    if (split.restHasOpen()) {
        if ((checks & CheckSecond) && holdsAddress)
            Add(out, WarningKind::SecondComment, QStringLiteral("%1 left the line unchanged").arg(op));
        return;
    }
    const QStringView rest = split.rest();
    const qsizetype at = FindAddress(rest, address);
    if (at < 0)
        return;
    const qsizetype semicolon = rest.indexOf(u';');
    if (semicolon >= 0 && at > semicolon) {
        if (checks & CheckSemicolon)
            Add(out, WarningKind::SemicolonComment,
                QStringLiteral("%1 found by %2 after ';'").arg(address.toString(), op));
        return;
    }
    const qsizetype after = at + address.size();
    if ((checks & CheckNumber) && endsInLetter && !NumberFollows(rest, after))
        Add(out, WarningKind::NotANumber, QStringLiteral("%1 (%2)").arg(WordAt(rest, at), op));
    if ((checks & CheckSpace) && after < rest.size() && rest[after] == u' ') {
        const qsizetype next = SkipSpaces(rest, after);
        if (next < rest.size() && StartsValue(rest[next].unicode()))
            Add(out, WarningKind::SpaceInWord,
                QStringLiteral("%1%2 (%3)").arg(rest.sliced(at, next - at).toString(), WordAt(rest, next), op));
    }
}

} // namespace

void JoinDetail(QString& details, const QString& more)
{
    const QStringList have = details.split(QStringLiteral("; "));
    for (const QString& detail : more.split(QStringLiteral("; "))) {
        if (!have.contains(detail))
            details += QStringLiteral("; ") + detail;
    }
}

QString WarningTitle(WarningKind kind)
{
    return QString::fromLatin1(kWarningTitles[size_t(kind)]);
}

void CheckWordUse(QStringView operation, QStringView address, WordUse use, QStringView line,
                  WordFindings& out)
{
    if (address.isEmpty())
        return;
    // Without any of the characters that give findings, only a value that is no
    // number remains: a check of the word itself.
    if (!MayHaveFindings(line, address.first(1))) {
        const qsizetype at = FindAddress(line, address);
        if (use == WordUse::Test || at < 0 || !IsLetter(address.back().unicode())
            || NumberFollows(line, at + address.size()))
            return;
    }
    const unsigned checks = use == WordUse::Rewrite ? CheckCase | CheckNumber | CheckSemicolon | CheckSpace | CheckSecond
        : use == WordUse::Read                      ? CheckCase | CheckNumber | CheckSemicolon
                                                    : CheckCase | CheckSemicolon;
    CheckAddress(operation, address, checks, line, out);
}

void CheckRotation(QStringView operation, QStringView line, const RotateFacts& facts,
                   bool absolute, WordFindings& out)
{
    const QString op = operation.toString();
    // A value that is no number is known from the rotation itself.
    if (MayHaveFindings(line, u"XYIJ"))
        for (const char16_t letter : {u'X', u'Y', u'I', u'J'})
            CheckAddress(operation, QStringView(&letter, 1), CheckCase | CheckSemicolon | CheckSpace | CheckSecond,
                     line, out);
    if (facts.unreadable) {
        const CommentSetAside split(line);
        const qsizetype at = split.rest().indexOf(QChar(facts.unreadable));
        const QString word = at >= 0 ? WordAt(split.rest(), at) : QString(QChar(facts.unreadable));
        Add(out, WarningKind::NotANumber, QStringLiteral("%1 (%2 left the line unchanged)").arg(word, op));
    }
    if (!facts.rotated)
        return;
    const bool appended = !facts.hasX || !facts.hasY;
    if (absolute && appended) {
        const QString missing = !facts.hasX && !facts.hasY ? QStringLiteral("X and Y")
            : !facts.hasX ? QStringLiteral("X") : QStringLiteral("Y");
        Add(out, WarningKind::MissingAxis, QStringLiteral("no %1: %2 took %1 as 0").arg(missing, op));
    }
    if (facts.hasI != facts.hasJ)
        Add(out, WarningKind::LoneArcCentre,
            facts.hasI ? QStringLiteral("I without J: %1 dropped the turned J").arg(op)
                       : QStringLiteral("J without I: %1 dropped the turned I").arg(op));
    if (appended && CommentSetAside(line).rest().contains(u';'))
        Add(out, WarningKind::SemicolonComment, QStringLiteral("%1 appended after ';'").arg(op));
}

int DistanceModeOf(QStringView line)
{
    // Walked once per line of a rotated range and of the lines before it: the
    // comments are followed as the walk goes, and only a G is looked at further.
    int mode = 0;
    bool inComment = false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = line[i].unicode();
        if (inComment) {
            inComment = c != u')';
            continue;
        }
        if (c == u';')
            break;
        if (c == u'(') {
            inComment = true;
            continue;
        }
        if (c != u'G' && c != u'g')
            continue;
        qsizetype k = SkipSpaces(line, i + 1);
        int number = 0;
        int digits = 0;
        for (; k < n && line[k] >= u'0' && line[k] <= u'9' && digits < 6; ++k, ++digits)
            number = number * 10 + (line[k].unicode() - u'0');
        if (digits == 0 || (k < n && (line[k] == u'.' || (line[k] >= u'0' && line[k] <= u'9'))))
            continue;
        if (number == 90)
            mode = 1;
        else if (number == 91)
            mode = -1;
    }
    return mode;
}

} // namespace tw
