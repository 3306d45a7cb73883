// Runs every case that the Pascal programs in fpc/ printed under Free Pascal
// through our routines and compares the results line by line. The .out files
// are checked in (fpc/regen.sh rebuilds them), so no compiler is needed here.
#include "rt/pascal.h"
#include "rt/rterror.h"
#include "rt/stringlist.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QTextStream>
#include <cstring>
#include <functional>

using namespace tw::rt;

namespace {

// One argument as the programs print it: s:text, i:Integer, I:Int64, d:hex bits.
struct Arg {
    char kind = 's';
    QString text;
    qint64 integer = 0;
    double real = 0;
};

QString unescape(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const QChar c = s[++i];
        out += c == u'n' ? QChar(u'\n') : c == u'r' ? QChar(u'\r') : c == u't' ? QChar(u'\t') : c == u'0' ? QChar(u'\0') : c;
    }
    return out;
}

QString escape(const QString& s)
{
    QString out;
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\0': out += QStringLiteral("\\0"); break;
        default: out += c;
        }
    }
    return out;
}

Arg parseArg(const QString& field)
{
    Arg a;
    a.kind = field.isEmpty() ? '?' : field[0].toLatin1();
    const QString body = field.mid(2);
    if (a.kind == 's') {
        a.text = unescape(body);
    } else if (a.kind == 'i' || a.kind == 'I') {
        a.integer = body.toLongLong();
    } else if (a.kind == 'd') {
        const quint64 bits = body.toULongLong(nullptr, 16);
        std::memcpy(&a.real, &bits, sizeof a.real);
    }
    return a;
}

using Args = QList<Arg>;
using Routine = std::function<QString(const Args&)>;

QStringList listItems(const QString& joined)
{
    return joined.isEmpty() ? QStringList() : joined.split(u'|');
}

StringList makeList(const QString& joined)
{
    StringList list(QStringLiteral("\n"));   // the line break of the Linux programs
    for (const QString& item : listItems(joined))
        list.Add(item);
    return list;
}

