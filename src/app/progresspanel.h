// The progress of long work in the main window's status bar: the task's name, a bar
// and a Cancel button. It stays hidden until the work has taken longer than half a
// second, so short loads and saves show nothing.
//
// Work that may be stopped (a load or save from the menu) runs with the window's
// events processed between its steps, so the window repaints and Cancel (or Escape)
// can be pressed; every other mouse click, key press and close request is dropped
// meanwhile, so nothing changes the program under the work. Other work (a range
// operation inside a script statement) is only painted: no event is handled in the
// middle of a statement, and it shows no Cancel button.
#pragma once

#include "nc/progress.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tw::app {

class ProgressPanel : public QWidget, public tw::Progress {
    Q_OBJECT

public:
    explicit ProgressPanel(QWidget* parent = nullptr);
    ~ProgressPanel() override;

    // How long work runs before the panel shows (500 ms), and the clock that measures
    // it in milliseconds: tests set both.
    void setShowDelay(int milliseconds) { mShowDelay = milliseconds; }
    void setClock(std::function<qint64()> clock) { mClock = std::move(clock); }

    // A widget beside the panel that makes room for it while it shows (the status
    // text, in the main window) and comes back when the work ends.
    void setStandIn(QWidget* widget) { mStandIn = widget; }

    QLabel* taskLabel() const { return mLabel; }
    QProgressBar* bar() const { return mBar; }
    QPushButton* cancelButton() const { return mCancel; }

    // Asks the work shown to stop (Cancel, Escape); stoppable work stops at its next
    // step.
    void requestStop() { mStopRequested = true; }

signals:
    // The panel appeared for a task, and its bar moved to [permille] of the task.
    void appeared();
    void moved(int permille);

protected:
    void started(const QString& task, bool stoppable) override;
    bool reached(double fraction) override;
    void finished() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appear();
    // Lets the window show the panel's state: events processed for stoppable work,
    // only a repaint for other work.
    void refresh();

    QLabel* mLabel = nullptr;
    QProgressBar* mBar = nullptr;
    QPushButton* mCancel = nullptr;
    QWidget* mStandIn = nullptr;
    bool mStandInWasVisible = false;
    std::function<qint64()> mClock;
    QElapsedTimer mElapsed;
    int mShowDelay = 500;
    qint64 mStartedAt = 0;
    qint64 mRefreshedAt = 0;
    bool mStoppable = false;
    bool mShown = false;
    bool mStopRequested = false;
};

} // namespace tw::app
