#include "words/scaleoffset.h"

#include "linetext/linetext.h"
#include "words/address.h"
#include "words/numfmt.h"
#include "words/operror.h"

#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace tw {

namespace {

[[noreturn]] void ThrowNotAFloat(QStringView text)
{
    throw OpError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

enum class Adjust { Offset, Scale };

// Whether the number that the fixed text of a value stands for can be taken without
// reading the text: a reader that sees the separator as a digit would read another
// number.
inline bool SeparatorReadsBack(QChar separator)
{
    return !(separator.unicode() >= u'0' && separator.unicode() <= u'9');
}

QString AdjustValue(Adjust adjust, const QString& address, double value, const QString& line)
{
    if (address.isEmpty())
        return line;

    // The rest of the line is searched and rewritten; the first comment goes to the
    // end of a rewritten line.
    const CommentSetAside split(line);
    if (split.restHasOpen())
        return line;  // a line with a second comment is never rewritten
    const QStringView rest = split.rest();

    const qsizetype at = FindAddress(rest, address);
    if (at < 0 || value == 0)
        return line;

    // Only the first character of the address counts; the value text follows it.
    const qsizetype from = at + 1;
    const qsizetype end = ValueTextEnd(rest, from);
    // The process-wide decimal separator, the one the number forms write.
    const QChar separator = DecimalSeparator();
    const double old = ReadDecimal(rest.sliced(from, end - from), separator);

    if (adjust == Adjust::Scale && old == 0)
        return line;
    const double raw = adjust == Adjust::Offset ? old + value : old * value;
    // A sum or product beyond the double range (or an infinite Value) has no number
    // text: it is refused with the conversion error rather than written into the
    // program as INF.
    if (!std::isfinite(raw))
        ThrowNotAFloat(FormatFixed(raw, 4).trimmed());

    // A scaled value is rounded to four decimals through its fixed text, read back
    // the same way. The number that text stands for is known without writing it for
    // nearly every value; the others take the way through the text.
    double result = raw;
    if (adjust == Adjust::Scale
        && !(SeparatorReadsBack(separator) && FixedTextValue(raw, 4, result))) {
        char16_t fixed[kNumberTextCapacity];
        const int length = WriteFixedText(raw, 4, fixed);
        result = ReadDecimal(QStringView(fixed, length), separator);
    }

    char16_t text[kNumberTextCapacity];
    const int length = WriteGeneralForm(result, text);
    return Spliced(rest, from, end, QStringView(text, length), split.comment());
}

} // namespace

double ReadDecimal(QStringView text, QChar decimalSeparator)
{
    QStringView t = text;
    while (!t.isEmpty() && t.front() == u' ')
        t = t.sliced(1);
    while (!t.isEmpty() && t.back() == u' ')
        t.chop(1);

    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }

    // One pass checks the form and gathers the digits as an integer while it stays
    // exact; the text is copied for the general conversion only when it does not.
    constexpr uint64_t kExactLimit = uint64_t(1) << 53;
    uint64_t mantissa = 0;
    bool mantissaExact = true;
    int decimals = 0;
    bool separatorSeen = false;
    bool wholeDigitsNonZero = false;
    int digits = 0;
    const char16_t separator = decimalSeparator.unicode();
    const qsizetype first = i;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            ++digits;
            if (separatorSeen)
                ++decimals;
            else if (c != u'0')
                wholeDigitsNonZero = true;
            if (mantissaExact) {
                mantissa = mantissa * 10 + (c - u'0');
                mantissaExact = mantissa <= kExactLimit;
            }
        } else if (c == separator && !separatorSeen) {
            separatorSeen = true;
        } else {
            ThrowNotAFloat(text);
        }
    }
    if (digits == 0)
        ThrowNotAFloat(text);

    double magnitude = 0;
    // An integer and a power of ten that are both exact doubles give the correctly
    // rounded quotient in one division: the common case of NC values.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (mantissaExact && decimals < int(std::size(kPowersOfTen))) {
        magnitude = double(mantissa) / kPowersOfTen[decimals];
    } else {
        // The digits as ASCII text with "." for the separator.
        QVarLengthArray<char, 64> ascii;
        for (qsizetype k = first; k < t.size(); ++k) {
            const char16_t c = t[k].unicode();
            ascii.append(c >= u'0' && c <= u'9' ? char(c) : '.');
        }
        const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), magnitude);
        if (ec == std::errc::result_out_of_range) {
            // Too small a fraction reads as 0; too many whole digits do not fit a double.
            if (wholeDigitsNonZero)
                ThrowNotAFloat(text);
            magnitude = 0;
        } else if (ec != std::errc() || ptr != ascii.data() + ascii.size()) {
            ThrowNotAFloat(text);
        }
    }
    return negative ? -magnitude : magnitude;
}

QString Offset_S(const QString& address, double value, const QString& line)
{
    return AdjustValue(Adjust::Offset, address, value, line);
}

QString Scale_S(const QString& address, double value, const QString& line)
{
    return AdjustValue(Adjust::Scale, address, value, line);
}

} // namespace tw
