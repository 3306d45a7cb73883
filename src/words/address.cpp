#include "words/address.h"

#include "nc/linetext.h"
#include "words/mcparser/mcparser.h"

#include <QLocale>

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

SpacelessLine::SpacelessLine(const QString& commentFree)
{
    if (commentFree.contains(u'(')) {
        mStripped = StripSpaces_S(commentFree);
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
