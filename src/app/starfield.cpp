#include "app/starfield.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace tw::app {

namespace {

constexpr int kStepMs = 40;
constexpr int kMaxStars = 120;
constexpr int kBornPerStep = 3;
// Each step a star moves this share of its distance, plus a little, so stars near the
// centre creep and stars near the edge race.
constexpr double kSpeedUp = 0.06;
constexpr double kMinStep = 0.4;

} // namespace

Starfield::Starfield(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("JvStarfield1"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    mTimer.setInterval(kStepMs);
    connect(&mTimer, &QTimer::timeout, this, &Starfield::step);
}

void Starfield::start()
{
    mTimer.start();
}

void Starfield::stop()
{
    mTimer.stop();
    mStars.clear();
    update();
}

void Starfield::addStar()
{
    const double angle = mRandom.generateDouble() * 2 * std::numbers::pi;
    mStars.append({QPointF(std::cos(angle), std::sin(angle)), mRandom.generateDouble() * 12.0});
}

void Starfield::step()
{
    const double reach = std::hypot(width(), height()) / 2;
    for (Star& star : mStars)
        star.distance += star.distance * kSpeedUp + kMinStep;
    mStars.removeIf([reach](const Star& star) { return star.distance > reach; });
    for (int i = 0; i < kBornPerStep && mStars.size() < kMaxStars; ++i)
        addStar();
    update();
}

void Starfield::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QPointF centre(width() / 2.0, height() / 2.0);
    const double reach = std::hypot(width(), height()) / 2;
    for (const Star& star : mStars) {
        const double near = std::min(1.0, star.distance / reach);
        const int grey = 70 + int(185 * near);
        const double size = near > 0.6 ? 2.0 : 1.0;
        painter.fillRect(QRectF(centre + star.direction * star.distance, QSizeF(size, size)),
                         QColor(grey, grey, grey));
    }
}

} // namespace tw::app
