// The range driver over a LineStore: which lines it rewrites, the selection and
// caret afterwards, the record's reset, and what a failure leaves behind.
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/rangeops.h"
#include "words/operror.h"

#include "qstring_print.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Counts the writes into the buffer, and can fail on a chosen line, to see what
// the driver does line by line.
class RecordingStore : public LineStore {
public:
    using LineStore::LineStore;
    void replaceLine(int index, QString text) override
    {
        if (index == failOn)
            throw OpError(QStringLiteral("write failed on %1").arg(index));
        writes.append(index);
        LineStore::replaceLine(index, std::move(text));
    }
    QList<int> writes;
    int failOn = -1;
};

QStringList Block()
{
    return {
        "G01 X1 (L1) Y1", "G01 X2 (L2) Y2", "G01 X3 (L3) Y3", "G01 X4 (L4) Y4",
        "G01 X5 (L5) Y5", "G01 X6 (L6) Y6", "G01 X7 (L7) Y7", "G01 X8 (L8) Y8",
    };
}

bool IsReset(const param_rec& r)
{
    return r.proc == 0 && r.i1 == 0 && r.i2 == 0 && r.i3 == 0 && r.i4 == 0 && r.s1.isEmpty()
        && r.s2.isEmpty() && r.s3.isEmpty() && r.f1 == 0 && r.f2 == 0;
}

TEST(ApplyToSelection, EachCodeAppliesItsLineFunction)
{
    const struct {
        int32_t proc;
        const char* s1;
        const char* line;
        const char* result;
    } cases[] = {
        {OpFront, "N8 ", "G01 X1", "N8 G01 X1"},
        {OpRemove, "X", "G01 X1 (CUT) Y2", "G01  Y2(CUT)"},
        {OpRear, " M08", "G01 X1", "G01 X1 M08"},
        {OpStripSpaces, "", "G01 X1 (CUT A) Y2", "G01X1Y2(CUT A)"},
        {OpAddSpaces, "", "G81X-4.65Y0Z-.1R.05F1.2", "G81 X-4.65 Y0 Z-.1 R.05 F1.2"},
        {OpStripComment, "", "G01 X1 (CUT) Y2", "G01 X1  Y2"},
        {OpNone, "X", "G01 X1", "G01 X1"},
        {12, "X", "G01 X1", "G01 X1"},
        {-1, "X", "G01 X1", "G01 X1"},
        {OpFront, "\t", "X1", "    X1"},  // stored text obeys the tab rule
    };
    for (const auto& c : cases) {
        RecordingStore b(QStringList{"A", c.line, "B"});
        GotoLine(b, 2);
        param_rec rec;
        rec.proc = c.proc;
        rec.s1 = QString::fromLatin1(c.s1);
        ApplyToSelection(b, rec);
        EXPECT_EQ(b.lines(), (QStringList{"A", c.result, "B"})) << c.proc;
        EXPECT_EQ(b.writes, QList<int>{1}) << c.proc;  // written back even when unchanged
        EXPECT_TRUE(IsReset(rec)) << c.proc;
    }
}

TEST(ApplyToSelection, RangeFormsRewriteTheSelectedLines)
{
    RecordingStore b(Block());
    GotoLine(b, 6);
    SelectLines(b, 3, 5);
    param_rec rec;
    StripComment(b, rec);
    QStringList expected = Block();
    for (int i = 2; i <= 4; ++i)
        expected[i] = QStringLiteral("G01 X%1  Y%1").arg(i + 1);
    EXPECT_EQ(b.lines(), expected);
    EXPECT_EQ(b.writes, (QList<int>{2, 3, 4}));
    EXPECT_EQ(SelectStart(b), 3);
    EXPECT_EQ(SelectEnd(b), 5);
    EXPECT_EQ(b.selectionStart(), (TextPoint{2, 0}));
    EXPECT_EQ(b.selectionEnd(), (TextPoint{4, static_cast<int>(expected[4].size())}));
    EXPECT_EQ(CurrentLineNum(b), 6);
    EXPECT_TRUE(IsReset(rec));
}

TEST(ApplyToSelection, PartialSelectionIsWidenedToWholeLines)
{
    LineStore b(Block());
    b.setSelection(TextPoint{1, 4}, TextPoint{3, 2});
    param_rec rec;
    Rear(b, rec, QStringLiteral(" M08"));
    EXPECT_EQ(b.selectionStart(), (TextPoint{1, 0}));
    EXPECT_EQ(b.selectionEnd(), (TextPoint{3, static_cast<int>(GetLine(b, 4).size())}));
}

TEST(ApplyToSelection, NothingSelectedRewritesTheCurrentLine)
{
    RecordingStore b(Block());
    b.setSelection(TextPoint{4, 3}, TextPoint{4, 3});
    SetLine(b, 8, QStringLiteral("G01 X1"));
    GotoLine(b, 8);
    b.writes.clear();
    param_rec rec;
    Front(b, rec, QStringLiteral("N8 "));
    QStringList expected = Block();
    expected[7] = QStringLiteral("N8 G01 X1");
    EXPECT_EQ(b.lines(), expected);
    EXPECT_EQ(b.writes, QList<int>{7});
    EXPECT_EQ(b.selectionStart(), (TextPoint{7, 0}));  // not touched
    EXPECT_EQ(b.selectionEnd(), (TextPoint{7, 0}));
}

