// The sample NC program of examples/: what it holds, and the line operations of the
// run command over it.
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/rangeops.h"

#include "qstring_print.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

TEST(SampleProgram, IsTheRotaryTableJob)
{
    LineStore b;
    LoadFile(b, QStringLiteral(TW_SAMPLE_NC));
    ASSERT_EQ(LineCount(b), 135);
    EXPECT_EQ(b.lines().count(QString()), 8);
    EXPECT_EQ(GetLine(b, 1), "%");
    EXPECT_EQ(GetLine(b, 2), "O0245");
    EXPECT_EQ(GetLine(b, 3), "(P/N 001 OP.100 )");
    EXPECT_EQ(GetLine(b, 135), "%");
    for (const char* line : {"(ROTARY TABLE PROGRAM)", "(+ X0Y0 IS CENTER OF ROTARY)", "G90G80G00G40G98G17",
                             "(TM .1)", "(C-DRILL)", "(TM .2)", "(DRILL)", "(TM .3)", "(ROUGH MILL)", "(TM .4)",
                             "(FINISH MILL)", "G81X-4.65Y0Z-.1R.05F1.2", "G91C36.0L9", "M98P1000L10",
                             "M98P2000L10", "M30", "O1000", "(.5 ROUGHING ENDMILL)", "(TM .5)", "O2000",
                             "(.25 ENDMILL)", "(TM .6)", "M99"})
        EXPECT_TRUE(b.lines().contains(QString::fromLatin1(line))) << line;
}

TEST(SampleProgram, AddSpacesThenStripComment)
{
    LineStore b;
    LoadFile(b, QStringLiteral(TW_SAMPLE_NC));
    SelectAll(b);
    param_rec rec;
    AddSpaces(b, rec);
    StripComment(b, rec);
    EXPECT_EQ(LineCount(b), 135);
    EXPECT_FALSE(b.lines().contains(QStringLiteral("(TM .1)")));
    EXPECT_TRUE(b.lines().contains(QStringLiteral("G81 X-4.65 Y0 Z-.1 R.05 F1.2")));
    EXPECT_TRUE(b.lines().contains(QStringLiteral("G90 G80 G00 G40 G98 G17")));
    EXPECT_EQ(SelectStart(b), 1);
    EXPECT_EQ(SelectEnd(b), 135);
}

} // namespace
} // namespace tw
