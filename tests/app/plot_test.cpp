// The Plot page with an NC editor of its own: the lines a run changed, the caret's
// and the selection's moves highlighted, a click on a move putting the caret on its
// line.
#include "app/linediff.h"
#include "app/nceditor.h"
#include "app/plotcanvas.h"
#include "app/plotpage.h"
#include "nc/bufferops.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace tw::app {
namespace {

TEST(ChangedLines, PairsTheLinesARunChanged)
{
    // Each case lists the lines before and after a run, with the expected (before, after) index
    // pairs. A -1 on one side marks a line with no counterpart: -1 before means inserted, -1 after
    // means removed. Unchanged lines are never reported.
    struct Case {
        const char* name;
        QStringList before;
        QStringList after;
        std::vector<std::pair<int, int>> changes;
    };
    // In "everything replaced by fewer lines", X pairs with A as {0, 0}, and B and C have nothing
    // left to pair with, so they come out as {1, -1} and {2, -1}.
    const Case cases[] = {
        {"no change", {"A", "B"}, {"A", "B"}, {}},
        {"lines rewritten in place", {"A", "B", "C", "D"}, {"A", "b", "C", "d"}, {{1, 1}, {3, 3}}},
        {"a line inserted", {"A", "B", "C"}, {"A", "X", "B", "C"}, {{-1, 1}}},
        {"a line removed", {"A", "B", "C"}, {"A", "C"}, {{1, -1}}},
        {"two insertions apart, the lines between stay",
         {"A", "B", "C", "D", "E"}, {"A", "X", "B", "C", "D", "Y", "E"}, {{-1, 1}, {-1, 5}}},
        {"a line changed and one inserted further on",
         {"A", "B", "C", "D", "E"}, {"A", "b", "C", "D", "Y", "E"}, {{1, 1}, {-1, 4}}},
        {"everything replaced by fewer lines", {"A", "B", "C"}, {"X"}, {{0, 0}, {1, -1}, {2, -1}}},
        {"from nothing", {}, {"A", "B"}, {{-1, 0}, {-1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<int, int>> got;
        for (const ChangedLine& line : changedLines(c.before, c.after))
            got.push_back({line.before, line.after});
        EXPECT_EQ(got, c.changes);
    }
    // Past the limit of edits the middle is paired line by line.
    std::vector<std::pair<int, int>> capped;
    for (const ChangedLine& line : changedLines({"A", "B", "C", "D"}, {"X", "A", "B", "C", "Y", "D"}, 1))
        capped.push_back({line.before, line.after});
    EXPECT_EQ(capped, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {-1, 3}, {-1, 4}}));
}

class PlotPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.replaceAllLines({"G21 G90 G17",         // 0
                                "G00 X0 Y0 Z5",        // 1
                                "G01 Z-1 F100",        // 2
                                "X40",                 // 3
                                "Y30",                 // 4
                                "G03 X0 Y30 I-20 J0",  // 5
                                "G01 Y0",              // 6
                                "G00 Z5",              // 7
                                "M30"});               // 8
        page.resize(600, 500);
        page.show();
        // Processing events lets the shown page lay itself out and read the program before any
        // test queries it.
        QCoreApplication::processEvents();
    }

    NcEditor editor;
    // Declared after editor, so the editor the page points at is built first and destroyed last.
    PlotPage page{&editor};
};

TEST_F(PlotPageTest, TheCaretsLineAndTheSelectedLinesAreHighlighted)
{
    ASSERT_EQ(page.toolpath().moves.size(), 7u);
    const auto& picture = page.canvas()->picture();
    GotoLine(editor, 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture.caretLine == 4; }, 2000)) << picture.caretLine;
    GotoLine(editor, 7);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture.caretLine == 6; }, 2000)) << picture.caretLine;
    SelectLines(editor, 4, 6);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture.selectionFirst == 3 && picture.selectionLast == 5; }, 2000))
        << picture.selectionFirst << " " << picture.selectionLast;
    SelectLines(editor, 5, 5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture.selectionFirst == 4 && picture.selectionLast == 4; }, 2000))
        << picture.selectionFirst << " " << picture.selectionLast;
    // A selection whose start equals its end is empty, and the picture reports no selection as -1.
    editor.setSelection({2, 0}, {2, 0});
    EXPECT_TRUE(QTest::qWaitFor([&] { return picture.selectionFirst == -1; }, 2000)) << picture.selectionFirst;
}

