// What the Free Pascal tables cannot show: Delphi's error texts, other
// format settings, the string list's own rules, dates and the file tests.
#include "rt/pascal.h"
#include "rt/rterror.h"
#include "rt/stringlist.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

using namespace tw::rt;

namespace {

struct ErrorCase {
    const char* what;
    std::function<void()> call;
    const char* errorClass;
    const char* message;
};

} // namespace

TEST(PascalErrors, CarryDelphiClassesAndTexts)
{
    const ErrorCase cases[] = {
        {"StrToInt", [] { StrToInt("12x"); }, "EConvertError", "'12x' is not a valid integer value"},
        {"StrToInt overflow", [] { StrToInt("2147483648"); }, "EConvertError",
         "'2147483648' is not a valid integer value"},
        {"StrToInt64", [] { StrToInt64("9223372036854775808"); }, "EConvertError",
         "'9223372036854775808' is not a valid integer value"},
        {"StrToFloat", [] { StrToFloat("1.2.3"); }, "EConvertError",
         "'1.2.3' is not a valid floating point value"},
        {"StrToFloat empty", [] { StrToFloat(""); }, "EConvertError", "'' is not a valid floating point value"},
        {"Format type", [] { Format("%d", {FormatArg::fromString("x")}); }, "EConvertError",
         "Format '%d' invalid or incompatible with argument"},
        {"Format missing", [] { Format("%s %s", {FormatArg::fromString("x")}); }, "EConvertError",
         "No argument for format '%s %s'"},
        {"Format index past the arguments", [] { Format("%1:s", {FormatArg::fromString("x")}); }, "EConvertError",
         "No argument for format '%1:s'"},
        {"StrToBool", [] { StrToBool("yes"); }, "EConvertError", "'yes' is not a valid boolean value"},
        {"IntPower", [] { IntPower(0, -1); }, "EZeroDivide", "Floating point division by zero"},
        {"IncMonth past 9999", [] { IncMonth(EncodeDate(9999, 12, 1), 1); }, "EConvertError",
         "Invalid argument to date encode"},
        {"StringList Move on a sorted list",
         [] {
             StringList l;
             l.Add("b");
             l.Add("a");
             l.SetSorted(true);
             l.Move(0, 1);
         },
         "EStringListError", "Operation not allowed on sorted list"},
        {"StringList Values of a sorted list",
         [] {
             StringList l;
             l.SetSorted(true);
             l.SetValues("b", "1");
             l.SetValues("a", "2");
             l.SetValues("b", "3");
         },
         "EStringListError", "Operation not allowed on sorted list"},
        {"Sqrt", [] { Sqrt(-1); }, "EInvalidOp", "Invalid floating point operation"},
        {"Ln zero", [] { Ln(0); }, "EZeroDivide", "Floating point division by zero"},
        {"Exp", [] { Exp(1000); }, "EOverflow", "Floating point overflow"},
        {"Round", [] { Round(1e19); }, "EInvalidOp", "Invalid floating point operation"},
        {"Trunc NaN", [] { Trunc(std::nan("")); }, "EInvalidOp", "Invalid floating point operation"},
        {"Chr", [] { Chr(65536); }, "ERangeError", "Range check error"},
        {"EncodeDate", [] { EncodeDate(2023, 2, 29); }, "EConvertError", "Invalid argument to date encode"},
        {"EncodeTime", [] { EncodeTime(24, 0, 0, 0); }, "EConvertError", "Invalid argument to time encode"},
        {"FormatDateTime", [] { FormatDateTime("c", 1e300); }, "EConvertError", "'1E300' is not a valid date and time"},
        {"DecodeDate NaN", [] { int y, m, d; DecodeDate(std::nan(""), y, m, d); }, "EConvertError",
         "'Nan' is not a valid date and time"},
    };
    for (const ErrorCase& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const RtError& e) {
            EXPECT_EQ(e.errorClass().toStdString(), c.errorClass) << c.what;
            EXPECT_EQ(e.message().toStdString(), c.message) << c.what;
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
}

TEST(PascalNumbers, Int64AndHexEdges)
{
    EXPECT_EQ(StrToInt64("9223372036854775807"), Q_INT64_C(9223372036854775807));
    EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(StrToInt("-2147483648"), std::numeric_limits<qint32>::min());
    EXPECT_EQ(StrToIntDef("99999999999", 7), 7);
    EXPECT_EQ(Format("%x|%u", {FormatArg::fromInt64(-1), FormatArg::fromInt64(-1)}),
              "FFFFFFFFFFFFFFFF|18446744073709551615");
}

TEST(PascalNumbers, FollowOtherFormatSettings)
{
    FormatSettings de;
    de.decimalSeparator = u',';
    de.thousandSeparator = u'.';
    de.currencyString = QStringLiteral("EUR");
    de.currencyFormat = 3;
    de.negCurrFormat = 8;
    EXPECT_EQ(FloatToStr(1234.5, de), "1234,5");
    EXPECT_EQ(FloatToStr(1.5e20, de), "1,5E20");
    EXPECT_EQ(StrToFloat("1,25", de), 1.25);
    EXPECT_THROW(StrToFloat("1.25", de), RtError);
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, de), "1.234.567,89");
    EXPECT_EQ(Format("%n|%m|%m", {FormatArg::fromFloat(1234.5), FormatArg::fromFloat(1234.5),
                                  FormatArg::fromFloat(-2)}, de),
              "1.234,50|1.234,50 EUR|-2,00 EUR");
}

