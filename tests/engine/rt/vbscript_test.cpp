// The VBScript library against VBScript's documented results. Each row is a
// call as a script writes it and the text of its result; "!N" is run-time
// error N (5 invalid call, 6 overflow, 7 out of memory, 13 type mismatch).
#include "rt/rterror.h"
#include "rt/vbscript.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tw::rt;
using namespace tw::rt::vb;

namespace {

struct Row {
    const char* call;
    std::function<QString()> result;
    const char* expected;
};

QString num(double v)
{
    return NumberToString(v);
}

QString list(const QStringList& parts)
{
    return u'[' + parts.join(u'|') + u']';
}

QString boolean(bool b)
{
    return CStr(b);
}

void checkRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        QString got;
        try {
            got = row.result();
        } catch (const RtError& e) {
            got = u'!' + QString::number(e.number());
            EXPECT_EQ(e.message(), errorText(e.number())) << row.call;
        }
        EXPECT_EQ(got.toStdString(), row.expected) << row.call;
    }
}

const QString kSearch = QStringLiteral("XXpXXpXXPXXP");

} // namespace

TEST(VbStrings, PiecesAndSearch)
{
    checkRows({
        {"Len(\"Hello\")", [] { return QString::number(Len("Hello")); }, "5"},
        {"Left(\"Hello\", 3)", [] { return Left("Hello", 3); }, "Hel"},
        {"Left(\"Hi\", 10)", [] { return Left("Hi", 10); }, "Hi"},
        {"Left(\"Hi\", -1)", [] { return Left("Hi", -1); }, "!5"},
        {"Right(\"Hello\", 2)", [] { return Right("Hello", 2); }, "lo"},
        {"Right(\"Hello\", 0)", [] { return Right("Hello", 0); }, ""},
        {"Mid(\"VB Script is fun!\", 4, 6)", [] { return Mid("VB Script is fun!", 4, 6); }, "Script"},
        {"Mid(\"abc\", 2)", [] { return Mid("abc", 2); }, "bc"},
        {"Mid(\"abc\", 2, 100)", [] { return Mid("abc", 2, 100); }, "bc"},
        {"Mid(\"abc\", 5)", [] { return Mid("abc", 5); }, ""},
        {"Mid(\"abc\", 0)", [] { return Mid("abc", 0); }, "!5"},
        {"Mid(\"abc\", 1, -1)", [] { return Mid("abc", 1, -1); }, "!5"},
        {"InStr(4, s, \"P\", 1)", [] { return QString::number(InStr(4, kSearch, "P", 1)); }, "6"},
        {"InStr(1, s, \"P\", 0)", [] { return QString::number(InStr(1, kSearch, "P", 0)); }, "9"},
        {"InStr(1, s, \"W\")", [] { return QString::number(InStr(1, kSearch, "W")); }, "0"},
        {"InStr(3, \"abc\", \"\")", [] { return QString::number(InStr(3, "abc", "")); }, "3"},
        {"InStr(1, \"\", \"a\")", [] { return QString::number(InStr(1, "", "a")); }, "0"},
        {"InStr(9, \"abc\", \"a\")", [] { return QString::number(InStr(9, "abc", "a")); }, "0"},
        {"InStr(0, \"abc\", \"a\")", [] { return QString::number(InStr(0, "abc", "a")); }, "!5"},
        {"InStrRev(s, \"P\", -1, 0)", [] { return QString::number(InStrRev(kSearch, "P", -1, 0)); }, "12"},
        {"InStrRev(s, \"P\", -1, 1)", [] { return QString::number(InStrRev(kSearch, "P", -1, 1)); }, "12"},
        {"InStrRev(s, \"P\", 10, 0)", [] { return QString::number(InStrRev(kSearch, "P", 10, 0)); }, "9"},
        {"InStrRev(s, \"p\", 8, 0)", [] { return QString::number(InStrRev(kSearch, "p", 8, 0)); }, "6"},
        {"InStrRev(\"abcab\", \"ab\", 4)", [] { return QString::number(InStrRev("abcab", "ab", 4)); }, "1"},
        {"InStrRev(\"abc\", \"\", 2)", [] { return QString::number(InStrRev("abc", "", 2)); }, "2"},
        {"InStrRev(\"abc\", \"a\", 5)", [] { return QString::number(InStrRev("abc", "a", 5)); }, "0"},
        {"InStrRev(\"abc\", \"a\", 0)", [] { return QString::number(InStrRev("abc", "a", 0)); }, "!5"},
        {"InStr(1, \"a\", \"a\", 2)", [] { return QString::number(InStr(1, "a", "a", 2)); }, "!5"},
    });
}

