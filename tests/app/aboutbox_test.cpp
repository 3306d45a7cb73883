// The About box: the sliding labels under a held clock, the panels' sizes and places,
// the replay on activation, and closing.
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/aboutbox.h"
#include "app/behaviorlabel.h"
#include "app/starfield.h"

using namespace tw::app;

namespace {

AppData dataNamed(const QString& product)
{
    AppData data;
    data.ProductName = product;
    data.CompanyName = QStringLiteral("Norvane Software");
    data.TrademarkLine = QStringLiteral("TM");
    data.FileVersion = QStringLiteral("1.2.3.4");
    return data;
}

struct AboutFixture {
    TAboutBox box;
    explicit AboutFixture(const QString& product = QStringLiteral("Tapewright"))
    {
        box.setShownData(dataNamed(product));
        box.JvBehaviorLabel1->holdClock(true);
        box.JvBehaviorLabel2->holdClock(true);
        // Not shown: the window system's own activations would come at times the test
        // does not choose. Visibility is read as the labels' own hidden flag.
    }
    void activate()
    {
        QEvent activation(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&box, &activation);
    }
    // Plays the first label to its rest; the second label has then started.
    void finishFirst()
    {
        box.JvBehaviorLabel1->advance(60000);
    }
};

} // namespace

TEST(AboutBox, HasItsPanelsLabelsAndButton)
{
    AboutFixture fx;
    EXPECT_EQ(fx.box.windowTitle(), QStringLiteral("AboutBox"));
    EXPECT_EQ(fx.box.size(), QSize(269, 218));
    EXPECT_EQ(fx.box.JvStarfield1->geometry(), QRect(0, 0, 269, 218));
    EXPECT_EQ(fx.box.Panel2->geometry(), QRect(83, 104, 97, 52));
    EXPECT_EQ(fx.box.JvBehaviorLabel1->parentWidget(), fx.box.Panel1);
    EXPECT_EQ(fx.box.JvBehaviorLabel2->parentWidget(), fx.box.Panel2);
    EXPECT_EQ(fx.box.BitBtn1->geometry(), QRect(97, 174, 75, 25));
    EXPECT_TRUE(fx.box.BitBtn1->isDefault());
    EXPECT_TRUE(fx.box.JvBehaviorLabel1->isHidden());
    EXPECT_TRUE(fx.box.JvBehaviorLabel2->isHidden());
}

TEST(AboutBox, FirstLabelSlidesInThenTheSecond)
{
    AboutFixture fx;
    BehaviorLabel* first = fx.box.JvBehaviorLabel1;
    BehaviorLabel* second = fx.box.JvBehaviorLabel2;
    fx.activate();
    EXPECT_TRUE(fx.box.JvStarfield1->isRunning());
    EXPECT_EQ(first->text(), QStringLiteral("Tapewright\nBy Norvane Software\nTM"));
    EXPECT_EQ(first->restingPlace().topLeft(), QPoint(4, 0));

    first->advance(99);
    EXPECT_TRUE(first->isHidden());
    first->advance(1);
    EXPECT_FALSE(first->isHidden());
    EXPECT_EQ(first->pos(), QPoint(fx.box.Panel1->width(), 0));
    EXPECT_EQ(first->width(), first->restingPlace().width());
    // Three pixels every 20 ms.
    first->advance(19);
    EXPECT_EQ(first->x(), fx.box.Panel1->width());
    first->advance(1);
    EXPECT_EQ(first->x(), fx.box.Panel1->width() - 3);
    first->advance(40);
    EXPECT_EQ(first->x(), fx.box.Panel1->width() - 9);
    EXPECT_TRUE(second->text().isEmpty());

    // Steps until less than three pixels are left, then the rest.
    const int steps = (fx.box.Panel1->width() - 4 - 3) / 3 + 1;
    first->advance(20 * (steps - 3) - 1);
    EXPECT_TRUE(first->isRunning());
    EXPECT_GT(first->x(), 4);
    first->advance(1);
    EXPECT_FALSE(first->isRunning());
    EXPECT_EQ(first->pos(), QPoint(4, 0));

    EXPECT_EQ(second->text(), QStringLiteral("Ver. 1.2.3.4\n") + makerWebAddress());
    EXPECT_TRUE(second->isHidden());
    second->advance(100);
    EXPECT_FALSE(second->isHidden());
    EXPECT_EQ(second->pos(), QPoint(fx.box.Panel2->width(), 0));
    second->advance(60000);
    EXPECT_EQ(second->pos(), QPoint(8, 0));
    EXPECT_FALSE(second->isRunning());
}