TEST(PascalNumbers, NonFiniteValuesAsText)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(FloatToStr(inf), "+Inf");
    EXPECT_EQ(FloatToStr(-inf), "-Inf");
    EXPECT_EQ(FloatToStr(std::nan("")), "Nan");
    EXPECT_EQ(FormatFloat("0.00", inf), "+Inf");
}

TEST(PascalStrings, UpperAndLowerCaseTouchOnlyAscii)
{
    EXPECT_EQ(UpperCase(QStringLiteral("straße äb")), QStringLiteral("STRAßE äB"));
    EXPECT_EQ(LowerCase(QStringLiteral("ÄB")), QStringLiteral("Äb"));
    EXPECT_EQ(Ord(QChar(0x20AC)), 0x20AC);
    EXPECT_EQ(Chr(0x20AC), QStringLiteral("€"));
}

TEST(PascalStrings, CopyAndDeleteSurviveHugeArguments)
{
    const qint64 huge = std::numeric_limits<qint64>::max();
    EXPECT_EQ(Copy("Hello", 2, huge), "ello");
    EXPECT_EQ(Copy("Hello", huge, 1), "");
    EXPECT_EQ(Copy("Hello", std::numeric_limits<qint64>::min(), 2), "He");
    QString s = "Hello";
    Delete(s, 2, huge);
    EXPECT_EQ(s, "H");
    Insert("X", s, huge);
    EXPECT_EQ(s, "HX");
    const qint64 tiny = std::numeric_limits<qint64>::min();
    EXPECT_EQ(StuffString("abc", huge, huge, "Z"), "abcZ");
    EXPECT_EQ(StuffString("abc", tiny, huge, "Z"), "Zabc");
    EXPECT_EQ(StuffString("abc", 2, tiny, "Z"), "aZbc");
    EXPECT_EQ(LeftStr("abc", huge), "abc");
    EXPECT_EQ(RightStr("abc", huge), "abc");
    EXPECT_EQ(MidStr("abc", tiny, huge), "abc");
    EXPECT_EQ(PosEx("c", "abc", huge), 0);
    EXPECT_EQ(StringOfChar(u'x', tiny), "");
    EXPECT_THROW(DupeString("ab", huge), RtError);
    EXPECT_THROW(StringOfChar(u'x', huge), RtError);
}

TEST(PascalFiles, ExistsTellsFilesFromFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("part.nc");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(DirectoryExists(file));
    EXPECT_TRUE(DirectoryExists(dir.path()));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(dir.filePath("missing.nc")));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(DirectoryExists(""));
}

TEST(PascalDates, EncodeDecodeAndQtRoundTrip)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(2023, 3, 15), 45000);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1);
    int y, m, d, h, n, s, ms;
    DecodeDate(45000.75, y, m, d);
    DecodeTime(45000.75, h, n, s, ms);
    EXPECT_EQ(QList<int>({y, m, d, h, n, s, ms}), QList<int>({2023, 3, 15, 18, 0, 0, 0}));
    // Before 1899-12-30 the fraction is still the time of day: -1.25 is
    // 1899-12-29 06:00.
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ(QList<int>({y, m, d, h}), QList<int>({1899, 12, 29, 6}));
    EXPECT_EQ(DayOfWeek(45000), 4);   // a Wednesday
    const QDateTime qt(QDate(2024, 2, 29), QTime(9, 5, 7, 89));
    EXPECT_EQ(QDateTimeFromDateTime(DateTimeFromQDateTime(qt)), qt);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", DateTimeFromQDateTime(qt)), "2024-02-29 09:05:07.089");
    EXPECT_EQ(DateTimeToStr(45000.75), "15-3-23 18:00:00");
    EXPECT_EQ(DateToStr(45000.75), "15-3-23");
    EXPECT_EQ(TimeToStr(45000.75), "18:00:00");
    const double now = Now();
    EXPECT_EQ(Date(), std::trunc(now));
    EXPECT_GE(Time(), 0);
    EXPECT_LT(Time(), 1);
}