TEST(VbStrings, CaseTrimReplaceSplitJoin)
{
    checkRows({
        {"UCase(\"straße\")", [] { return UCase(QStringLiteral("hello äb")); }, "HELLO ÄB"},
        {"LCase(\"ÄB\")", [] { return LCase(QStringLiteral("ÄB")); }, "äb"},
        {"Trim(\"  a b  \")", [] { return Trim("  a b  "); }, "a b"},
        {"LTrim(\"  a  \")", [] { return LTrim("  a  "); }, "a  "},
        {"RTrim(\"  a  \")", [] { return RTrim("  a  "); }, "  a"},
        {"Trim(vbTab & \"a \")", [] { return Trim("\ta "); }, "\ta"},
        {"Replace(\"XXpXXPXXp\", \"p\", \"Y\")", [] { return Replace("XXpXXPXXp", "p", "Y"); }, "XXYXXPXXY"},
        {"Replace(\"XXpXXPXXp\", \"p\", \"Y\", 3, -1, 1)", [] { return Replace("XXpXXPXXp", "p", "Y", 3, -1, 1); },
         "YXXYXXY"},
        {"Replace(\"XXpXXPXXp\", \"p\", \"Y\", 3, 1)", [] { return Replace("XXpXXPXXp", "p", "Y", 3, 1); }, "YXXPXXp"},
        {"Replace(\"abc\", \"\", \"x\")", [] { return Replace("abc", "", "x"); }, "abc"},
        {"Replace(\"abc\", \"b\", \"x\", 9)", [] { return Replace("abc", "b", "x", 9); }, ""},
        {"Replace(\"abc\", \"b\", \"x\", 0)", [] { return Replace("abc", "b", "x", 0); }, "!5"},
        {"Replace(\"aaa\", \"a\", \"aa\")", [] { return Replace("aaa", "a", "aa"); }, "aaaaaa"},
        {"Split(\"VBScriptXisXfun!\", \"x\", -1, 1)", [] { return list(Split("VBScriptXisXfun!", "x", -1, 1)); },
         "[VBScript|is|fun!]"},
        {"Split(\"a b  c\")", [] { return list(Split("a b  c")); }, "[a|b||c]"},
        {"Split(\"a,b,c\", \",\", 2)", [] { return list(Split("a,b,c", ",", 2)); }, "[a|b,c]"},
        {"Split(\"a,b,\", \",\")", [] { return list(Split("a,b,", ",")); }, "[a|b|]"},
        {"Split(\"\")", [] { return QString::number(Split("").size()); }, "0"},
        {"Split(\"abc\", \"\")", [] { return list(Split("abc", "")); }, "[abc]"},
        {"Split(\"a\", \",\", -2)", [] { return list(Split("a", ",", -2)); }, "!5"},
        {"Join(Array(\"a\", \"b\"), \", \")", [] { return Join({"a", "b"}, ", "); }, "a, b"},
        {"Join(Array(\"a\", \"b\"))", [] { return Join({"a", "b"}); }, "a b"},
        {"Space(3)", [] { return Space(3); }, "   "},
        {"Space(-1)", [] { return Space(-1); }, "!5"},
        {"String(5, \"*\")", [] { return String(5, u'*'); }, "*****"},
        {"String(-1, \"*\")", [] { return String(-1, u'*'); }, "!5"},
        {"Space(2 ^ 40)", [] { return Space(qint64(1) << 40); }, "!7"},
        {"StrReverse(\"VBScript\")", [] { return StrReverse("VBScript"); }, "tpircSBV"},
        {"StrComp(\"ABCD\", \"abcd\", 1)", [] { return QString::number(StrComp("ABCD", "abcd", 1)); }, "0"},
        {"StrComp(\"ABCD\", \"abcd\", 0)", [] { return QString::number(StrComp("ABCD", "abcd", 0)); }, "-1"},
        {"StrComp(\"abcd\", \"ABCD\")", [] { return QString::number(StrComp("abcd", "ABCD")); }, "1"},
        {"StrComp(\"a\", \"ab\")", [] { return QString::number(StrComp("a", "ab")); }, "-1"},
    });
}

