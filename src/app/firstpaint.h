// The start-up measurement shared by the workbench and the benchmark's bare reference
// window: with TAPEWRIGHT_QUIT_AFTER_SHOW=1 in the environment, the program prints how
// long it took until the window painted itself for the first time, and quits.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace tw::app {

// Prints the elapsed time once, at the first paint event of the widget it filters, and
// asks the application to quit.
class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(const QElapsedTimer& clock, QObject* parent = nullptr)
        : QObject(parent), mClock(clock) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !mDone) {
            mDone = true;
            std::printf("shown after %.1f ms\n", mClock.nsecsElapsed() / 1e6);
            std::fflush(stdout);
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer& mClock;
    bool mDone = false;
};

// Installs the probe on [window] when the environment asks for the measurement.
inline void QuitAfterFirstPaintIfAsked(QWidget& window, const QElapsedTimer& clock)
{
    if (qEnvironmentVariableIntValue("TAPEWRIGHT_QUIT_AFTER_SHOW") == 1)
        window.installEventFilter(new FirstPaintProbe(clock, &window));
}

} // namespace tw::app
