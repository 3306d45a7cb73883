// The warnings of a run under the NC program: one entry per kind with its count, an
// entry per line that jumps to that line, the count in the status bar, and an empty,
// hidden list after a run without warnings.
#include "mainformfixture.h"

#include "app/nceditor.h"
#include "app/warninglist.h"
#include "nc/bufferops.h"

#include <QLabel>
#include <QTest>
#include <QTreeWidget>

namespace tw::app::testing {
namespace {

TEST_F(MainFormTest, ARunListsItsWarningsUnderTheNcProgramAndAClickGoesToTheLine)
{
    // A lower-case line, a line of parameters, a move without Y in absolute mode.
    newMainUnit(QStringLiteral(
        "begin\n"
        "  SetLine(1, 'g1 x1 y2');\n"
        "  SetLine(2, 'G1 X#41 Y#42');\n"
        "  SetLine(3, 'G1 X10');\n"
        "  SetLine(4, 'G1 X1 Y0');\n"
        "  SelectLines(1, 4);\n"
        "  Rotate(90);\n"
        "  GotoLine(4);\n"
        "end.\n"));
    WarningList* list = form().warningList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isHidden());
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_EQ(form().IDEEngine1().lastError(), QString());
    // The parameters are left alone, the other lines turned.
    EXPECT_EQ(ncLines().mid(0, 4), (QStringList{"g1 x1 y2", "G1 X#41 Y#42", "G1 X0.0Y10.0", "G1 X0.0 Y1.0"}));

    EXPECT_FALSE(list->isHidden());
    QStringList groups;
    for (int k = 0; k < list->topLevelItemCount(); ++k)
        groups << list->topLevelItem(k)->text(0);
    EXPECT_EQ(groups, (QStringList{"lower-case address (1)", "value not a number (1)",
                                   "missing X or Y in absolute mode (1)"}));
    QTreeWidgetItem* parameters = list->topLevelItem(1)->child(0);
    ASSERT_NE(parameters, nullptr);
    EXPECT_EQ(parameters->text(0), QStringLiteral("Line 2: X#41 (Rotate left the line unchanged)"));
    EXPECT_EQ(list->topLevelItem(2)->child(0)->text(0), QStringLiteral("Line 3: no Y: Rotate took Y as 0"));
    EXPECT_EQ(form().warningCountPanel()->text(), QStringLiteral("3 warnings: see the list under the NC program"));
    EXPECT_FALSE(form().warningCountPanel()->isHidden());

    // A click on a line's entry puts the caret on that line; a kind's entry does not move it.
    EXPECT_EQ(CurrentLineNum(*form().Memo1()), 4);
    list->scrollToItem(list->topLevelItem(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    EXPECT_EQ(CurrentLineNum(*form().Memo1()), 4);
    list->scrollToItem(parameters);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(parameters).center());
    EXPECT_EQ(CurrentLineNum(*form().Memo1()), 2);

    // A run without warnings empties and hides the list and the count.
    newMainUnit(QStringLiteral("begin\n  GotoLine(4);\n  Rotate(90);\nend.\n"));
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_EQ(form().IDEEngine1().lastError(), QString());
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(form().warningCountPanel()->text(), QString());
}

TEST_F(MainFormTest, LineFunctionWarningsNameTheLineTheScriptRead)
{
    newMainUnit(QStringLiteral(
        "var i: Integer;\n"
        "begin\n"
        "  SetLine(2, 'g0 x5');\n"
        "  for i := 1 to 3 do\n"
        "    SetLine(i, Scale_S('X', 2, GetLine(i)));\n"
        "end.\n"));
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_EQ(form().IDEEngine1().lastError(), QString());
    WarningList* list = form().warningList();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("lower-case address (1)"));
    EXPECT_EQ(list->topLevelItem(0)->child(0)->text(0), QStringLiteral("Line 2: x5 (Scale_S)"));
    EXPECT_EQ(WarningList::lineOf(list->topLevelItem(0)->child(0)), 2);
    EXPECT_EQ(form().warningCountPanel()->text(), QStringLiteral("1 warning: see the list under the NC program"));
}

} // namespace
} // namespace tw::app::testing