TEST(VbStrings, CharacterCodes)
{
    checkRows({
        {"Asc(\"A\")", [] { return QString::number(Asc("A")); }, "65"},
        {"Asc(\"Apple\")", [] { return QString::number(Asc("Apple")); }, "65"},
        {"Asc(\"\")", [] { return QString::number(Asc("")); }, "!5"},
        {"Asc(\"€\")", [] { return QString::number(Asc(QStringLiteral("€"))); }, "128"},
        {"Asc(\"é\")", [] { return QString::number(Asc(QStringLiteral("é"))); }, "233"},
        {"Asc(\"Ω\")", [] { return QString::number(Asc(QStringLiteral("Ω"))); }, "63"},
        {"Chr(65)", [] { return Chr(65); }, "A"},
        {"Chr(128)", [] { return Chr(128); }, "€"},
        {"Chr(233)", [] { return Chr(233); }, "é"},
        {"Chr(256)", [] { return Chr(256); }, "!5"},
        {"Chr(-1)", [] { return Chr(-1); }, "!5"},
        {"AscW(\"Ω\")", [] { return QString::number(AscW(QStringLiteral("Ω"))); }, "937"},
        {"ChrW(937)", [] { return ChrW(937); }, "Ω"},
        {"ChrW(-1)", [] { return QString::number(ChrW(-1)[0].unicode()); }, "65535"},
        {"ChrW(65536)", [] { return ChrW(65536); }, "!5"},
    });
}

TEST(VbConversions, NumbersAsText)
{
    const double pointThree = 0.1 + 0.2;
    checkRows({
        {"0.1 + 0.2", [=] { return num(pointThree); }, "0.3"},
        {"1E+20", [] { return num(1e20); }, "1E+20"},
        {"1E+15", [] { return num(1e15); }, "1E+15"},
        {"123456789012345", [] { return num(123456789012345.0); }, "123456789012345"},
        {"1234567890123456789", [] { return num(1234567890123456789.0); }, "1.23456789012346E+18"},
        {"0.0001", [] { return num(0.0001); }, "0.0001"},
        {"0.00001", [] { return num(0.00001); }, "1E-05"},
        {"1.5E-07", [] { return num(1.5e-7); }, "1.5E-07"},
        {"1E+100", [] { return num(1e100); }, "1E+100"},
        {"-1E-100", [] { return num(-1e-100); }, "-1E-100"},
        {"1 / 3", [] { return num(1.0 / 3); }, "0.333333333333333"},
        {"2 / 3", [] { return num(2.0 / 3); }, "0.666666666666667"},
        {"-2.5", [] { return num(-2.5); }, "-2.5"},
        {"100", [] { return num(100); }, "100"},
        {"-0", [] { return num(-0.0); }, "0"},
        {"CStr(True)", [] { return CStr(true); }, "True"},
        {"CStr(False)", [] { return CStr(false); }, "False"},
    });
}

