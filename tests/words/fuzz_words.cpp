// Fuzz target for the address-word line functions: reading, replacement, ChangeV,
// offset, scale and rotation on arbitrary text. Besides crashes and sanitizer
// reports it checks that the allocation-free reader of GetValue_S, and the one-pass
// rotation, agree with the plain compositions of the line text functions they stand
// for.
#include "linetext/linetext.h"
#include "words/address.h"
#include "words/operror.h"
#include "words/replace.h"
#include "words/rotate.h"
#include "words/scaleoffset.h"

#include "rotate_reference.h"

#include <QLocale>
#include <QString>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

const double kValues[] = {
    1, -1.5, 25.4, 0, -0.0, 1e-7, 0.03125, 90, 30, -45, 1e300, -1e300,
    std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
    200000.5, 1e15,
};
const int kCodes[] = {0, 1, 2, 3, 4, 5, 6, 99, 100, 105, 199, 205, 305, 405, 505, 899, 905, -1,
                      std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};

// GetValue_S spelled out with the line text functions.
double ReferenceValue(const QString& address, const QString& s)
{
    if (address.isEmpty())
        return tw::NoValue;
    QString line = tw::StripComment_S(s);
    if (line.isEmpty())
        return tw::NoValue;
    line = tw::StripSpaces_S(line);
    const QString upper = QLocale::system().toUpper(address);
    const qsizetype at = line.indexOf(upper);
    if (at < 0)
        return tw::NoValue;
    const qsizetype from = at + upper.size();
    const qsizetype end = tw::ValueTextEnd(line, from);
    if (end == from)
        return tw::NoValue;
    return tw::EvaluateValueText(QStringView(line).sliced(from, end - from));
}

bool Same(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// ReadDecimal takes a shortcut for short numbers; it must agree with the general
// conversion on every text that both accept.
void CheckReadDecimal(const QString& text)
{
    QByteArray ascii;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || u == u'.' || (u == u'-' && ascii.isEmpty())))
            return;
        ascii.append(char(u));
    }
    double expected = 0;
    const char* begin = ascii.constData() + (ascii.startsWith('-') ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(begin, ascii.constData() + ascii.size(), expected);
    if (ec != std::errc() || ptr != ascii.constData() + ascii.size())
        return;
    if (ascii.startsWith('-'))
        expected = -expected;
    double read = 0;
    try {
        read = tw::ReadDecimal(text, u'.');
    } catch (const tw::OpError&) {
        std::abort();
    }
    if (!Same(read, expected))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t pick = data[0];
    const uint8_t* text = data + 1;
    const size_t length = size - 1;

    // The line as UTF-8, or, for odd picks, as raw UTF-16 code units so that lone
    // surrogates reach the functions too.
    const QString input = (pick & 1)
        ? QString(reinterpret_cast<const QChar*>(text), qsizetype(length / 2))
        : QString::fromUtf8(reinterpret_cast<const char*>(text), qsizetype(length));

    // A first line of up to 8 characters is the address; otherwise the address is X.
    QString address = QStringLiteral("X");
    QString line = input;
    const qsizetype newline = input.indexOf(u'\n');
    if (newline >= 0 && newline <= 8) {
        address = input.left(newline);
        line = input.mid(newline + 1);
    }

    const double value = kValues[(pick >> 1) % std::size(kValues)];
    const double other = kValues[(pick >> 5) % std::size(kValues)];
    const int code = kCodes[(pick >> 3) % std::size(kCodes)];

    if (!Same(tw::GetValue_S(address, line), ReferenceValue(address, line)))
        std::abort();
    tw::HasAddress_S(address, line);
    CheckReadDecimal(line);

    tw::ReplaceValue_S(address, value, line);
    for (int c : {code, 0, 5, 105, 4})
        tw::ChangeV_S(address, value, other, c, line);
    try {
        tw::Offset_S(address, value, line);
    } catch (const tw::OpError&) {
    }
    try {
        tw::Scale_S(address, value, line);
    } catch (const tw::OpError&) {
    }
    const QString rotated = tw::Rotate_S(value, line);
    if (rotated != tw::testing::RotatedStepByStep(value, line))
        std::abort();
    // A line without any of the four words comes back exactly as it was.
    const QString withoutComment = tw::StripComment_S(line);
    if (!line.contains(u'(') && !withoutComment.contains(u'X') && !withoutComment.contains(u'Y')
        && !withoutComment.contains(u'I') && !withoutComment.contains(u'J') && rotated != line)
        std::abort();
    return 0;
}