TEST(ApplyToSelection, SelectAllRewritesEveryLine)
{
    LineStore b(QStringList{"G01X1Y2", "", "(ONLY)", "N10G00Z.1"});
    SelectAll(b);
    param_rec rec;
    AddSpaces(b, rec);
    EXPECT_EQ(b.lines(), (QStringList{"G01 X1 Y2", "", "(ONLY)", "N10 G00 Z.1"}));
    EXPECT_EQ(SelectStart(b), 1);
    EXPECT_EQ(SelectEnd(b), 4);
}

TEST(ApplyToSelection, UnchangedLinesAreStillWrittenOnce)
{
    RecordingStore b(QStringList{"G01X1", "M30", "%"});
    SelectAll(b);
    param_rec rec;
    Rear(b, rec, QString());
    EXPECT_EQ(b.writes, (QList<int>{0, 1, 2}));
    StripSpaces(b, rec);
    EXPECT_EQ(b.writes, (QList<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(b.lines(), (QStringList{"G01X1", "M30", "%"}));
}

// Every line written back obeys the tab rule, wherever its tab stands: lines of
// every length up to a few dozen characters, the tab at every position.
TEST(ApplyToSelection, TabsAnywhereInTheLineAreExpanded)
{
    QStringList lines;
    QStringList expected;
    for (int length = 1; length <= 40; ++length) {
        for (int at = 0; at < length; ++at) {
            QString line(length, u'A');
            line[at] = u'\t';
            lines.append(line);
            expected.append(QString(line).replace(u'\t', QStringLiteral("    ")));
        }
        lines.append(QString(length, u'B'));  // and none at all
        expected.append(lines.last());
    }
    LineStore b(lines);
    SelectAll(b);
    param_rec rec;
    Rear(b, rec, QString());
    EXPECT_EQ(b.lines(), expected);
}

// An upward selection rewrites the same lines, in increasing order, as the same
// selection made downward, and stays as the user made it.
TEST(ApplyToSelection, ReversedRangeIsProcessedLikeTheForwardOne)
{
    RecordingStore up(Block());
    GotoLine(up, 1);
    SelectLines(up, 5, 3);
    param_rec rec;
    Remove(up, rec, QStringLiteral("Y"));

    RecordingStore down(Block());
    GotoLine(down, 1);
    SelectLines(down, 3, 5);
    Remove(down, rec, QStringLiteral("Y"));

    EXPECT_EQ(up.lines(), down.lines());
    EXPECT_EQ(up.writes, (QList<int>{2, 3, 4}));
    EXPECT_EQ(GetLine(up, 3), QStringLiteral("G01 X3 (L3)"));
    EXPECT_EQ(SelectStart(up), 5);
    EXPECT_EQ(SelectEnd(up), 3);
    EXPECT_EQ(CurrentLineNum(up), 1);
    EXPECT_TRUE(IsReset(rec));
}

TEST(ApplyToSelection, FailureKeepsEarlierLinesAndTheRecord)
{
    RecordingStore b(Block());
    GotoLine(b, 8);
    SelectLines(b, 2, 6);
    b.failOn = 3;  // the third line of the range
    b.writes.clear();
    param_rec rec;
    EXPECT_THROW(Front(b, rec, QStringLiteral("N ")), OpError);
    QStringList expected = Block();
    expected[1] = "N " + expected[1];
    expected[2] = "N " + expected[2];
    EXPECT_EQ(b.lines(), expected);
    EXPECT_EQ(rec.proc, OpFront);  // the record keeps the failed operation
    EXPECT_EQ(rec.s1, "N ");
    EXPECT_EQ(b.selectionStart(), (TextPoint{1, 0}));  // not selected again
    EXPECT_EQ(b.selectionEnd(), (TextPoint{5, static_cast<int>(Block()[5].size())}));

    // Every range operation sets all it reads, so the stale record is harmless.
    b.failOn = -1;
    StripComment(b, rec);
    EXPECT_EQ(GetLine(b, 2), "N G01 X2  Y2");
    EXPECT_TRUE(IsReset(rec));
}

TEST(ApplyToSelection, RangeOutsideTheLinesRaisesTheIndexError)
{
    LineStore empty;
    param_rec rec;
    try {
        StripSpaces(empty, rec);
        FAIL() << "no error";
    } catch (const OpError& e) {
        EXPECT_EQ(e.message(), "List index out of bounds (0)");
    }
    EXPECT_EQ(rec.proc, OpStripSpaces);
    EXPECT_EQ(LineCount(empty), 0);

    // An editor can report a selection point past the lines; the pass stops there.
    LineStore b(QStringList{"X 1", "Y 2"});
    b.setSelection(TextPoint{0, 0}, TextPoint{2, 0});
    try {
        StripSpaces(b, rec);
        FAIL() << "no error";
    } catch (const OpError& e) {
        EXPECT_EQ(e.message(), "List index out of bounds (2)");
    }
    EXPECT_EQ(b.lines(), (QStringList{"X1", "Y2"}));
}

} // namespace
} // namespace tw
