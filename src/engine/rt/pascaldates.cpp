// Dates and times of the Pascal dialect: TDateTime values and FormatDateTime.
#include "pascal.h"
#include "rterror.h"

#include <cmath>

namespace tw::rt {

namespace {

// The Julian day of 1899-12-30, day 0 of a TDateTime.
constexpr qint64 kJulianDayZero = 2415019;
constexpr qint64 kMsecsPerDay = 86400000;

// 0001-01-01 and the day after 9999-12-31: the dates a TDateTime names.
constexpr double kFirstDay = -693593.0;
constexpr double kEndDay = 2958466.0;

// Days outside the calendar (or NaN) are reported rather than converted:
// a script computing a date from bad input gets an error it can read.
void checkDateTime(double dateTime)
{
    if (!(dateTime > kFirstDay - 1 && dateTime < kEndDay))
        throwConvertError(QStringLiteral("'%1' is not a valid date and time").arg(FloatToStr(dateTime)));
}

QDate datePart(double dateTime)
{
    checkDateTime(dateTime);
    return QDate::fromJulianDay(kJulianDayZero + static_cast<qint64>(std::trunc(dateTime)));
}

// Milliseconds since midnight; the fraction counts for negative values too,
// as TDateTime's "days before 1899 plus time" reading wants.
qint64 timePart(double dateTime)
{
    checkDateTime(dateTime);
    const double frac = std::fabs(dateTime - std::trunc(dateTime));
    return std::min<qint64>(std::llround(frac * kMsecsPerDay), kMsecsPerDay - 1);
}

QString pad(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

bool hasAmPm(const QString& format)
{
    QChar quote;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c.toLower() == u'a') {
            const QStringView rest = QStringView(format).mid(i);
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive) || rest.startsWith(u"a/p", Qt::CaseInsensitive)
                || rest.startsWith(u"ampm", Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

void formatInto(QString& out, const QString& format, double dateTime, const FormatSettings& fs,
                int depth)
{
    // Nested patterns (c, ddddd, t...) come from the settings; the depth
    // guard keeps a pattern that names itself from recursing forever.
    if (depth > 3)
        return;
    const QDate date = datePart(dateTime);
    const qint64 ms = timePart(dateTime);
    const int hour = static_cast<int>(ms / 3600000);
    const int minute = static_cast<int>(ms / 60000 % 60);
    const int second = static_cast<int>(ms / 1000 % 60);
    const int msec = static_cast<int>(ms % 1000);
    const bool twelveHour = hasAmPm(format);
    bool afterHour = false;

    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = format[i];
        const char16_t lower = c.toLower().unicode();
        qsizetype run = 1;
        while (i + run < n && format[i + run].toLower() == c.toLower())
            ++run;
        // A run longer than a specifier knows is still one specifier: "hhh"
        // prints the hour as "hh" does.
        const qsizetype fullRun = run;
        switch (lower) {
        case u'"':
        case u'\'': {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end;
            out += QStringView(format).mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        case u'c':
            formatInto(out, fs.shortDateFormat, dateTime, fs, depth + 1);
            if (ms != 0) {
                out += u' ';
                formatInto(out, fs.longTimeFormat, dateTime, fs, depth + 1);
            }
            i += 1;
            afterHour = false;
            continue;
        case u'd':
            run = std::min<qsizetype>(run, 6);
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += pad(date.day(), 2);
            else if (run == 3)
                out += fs.shortDayNames.value(date.dayOfWeek() % 7);
            else if (run == 4)
                out += fs.longDayNames.value(date.dayOfWeek() % 7);
            else if (run == 5)
                formatInto(out, fs.shortDateFormat, dateTime, fs, depth + 1);
            else
                formatInto(out, fs.longDateFormat, dateTime, fs, depth + 1);
            afterHour = false;
            break;
        case u'm':
            if (afterHour) {
                run = std::min<qsizetype>(run, 2);
                out += run == 1 ? QString::number(minute) : pad(minute, 2);
            } else {
                run = std::min<qsizetype>(run, 4);
                if (run == 1)
                    out += QString::number(date.month());
                else if (run == 2)
                    out += pad(date.month(), 2);
                else if (run == 3)
                    out += fs.shortMonthNames.value(date.month() - 1);
                else
                    out += fs.longMonthNames.value(date.month() - 1);
            }
            afterHour = false;
            break;
        case u'y':
            out += run <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            afterHour = false;
            break;
        case u'h': {
            run = std::min<qsizetype>(run, 2);
            int h = hour;
            if (twelveHour) {
                h = hour % 12;
                if (h == 0)
                    h = 12;
            }
            out += run == 1 ? QString::number(h) : pad(h, 2);
            afterHour = true;
            break;
        }
        case u'n':
            run = std::min<qsizetype>(run, 2);
            out += run == 1 ? QString::number(minute) : pad(minute, 2);
            afterHour = false;
            break;
        case u's':
            run = std::min<qsizetype>(run, 2);
            out += run == 1 ? QString::number(second) : pad(second, 2);
            afterHour = false;
            break;
        case u'z':
            out += run == 1 ? QString::number(msec) : pad(msec, 3);
            afterHour = false;
            break;
        case u't':
            run = std::min<qsizetype>(run, 2);
            formatInto(out, run == 1 ? fs.shortTimeFormat : fs.longTimeFormat, dateTime, fs, depth + 1);
            afterHour = false;
            break;
        case u'a': {
            const QStringView rest = QStringView(format).mid(i);
            const bool pm = hour >= 12;
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                out += rest.mid(pm ? 3 : 0, 2);
                i += 5;
                continue;
            }
            if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                out += rest.mid(pm ? 2 : 0, 1);
                i += 3;
                continue;
            }
            if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                out += pm ? fs.timePMString : fs.timeAMString;
                i += 4;
                continue;
            }
            out += u'A';
            i += 1;
            continue;
        }
        case u'/':
            out += fs.dateSeparator;
            i += 1;
            continue;
        case u':':
            out += fs.timeSeparator;
            i += 1;
            continue;
        default:
            // Other letters are copied in capitals, as Free Pascal does;
            // everything else as written.
            out += (lower >= u'a' && lower <= u'z') ? c.toUpper() : c;
            i += 1;
            continue;
        }
        i += fullRun;
    }
}

} // namespace