TEST(VbConversions, ToNumbers)
{
    checkRows({
        {"CInt(2.5)", [] { return QString::number(CInt(2.5)); }, "2"},
        {"CInt(3.5)", [] { return QString::number(CInt(3.5)); }, "4"},
        {"CInt(-2.5)", [] { return QString::number(CInt(-2.5)); }, "-2"},
        {"CInt(-3.5)", [] { return QString::number(CInt(-3.5)); }, "-4"},
        {"CInt(2.6)", [] { return QString::number(CInt(2.6)); }, "3"},
        {"CInt(32767.4)", [] { return QString::number(CInt(32767.4)); }, "32767"},
        {"CInt(32767.5)", [] { return QString::number(CInt(32767.5)); }, "!6"},
        {"CInt(-32768.5)", [] { return QString::number(CInt(-32768.5)); }, "-32768"},
        {"CInt(\"12.5\")", [] { return QString::number(CInt(QStringLiteral("12.5"))); }, "12"},
        {"CInt(\"abc\")", [] { return QString::number(CInt(QStringLiteral("abc"))); }, "!13"},
        {"CLng(2147483647.5)", [] { return QString::number(CLng(2147483647.5)); }, "!6"},
        {"CLng(-2147483648.5)", [] { return QString::number(CLng(-2147483648.5)); }, "-2147483648"},
        {"CLng(\"  42 \")", [] { return QString::number(CLng(QStringLiteral("  42 "))); }, "42"},
        {"CLng(1e300)", [] { return QString::number(CLng(1e300)); }, "!6"},
        {"CDbl(\"1,000.5\")", [] { return num(CDbl("1,000.5")); }, "1000.5"},
        {"CDbl(\"&HFF\")", [] { return num(CDbl("&HFF")); }, "255"},
        {"CDbl(\"&HFFFF\")", [] { return num(CDbl("&HFFFF")); }, "-1"},
        {"CDbl(\"&H10000\")", [] { return num(CDbl("&H10000")); }, "65536"},
        {"CDbl(\"&O17\")", [] { return num(CDbl("&O17")); }, "15"},
        {"CDbl(\"-1.5e3\")", [] { return num(CDbl("-1.5e3")); }, "-1500"},
        {"CDbl(\"2D2\")", [] { return num(CDbl("2D2")); }, "200"},
        {"CDbl(\".5\")", [] { return num(CDbl(".5")); }, "0.5"},
        {"CDbl(\"\")", [] { return num(CDbl("")); }, "!13"},
        {"CDbl(\"1.5.\")", [] { return num(CDbl("1.5.")); }, "!13"},
        {"CDbl(\"1e999\")", [] { return num(CDbl("1e999")); }, "!13"},
        {"CBool(\"True\")", [] { return boolean(CBool(QStringLiteral("True"))); }, "True"},
        {"CBool(\"false\")", [] { return boolean(CBool(QStringLiteral("false"))); }, "False"},
        {"CBool(\"0\")", [] { return boolean(CBool(QStringLiteral("0"))); }, "False"},
        {"CBool(\"-2\")", [] { return boolean(CBool(QStringLiteral("-2"))); }, "True"},
        {"CBool(\"yes\")", [] { return boolean(CBool(QStringLiteral("yes"))); }, "!13"},
        {"CBool(0.1)", [] { return boolean(CBool(0.1)); }, "True"},
        {"CBool(0)", [] { return boolean(CBool(0.0)); }, "False"},
    });
}

TEST(VbConversions, IsNumericOnStrings)
{
    const std::pair<const char*, bool> cases[] = {
        {"12", true},    {"12.5", true}, {"-1e5", true}, {"&H10", true}, {"1,000", true},
        {" 5 ", true},   {"+.5", true},  {"abc", false}, {"", false},    {"5x", false},
        {".", false},    {"1e", false},  {",5", false},  {"&H", false},  {"- 5", false},
    };
    for (const auto& [text, numeric] : cases)
        EXPECT_EQ(IsNumeric(QString::fromUtf8(text)), numeric) << '"' << text << '"';
}

TEST(VbMaths, RoundingAndFunctions)
{
    checkRows({
        {"Int(-8.4)", [] { return num(Int(-8.4)); }, "-9"},
        {"Fix(-8.4)", [] { return num(Fix(-8.4)); }, "-8"},
        {"Int(8.4)", [] { return num(Int(8.4)); }, "8"},
        {"Abs(-1.5)", [] { return num(Abs(-1.5)); }, "1.5"},
        {"Sgn(-3)", [] { return QString::number(Sgn(-3)); }, "-1"},
        {"Sgn(0)", [] { return QString::number(Sgn(0)); }, "0"},
        {"Sqr(16)", [] { return num(Sqr(16)); }, "4"},
        {"Sqr(-1)", [] { return num(Sqr(-1)); }, "!5"},
        {"Round(2.5)", [] { return num(Round(2.5)); }, "2"},
        {"Round(3.5)", [] { return num(Round(3.5)); }, "4"},
        {"Round(-2.5)", [] { return num(Round(-2.5)); }, "-2"},
        {"Round(2.675, 2)", [] { return num(Round(2.675, 2)); }, "2.68"},
        {"Round(2.665, 2)", [] { return num(Round(2.665, 2)); }, "2.66"},
        {"Round(0.125, 2)", [] { return num(Round(0.125, 2)); }, "0.12"},
        {"Round(1.23456, 3)", [] { return num(Round(1.23456, 3)); }, "1.235"},
        {"Round(-1.005, 2)", [] { return num(Round(-1.005, 2)); }, "-1"},
        {"Round(9.995, 2)", [] { return num(Round(9.995, 2)); }, "10"},
        {"Round(0.004, 2)", [] { return num(Round(0.004, 2)); }, "0"},
        {"Round(1.5, 5)", [] { return num(Round(1.5, 5)); }, "1.5"},
        {"Round(1, -1)", [] { return num(Round(1, -1)); }, "!5"},
        {"Atn(1) * 4", [] { return num(Atn(1) * 4); }, "3.14159265358979"},
        {"Sin(0)", [] { return num(Sin(0)); }, "0"},
        {"Cos(0)", [] { return num(Cos(0)); }, "1"},
        {"Tan(0)", [] { return num(Tan(0)); }, "0"},
        {"Exp(1)", [] { return num(Exp(1)); }, "2.71828182845905"},
        {"Exp(710)", [] { return num(Exp(710)); }, "!6"},
        {"Log(Exp(2))", [] { return num(Log(Exp(2))); }, "2"},
        {"Log(0)", [] { return num(Log(0)); }, "!5"},
        {"Log(-1)", [] { return num(Log(-1)); }, "!5"},
    });
}

