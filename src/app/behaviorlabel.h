// A label that slides into place ("Appearing"): after a short wait it shows at the right
// edge of its parent and moves left a few pixels at a time until it rests where it
// stood when the behaviour started.
#pragma once

#include <QLabel>
#include <QRect>
#include <QTimer>

namespace tw::app {

class BehaviorLabel : public QLabel {
    Q_OBJECT
public:
    // The wait before the label shows, the time between moves and the length of one
    // move.
    static constexpr int kDelayMs = 100;
    static constexpr int kStepMs = 20;
    static constexpr int kStepPixels = 3;

    explicit BehaviorLabel(QWidget* parent = nullptr);

    // Takes the label's place and size as its resting place and starts; a behaviour
    // that is running already goes on undisturbed.
    void start();
    bool isRunning() const { return mRunning; }
    QRect restingPlace() const { return mRest; }

    // Tests drive the behaviour by hand: with the clock held, the timer stays off and
    // advance() plays the steps that [ms] milliseconds hold.
    void holdClock(bool hold) { mHeld = hold; }
    void advance(int ms);

signals:
    // The label has come to rest.
    void stopped();

private:
    void step();
    void schedule(int ms);

    QTimer mTimer;
    QRect mRest;
    bool mRunning = false;
    bool mShown = false;      // the wait is over and the label is moving
    bool mHeld = false;
    int mNow = 0;             // held clock: the time since start
    int mDue = 0;             // held clock: when the next step is due
};

} // namespace tw::app
