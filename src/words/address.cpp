#include "words/address.h"

#include "nc/linetext.h"
#include "words/mcparser/mcparser.h"

#include <QLocale>

#include <algorithm>

namespace tw {

namespace {

// Upper-casing follows the user's locale, where lower-case letters may map to other
// letters (in Turkish, i becomes the dotted capital). Digits, signs and ASCII capitals
// are the same in every locale, so an address made only of them is used as it is:
// that is what scripts pass nearly always, and it saves a locale look-up per line.
QString UpperAddress(const QString& address)
{
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || (u >= u'a' && u <= u'z'))
            return QLocale::system().toUpper(address);
    }
    return address;
}

} // namespace

qsizetype ValueTextEnd(QStringView line, qsizetype from)
{
    qsizetype i = from;
    const qsizetype n = line.size();
    while (i < n && IsValueChar(line[i]))
        ++i;
    return i;
}

double EvaluateValueText(QStringView text)
{
    int16_t status = 0;
    return EvaluateExpression(std::u16string_view(text.utf16(), size_t(text.size())), status);
}

QString Spliced(QStringView line, qsizetype from, qsizetype end, QStringView text,
                QStringView tail)
{
    QString result;
    result.reserve(line.size() - (end - from) + text.size() + tail.size());
    result.append(line.first(from));
    result.append(text);
    result.append(line.sliced(end));
    result.append(tail);
    return result;
}

CommentSetAside::CommentSetAside(QStringView line)
{
    mRest = line;
    const qsizetype open = line.indexOf(u'(');
    if (open < 0)
        return;
    const qsizetype close = line.indexOf(u')');
    if (close >= 0 && close < open) {
        // The first ")" stands before the first "(": no comment is handled, and the
        // rest is the whole line, "(" included.
        mRestHasOpen = true;
        return;
    }
    const qsizetype end = close < 0 ? line.size() : close + 1;
    mComment = line.sliced(open, end - open);
    const QStringView head = line.first(open);
    const QStringView tail = line.sliced(end);
    mBuffer.resize(head.size() + tail.size());
    char16_t* out = mBuffer.data();
    std::copy(head.utf16(), head.utf16() + head.size(), out);
    std::copy(tail.utf16(), tail.utf16() + tail.size(), out + head.size());
    mRest = QStringView(mBuffer.constData(), mBuffer.size());
    // The head ends at the first "(", so only the tail can hold another.
    mRestHasOpen = tail.contains(u'(');
}

SpacelessLine::SpacelessLine(QStringView commentFree)
{
    if (commentFree.contains(u'(')) {
        mStripped = StripSpaces_S(commentFree.toString());
        mView = mStripped;
        return;
    }
    mBuffer.reserve(commentFree.size());
    for (const QChar c : commentFree) {
        if (c.unicode() != u' ')
            mBuffer.append(c.unicode());
    }
    mView = QStringView(mBuffer.constData(), mBuffer.size());
}

double ReadValue(QStringView spaceless, QStringView upperAddress)
{
    if (upperAddress.isEmpty())
        return NoValue;
    const qsizetype at = spaceless.indexOf(upperAddress);
    if (at < 0)
        return NoValue;
    const qsizetype from = at + upperAddress.size();
    const qsizetype end = ValueTextEnd(spaceless, from);
    if (end == from)
        return NoValue;
    return EvaluateValueText(spaceless.sliced(from, end - from));
}

double GetValue_S(const QString& address, const QString& s)
{
    if (address.isEmpty())
        return NoValue;
    // A line without "(" has no comment to strip; skipping the call spares a copy.
    const QString line = s.contains(u'(') ? StripComment_S(s) : s;
    if (line.isEmpty())
        return NoValue;
    const QString upper = UpperAddress(address);
    const SpacelessLine spaceless(line);
    return ReadValue(spaceless.view(), upper);
}

bool HasAddress_S(const QString& address, const QString& line)
{
    const QString upper = UpperAddress(address);
    if (upper.isEmpty())
        return false;
    return StripComment_S(line).contains(upper);
}

} // namespace tw
