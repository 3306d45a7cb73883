// Warnings of the address-word operations: where the rules probably did not do what a
// control would, per NC line, for the range operations and the line functions.
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/warninglog.h"
#include "nc/wordops.h"
#include "words/operror.h"
#include "words/replace.h"
#include "words/rotate.h"
#include "words/scaleoffset.h"
#include "words/wordwarnings.h"

#include "qstring_print.h"

#include <gtest/gtest.h>

#include <functional>

namespace tw {
namespace {

using Kind = WarningKind;

// The warnings of a log as "line kind: detail" texts, in the order noted.
QStringList Listed(const WarningLog& log)
{
    QStringList out;
    for (const NcWarning& w : log.entries())
        out << QStringLiteral("%1 %2").arg(w.line).arg(w.text());
    return out;
}

using RangeOperation = std::function<void(NcBuffer&, param_rec&, WarningLog*)>;

RangeOperation ScaleX(double v) { return [v](NcBuffer& b, param_rec& r, WarningLog* l) { Scale(b, r, "X", v, l); }; }
RangeOperation ReplaceX(double v) { return [v](NcBuffer& b, param_rec& r, WarningLog* l) { ReplaceValue(b, r, "X", v, l); }; }
RangeOperation ChangeX(double o, double n, int f) { return [=](NcBuffer& b, param_rec& r, WarningLog* l) { ChangeV(b, r, "X", o, n, f, l); }; }
RangeOperation RotateBy(double a) { return [a](NcBuffer& b, param_rec& r, WarningLog* l) { Rotate(b, r, a, l); }; }

TEST(WordWarnings, RangeOperationsNoteEachKindOnItsLine)
{
    struct Case {
        const char* name;
        RangeOperation run;
        QStringList program;  // the last line is the one operated on
        const char* expectedLine;
        QStringList expectedWarnings;
    };
    const Case cases[] = {
        {"clean line", ScaleX(2), {"G1 X5 Y2 (CUT)"}, "G1 X10. Y2 (CUT)", {}},
        {"lower case skipped", ScaleX(2), {"g1 x5 y2"}, "g1 x5 y2",
         {"1 lower-case address: x5 (Scale)"}},
        {"parameter value", ReplaceX(5), {"G1 X#41 Y2"}, "G1 X5.0#41 Y2",
         {"1 value not a number: X#41 (ReplaceValue)"}},
        {"bracketed expression", ReplaceX(5), {"G1 X[#1+2]"}, "G1 X5.0[#1+2]",
         {"1 value not a number: X[#1+2] (ReplaceValue)"}},
        {"word found in a ';' comment", ReplaceX(5), {"G1 Y2 ; MAX"}, "G1 Y2 ; MAX5.0",
         {"1 word in a ';' comment: X found by ReplaceValue after ';'"}},
        {"';' comment after the word is fine", ScaleX(2), {"G1 X5 ; MOVE X"}, "G1 X10. ; MOVE X", {}},
        {"space inside the word", ReplaceX(1), {"G1 X 5 Y2"}, "G1 X1.0 5 Y2",
         {"1 space inside a word: X 5 (ReplaceValue)"}},
        {"second comment", ScaleX(2), {"(A) X5 (B)"}, "(A) X5 (B)",
         {"1 second comment: Scale left the line unchanged"}},
        {"ChangeV on a lower-case word", ChangeX(0, 2, 1), {"G1 x5"}, "G1 x5",
         {"1 lower-case address: x5 (ChangeV)"}},
        // Rotation.
        {"plus signs read", RotateBy(90), {"G0 X+4.0 Y+1.5"}, "G0 X-1.5 Y4.0", {}},
        {"parameters left alone", RotateBy(90), {"G1 X#41 Y#42"}, "G1 X#41 Y#42",
         {"1 value not a number: X#41 (Rotate left the line unchanged)"}},
        {"empty value left alone", RotateBy(90), {"G1 X Y5"}, "G1 X Y5",
         {"1 value not a number: X (Rotate left the line unchanged)"}},
        {"missing Y in absolute mode", RotateBy(90), {"G90", "G1 X10"}, "G1 X0.0Y10.0",
         {"2 missing X or Y in absolute mode: no Y: Rotate took Y as 0"}},
        {"absolute from the start", RotateBy(90), {"G0 Y5"}, "G0 Y0.0X-5.0",
         {"1 missing X or Y in absolute mode: no X: Rotate took X as 0"}},
        {"incremental mode", RotateBy(90), {"G91 G1 X5", "G1 X10"}, "G1 X0.0Y10.0", {}},
        {"incremental on the line itself", RotateBy(90), {"G91 G1 X10"}, "G91 G1 X0.0Y10.0", {}},
        {"absolute again", RotateBy(90), {"G91", "G90", "G1 X10"}, "G1 X0.0Y10.0",
         {"3 missing X or Y in absolute mode: no Y: Rotate took Y as 0"}},
        {"full circle by I and J", RotateBy(90), {"G2 I5 J0"}, "G2 I0.0 J5.0X0.0Y0.0",
         {"1 missing X or Y in absolute mode: no X and Y: Rotate took X and Y as 0"}},
        {"lone J", RotateBy(90), {"G2 X10 Y0 J5"}, "G2 X0.0 Y10.0 J0.0",
         {"1 lone arc centre: J without I: Rotate dropped the turned I"}},
        {"word appended after ';'", RotateBy(90), {"G91", "G1 X1 ; NEXT"}, "G1 X0.0 ; NEXTY1.0",
         {"2 word in a ';' comment: Rotate appended after ';'"}},
        {"lower-case rotation", RotateBy(90), {"g1 x1 y2"}, "g1 x1 y2",
         {"1 lower-case address: x1 (Rotate); y2 (Rotate)"}},
        {"space in a rotated word", RotateBy(90), {"X 10 Y0"}, "X0.0 10 Y10.0",
         {"1 space inside a word: X 10 (Rotate)"}},
        {"second comment on a rotated line", RotateBy(90), {"(A) X1 Y1 (B)"}, "(A) X1 Y1 (B)",
         {"1 second comment: Rotate left the line unchanged"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStore b(c.program);
        const int last = int(c.program.size());
        GotoLine(b, last);
        param_rec rec;
        WarningLog log;
        c.run(b, rec, &log);
        EXPECT_EQ(b.lines().back(), QString::fromUtf8(c.expectedLine));
        EXPECT_EQ(Listed(log), c.expectedWarnings);

        // Without a log the lines come out the same.
        LineStore plain(c.program);
        GotoLine(plain, last);
        c.run(plain, rec, nullptr);
        EXPECT_EQ(plain.lines(), b.lines());
    }
}

TEST(WordWarnings, OneEntryPerLineAndKindAcrossOperations)
{
    LineStore b(QStringList{"g1 x1 y2", "G1 X1 Y2", "g0 x3"});
    SelectAll(b);
    param_rec rec;
    WarningLog log;
    Scale(b, rec, "X", 25.4, &log);
    SelectAll(b);
    Scale(b, rec, "Y", 25.4, &log);
    EXPECT_EQ(Listed(log), (QStringList{"1 lower-case address: x1 (Scale); y2 (Scale)",
                                        "3 lower-case address: x3 (Scale)"}));
    EXPECT_EQ(log.countOf(Kind::LowerCase), 2);
    EXPECT_EQ(log.countOf(Kind::NotANumber), 0);
}

TEST(WordWarnings, ConversionErrorNamesTheNcLine)
{
    LineStore b(QStringList{"G1 X1", "G1 X#41", "G1 X3"});
    SelectAll(b);
    param_rec rec;
    WarningLog log;
    try {
        Scale(b, rec, "X", 2, &log);
        ADD_FAILURE() << "no error raised";
    } catch (const OpError& e) {
        EXPECT_EQ(e.message(), "'' is not a valid floating point value (NC line 2: G1 X#41)");
    }
    // The warning of the failing line is noted before the error.
    EXPECT_EQ(Listed(log), QStringList{"2 value not a number: X#41 (Scale)"});
}

// The line functions as scripts call them: the text is traced to the line it was
// read from, and each result is that line's text for the next call.
TEST(WordWarnings, LineFunctionsNoteTheLineTheTextCameFrom)
{
    struct Case {
        const char* name;
        std::function<QString(WarningLog&, const NcBuffer&, const QString&)> call;
        const char* line;
        const char* expectedLine;
        QStringList expectedWarnings;
    };
    const auto scaleX = [](WarningLog& log, const NcBuffer& b, const QString& l) {
        return CheckedLineCall(log, b, u"Scale_S", u"X", WordUse::Rewrite, l, [&] { return Scale_S("X", 2, l); });
    };
    const auto offsetX = [](WarningLog& log, const NcBuffer& b, const QString& l) {
        return CheckedLineCall(log, b, u"Offset_S", u"X", WordUse::Rewrite, l, [&] { return Offset_S("X", 1, l); });
    };
    const auto replaceX = [](WarningLog& log, const NcBuffer& b, const QString& l) {
        return CheckedLineCall(log, b, u"ReplaceValue_S", u"X", WordUse::Rewrite, l,
                               [&] { return ReplaceValue_S("X", 1, l); });
    };
    const auto readX = [](WarningLog& log, const NcBuffer& b, const QString& l) {
        return CheckedLineCall(log, b, u"GetValue_S", u"X", WordUse::Read, l, [&] { return l; });
    };
    const auto hasG81 = [](WarningLog& log, const NcBuffer& b, const QString& l) {
        return CheckedLineCall(log, b, u"HasAddress_S", u"G81", WordUse::Test, l, [&] { return l; });
    };
    const auto rotate = [](WarningLog& log, const NcBuffer& b, const QString& l) {
        return CheckedRotate_S(log, b, 90, l);
    };
    const Case cases[] = {
        {"clean", scaleX, "G1 X5", "G1 X10.", {}},
        {"lower case", scaleX, "g1 x5", "g1 x5", {"2 lower-case address: x5 (Scale_S)"}},
        {"second comment", offsetX, "(A) X5 (B)", "(A) X5 (B)", {"2 second comment: Offset_S left the line unchanged"}},
        {"space", replaceX, "X 5", "X1.0 5", {"2 space inside a word: X 5 (ReplaceValue_S)"}},
        {"';' comment", replaceX, "Y1 ; MAX", "Y1 ; MAX1.0", {"2 word in a ';' comment: X found by ReplaceValue_S after ';'"}},
        {"read of a parameter", readX, "G1 X#5", "G1 X#5", {"2 value not a number: X#5 (GetValue_S)"}},
        {"read through a space is fine", readX, "G1 X 5", "G1 X 5", {}},
        {"test of a lower-case cycle", hasG81, "g81 x1 y2 z-3", "g81 x1 y2 z-3", {"2 lower-case address: g81 (HasAddress_S)"}},
        {"rotation with plus", rotate, "X+4.0 Y+1.5", "X-1.5 Y4.0", {}},
        {"rotation of parameters", rotate, "X#41 Y#42", "X#41 Y#42", {"2 value not a number: X#41 (Rotate_S left the line unchanged)"}},
        {"rotation without Y", rotate, "G1 X10", "G1 X0.0Y10.0", {"2 missing X or Y in absolute mode: no Y: Rotate_S took Y as 0"}},
        {"rotation of a lone I", rotate, "G3 X1 Y1 I5", "G3 X-1.0 Y1.0 I0.0", {"2 lone arc centre: I without J: Rotate_S dropped the turned J"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStore b(QStringList{"G90", QString::fromUtf8(c.line), "M30"});
        WarningLog log;
        log.noteLineText(2, GetLine(b, 2));  // as the script's GetLine(2) notes it
        const QString result = c.call(log, b, GetLine(b, 2));
        EXPECT_EQ(result, QString::fromUtf8(c.expectedLine));
        EXPECT_EQ(Listed(log), c.expectedWarnings);
        // The result is line 2's text for the next call on it.
        EXPECT_EQ(SourceLineOf(log, b, result), 2);
    }
}

TEST(WordWarnings, LineFunctionTextsFromNoKnownLine)
{
    LineStore b(QStringList{"G1 X1", "G1 X2"});
    GotoLine(b, 2);
    WarningLog log;
    // The current line's text is traced to it without a read.
    EXPECT_EQ(SourceLineOf(log, b, "G1 X2"), 2);
    // A text of the script's own is on no line.
    const QString made = "g1 x9";
    CheckedLineCall(log, b, u"Scale_S", u"X", WordUse::Rewrite, made, [&] { return Scale_S("X", 2, made); });
    EXPECT_EQ(Listed(log), QStringList{"0 lower-case address: x9 (Scale_S)"});
    try {
        const QString bad = "X#1";
        CheckedLineCall(log, b, u"Scale_S", u"X", WordUse::Rewrite, bad, [&] { return Scale_S("X", 2, bad); });
        ADD_FAILURE() << "no error raised";
    } catch (const OpError& e) {
        EXPECT_EQ(e.message(), "'' is not a valid floating point value (in the line 'X#1')");
    }
    try {
        log.noteLineText(1, "X#7");
        CheckedLineCall(log, b, u"Offset_S", u"X", WordUse::Rewrite, "X#7", [&] { return Offset_S("X", 2, "X#7"); });
        ADD_FAILURE() << "no error raised";
    } catch (const OpError& e) {
        EXPECT_EQ(e.message(), "'' is not a valid floating point value (NC line 1: X#7)");
    }
}

TEST(WordWarnings, DistanceModeOfALine)
{
    struct Case {
        const char* line;
        int mode;
    };
    const Case cases[] = {
        {"G90", 1}, {"G91", -1}, {"g91 g1 x1", -1}, {"G 91", -1}, {"G90 G91", -1}, {"G91 G90", 1},
        {"G91.1", 0}, {"G900", 0}, {"G9", 0}, {"(G91) G1", 0}, {"G1 X1 ; G91", 0}, {"N10 G17 G90 G40", 1},
        {"", 0}, {"G", 0}, {"(G91", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(DistanceModeOf(QString::fromUtf8(c.line)), c.mode);
    }
}

} // namespace
} // namespace tw
