// tapewright: the workbench window.
//
//   tapewright [--nc FILE] [PROJECT.ssproj | UNIT.psc | UNIT.bsc ...]
// opens the NC test file and the scripts given, as Load NC, Open Project and Open Unit
// would.
//
// TAPEWRIGHT_QUIT_AFTER_SHOW=1 makes the program print the time from its start to the
// first paint of the main window (in milliseconds, on standard output) and quit: the
// start-up benchmark uses it.
#include "app/errorreport.h"
#include "app/mainform.h"
#include "app/startup.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Calls its action once, at the first paint event of the widget it filters.
class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(std::function<void()> action) : mAction(std::move(action)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && mAction) {
            auto action = std::move(mAction);
            mAction = nullptr;
            action();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> mAction;
};

} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    tw::app::TapewrightApplication app(argc, argv);
    tw::app::Workbench workbench;
    tw::app::TMainForm& window = workbench.mainForm();

    const QStringList args = QCoreApplication::arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == u"--nc" && i + 1 < args.size())
            window.loadNcTestFile(args.at(++i));
        else if (args.at(i) == u"--help" || args.at(i) == u"-h") {
            std::printf("usage: tapewright [--nc FILE] [PROJECT.ssproj | UNIT.psc | UNIT.bsc ...]\n");
            return 0;
        } else
            window.openScript(args.at(i));
    }

    window.show();
    if (qEnvironmentVariableIntValue("TAPEWRIGHT_QUIT_AFTER_SHOW") == 1) {
        // The window counts as shown when it has painted itself for the first time.
        auto* firstPaint = new FirstPaintProbe([&] {
            std::printf("shown after %.1f ms\n", clock.nsecsElapsed() / 1e6);
            std::fflush(stdout);
            QTimer::singleShot(0, &app, &QApplication::quit);
        });
        window.installEventFilter(firstPaint);
    }
    return app.exec();
}
