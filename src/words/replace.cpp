#include "words/replace.h"

#include "linetext/linetext.h"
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
    const qsizetype at = FindAddress(line, address);
    if (at < 0)
        return false;
    const qsizetype from = at + 1;
    const qsizetype end = ValueTextEnd(line, from);
    char16_t text[kNumberTextCapacity];
    const int length = WriteShortForm(value, text);
    line.replace(from, end - from, reinterpret_cast<const QChar*>(text), length);
    return true;
}

QString ReplaceValue_S(const QString& address, double value, const QString& line)
{
    if (address.isEmpty())
        return line;
    const qsizetype at = FindAddress(line, address);
    if (at < 0)
        return line;
    const qsizetype from = at + 1;
    char16_t text[kNumberTextCapacity];
    const int length = WriteShortForm(value, text);
    return Spliced(line, from, ValueTextEnd(line, from), QStringView(text, length));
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

// Writes [value] in the number form of [code] into [text]; returns the length.
int WriteIn(const FormatCode& code, double value, char16_t* text)
{
    return code.impliedDecimals == FormatCode::GeneralForm
        ? WriteGeneralForm(value, text)
        : WriteImpliedForm(value, code.impliedDecimals, text);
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

    // Outside mode 4 the first comment is set aside (the line is searched as it is
    // in mode 4).
    const CommentSetAside split(searchComments ? QStringView() : QStringView(s));
    const QStringView work = searchComments ? QStringView(s) : split.rest();
    const QStringView comment = split.comment();

    const qsizetype at = address.isEmpty() ? -1 : FindAddress(work, address);
    if (at >= 0 && (searchComments || !split.restHasOpen())) {
        const qsizetype from = at + address.size();
        const qsizetype end = ValueTextEnd(work, from);
        const double read = EvaluateValueText(work.sliced(from, end - from));
        double written = 0;
        if (ChangeTest(code.mode, read, oldValue, newValue, written)) {
            char16_t text[kNumberTextCapacity];
            const int length = WriteIn(code, written, text);
            return Spliced(work, from, end, QStringView(text, length), comment);
        }
    }

    // The comment set aside goes to the end in every case, changed line or not.
    if (comment.isEmpty())
        return s;
    return Spliced(work, work.size(), work.size(), {}, comment);
}

} // namespace tw