const QHash<QString, Routine>& routines()
{
    static const QHash<QString, Routine> table = {
        {"FloatToStr", [](const Args& a) { return FloatToStr(a[0].real); }},
        {"StrToFloat", [](const Args& a) { return FloatToStr(StrToFloat(a[0].text)); }},
        {"StrToFloatDef", [](const Args& a) { return FloatToStr(StrToFloatDef(a[0].text, a[1].real)); }},
        {"StrToInt", [](const Args& a) { return IntToStr(StrToInt(a[0].text)); }},
        {"StrToIntDef", [](const Args& a) { return IntToStr(StrToIntDef(a[0].text, static_cast<qint32>(a[1].integer))); }},
        {"IntToStr", [](const Args& a) { return IntToStr(a[0].integer); }},
        {"Round", [](const Args& a) { return IntToStr(Round(a[0].real)); }},
        {"Trunc", [](const Args& a) { return IntToStr(Trunc(a[0].real)); }},
        {"Int", [](const Args& a) { return FloatToStr(Int(a[0].real)); }},
        {"Frac", [](const Args& a) { return FloatToStr(Frac(a[0].real)); }},
        {"Sqrt", [](const Args& a) { return FloatToStr(Sqrt(a[0].real)); }},
        {"Sqr", [](const Args& a) { return FloatToStr(Sqr(a[0].real)); }},
        {"ArcTan", [](const Args& a) { return FloatToStr(ArcTan(a[0].real)); }},
        {"Exp", [](const Args& a) { return FloatToStr(Exp(a[0].real)); }},
        {"Ln", [](const Args& a) { return FloatToStr(Ln(a[0].real)); }},
        {"Sin", [](const Args& a) { return FloatToStr(Sin(a[0].real)); }},
        {"Cos", [](const Args& a) { return FloatToStr(Cos(a[0].real)); }},
        {"Power", [](const Args& a) { return FloatToStr(Power(a[0].real, a[1].real)); }},
        {"FormatFloat", [](const Args& a) { return FormatFloat(a[0].text, a[1].real); }},
        {"Format",
         [](const Args& a) {
             QList<FormatArg> args;
             for (qsizetype k = 1; k < a.size(); ++k) {
                 switch (a[k].kind) {
                 case 'i': args << FormatArg::fromInteger(static_cast<qint32>(a[k].integer)); break;
                 case 'I': args << FormatArg::fromInt64(a[k].integer); break;
                 case 'd': args << FormatArg::fromFloat(a[k].real); break;
                 default: args << FormatArg::fromString(a[k].text);
                 }
             }
             return Format(a[0].text, args);
         }},
        {"Copy", [](const Args& a) { return Copy(a[0].text, a[1].integer, a[2].integer); }},
        {"Pos", [](const Args& a) { return IntToStr(Pos(a[0].text, a[1].text)); }},
        {"Delete",
         [](const Args& a) {
             QString s = a[0].text;
             Delete(s, a[1].integer, a[2].integer);
             return s;
         }},
        {"Insert",
         [](const Args& a) {
             QString s = a[1].text;
             Insert(a[0].text, s, a[2].integer);
             return s;
         }},
        {"UpperCase", [](const Args& a) { return UpperCase(a[0].text); }},
        {"LowerCase", [](const Args& a) { return LowerCase(a[0].text); }},
        {"Trim", [](const Args& a) { return Trim(a[0].text); }},
        {"TrimLeft", [](const Args& a) { return TrimLeft(a[0].text); }},
        {"TrimRight", [](const Args& a) { return TrimRight(a[0].text); }},
        {"QuotedStr", [](const Args& a) { return QuotedStr(a[0].text); }},
        {"StringReplace",
         [](const Args& a) {
             const int flags = (a[3].integer ? rfReplaceAll : 0) | (a[4].integer ? rfIgnoreCase : 0);
             return StringReplace(a[0].text, a[1].text, a[2].text, flags);
         }},
        {"ExtractFileName", [](const Args& a) { return ExtractFileName(a[0].text); }},
        {"ExtractFilePath", [](const Args& a) { return ExtractFilePath(a[0].text); }},
        {"ExtractFileExt", [](const Args& a) { return ExtractFileExt(a[0].text); }},
        {"ChangeFileExt", [](const Args& a) { return ChangeFileExt(a[0].text, QStringLiteral(".bak")); }},
        {"IncludeTrailingPathDelimiter", [](const Args& a) { return IncludeTrailingPathDelimiter(a[0].text); }},
        {"Chr", [](const Args& a) { return Chr(a[0].integer); }},
        {"Ord", [](const Args& a) { return IntToStr(Ord(a[0].text.at(0))); }},
        {"StringList.Text", [](const Args& a) { return makeList(a[0].text).Text(); }},
        {"StringList.IndexOf", [](const Args& a) { return IntToStr(makeList(a[0].text).IndexOf(a[1].text)); }},
        {"StringList.Sort",
         [](const Args& a) {
             StringList list = makeList(a[0].text);
             list.Sort();
             return list.Text();
         }},
        {"StringList.SortedIndexOf",
         [](const Args& a) {
             StringList list = makeList(a[0].text);
             list.Sort();
             return IntToStr(list.IndexOf(a[1].text));
         }},
        {"StringList.SortedAdd",
         [](const Args& a) {
             StringList list(QStringLiteral("\n"));
             list.SetSorted(true);
             if (a[1].integer)
                 list.SetDuplicates(StringList::dupAccept);
             QString indexes;
             for (const QString& item : listItems(a[0].text))
                 indexes += IntToStr(list.Add(item)) + u',';
             return indexes + u':' + list.items().join(u'|');
         }},
        {"StringList.SetText",
         [](const Args& a) {
             StringList list(QStringLiteral("\n"));
             list.SetText(a[0].text);
             return IntToStr(list.Count()) + u':' + list.items().join(u'|');
         }},
        {"FormatDateTime", [](const Args& a) { return FormatDateTime(a[0].text, a[1].real); }},
    };
    return table;
}

// Where Free Pascal's result is a fault we do not copy, the line's function
// and arguments map to our result instead, with the reason.
struct Departure {
    const char* line;       // the case as printed, without its result
    const char* ours;       // our result in the same notation
    const char* reason;
};

