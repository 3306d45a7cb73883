/*
 * Reads and edits the text of an initialisation file line by line. splitLines cuts the bytes into
 * Line records, and the helpers look at a line's trimmed body. The writers change or drop whole
 * records, then joinLines puts them back together. Only LF splits lines, and a CR just before it
 * is kept as part of the line end, so every line not touched comes back byte for byte. Each call
 * works from the first header that matches the section up to the next header. A section written
 * twice is therefore read and edited only in its first copy.
 */
#include "app/inifile.h"

#include <QFileInfo>
#include <QList>

#include <climits>

namespace tw::app {

namespace {

// One line of the file: its bytes without the line end, and the line end itself
// ("\r\n", "\n" or nothing for a last line without one).
struct Line {
    // The line without its end; a CR is chopped only when it stands right before the LF, so a CR
    // anywhere else stays in the body.
    QByteArray body;
    QByteArray end;
};

// An empty text gives no lines, and a text ending with a line end gives no empty line after it, so
// joinLines rebuilds exactly the input.
QList<Line> splitLines(const QByteArray& text)
{
    QList<Line> lines;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype nl = text.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.body = text.mid(pos);
            pos = text.size();
        } else {
            line.body = text.mid(pos, nl - pos);
            line.end = "\n";
            if (line.body.endsWith('\r')) {
                line.body.chop(1);
                line.end = "\r\n";
            }
            pos = nl + 1;
        }
        lines.append(std::move(line));
    }
    return lines;
}

QByteArray joinLines(const QList<Line>& lines)
{
    QByteArray text;
    for (const Line& line : lines)
        text += line.body + line.end;
    return text;
}

QByteArray trimmedBody(const QList<Line>& lines, qsizetype i)
{
    QByteArray body = lines[i].body;
    // Only the first line can carry the three-byte mark a file may start with; it is dropped
    // before trimming so that a first header or key still matches.
    if (i == 0 && body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    return body.trimmed();
}

// The section name of a "[name]" line, or nothing.
std::optional<QString> sectionName(const QByteArray& trimmed)
{
    if (!trimmed.startsWith('['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(']');
    // A header without "]" takes the rest of the line as its name; "[ Main ] x" gives "Main".
    const QByteArray name = close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1);
    return QString::fromLocal8Bit(name.trimmed());
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The key name of a "key=value" line, or nothing.
std::optional<QString> keyName(const QByteArray& trimmed)
{
    // Comment lines never count as keys, even when they hold "=", and lines without "=" are
    // skipped too.
    if (trimmed.startsWith(';'))
        return std::nullopt;
    const qsizetype eq = trimmed.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    return QString::fromLocal8Bit(trimmed.left(eq).trimmed());
}

qsizetype findSection(const QList<Line>& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(trimmedBody(lines, i));
        if (name && sameName(*name, section))
            return i;
    }
    return -1;
}

bool isSectionLine(const QList<Line>& lines, qsizetype i)
{
    return sectionName(trimmedBody(lines, i)).has_value();
}

} // namespace

std::optional<QString> IniReadString(const QByteArray& text, const QString& section,
                                     const QString& key)
{
    const QList<Line> lines = splitLines(text);
    const qsizetype start = findSection(lines, section);
    if (start < 0)
        return std::nullopt;
    // The scan stops at the next section header, so a key of the same name further down belongs to
    // another section; the first matching line wins.
    for (qsizetype i = start + 1; i < lines.size() && !isSectionLine(lines, i); ++i) {
        const QByteArray trimmed = trimmedBody(lines, i);
        const auto name = keyName(trimmed);
        if (!name || !sameName(*name, key))
            continue;
        // The value is everything after the first "="; quotes come off only when both ends hold
        // the same mark, so 'a b' gives a b while 'x" keeps both.
        QByteArray value = trimmed.mid(trimmed.indexOf('=') + 1).trimmed();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return QString::fromLocal8Bit(value);
    }
    return std::nullopt;
}

int IniReadInteger(const QByteArray& text, const QString& section, const QString& key,
                   int fallback)
{
    const auto value = IniReadString(text, section, key);
    if (!value)
        return fallback;
    QString digits = value->trimmed();
    bool negative = false;
    // The sign is taken before the base prefix, so "-$1F" gives -31 and "0x10" gives 16, while
    // "$-5" falls back.
    if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
        negative = digits.startsWith(QLatin1Char('-'));
        digits.remove(0, 1);
    }
    int base = 10;
    if (digits.startsWith(QLatin1Char('$'))) {
        base = 16;
        digits.remove(0, 1);
    } else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits.remove(0, 2);
    }
    bool ok = false;
    const qlonglong magnitude = digits.toLongLong(&ok, base);
    // toLongLong takes its own signs and blanks; the digits must be bare.
    if (!ok || digits.isEmpty() || !digits.front().isLetterOrNumber())
        return fallback;
    // The range is checked after the sign is applied, so "-2147483648" is kept while "2147483648"
    // falls back.
    const qlonglong v = negative ? -magnitude : magnitude;
    if (v < INT_MIN || v > INT_MAX)
        return fallback;
    return int(v);
}