TEST(VbMaths, RndIsVbScriptsGeneratorAndRepeatable)
{
    Random r;
    // The first numbers every VBScript and VB program draws before Randomize.
    EXPECT_EQ(NumberToString(Round(r.Rnd(), 7)), "0.7055475");
    EXPECT_EQ(NumberToString(Round(r.Rnd(), 7)), "0.533424");
    EXPECT_EQ(NumberToString(Round(r.Rnd(), 7)), "0.5795186");
    const double last = Random(r).Rnd(0);
    EXPECT_EQ(r.Rnd(0), last);   // Rnd(0) repeats the last number

    // Rnd(-x) restarts the sequence from x; Randomize with the same seed
    // then gives the same numbers on every run.
    Random a;
    Random b;
    b.Rnd();
    EXPECT_EQ(a.Rnd(-1), b.Rnd(-1));
    a.Randomize(42);
    b.Randomize(42);
    for (int i = 0; i < 100; ++i) {
        const double x = a.Rnd();
        ASSERT_EQ(x, b.Rnd());
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 1);
    }
    Random c;
    c.Rnd(-1);
    c.Randomize(43);
    EXPECT_NE(c.Rnd(), Random(a).Rnd(0));
}

TEST(VbFormatting, FormatNumber)
{
    checkRows({
        {"FormatNumber(1234.5678)", [] { return FormatNumber(1234.5678); }, "1,234.57"},
        {"FormatNumber(1234567, 0)", [] { return FormatNumber(1234567, 0); }, "1,234,567"},
        {"FormatNumber(1234567, 0, , , 0)", [] { return FormatNumber(1234567, 0, vbUseDefault, vbUseDefault, vbFalse); },
         "1234567"},
        {"FormatNumber(0.5, 2, 0)", [] { return FormatNumber(0.5, 2, vbFalse); }, ".50"},
        {"FormatNumber(0.5, 2, -1)", [] { return FormatNumber(0.5, 2, vbTrue); }, "0.50"},
        {"FormatNumber(-1234.5, 2, , -1)", [] { return FormatNumber(-1234.5, 2, vbUseDefault, vbTrue); }, "(1,234.50)"},
        {"FormatNumber(-1234.5, 2)", [] { return FormatNumber(-1234.5, 2); }, "-1,234.50"},
        {"FormatNumber(2.5, 0)", [] { return FormatNumber(2.5, 0); }, "3"},
        {"FormatNumber(0.125, 2)", [] { return FormatNumber(0.125, 2); }, "0.13"},
        {"FormatNumber(1.005, 2)", [] { return FormatNumber(1.005, 2); }, "1.01"},
        {"FormatNumber(-0.001, 2)", [] { return FormatNumber(-0.001, 2); }, "0.00"},
        {"FormatNumber(999.999, 2)", [] { return FormatNumber(999.999, 2); }, "1,000.00"},
        {"FormatNumber(1, 4)", [] { return FormatNumber(1, 4); }, "1.0000"},
        {"FormatNumber(1, -2)", [] { return FormatNumber(1, -2); }, "!5"},
    });
}