const Departure kDepartures[] = {
    {"StrToInt\ts:2147483648", "!EConvertError", "FPC wraps past the Integer range; Delphi reports it"},
    {"StrToInt\ts:$100000000", "!EConvertError", "FPC drops the bits past 32; Delphi reports it"},
    {"StrToFloat\ts:1e400", "!EConvertError", "a Double cannot hold it; FPC reads it into Extended"},
    {"StrToFloat\ts:1e-400", "=0", "below the smallest Double; FPC reads it into Extended"},
    {"StrToFloat\ts:.", "!EConvertError", "no digits: FPC reads 0, Delphi reports it"},
    {"StrToFloat\ts:-.", "!EConvertError", "no digits: FPC reads 0, Delphi reports it"},
    {"StrToFloat\ts:e5", "!EConvertError", "no mantissa: FPC reads 0, Delphi reports it"},
    {"StrToFloat\ts:1.5E+", "!EConvertError", "no exponent digits: FPC reads 1.5, Delphi reports it"},
    {"Power\td:4024000000000000\td:4073500000000000", "!EOverflow",
     "1E309 overflows a Double; FPC keeps it in Extended"},
    {"Format\ts:%q\ti:1", "!EConvertError", "FPC returns an empty string for an unknown type; Delphi reports it"},
    {"Format\ts:%\t", "!EConvertError", "a lone % is reported as Delphi does; FPC returns an empty string"},    {"Format\ts:%e|%.3e|%12.4e\td:400921FB54442D11\td:400921FB54442D11\td:400921FB54442D11",
     "=3.14159265358979E+000|3.14E+000|  3.142E+000", "Delphi's %e and %g show 15 significant digits without a precision; FPC 17"},
    {"Format\ts:%g\td:3EE4F8B588E368F1",
     "=0.00001", "Delphi's %e and %g show 15 significant digits without a precision; FPC 17"},
    {"Format\ts:%g\td:3FB999999999999A",
     "=0.1", "Delphi's %e and %g show 15 significant digits without a precision; FPC 17"},
    {"Format\ts:%g|%e|%f\td:3FD3333333333334\td:3FD3333333333334\td:3FD3333333333334",
     "=0.3|3.00000000000000E-001|0.30", "Delphi's %e and %g show 15 significant digits without a precision; FPC 17"},
    {"Format\ts:%e\td:81B01297D23AB683",
     "=-1.50000000000000E-300", "Delphi's %e and %g show 15 significant digits without a precision; FPC 17"},
    {"Format\ts:%g|%e|%.2f\td:3FE9999999999999\td:3FE9999999999999\td:3FE9999999999999",
     "=0.8|8.00000000000000E-001|0.80", "Delphi's %e and %g show 15 significant digits without a precision; FPC 17"},
    {"Format\ts:%g|%g|%g\td:4341C37937E08000\td:4376345785D8A000\td:3FD5555555555555",
     "=1E16|1E17|0.333333333333333", "Delphi's %e and %g show 15 significant digits without a precision; FPC 17"},
    {"Format\ts:%8.2n|%-12m|%.0n|%.0m|%e\td:4132D68700000000\td:C016000000000000\td:3FE0000000000000\td:4004000000000000\td:54B249AD2594C37D",
     "=1,234,567.00|-5.50$      |1|3$|1.00000000000000E+100", "Delphi's %e and %g show 15 significant digits without a precision; FPC 17"},
};

QString run(const QString& name, const Args& args)
{
    const auto it = routines().constFind(name);
    if (it == routines().constEnd())
        return QStringLiteral("?no routine ") + name;
    try {
        return u'=' + escape((*it)(args));
    } catch (const RtError& e) {
        return u'!' + e.errorClass();
    }
}

QStringList readLines(const char* fileName)
{
    QFile file(QStringLiteral(TW_RT_FPC_DIR "/") + QLatin1String(fileName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

void checkFile(const char* fileName)
{
    QFile file(QStringLiteral(TW_RT_FPC_DIR "/") + QLatin1String(fileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << fileName;
    QTextStream in(&file);
    int lineNo = 0;
    int cases = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNo;
        if (line.isEmpty())
            continue;
        const qsizetype lastTab = line.lastIndexOf(u'\t');
        ASSERT_GT(lastTab, 0) << fileName << ":" << lineNo;
        const QString call = line.left(lastTab);
        QString expected = line.mid(lastTab + 1);
        for (const Departure& d : kDepartures)
            if (call == QLatin1String(d.line))
                expected = QLatin1String(d.ours);
        const QStringList fields = call.split(u'\t');
        Args args;
        for (qsizetype k = 1; k < fields.size(); ++k)
            if (!fields[k].isEmpty())
                args << parseArg(fields[k]);
        EXPECT_EQ(run(fields[0], args).toStdString(), expected.toStdString())
            << fileName << ":" << lineNo << ": " << call.toStdString();
        ++cases;
    }
    EXPECT_GT(cases, 0) << fileName << " holds no cases";
}

} // namespace

TEST(FpcConformance, Numbers) { checkFile("numbers.out"); }
TEST(FpcConformance, Strings) { checkFile("strings.out"); }
TEST(FpcConformance, Dates) { checkFile("dates.out"); }

// A departure whose case is gone from the programs would hide nothing and
// mislead the reader; each must still name a printed case.
TEST(FpcConformance, EveryDepartureNamesAPrintedCase)
{
    QStringList calls;
    for (const char* name : {"numbers.out", "strings.out", "dates.out"})
        for (const QString& line : readLines(name))
            calls << line.left(line.lastIndexOf(u'\t'));
    for (const Departure& d : kDepartures)
        EXPECT_TRUE(calls.contains(QLatin1String(d.line))) << d.line << " (" << d.reason << ")";
}
