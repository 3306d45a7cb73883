// The application-wide error report under the workbench's own application object: an
// exception that escapes an event handler is reported and the program goes on.
#include "app/errorreport.h"
#include "words/operror.h"

#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace tw::app {
namespace {

// Throws from its event handler whatever it was told to.
class Thrower : public QObject {
public:
    std::function<void()> toThrow;
    int handled = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            ++handled;
            toThrow();
            return true;
        }
        return QObject::event(e);
    }
};

TEST(ErrorReportTest, AnExceptionEscapingAnEventHandlerIsReportedAndTheLoopGoesOn)
{
    QStringList reports;
    ErrorReport::setPresenter([&](const QString& context, const QString& message) { reports << context + message; });
    Thrower thrower;
    struct Case {
        std::function<void()> toThrow;
        QString expected;
    };
    const Case cases[] = {
        {[] { throw tw::OpError(QStringLiteral("Cannot open file \"x.nc\". No such file")); },
         QStringLiteral("Cannot open file \"x.nc\". No such file")},
        {[] { throw std::runtime_error("disk full"); }, QStringLiteral("disk full")},
        {[] { throw 42; }, QStringLiteral("An unknown error occurred.")},
    };
    for (const Case& c : cases) {
        thrower.toThrow = c.toThrow;
        QEvent event(QEvent::User);
        EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
        ASSERT_FALSE(reports.isEmpty());
        EXPECT_EQ(reports.last(), c.expected);
    }
    // Posted events go through the event loop, which keeps running afterwards.
    thrower.toThrow = [] { throw std::runtime_error("from the loop"); };
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    bool loopWentOn = false;
    QTimer::singleShot(20, [&] {
        loopWentOn = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_TRUE(loopWentOn);
    EXPECT_EQ(reports.last(), QStringLiteral("from the loop"));
    EXPECT_EQ(thrower.handled, 4);
    ErrorReport::setPresenter({});
}

} // namespace
} // namespace tw::app

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tw::app::TapewrightApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
