// Writing a new value into the address word of a line: replacement, and the
// conditional change driven by a format code.
#pragma once

#include <QString>
#include <QStringView>

namespace tw {

// [line] with the value text of its first [address] word replaced by the short form
// of [value]. The search is case-sensitive and covers comments; only the first
// character of the address counts, the value text starting right after it. A line
// without the address comes back unchanged.
QString ReplaceValue_S(const QString& address, double value, const QString& line);

// In-place form of ReplaceValue_S, for callers that rewrite several words of one
// line. Returns whether the address was found.
bool ReplaceValueIn(QString& line, QStringView address, double value);

// A format code of the conditional change split into its two parts.
struct FormatCode {
    int mode;           // 0 to 5 write (see ChangeV_S); any other mode never does
    int impliedDecimals; // 0 to 4 for the implied-point form, GeneralForm for "%g"
    static constexpr int GeneralForm = -1;
};
FormatCode DecodeFormatCode(int numFormat);

// The conditional change: reads the value of the first [address] word of [s] and,
// when the test of the mode passes, writes [newValue] (modes 0 to 4) or the value
// read (mode 5) in the number form of [numFormat]. Mode 0 writes when the value read
// equals [oldValue], 1 always, 2 when it is less, 3 when it is greater, 4 always and
// searches comments too, 5 always. Outside mode 4 the first comment is set aside and
// put back at the end of the line, changed or not, and a line with a second comment
// keeps its values.
QString ChangeV_S(const QString& address, double oldValue, double newValue, int numFormat,
                  const QString& s);

} // namespace tw
