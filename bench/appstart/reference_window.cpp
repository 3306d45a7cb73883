// The reference of the start-up benchmark: a Qt main window with a menu bar, a
// toolbar, two plain text panes and a status bar, shown the same way the workbench
// is, and timed the same way (TAPEWRIGHT_QUIT_AFTER_SHOW=1 prints the time to the
// first shown window and quits).
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStatusBar>
#include <QEvent>
#include <QTimer>
#include <QToolBar>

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
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Exit"));
    window.addToolBar(QStringLiteral("Commands"))->addAction(QStringLiteral("Run"));
    auto* splitter = new QSplitter;
    splitter->addWidget(new QPlainTextEdit);
    splitter->addWidget(new QPlainTextEdit);
    window.setCentralWidget(splitter);
    window.statusBar()->showMessage(QStringLiteral("ready"));
    window.resize(804, 440);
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