TEST(VbFormatting, DatesAndTheirParts)
{
    const double evening = 45000.75;           // 2023-03-15 18:00
    const double morning = 45351.37855324074;  // 2024-02-29 09:05:07
    checkRows({
        {"FormatDateTime(d, vbGeneralDate)", [=] { return FormatDateTime(evening, vbGeneralDate); },
         "3/15/2023 6:00:00 PM"},
        {"FormatDateTime(d, vbLongDate)", [=] { return FormatDateTime(evening, vbLongDate); },
         "Wednesday, March 15, 2023"},
        {"FormatDateTime(d, vbShortDate)", [=] { return FormatDateTime(evening, vbShortDate); }, "3/15/2023"},
        {"FormatDateTime(d, vbLongTime)", [=] { return FormatDateTime(evening, vbLongTime); }, "6:00:00 PM"},
        {"FormatDateTime(d, vbShortTime)", [=] { return FormatDateTime(evening, vbShortTime); }, "18:00"},
        {"FormatDateTime(m, vbLongTime)", [=] { return FormatDateTime(morning, vbLongTime); }, "9:05:07 AM"},
        {"FormatDateTime(m, vbShortTime)", [=] { return FormatDateTime(morning, vbShortTime); }, "09:05"},
        {"FormatDateTime(#3/15/2023#)", [] { return FormatDateTime(45000); }, "3/15/2023"},
        {"FormatDateTime(#12:00:00 AM#)", [] { return FormatDateTime(0); }, "12/30/1899"},
        {"FormatDateTime(#12:30:00 PM#)", [] { return FormatDateTime(0.5208333333333334); }, "12:30:00 PM"},
        {"FormatDateTime(d, 5)", [=] { return FormatDateTime(evening, 5); }, "!5"},
        {"CStr(d)", [=] { return DateToString(evening); }, "3/15/2023 6:00:00 PM"},
        {"Year/Month/Day(m)", [=] { return QStringLiteral("%1 %2 %3").arg(Year(morning)).arg(Month(morning)).arg(Day(morning)); },
         "2024 2 29"},
        {"Hour/Minute/Second(m)",
         [=] { return QStringLiteral("%1 %2 %3").arg(Hour(morning)).arg(Minute(morning)).arg(Second(morning)); },
         "9 5 7"},
        {"Weekday(d)", [=] { return QString::number(Weekday(evening)); }, "4"},
        {"Second(23:59:59.6)", [] { return QStringLiteral("%1 %2").arg(Day(0.99999537)).arg(Second(0.99999537)); },
         "31 0"},
        {"Year(1e7)", [] { return QString::number(Year(1e7)); }, "!5"},
    });
}

TEST(VbFormatting, PercentCurrencyHexOct)
{
    checkRows({
        {"FormatPercent(0.256)", [] { return FormatPercent(0.256); }, "25.60%"},
        {"FormatPercent(0.256, 0)", [] { return FormatPercent(0.256, 0); }, "26%"},
        {"FormatPercent(-0.05, 1, , -1)", [] { return FormatPercent(-0.05, 1, vbUseDefault, vbTrue); }, "(5.0%)"},
        {"FormatPercent(-0.05, 1)", [] { return FormatPercent(-0.05, 1); }, "-5.0%"},
        {"FormatPercent(0.001, 2, 0)", [] { return FormatPercent(0.001, 2, vbFalse); }, ".10%"},
        {"FormatPercent(123.45, 0, , , 0)", [] { return FormatPercent(123.45, 0, vbUseDefault, vbUseDefault, vbFalse); },
         "12345%"},
        {"FormatCurrency(20000)", [] { return FormatCurrency(20000); }, "$20,000.00"},
        {"FormatCurrency(20000, 5)", [] { return FormatCurrency(20000, 5); }, "$20,000.00000"},
        {"FormatCurrency(.2, , 0)", [] { return FormatCurrency(0.2, -1, vbFalse); }, "$.20"},
        {"FormatCurrency(-50, , , 0)", [] { return FormatCurrency(-50, -1, vbUseDefault, vbFalse); }, "-$50.00"},
        {"FormatCurrency(-50, , , -1)", [] { return FormatCurrency(-50, -1, vbUseDefault, vbTrue); }, "($50.00)"},
        {"FormatCurrency(-0.001)", [] { return FormatCurrency(-0.001); }, "$0.00"},
        {"FormatCurrency(1000000, , , , 0)", [] { return FormatCurrency(1000000, -1, vbUseDefault, vbUseDefault, vbFalse); },
         "$1000000.00"},
        {"Hex(255)", [] { return Hex(255); }, "FF"},
        {"Hex(-1) Integer", [] { return Hex(-1); }, "FFFF"},
        {"Hex(-1) Long", [] { return Hex(-1, true); }, "FFFFFFFF"},
        {"Hex(-32768)", [] { return Hex(-32768); }, "8000"},
        {"Hex(-32769)", [] { return Hex(-32769); }, "FFFF7FFF"},
        {"Hex(2147483647)", [] { return Hex(2147483647.0); }, "7FFFFFFF"},
        {"Hex(2147483648)", [] { return Hex(2147483648.0); }, "!6"},
        {"Hex(10.5)", [] { return Hex(10.5); }, "A"},
        {"Oct(8)", [] { return Oct(8); }, "10"},
        {"Oct(-1)", [] { return Oct(-1); }, "177777"},
        {"Oct(-1) Long", [] { return Oct(-1, true); }, "37777777777"},
    });
}