double EncodeDate(int year, int month, int day)
{
    if (!IsValidDate(year, month, day))
        throwConvertError(QStringLiteral("Invalid argument to date encode"));
    return static_cast<double>(QDate(year, month, day).toJulianDay() - kJulianDayZero);
}

double EncodeTime(int hour, int minute, int second, int msec)
{
    if (hour == 24 || !IsValidTime(hour, minute, second, msec))
        throwConvertError(QStringLiteral("Invalid argument to time encode"));
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMsecsPerDay;
}

void DecodeDate(double dateTime, int& year, int& month, int& day)
{
    datePart(dateTime).getDate(&year, &month, &day);
}

void DecodeTime(double dateTime, int& hour, int& minute, int& second, int& msec)
{
    const qint64 ms = timePart(dateTime);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

int DayOfWeek(double dateTime)
{
    return datePart(dateTime).dayOfWeek() % 7 + 1;
}

bool IsLeapYear(int year)
{
    return QDate::isLeapYear(year);
}

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && QDate::isValid(year, month, day);
}

bool IsValidTime(int hour, int minute, int second, int msec)
{
    if (hour == 24)
        return minute == 0 && second == 0 && msec == 0;
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && msec >= 0 && msec < 1000;
}

int DaysInAMonth(int year, int month)
{
    const QDate d(year, month, 1);
    if (!d.isValid())
        throwConvertError(QStringLiteral("Invalid argument to date encode"));
    return d.daysInMonth();
}

