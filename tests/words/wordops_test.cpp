// The address-word operations on the NC program buffer: the current-line readers and
// the range forms of the value rewriting operations.
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/wordops.h"
#include "words/address.h"
#include "words/operror.h"

#include "qstring_print.h"

#include <functional>

#include <gtest/gtest.h>

namespace tw {
namespace {

bool IsReset(const param_rec& rec)
{
    return rec.proc == 0 && rec.i1 == 0 && rec.s1.isEmpty() && rec.f1 == 0 && rec.f2 == 0;
}

TEST(WordOps, CurrentLineReaders)
{
    LineStore empty;
    EXPECT_EQ(GetValue(empty, "X"), NoValue);
    EXPECT_FALSE(HasAddress(empty, "X"));

    LineStore b(QStringList{"G01 X1 Y2", "G01 (X9) Y3 Z-4.5"});
    GotoLine(b, 2);
    EXPECT_EQ(GetValue(b, "z"), -4.5);
    EXPECT_EQ(GetValue(b, "X"), NoValue);
    EXPECT_FALSE(HasAddress(b, "X"));
    EXPECT_TRUE(HasAddress(b, "y"));
    EXPECT_EQ(CurrentLineNum(b), 2);
}

TEST(WordOps, RangeFormsRewriteEverySelectedLine)
{
    struct Case {
        const char* name;
        std::function<void(NcBuffer&, param_rec&)> run;
        QStringList expected;
    };
    const QStringList program{"N1 G00 X1 Y0", "N2 G01 X2 Y0 (CUT)", "N3 G01 X-1.5 Y1 F100",
                              "N4 M09"};
    const Case cases[] = {
        {"Scale", [](NcBuffer& b, param_rec& r) { Scale(b, r, "X", 2); },
         {"N1 G00 X1 Y0", "N2 G01 X4. Y0 (CUT)", "N3 G01 X-3. Y1 F100", "N4 M09"}},
        {"Offset", [](NcBuffer& b, param_rec& r) { Offset(b, r, "Y", 1); },
         {"N1 G00 X1 Y0", "N2 G01 X2 Y1. (CUT)", "N3 G01 X-1.5 Y2. F100", "N4 M09"}},
        {"ReplaceValue", [](NcBuffer& b, param_rec& r) { EXPECT_EQ(ReplaceValue(b, r, "F", 250), ""); },
         {"N1 G00 X1 Y0", "N2 G01 X2 Y0 (CUT)", "N3 G01 X-1.5 Y1 F250.0", "N4 M09"}},
        {"ChangeV", [](NcBuffer& b, param_rec& r) { ChangeV(b, r, "X", 0, 0, 305); },
         {"N1 G00 X1 Y0", "N2 G01 X2000 Y0 (CUT)", "N3 G01 X-1500 Y1 F100", "N4 M09"}},
        {"Rotate", [](NcBuffer& b, param_rec& r) { Rotate(b, r, 180); },
         {"N1 G00 X1 Y0", "N2 G01 X-2.0 Y0.0 (CUT)", "N3 G01 X1.5 Y-1.0 F100", "N4 M09"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineStore b(program);
        GotoLine(b, 3);
        SelectLines(b, 2, 4);
        param_rec rec;
        c.run(b, rec);
        EXPECT_EQ(b.lines(), c.expected);
        EXPECT_TRUE(IsReset(rec));
        EXPECT_EQ(SelectStart(b), 2);
        EXPECT_EQ(SelectEnd(b), 4);
    }
}

TEST(WordOps, ConversionErrorStopsThePassAtTheFailingLine)
{
    LineStore b(QStringList{"X1", "X2", "X1+2", "X4", "X5"});
    SelectAll(b);
    param_rec rec;
    try {
        Scale(b, rec, "X", 10);
        ADD_FAILURE() << "no error raised";
    } catch (const OpError& e) {
        EXPECT_EQ(e.message(), "'1+2' is not a valid floating point value (NC line 3: X1+2)");
    }
    EXPECT_EQ(b.lines(), (QStringList{"X10.", "X20.", "X1+2", "X4", "X5"}));
    EXPECT_EQ(rec.proc, OpScale);  // the record keeps the failed operation's values
    EXPECT_EQ(rec.s1, "X");
}

} // namespace
} // namespace tw