TEST(VbConversions, ByteSingleCurrency)
{
    checkRows({
        {"CByte(255)", [] { return QString::number(CByte(255)); }, "255"},
        {"CByte(2.5)", [] { return QString::number(CByte(2.5)); }, "2"},
        {"CByte(254.5)", [] { return QString::number(CByte(254.5)); }, "254"},
        {"CByte(256)", [] { return QString::number(CByte(256)); }, "!6"},
        {"CByte(-1)", [] { return QString::number(CByte(-1)); }, "!6"},
        {"CSng(1.1)", [] { return NumberToString(CSng(1.1), 7); }, "1.1"},
        {"CSng(1/3)", [] { return NumberToString(CSng(1.0 / 3.0), 7); }, "0.3333333"},
        {"CSng(123456789)", [] { return NumberToString(CSng(123456789), 7); }, "1.234568E+08"},
        {"CSng(1234567)", [] { return NumberToString(CSng(1234567), 7); }, "1234567"},
        {"CSng(1E39)", [] { return NumberToString(CSng(1e39), 7); }, "!6"},
        {"CCur(1.23456)", [] { return num(CCur(1.23456)); }, "1.2346"},
        {"CCur(1.00005)", [] { return num(CCur(1.00005)); }, "1"},
        {"CCur(1.00015)", [] { return num(CCur(1.00015)); }, "1.0002"},
        {"CCur(-2.5)", [] { return num(CCur(-2.5)); }, "-2.5"},
        {"CCur(1E15)", [] { return num(CCur(1e15)); }, "!6"},
    });
}

