// The Plot page in the main window: a script run leaves the program as it was before
// the run drawn beneath, and the lines the run changed.
#include "mainformfixture.h"

#include "app/nceditor.h"
#include "app/plotcanvas.h"
#include "app/plotpage.h"
#include "motion/motionreader.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>

namespace tw::app::testing {
namespace {

TEST_F(MainFormTest, ThePlotPageSitsBesideTheNcCodeAndShowsThePathBeforeARun)
{
    QTabWidget* pager = form().AdvOfficePager1();
    ASSERT_NE(form().plotPage(), nullptr);
    EXPECT_GE(pager->indexOf(form().plotPage()), 0);
    form().show();
    pager->setCurrentWidget(form().plotPage());
    QCoreApplication::processEvents();
    const QStringList before = ncLines();
    const tw::motion::Toolpath expectedBefore = tw::motion::readToolpath(before);
    ASSERT_FALSE(expectedBefore.moves.empty());

    newMainUnit(QStringLiteral("begin SelectAll; Offset('X', 1); end.\n"));
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    ASSERT_EQ(form().IDEEngine1().lastError(), QString());

    PlotPage* page = form().plotPage();
    ASSERT_TRUE(page->isVisible());
    ASSERT_GT(form().Memo1()->lineCount(), 0);
    const tw::motion::Toolpath* drawnBefore = page->beforeToolpath();
    ASSERT_NE(drawnBefore, nullptr);
    ASSERT_EQ(drawnBefore->moves.size(), expectedBefore.moves.size());
    for (size_t i = 0; i < expectedBefore.moves.size(); ++i) {
        EXPECT_EQ(drawnBefore->moves[i].end, expectedBefore.moves[i].end) << i;
        EXPECT_EQ(drawnBefore->moves[i].line, expectedBefore.moves[i].line) << i;
    }
    EXPECT_EQ(page->canvas()->picture().before, drawnBefore);
    // After the run the path is the one of the offset program.
    const tw::motion::Toolpath after = tw::motion::readToolpath(ncLines());
    ASSERT_EQ(page->toolpath().moves.size(), after.moves.size());
    EXPECT_EQ(page->toolpath().extents.min.x, after.extents.min.x);
    EXPECT_NE(page->toolpath().extents.min.x, expectedBefore.extents.min.x);
    int changed = 0;
    for (int i = 0; i < before.size(); ++i)
        changed += before[i] != ncLines()[i];
    EXPECT_GT(changed, 0);
    EXPECT_EQ(page->changesLabel()->text(), QStringLiteral("%1 lines changed").arg(changed));
    // The page reads the program only while it is shown; hidden, it waits.
    pager->setCurrentIndex(0);
    form().Memo1()->replaceAllLines({QStringLiteral("G90 G00 X0 Y0 Z0"), QStringLiteral("G01 X5")});
    page->refresh();
    EXPECT_EQ(page->toolpath().moves.size(), after.moves.size());
    pager->setCurrentWidget(page);
    EXPECT_EQ(page->toolpath().moves.size(), 2u);
}

} // namespace
} // namespace tw::app::testing