QByteArray IniWriteString(const QByteArray& text, const QString& section, const QString& key,
                          const QString& value)
{
    // New entries are written with no blanks around "=".
    const QByteArray entry = key.toLocal8Bit() + '=' + value.toLocal8Bit();
    QList<Line> lines = splitLines(text);
    const qsizetype start = findSection(lines, section);
    // A missing section goes at the end; an unterminated last line gets CR LF first so that the
    // blank line and the header start lines of their own, and an empty text gets only the header
    // and the entry.
    if (start < 0) {
        if (!lines.isEmpty()) {
            if (lines.back().end.isEmpty())
                lines.back().end = "\r\n";
            lines.append({QByteArray(), "\r\n"});
        }
        lines.append({'[' + section.toLocal8Bit() + ']', "\r\n"});
        lines.append({entry, "\r\n"});
        return joinLines(lines);
    }

    // lastFilled starts at the header, so in an empty section the key goes right below it; blank
    // lines are passed over, so the section's trailing blanks stay after the new key.
    qsizetype lastFilled = start;
    for (qsizetype i = start + 1; i < lines.size() && !isSectionLine(lines, i); ++i) {
        const QByteArray trimmed = trimmedBody(lines, i);
        if (trimmed.isEmpty())
            continue;
        lastFilled = i;
        const auto name = keyName(trimmed);
        // Only the first matching key line is rewritten, and the whole body is replaced,
        // indentation included.
        if (name && sameName(*name, key)) {
            // The key keeps the spelling the file gave it.
            lines[i].body = name->toLocal8Bit() + '=' + value.toLocal8Bit();
            if (lines[i].end.isEmpty())
                lines[i].end = "\r\n";
            return joinLines(lines);
        }
    }
    // The line before the insertion point may be the file's unterminated last line; it gets CR LF
    // so the entry does not run onto it.
    if (lines[lastFilled].end.isEmpty())
        lines[lastFilled].end = "\r\n";
    lines.insert(lastFilled + 1, {entry, "\r\n"});
    return joinLines(lines);
}

QByteArray IniDeleteKey(const QByteArray& text, const QString& section, const QString& key)
{
    QList<Line> lines = splitLines(text);
    const qsizetype start = findSection(lines, section);
    if (start < 0)
        return text;
    bool removed = false;
    // i moves on only when nothing was removed, so two matching lines in a row are both dropped.
    for (qsizetype i = start + 1; i < lines.size() && !isSectionLine(lines, i);) {
        const auto name = keyName(trimmedBody(lines, i));
        if (name && sameName(*name, key)) {
            lines.removeAt(i);
            removed = true;
        } else {
            ++i;
        }
    }
    // With nothing removed the caller gets its own bytes back.
    return removed ? joinLines(lines) : text;
}

} // namespace tw::app