TEST(VbDates, SerialAddDiffPart)
{
    const double d = 45000;   // Wednesday 2023-03-15
    auto date = [](double v) { return DateToString(v); };
    checkRows({
        {"DateSerial(2023, 3, 15)", [] { return QString::number(DateSerial(2023, 3, 15)); }, "45000"},
        {"DateSerial(2023, 13, 1)", [=] { return date(DateSerial(2023, 13, 1)); }, "1/1/2024"},
        {"DateSerial(2023, -1, 1)", [=] { return date(DateSerial(2023, -1, 1)); }, "11/1/2022"},
        {"DateSerial(2023, 3, -1)", [=] { return date(DateSerial(2023, 3, -1)); }, "2/27/2023"},
        {"DateSerial(1899, 12, 29)", [=] { return num(DateSerial(1899, 12, 29)); }, "-1"},
        {"DateSerial(10000, 1, 1)", [=] { return date(DateSerial(10000, 1, 1)); }, "!5"},
        {"TimeSerial(-1, 0, 0)", [=] { return date(TimeSerial(-1, 0, 0)); }, "12/29/1899 11:00:00 PM"},
        {"TimeSerial(24, 0, 0)", [=] { return date(TimeSerial(24, 0, 0)); }, "12/31/1899"},
        {"DateAdd(\"m\", -1, 3/31/2023)", [=] { return date(DateAdd("m", -1, DateSerial(2023, 3, 31))); }, "2/28/2023"},
        {"DateAdd(\"yyyy\", -1, d)", [=] { return date(DateAdd("YYYY", -1, d)); }, "3/15/2022"},
        {"DateAdd(\"h\", -1, 1/1/2000)", [=] { return date(DateAdd("h", -1, DateSerial(2000, 1, 1))); },
         "12/31/1999 11:00:00 PM"},
        {"DateAdd(\"x\", 1, d)", [=] { return date(DateAdd("x", 1, d)); }, "!5"},
        {"DateDiff(\"m\", d, 1/1/2024)", [=] { return QString::number(DateDiff("m", d, DateSerial(2024, 1, 1))); }, "10"},
        {"DateDiff(\"w\", d, d + 6)", [=] { return QString::number(DateDiff("w", d, d + 6)); }, "0"},
        {"DateDiff(\"w\", d + 14, d)", [=] { return QString::number(DateDiff("w", d + 14, d)); }, "-2"},
        {"DateDiff(\"ww\", Sun, Sat)", [=] { return QString::number(DateDiff("ww", d - 3, d + 3)); }, "0"},
        {"DateDiff(\"ww\", Sun, Sat, vbWednesday)", [=] { return QString::number(DateDiff("ww", d - 3, d + 3, 4)); }, "1"},
        {"DateDiff(\"s\", d, d + 1)", [=] { return QString::number(DateDiff("s", d, d + 1)); }, "86400"},
        {"DatePart(\"w\", d, vbMonday)", [=] { return QString::number(DatePart("w", d, vbMonday)); }, "3"},
        {"DatePart(\"w\", d, 8)", [=] { return QString::number(DatePart("w", d, 8)); }, "!5"},
        {"DatePart(\"ww\", 1/1/2023, vbMonday, vbFirstFourDays)",
         [=] { return QString::number(DatePart("ww", DateSerial(2023, 1, 1), vbMonday, vbFirstFourDays)); }, "52"},
        {"DatePart(\"ww\", 1/2/2023, vbMonday, vbFirstFourDays)",
         [=] { return QString::number(DatePart("ww", DateSerial(2023, 1, 2), vbMonday, vbFirstFourDays)); }, "1"},
        {"WeekdayName(3, True, vbMonday)", [] { return WeekdayName(3, true, vbMonday); }, "Wed"},
        {"MonthName(13)", [] { return MonthName(13); }, "!5"},
    });
}

TEST(VbDates, TextDates)
{
    auto parsed = [](const char* text) {
        const auto d = ParseDate(QString::fromLatin1(text));
        return d ? DateToString(*d) : QStringLiteral("none");
    };
    checkRows({
        {"2023-03-15", [=] { return parsed("2023-03-15"); }, "3/15/2023"},
        {"2023-3-5", [=] { return parsed("2023-3-5"); }, "3/5/2023"},
        {"2023-03-15 07:08", [=] { return parsed("2023-03-15 07:08"); }, "3/15/2023 7:08:00 AM"},
        {"2023-03-15T23:59:59", [=] { return parsed("2023-03-15T23:59:59"); }, "3/15/2023 11:59:59 PM"},
        {" 2023-03-15 ", [=] { return parsed(" 2023-03-15 "); }, "3/15/2023"},
        {"2023-02-29", [=] { return parsed("2023-02-29"); }, "none"},
        {"2023-03-15 25:00", [=] { return parsed("2023-03-15 25:00"); }, "none"},
        {"2023-03-15x", [=] { return parsed("2023-03-15x"); }, "none"},
        {"12/31/2023", [=] { return parsed("12/31/2023"); }, "12/31/2023"},
        {"12/31/23", [=] { return parsed("12/31/23"); }, "12/31/2023"},
        {"1/1/45", [=] { return parsed("1/1/45"); }, "1/1/1945"},
        {"31/12/2023", [=] { return parsed("31/12/2023"); }, "none"},
        {"March 15, 2023", [=] { return parsed("March 15, 2023"); }, "3/15/2023"},
        {"15 Mar 2023", [=] { return parsed("15 Mar 2023"); }, "3/15/2023"},
        {"6:30 PM", [=] { return parsed("6:30 PM"); }, "6:30:00 PM"},
        {"12:00 AM", [=] { return parsed("12:00 AM"); }, "12/30/1899"},
        {"13:00 PM", [=] { return parsed("13:00 PM"); }, "none"},
        {"", [=] { return parsed(""); }, "none"},
        {"45000", [=] { return parsed("45000"); }, "none"},
    });
}
