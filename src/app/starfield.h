// An animated starfield on black: stars are born near the centre and drift outward,
// faster and brighter as they go, until they leave the widget.
#pragma once

#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>

namespace tw::app {

class Starfield : public QWidget {
    Q_OBJECT
public:
    explicit Starfield(QWidget* parent = nullptr);

    // Starts the drift; the field fills up from the centre.
    void start();
    // Stops the drift and clears the field, so the next start begins empty.
    void stop();
    bool isRunning() const { return mTimer.isActive(); }
    qsizetype starCount() const { return mStars.size(); }
    // One step of the drift (the timer's work).
    void step();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Star {
        QPointF direction;  // unit vector away from the centre
        double distance;    // from the centre, in pixels
    };
    void addStar();

    QList<Star> mStars;
    QTimer mTimer;
    QRandomGenerator mRandom{0x5eed};
};

} // namespace tw::app