TEST(StringListRules, SortedListFindsByBisectionAndRefusesDuplicatesWhenAsked)
{
    StringList list(QStringLiteral("\r\n"));
    list.SetSorted(true);
    for (const char* s : {"pear", "Apple", "banana", "cherry"})
        list.Add(s);
    EXPECT_EQ(list.Text(), "Apple\r\nbanana\r\ncherry\r\npear\r\n");
    EXPECT_EQ(list.IndexOf("BANANA"), 1);
    EXPECT_EQ(list.IndexOf("blueberry"), -1);
    list.SetDuplicates(StringList::dupError);
    try {
        list.Add("APPLE");
        ADD_FAILURE() << "a duplicate was added";
    } catch (const RtError& e) {
        EXPECT_EQ(e.message(), "String list does not allow duplicates");
    }
    EXPECT_EQ(list.Count(), 4);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("BANANA"), -1);
    EXPECT_EQ(list.IndexOf("banana"), 1);
    EXPECT_EQ(list.Add("APPLE"), 0);   // no longer equal to "Apple"
}

TEST(StringListRules, SortIsStableForItemsEqualButForCase)
{
    StringList list(QStringLiteral("\n"));
    for (const char* s : {"b", "B", "a", "A", "b"})
        list.Add(s);
    list.Sort();
    EXPECT_EQ(list.items(), QStringList({"a", "A", "b", "B", "b"}));
}

TEST(StringListRules, IndexErrorsAndSortedRestrictions)
{
    StringList list;
    list.Add("one");
    list.Insert(0, "zero");
    list.Insert(2, "two");
    EXPECT_EQ(list.items(), QStringList({"zero", "one", "two"}));
    list.Delete(1);
    list.SetStrings(1, "TWO");
    EXPECT_EQ(list.Strings(1), "TWO");
    const auto message = [&](const std::function<void()>& call) {
        try {
            call();
        } catch (const RtError& e) {
            return e.errorClass() + u':' + e.message();
        }
        return QStringLiteral("no error");
    };
    EXPECT_EQ(message([&] { list.Strings(2); }), "EStringListError:List index out of bounds (2)");
    EXPECT_EQ(message([&] { list.Delete(-1); }), "EStringListError:List index out of bounds (-1)");
    EXPECT_EQ(message([&] { list.Insert(3, "x"); }), "EStringListError:List index out of bounds (3)");
    list.SetSorted(true);
    EXPECT_EQ(message([&] { list.Insert(0, "x"); }), "EStringListError:Operation not allowed on sorted list");
    EXPECT_EQ(message([&] { list.SetStrings(0, "x"); }), "EStringListError:Operation not allowed on sorted list");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), "");
}

TEST(PascalNumbers, ValReportsThePositionThatSpoilsTheNumber)
{
    struct Case {
        const char* text;
        int bits;   // 0: real
        int code;
        double value;
    };
    const Case cases[] = {
        {"123", 32, 0, 123},        {"  -$1f", 32, 0, -31},   {"12x4", 32, 3, 0},
        {"", 32, 1, 0},             {"-", 32, 2, 0},          {"2147483648", 32, 10, 0},
        {"2147483648", 64, 0, 2147483648.0},                  {"12 ", 32, 3, 0},
        {"2.75", 0, 0, 2.75},       {"  1.5E2", 0, 0, 150},   {"1.5.2", 0, 4, 0},
        {"1e", 0, 3, 0},            {".", 0, 2, 0},           {"1e999", 0, 6, 0},
    };
    for (const Case& c : cases) {
        double value = -1;
        int code = 0;
        if (c.bits) {
            qint64 v = -1;
            code = ValInteger(QString::fromLatin1(c.text), c.bits, v);
            value = double(v);
        } else {
            code = ValFloat(QString::fromLatin1(c.text), value);
        }
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(StringListRules, DelimitedTextRoundTripsQuotesBlanksAndEmptyItems)
{
    StringList l;
    l.SetCommaText(QStringLiteral("a, \"b c\" ,\"say \"\"hi\"\"\",,last,"));
    EXPECT_EQ(l.items(), QStringList({"a", "b c", "say \"hi\"", "", "last", ""}));
    const QString text = l.CommaText();
    StringList back;
    back.SetCommaText(text);
    EXPECT_EQ(back.items(), l.items()) << text.toStdString();
    // One empty item still reads back as one item.
    StringList one;
    one.Add(QString());
    EXPECT_EQ(one.CommaText(), QStringLiteral("\"\""));
    back.SetCommaText(one.CommaText());
    EXPECT_EQ(back.items(), QStringList({""}));
}

TEST(StringListRules, ValuesOfASortedListAddInOrderAndDeleteWithAnEmptyValue)
{
    StringList l;
    l.SetSorted(true);
    l.SetValues(QStringLiteral("b"), QStringLiteral("1"));
    l.SetValues(QStringLiteral("A"), QStringLiteral("2"));
    EXPECT_EQ(l.items(), QStringList({"A=2", "b=1"}));
    EXPECT_EQ(l.Values(QStringLiteral("a")), QStringLiteral("2"));
    l.SetValues(QStringLiteral("a"), QString());
    EXPECT_EQ(l.items(), QStringList({"b=1"}));
    EXPECT_THROW(l.SetValues(QStringLiteral("B"), QStringLiteral("9")), RtError);
    EXPECT_EQ(l.items(), QStringList({"b=1"}));
}
