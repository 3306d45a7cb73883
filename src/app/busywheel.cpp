/*
 * Draws twelve spokes, each fainter the further it lags behind mPhase. A repeating timer advances
 * mPhase and repaints; showEvent starts it and hideEvent stops it, so a hidden wheel costs
 * nothing. A left-button release inside the widget emits clicked only while the wheel is enabled.
 */
#include "app/busywheel.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tw::app {

BusyWheel::BusyWheel(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    // 80 ms a spoke: one turn a second, calm enough not to distract.
    mTimer.setInterval(80);
    connect(&mTimer, &QTimer::timeout, this, [this] {
        // The modulo wraps the phase from 11 back to 0.
        mPhase = (mPhase + 1) % kSpokes;
        update();
    });
}

void BusyWheel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double outer = std::min(width(), height()) / 2.0 - 2;
    const double inner = outer * 0.45;
    QColor base = isEnabled() ? QColor(30, 90, 170) : palette().color(QPalette::Disabled, QPalette::WindowText);
    for (int i = 0; i < kSpokes; ++i) {
        // The brightest spoke is the current phase; the others fade behind it.
        const int age = (mPhase - i + kSpokes) % kSpokes;
        QColor c = base;
        // Age 0 is fully opaque, and the oldest spoke, age 11, gets 1 - 0.8 = 0.2.
        c.setAlphaF(1.0 - 0.8 * age / double(kSpokes - 1));
        p.setPen(QPen(c, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Angle 0 points right; as y grows downward, higher spokes follow clockwise.
        const double angle = 2 * M_PI * i / kSpokes;
        const QPointF dir(std::cos(angle), std::sin(angle));
        p.drawLine(centre + dir * inner, centre + dir * outer);
    }
}

void BusyWheel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

void BusyWheel::showEvent(QShowEvent* event)
{
    mTimer.start();
    QWidget::showEvent(event);
}

void BusyWheel::hideEvent(QHideEvent* event)
{
    mTimer.stop();
    QWidget::hideEvent(event);
}

} // namespace tw::app
