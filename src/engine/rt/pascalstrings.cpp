// String and file-name routines of the Pascal dialect.
#include "pascal.h"
#include "rterror.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>

namespace tw::rt {

QString Copy(const QString& s, qint64 index, qint64 count)
{
    const qint64 len = s.size();
    if (index < 1)
        index = 1;
    if (count <= 0 || index > len)
        return {};
    return s.mid(index - 1, std::min(count, len - index + 1));
}

int Pos(const QString& sub, const QString& s)
{
    if (sub.isEmpty())
        return 0;
    return static_cast<int>(s.indexOf(sub)) + 1;
}

void Delete(QString& s, qint64 index, qint64 count)
{
    const qint64 len = s.size();
    if (index < 1 || index > len || count <= 0)
        return;
    s.remove(index - 1, std::min(count, len - index + 1));
}

void Insert(const QString& sub, QString& s, qint64 index)
{
    const qint64 len = s.size();
    index = std::clamp<qint64>(index, 1, len + 1);
    s.insert(index - 1, sub);
}

QString UpperCase(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

QString LowerCase(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return out;
}

namespace {
bool isTrimmed(QChar c)
{
    return c.unicode() <= u' ';
}
} // namespace

QString Trim(const QString& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isTrimmed(s[b]))
        ++b;
    while (e > b && isTrimmed(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString TrimLeft(const QString& s)
{
    qsizetype b = 0;
    while (b < s.size() && isTrimmed(s[b]))
        ++b;
    return s.mid(b);
}

QString TrimRight(const QString& s)
{
    qsizetype e = s.size();
    while (e > 0 && isTrimmed(s[e - 1]))
        --e;
    return s.left(e);
}

QString StringReplace(const QString& s, const QString& oldPattern, const QString& newPattern,
                      int flags)
{
    if (oldPattern.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = s.indexOf(oldPattern, from, cs);
        if (at < 0)
            break;
        out += QStringView(s).mid(from, at - from);
        out += newPattern;
        from = at + oldPattern.size();
        if (!(flags & rfReplaceAll))
            break;
    }
    out += QStringView(s).mid(from);
    return out;
}

QString QuotedStr(const QString& s)
{
    return AnsiQuotedStr(s, u'\'');
}

QString Chr(qint64 code)
{
    if (code < 0 || code > 0xFFFF)
        throwRangeError();
    return QString(QChar(static_cast<char16_t>(code)));
}

int Ord(QChar c)
{
    return c.unicode();
}

namespace {

char16_t upperAscii(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

int compareUnits(const QString& a, const QString& b, bool foldAscii)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (foldAscii) {
            x = upperAscii(x);
            y = upperAscii(y);
        }
        if (x != y)
            return int(x) - int(y);
    }
    return static_cast<int>(std::clamp<qsizetype>(a.size() - b.size(), -INT_MAX, INT_MAX));
}

} // namespace

int CompareStr(const QString& a, const QString& b)
{
    return compareUnits(a, b, false);
}

int CompareText(const QString& a, const QString& b)
{
    return compareUnits(a, b, true);
}

bool SameText(const QString& a, const QString& b)
{
    return CompareText(a, b) == 0;
}

int AnsiCompareText(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

QString AnsiQuotedStr(const QString& s, QChar quote)
{
    QString out = s;
    out.replace(quote, QString(2, quote));
    return quote + out + quote;
}

QString AnsiDequotedStr(const QString& s, QChar quote)
{
    if (s.size() < 2 || s.front() != quote || s.back() != quote)
        return s;
    QString inner = s.mid(1, s.size() - 2);
    inner.replace(QString(2, quote), QString(quote));
    return inner;
}

QString StringOfChar(QChar c, qint64 count)
{
    if (count <= 0)
        return {};
    if (count > (qint64(1) << 30))
        throw RtError(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
    return QString(static_cast<qsizetype>(count), c);
}

QString DupeString(const QString& s, qint64 count)
{
    if (count <= 0 || s.isEmpty())
        return {};
    if (count > ((qint64(1) << 30) / s.size()))
        throw RtError(QStringLiteral("EOutOfMemory"), QStringLiteral("Out of memory"));
    return s.repeated(static_cast<qsizetype>(count));
}

QChar UpCase(QChar c)
{
    return QChar(upperAscii(c.unicode()));
}

int LastDelimiter(const QString& delimiters, const QString& s)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (delimiters.contains(s[i]))
            return static_cast<int>(i + 1);
    return 0;
}

QString LeftStr(const QString& s, qint64 count)
{
    return Copy(s, 1, count);
}

QString RightStr(const QString& s, qint64 count)
{
    if (count <= 0)
        return {};
    return count >= s.size() ? s : s.right(static_cast<qsizetype>(count));
}

QString MidStr(const QString& s, qint64 start, qint64 count)
{
    return Copy(s, start, count);
}

int PosEx(const QString& sub, const QString& s, qint64 offset)
{
    if (sub.isEmpty() || offset < 1 || offset > s.size())
        return 0;
    return static_cast<int>(s.indexOf(sub, static_cast<qsizetype>(offset - 1))) + 1;
}

QString ReverseString(const QString& s)
{
    QString out = s;
    std::reverse(out.begin(), out.end());
    return out;
}

bool StartsWith(const QString& sub, const QString& text, bool ignoreCase)
{
    return text.startsWith(sub, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool EndsWith(const QString& sub, const QString& text, bool ignoreCase)
{
    return text.endsWith(sub, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool Contains(const QString& text, const QString& sub, bool ignoreCase)
{
    return !sub.isEmpty() && text.contains(sub, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

QString StuffString(const QString& text, qint64 start, qint64 length, const QString& sub)
{
    // Clamped first so that huge arguments cannot overflow the arithmetic.
    const qint64 limit = text.size() + 1;
    start = std::clamp<qint64>(start, -limit, limit);
    const qint64 tailFrom = start + std::clamp<qint64>(length, 0, limit);
    return Copy(text, 1, start - 1) + sub + Copy(text, tailFrom, text.size());
}

// ---- file names

namespace {

bool isPathDelimiter(QChar c)
{
#ifdef Q_OS_WIN
    if (c == u':')
        return true;
#endif
    return c == u'/' || c == u'\\';
}

constexpr QChar kPathDelim =
#ifdef Q_OS_WIN
    u'\\';
#else
    u'/';
#endif

qsizetype nameStart(const QString& path)
{
    qsizetype i = path.size();
    while (i > 0 && !isPathDelimiter(path[i - 1]))
        --i;
    return i;
}

// The index of the extension's dot, or -1. A dot that opens the file name
// ("/home/u/.profile") marks a hidden file, not an extension.
qsizetype extensionDot(const QString& path)
{
    const qsizetype start = nameStart(path);
    for (qsizetype i = path.size() - 1; i >= start; --i)
        if (path[i] == u'.')
            return i > start ? i : -1;
    return -1;
}

} // namespace

QString ExtractFileName(const QString& path)
{
    return path.mid(nameStart(path));
}

QString ExtractFilePath(const QString& path)
{
    return path.left(nameStart(path));
}

QString ExtractFileExt(const QString& path)
{
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? QString() : path.mid(dot);
}

QString ChangeFileExt(const QString& path, const QString& ext)
{
    const qsizetype dot = extensionDot(path);
    return (dot < 0 ? path : path.left(dot)) + ext;
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
    if (!path.isEmpty() && (path.back() == u'/' || path.back() == u'\\'))
        return path;
    return path + kPathDelim;
}

bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool DirectoryExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace tw::rt