TEST(AboutBox, PanelsFitTheLabelsAndStayCentred)
{
    int previousWidth = 0;
    for (const QString& product : {QStringLiteral("TW"), QStringLiteral("Tapewright Workbench"),
                                   QStringLiteral("Tapewright Workbench for Distributed Numerical Control")}) {
        AboutFixture fx(product);
        fx.activate();
        const int w1 = fx.box.JvBehaviorLabel1->width();
        EXPECT_GT(w1, previousWidth) << product.toStdString();
        previousWidth = w1;
        EXPECT_EQ(fx.box.Panel1->width(), w1 + 5);
        EXPECT_EQ(fx.box.Panel1->x(), 269 / 2 - w1 / 2);
        EXPECT_EQ(fx.box.Panel1->y(), 28);
        // A text too wide for the box wraps inside it rather than running off both sides.
        EXPECT_LE(w1, 269 - 10);
        EXPECT_GE(fx.box.Panel1->height(), fx.box.JvBehaviorLabel1->height());

        fx.finishFirst();
        const int w2 = fx.box.JvBehaviorLabel2->width();
        EXPECT_EQ(fx.box.Panel2->width(), w2 + 10);
        EXPECT_EQ(fx.box.Panel2->x(), 269 / 2 - w2 / 2 - 10);
        EXPECT_EQ(fx.box.Panel2->y(), 104);
    }
}

TEST(AboutBox, ActivationReplaysOnlyWhatHasEnded)
{
    AboutFixture fx;
    BehaviorLabel* first = fx.box.JvBehaviorLabel1;
    BehaviorLabel* second = fx.box.JvBehaviorLabel2;
    fx.activate();
    first->advance(160);
    const int midway = first->x();
    // A return to the box while the first label moves does not restart it.
    fx.activate();
    first->advance(20);
    EXPECT_EQ(first->x(), midway - 3);

    fx.finishFirst();
    second->advance(60000);
    ASSERT_FALSE(second->isHidden());
    // After both have ended, an activation hides the second label and plays both again.
    fx.activate();
    EXPECT_TRUE(second->isHidden());
    EXPECT_TRUE(second->text().isEmpty());
    EXPECT_TRUE(first->isRunning());
    first->advance(100);
    EXPECT_EQ(first->x(), fx.box.Panel1->width());
    fx.finishFirst();
    EXPECT_TRUE(second->isRunning());
    EXPECT_FALSE(second->text().isEmpty());
}

TEST(AboutBox, ClosingStopsTheStarfieldAndHidesTheTexts)
{
    AboutFixture fx;
    fx.activate();
    Starfield* stars = fx.box.JvStarfield1;
    for (int i = 0; i < 10; ++i)
        stars->step();
    EXPECT_GT(stars->starCount(), 0);
    fx.finishFirst();
    fx.box.JvBehaviorLabel2->advance(60000);
    fx.box.BitBtn1->click();
    EXPECT_EQ(fx.box.result(), QDialog::Accepted);
    EXPECT_FALSE(stars->isRunning());
    EXPECT_EQ(stars->starCount(), 0);
    EXPECT_TRUE(fx.box.JvBehaviorLabel1->isHidden());
    EXPECT_TRUE(fx.box.JvBehaviorLabel2->isHidden());
}
