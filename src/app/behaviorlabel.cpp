/*
 * One single-shot timer drives the slide: start records the resting geometry and schedules step,
 * and each step re-arms the timer until the label reaches rest and emits stopped. With the clock
 * held, schedule records a due time instead and advance plays the due steps.
 */
#include "app/behaviorlabel.h"

namespace tw::app {

BehaviorLabel::BehaviorLabel(QWidget* parent)
    : QLabel(parent)
{
    mTimer.setSingleShot(true);
    connect(&mTimer, &QTimer::timeout, this, &BehaviorLabel::step);
}

void BehaviorLabel::start()
{
    if (mRunning)
        return;
    mRest = geometry();
    mRunning = true;
    mShown = false;
    mNow = 0;
    schedule(kDelayMs);
}

void BehaviorLabel::schedule(int ms)
{
    if (mHeld)
        mDue = mNow + ms;
    else
        mTimer.start(ms);
}

void BehaviorLabel::advance(int ms)
{
    const int end = mNow + ms;
    while (mRunning && mHeld && mDue <= end) {
        mNow = mDue;
        step();
    }
    mNow = end;
}

void BehaviorLabel::step()
{
    if (!mRunning)
        return;
    if (!mShown) {
        mShown = true;
        const int rightEdge = parentWidget() ? parentWidget()->width() : mRest.right() + 1;
        setGeometry(rightEdge, mRest.y(), mRest.width(), mRest.height());
        show();
        schedule(kStepMs);
        return;
    }
    const int left = x() - kStepPixels;
    // Snaps to rest once less than one move remains: resting x 4, label at 9, next left 6; 6 - 4 <
    // 3, so it lands at 4.
    if (left - mRest.x() < kStepPixels) {
        setGeometry(mRest);
        mRunning = false;
        emit stopped();
        return;
    }
    setGeometry(left, mRest.y(), mRest.width(), mRest.height());
    schedule(kStepMs);
}

} // namespace tw::app
