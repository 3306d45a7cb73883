// The line text functions, as tables of line -> result.
#include "linetext/linetext.h"

#include "qstring_print.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

struct LineCase {
    const char* line;
    const char* result;
};

struct ArgCase {
    const char* arg;
    const char* line;
    const char* result;
};

QString Q(const char* s) { return QString::fromUtf8(s); }

TEST(LineText, CommentMarks)
{
    EXPECT_EQ(CommentOpen, "(");
    EXPECT_EQ(CommentClose, ")");
}

TEST(LineText, HasComment)
{
    const struct { const char* line; bool has; } cases[] = {
        {"X1)", false},
        {"X1 (", true},
        {"", false},
        {"G01 X1 (CUT) Y2", true},
        {"A)B(C)", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasComment(Q(c.line)), c.has) << c.line;
}

TEST(LineText, GetComment)
{
    const LineCase cases[] = {
        {"G01 X1 (CUT) Y2", "(CUT)"},
        {"G01 (OPEN", "(OPEN"},
        {"A)B(C)", ""},  // the first ")" precedes the first "("
        {"G01 X1", ""},
        {"", ""},
        {"(ONLY A COMMENT)", "(ONLY A COMMENT)"},
        {"(A)(B)", "(A)"},
        {"X1 (A (B) C)", "(A (B)"},
        {"(", "("},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetComment_S(Q(c.line)), Q(c.result)) << c.line;
}

TEST(LineText, StripComment)
{
    const LineCase cases[] = {
        {"G01 X1 (CUT) Y2", "G01 X1  Y2"},  // nothing trimmed
        {"G01 (OPEN", "G01 "},
        {"A)B(C)", "A)B(C)"},
        {"(A)(B)", "(B)"},  // only the first comment goes
        {"(ONLY A COMMENT)", ""},
        {"G01 X1", "G01 X1"},
        {"", ""},
        {" X1 ) (C)", " X1 ) (C)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripComment_S(Q(c.line)), Q(c.result)) << c.line;
}

TEST(LineText, StripSpaces)
{
    const LineCase cases[] = {
        {"G01 X1 (CUT A) Y2", "G01X1Y2(CUT A)"},  // the comment moves to the end
        {"", ""},
        {"   ", ""},
        {"G01X1", "G01X1"},
        {" G01 X1 (A) (B) ", "G01X1(B)(A)"},  // a second comment is ordinary text
        {"(ONLY A COMMENT)", "(ONLY A COMMENT)"},
        {"G01\tX1", "G01\tX1"},  // only U+0020 is a space
        {"A)B (C) D", "A)B(C)D"},  // no comment: every space goes
        {"G01 (OPEN", "G01(OPEN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripSpaces_S(Q(c.line)), Q(c.result)) << c.line;
}

TEST(LineText, AddSpaces)
{
    const LineCase cases[] = {
        {"G81X-4.65Y0Z-.1R.05F1.2", "G81 X-4.65 Y0 Z-.1 R.05 F1.2"},
        {"G01X1(CUT)", "G01 X1(CUT)"},
        {"G01X1 (CUT)", "G01 X1 (CUT)"},
        {"x1y2", "x1y2"},
        {"   X1", " X1"},
        {"", ""},
        {"G01  X1    Y2", "G01 X1 Y2"},  // runs collapse
        {"X1Y2   ", "X1 Y2 "},
        {"G01(CUT)X1Y2", "G01 X1 Y2(CUT)"},  // the body joins around the comment
        {"G01 (CUT) X1", "G01 X1(CUT)"},     // spaces around the comment merge
        {"N10G01(A)(B)X1", "N10 G01( B) X1(A)"},  // the second comment is ordinary text
        {"XYZ", "X Y Z"},
        {"(ONLY)", "(ONLY)"},
        {"G01X1(A B  C)", "G01 X1(A B  C)"},  // the comment keeps its spaces
        {"\xC3\x84X1", "\xC3\x84 X1"},  // a non-ASCII letter is not a capital, but precedes one
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddSpaces_S(Q(c.line)), Q(c.result)) << c.line;
}

TEST(LineText, FrontAndRear)
{
    EXPECT_EQ(Front_S("N10", "G01"), "N10G01");
    EXPECT_EQ(Rear_S(" M08", "G01 X1"), "G01 X1 M08");
    EXPECT_EQ(Front_S("N10", ""), "N10");
    EXPECT_EQ(Rear_S("M08", ""), "M08");
    EXPECT_EQ(Front_S("", "G01 (A)"), "G01 (A)");
}

TEST(LineText, Remove)
{
    const ArgCase cases[] = {
        {"X", "G01 X-1.5 Y2", "G01 Y2"},
        {"X", "X1 Y2", "Y2"},
        {"X", "G01X-1.5Y2", "G0Y2"},  // the character in front of the address goes too
        {"Z", "G01 X1", "G01 X1"},
        {"X", "G01 X1 (CUT) Y2", "G01  Y2(CUT)"},
        {"(", "G01 (CUT) X1", "G01  X1"},
        {"", "G01 X1", "G01 X1"},  // an empty address never occurs
        {"XY", "G01 XY1", "G01Y1"},
        {"X", "", ""},
        {"Z", " G01 X1 ", " G01 X1 "},  // not found: the line as passed, untrimmed
        {"X", " X1 Y2 \t", "Y2"},  // found: trimmed at both ends
        {"X", "G01 X1/2*3+4 Y2", "G01 Y2"},  // the value characters
        {"X", "G01 X\t1 Y2", "G01 Y2"},  // a tab belongs to the value
        {"X", "G01 X1,5 Y2", "G01,5 Y2"},  // a comma ends the value
        {"X", "G01 Y2 X1", "G01 Y2"},
        {"Y", "G01 (X1 Y2) Y3", "G01 (X1 Y2)"},  // words in the comment are not seen
        {"Q", "G01 X1 (CUT) Y2", "G01 X1 (CUT) Y2"},  // not found: comment left in place
        {"(", "A)B(C)", "A)B(C)"},
        {"(", "(ONLY)", ""},
        {"x", "G01 X1", "G01 X1"},  // case-sensitive
    };
    for (const auto& c : cases)
        EXPECT_EQ(Remove_S(Q(c.arg), Q(c.line)), Q(c.result)) << c.arg << " in " << c.line;
}

// The functions build their results in one pass; they must give exactly what the
// backward character-by-character edits give. Those edits, written out plainly, are
// the reference here, checked on many generated lines.
QString ReferenceAddSpaces(const QString& line)
{
    if (line.isEmpty())
        return {};
    const QString comment = GetComment_S(line);
    QString body = StripComment_S(line);
    for (qsizetype i = body.size() - 1; i >= 1; --i)
        if (body[i] >= u'A' && body[i] <= u'Z' && body[i - 1] != u' ')
            body.insert(i, u' ');
    while (body.contains(QLatin1String("  ")))
        body.replace(QLatin1String("  "), QLatin1String(" "));
    return body + comment;
}

QString ReferenceStripSpaces(const QString& line)
{
    if (line.isEmpty())
        return {};
    const QString comment = GetComment_S(line);
    QString body = StripComment_S(line);
    for (qsizetype i = body.size() - 1; i >= 0; --i)
        if (body[i] == u' ')
            body.remove(i, 1);
    return body + comment;
}

TEST(LineText, OnePassMatchesBackwardEdits)
{
    const char16_t alphabet[] = u"GXY aZ(()) 1.-\t\0";
    const int letters = static_cast<int>(std::size(alphabet)) - 1;
    uint32_t seed = 12345;
    for (int n = 0; n < 20000; ++n) {
        QString line;
        const int length = n % 14;
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            line.append(QChar(alphabet[(seed >> 16) % letters]));
        }
        ASSERT_EQ(AddSpaces_S(line), ReferenceAddSpaces(line)) << line.toStdString();
        ASSERT_EQ(StripSpaces_S(line), ReferenceStripSpaces(line)) << line.toStdString();
    }
}

} // namespace
} // namespace tw
