#include "words/replace.h"

#include "nc/linetext.h"
#include "words/address.h"
#include "words/numfmt.h"

namespace tw {

// Positions are qsizetype throughout: a line of any length is rewritten in place,
// where positions held in 16 bits would wrap beyond 65535 characters and splice the
// new value into the wrong place.

bool ReplaceValueIn(QString& line, QStringView address, double value)
{
    if (address.isEmpty())
        return false;
    const qsizetype at = line.indexOf(address);
    if (at < 0)
        return false;
    const qsizetype from = at + 1;
    const qsizetype end = ValueTextEnd(line, from);
    line.replace(from, end - from, FormatNumber(value));
    return true;
}

QString ReplaceValue_S(const QString& address, double value, const QString& line)
{
    if (address.isEmpty())
        return line;
    const qsizetype at = line.indexOf(address);
    if (at < 0)
        return line;
    const qsizetype from = at + 1;
    return Spliced(line, from, ValueTextEnd(line, from), FormatNumber(value));
}

FormatCode DecodeFormatCode(int numFormat)
{
    // Codes of 100 and more pick the implied-point form: the band gives the number of
    // decimals, and what is left above the band's start is the mode. Bands are tried
    // from the highest start down.
    struct Band {
        int start;
        int decimals;
    };
    static constexpr Band bands[] = {{900, 0}, {400, 4}, {300, 3}, {200, 2}, {100, 1}};
    for (const Band& band : bands) {
        if (numFormat >= band.start)
            return {numFormat - band.start, band.decimals};
    }
    return {numFormat, FormatCode::GeneralForm};
}

namespace {

QString FormatIn(const FormatCode& code, double value)
{
    return code.impliedDecimals == FormatCode::GeneralForm
        ? FormatGeneral(value)
        : FormatImplied(value, code.impliedDecimals);
}

// The mode table: whether the new text is written, and which number.
bool ChangeTest(int mode, double read, double oldValue, double newValue, double& written)
{
    written = newValue;
    switch (mode) {
    case 0: return read == oldValue;
    case 1: return true;
    case 2: return read < oldValue;
    case 3: return read > oldValue;
    case 4: return true;
    case 5: written = read; return true;
    default: return false;
    }
}

} // namespace

QString ChangeV_S(const QString& address, double oldValue, double newValue, int numFormat,
                  const QString& s)
{
    const FormatCode code = DecodeFormatCode(numFormat);
    const bool searchComments = code.mode == 4;

    QString work = s;
    QString comment;
    if (!searchComments && s.contains(u'(')) {
        comment = GetComment_S(s);
        work = StripComment_S(s);
    }

    const qsizetype at = address.isEmpty() ? -1 : work.indexOf(address);
    if (at >= 0 && (searchComments || !work.contains(u'('))) {
        const qsizetype from = at + address.size();
        const qsizetype end = ValueTextEnd(work, from);
        const double read = EvaluateValueText(QStringView(work).sliced(from, end - from));
        double written = 0;
        if (ChangeTest(code.mode, read, oldValue, newValue, written))
            return Spliced(work, from, end, FormatIn(code, written), comment);
    }

    // The comment set aside goes to the end in every case, changed line or not.
    if (!comment.isEmpty())
        work += comment;
    return work;
}

} // namespace tw