TEST_F(PlotPageTest, AClickOnAMovePutsTheCaretOnItsLine)
{
    PlotCanvas* canvas = page.canvas();
    for (const int line : {3, 4, 5, 6}) {
        SCOPED_TRACE(line);
        // A null point would mean the line has no move to click, so the test stops before clicking
        // nowhere.
        const QPointF at = canvas->pointOfLine(line);
        ASSERT_FALSE(at.isNull());
        EXPECT_EQ(canvas->lineAt(at), line);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, at.toPoint());
        EXPECT_EQ(editor.caret().line, line);
        EXPECT_EQ(canvas->picture().caretLine, line);
    }
    // Shift+click selects from the caret's line to the move's; the caret stays.
    GotoLine(editor, 4);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, canvas->pointOfLine(6).toPoint());
    EXPECT_EQ(SelectStart(editor), 4);
    EXPECT_EQ(SelectEnd(editor), 7);
    EXPECT_EQ(canvas->picture().selectionFirst, 3);
    EXPECT_EQ(canvas->picture().selectionLast, 6);
    // Far from every move nothing happens.
    GotoLine(editor, 2);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(editor.caret().line, 1);
}

TEST_F(PlotPageTest, ARunLeavesThePathBeforeItTheChangedLinesAndTheirNavigation)
{
    const QStringList before = editor.lines();
    EXPECT_EQ(page.beforeToolpath(), nullptr);
    EXPECT_FALSE(page.beforeBox()->isEnabled());
    // Edits between beginRun and endRun are compared with the program as it stood at beginRun.
    // That comparison gives the before path and the change list.
    page.beginRun();
    editor.replaceLine(3, QStringLiteral("X80"));
    editor.insertLines(6, {QStringLiteral("G01 X-5")});
    page.endRun();
    ASSERT_NE(page.beforeToolpath(), nullptr);
    EXPECT_EQ(page.beforeToolpath()->moves.size(), 7u);
    EXPECT_EQ(page.beforeToolpath()->moves[2].end.x, 40);
    EXPECT_EQ(page.toolpath().moves[2].end.x, 80);
    EXPECT_EQ(page.toolpath().moves.size(), 8u);
    EXPECT_TRUE(page.canvas()->picture().showBefore);
    EXPECT_EQ(page.canvas()->picture().before, page.beforeToolpath());
    EXPECT_EQ(page.changesLabel()->text(), QStringLiteral("2 lines changed"));
    // The two changes are the rewrite {3, 3} and the insertion {-1, 6}.
    ASSERT_EQ(page.changes().size(), 2u);
    EXPECT_EQ(page.changes()[0].before, 3);
    EXPECT_EQ(page.changes()[1].after, 6);

    // The changes side by side, and the caret following the next and previous one.
    QTableView* view = page.changesView();
    // Column 1 holds the old text and column 3 the new. An inserted line has no old text, so the
    // table shows "(new line)" there.
    EXPECT_EQ(view->model()->data(view->model()->index(0, 1)).toString(), QStringLiteral("X40"));
    EXPECT_EQ(view->model()->data(view->model()->index(0, 3)).toString(), QStringLiteral("X80"));
    EXPECT_EQ(view->model()->data(view->model()->index(1, 1)).toString(), QStringLiteral("(new line)"));
    // nextChange returns false once the caret is past the last change.
    EXPECT_TRUE(page.nextChange());
    EXPECT_EQ(editor.caret().line, 3);
    EXPECT_TRUE(page.nextChange());
    EXPECT_EQ(editor.caret().line, 6);
    EXPECT_FALSE(page.nextChange());
    EXPECT_TRUE(page.previousChange());
    EXPECT_EQ(editor.caret().line, 3);

    page.beforeBox()->setChecked(false);
    EXPECT_FALSE(page.canvas()->picture().showBefore);

    // Another program loaded: the before path no longer belongs to it.
    editor.setNcTestFileName(QStringLiteral("other.nc"));
    page.refresh();
    EXPECT_EQ(page.beforeToolpath(), nullptr);
    // The list taken before the run is a value copy, so it still holds the nine original lines.
    EXPECT_EQ(before.size(), 9);
}

TEST_F(PlotPageTest, TheRuleForNumbersWithoutAPointRereadsTheProgram)
{
    EXPECT_EQ(page.toolpath().moves[2].end.x, 40);
    auto* box = page.findChild<QComboBox*>(QStringLiteral("PlotNumbers"));
    ASSERT_NE(box, nullptr);
    int signalled = 0;
    QObject::connect(&page, &PlotPage::numbersWithoutPointChanged, [&] { ++signalled; });
    // Index 1 reads X40 as 0.04 and emits numbersWithoutPointChanged exactly once.
    box->setCurrentIndex(1);
    EXPECT_EQ(signalled, 1);
    EXPECT_DOUBLE_EQ(page.toolpath().moves[2].end.x, 0.04);
    // Setting the rule in code moves the combo back to index 0 and rereads the program, so X40 is
    // 40 again.
    page.setNumbersWithoutPoint(tw::motion::NumbersWithoutPoint::WholeUnits);
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(page.toolpath().moves[2].end.x, 40);
}

} // namespace
} // namespace tw::app