double CombineDateTime(double date, double time)
{
    return date >= 0 ? date + time : date - time;
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return CombineDateTime(EncodeDate(year, month, day), EncodeTime(hour, minute, second, msec));
}

double DateOf(double dateTime)
{
    checkDateTime(dateTime);
    return std::trunc(dateTime);
}

double TimeOf(double dateTime)
{
    return static_cast<double>(timePart(dateTime)) / kMsecsPerDay;
}

double IncMonth(double dateTime, int months)
{
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(dateTime, year, month, day);
    const qint64 total = static_cast<qint64>(year) * 12 + (month - 1) + months;
    const qint64 newYear = total >= 0 ? total / 12 : (total - 11) / 12;
    const int newMonth = static_cast<int>(total - newYear * 12) + 1;
    if (newYear < 1 || newYear > 9999)
        throwConvertError(QStringLiteral("Invalid argument to date encode"));
    const int newDay = std::min(day, DaysInAMonth(static_cast<int>(newYear), newMonth));
    return CombineDateTime(EncodeDate(static_cast<int>(newYear), newMonth, newDay), TimeOf(dateTime));
}

namespace {

// Milliseconds since 1899-12-30 00:00 on a straight time line.
qint64 absoluteMsecs(double dateTime)
{
    checkDateTime(dateTime);
    return static_cast<qint64>(std::trunc(dateTime)) * kMsecsPerDay + timePart(dateTime);
}

} // namespace

qint64 MilliSecondsBetween(double a, double b)
{
    const qint64 d = absoluteMsecs(a) - absoluteMsecs(b);
    return d < 0 ? -d : d;
}

int MonthsBetween(double a, double b)
{
    return static_cast<int>(std::trunc(MilliSecondsBetween(a, b) / double(kMsecsPerDay) / 30.4375));
}

int YearsBetween(double a, double b)
{
    return static_cast<int>(std::trunc(MilliSecondsBetween(a, b) / double(kMsecsPerDay) / 365.25));
}

int CompareDateTime(double a, double b)
{
    const qint64 x = absoluteMsecs(a);
    const qint64 y = absoluteMsecs(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

int CompareDate(double a, double b)
{
    const double x = DateOf(a);
    const double y = DateOf(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

int DayOfTheWeek(double dateTime)
{
    return datePart(dateTime).dayOfWeek();
}

int DayOfTheYear(double dateTime)
{
    return datePart(dateTime).dayOfYear();
}

double DateTimeFromQDateTime(const QDateTime& dt)
{
    const QDateTime local = dt.toLocalTime();
    const double days = static_cast<double>(local.date().toJulianDay() - kJulianDayZero);
    const double time = local.time().msecsSinceStartOfDay() / static_cast<double>(kMsecsPerDay);
    return days >= 0 ? days + time : days - time;
}

QDateTime QDateTimeFromDateTime(double dateTime)
{
    return QDateTime(datePart(dateTime), QTime::fromMSecsSinceStartOfDay(static_cast<int>(timePart(dateTime))));
}

double Now()
{
    return DateTimeFromQDateTime(QDateTime::currentDateTime());
}

double Date()
{
    return std::trunc(Now());
}

double Time()
{
    const double now = Now();
    return now - std::trunc(now);
}

QString FormatDateTime(const QString& format, double dateTime, const FormatSettings& fs)
{
    QString out;
    formatInto(out, format.isEmpty() ? QStringLiteral("c") : format, dateTime, fs, 0);
    return out;
}

QString DateToStr(double dateTime, const FormatSettings& fs)
{
    return FormatDateTime(fs.shortDateFormat, dateTime, fs);
}

QString TimeToStr(double dateTime, const FormatSettings& fs)
{
    return FormatDateTime(fs.longTimeFormat, dateTime, fs);
}

QString DateTimeToStr(double dateTime, const FormatSettings& fs)
{
    return FormatDateTime(QStringLiteral("c"), dateTime, fs);
}

} // namespace tw::rt
