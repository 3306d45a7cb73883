// The separators, names and patterns that the Pascal text routines format
// with. The defaults are the fixed settings Free Pascal starts with on Linux,
// so a script prints the same text on every machine; a host may pass others.
#pragma once

#include <QString>
#include <QStringList>

namespace tw::rt {

struct FormatSettings {
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QString currencyString = QStringLiteral("$");
    int currencyFormat = 1;       // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int negCurrFormat = 5;        // 0..15, Delphi's numbering ("-1$" is 5)
    int currencyDecimals = 2;
    QChar dateSeparator = u'-';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("d/m/y");
    QString longDateFormat = QStringLiteral("dd\" \"mmmm\" \"yyyy");
    QString shortTimeFormat = QStringLiteral("hh:nn");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString timeAMString = QStringLiteral("AM");
    QString timePMString = QStringLiteral("PM");
    QStringList shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    QStringList longMonthNames = {"January", "February", "March", "April", "May", "June", "July",
                                  "August", "September", "October", "November", "December"};
    QStringList shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QStringList longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};

    static const FormatSettings& defaults();
};

} // namespace tw::rt
