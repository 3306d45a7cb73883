// The busy indicator of the toolbar: a wheel of spokes that turns while a script runs.
// A click on it is reported as clicked().
#pragma once

#include <QTimer>
#include <QWidget>

namespace tw::app {

class BusyWheel : public QWidget {
    Q_OBJECT
public:
    explicit BusyWheel(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {28, 28}; }
    // The spoke drawn brightest; advances every tick while the wheel is shown.
    int phase() const { return mPhase; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    static constexpr int kSpokes = 12;
    QTimer mTimer;
    int mPhase = 0;
};

} // namespace tw::app
