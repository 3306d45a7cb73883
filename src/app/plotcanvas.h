// The drawing of the Plot page: a toolpath (and the one before the last run, faint)
// in one view, with pan (drag), zoom (wheel), fit (double click), and a click on a
// move naming its line. The picture is drawn once into an image and kept: a drag
// moves the kept image and a wheel turn scales it, and the picture is drawn anew
// when the hand rests, so a program of a million lines pans and zooms smoothly.
#pragma once

#include "motion/plotpicture.h"

#include <QImage>
#include <QWidget>

class QTimer;

namespace tw::app {

class PlotCanvas : public QWidget {
    Q_OBJECT

public:
    explicit PlotCanvas(QWidget* parent = nullptr);

    // What to draw. The toolpaths are not owned and must stay until replaced.
    void setPaths(const tw::motion::Toolpath* after, const tw::motion::Toolpath* before);
    void setProjection(tw::motion::Projection projection);
    void setShowBefore(bool show);
    // The highlighted lines (0-based; -1 for none).
    void setCaretLine(int line);
    void setSelection(int first, int last);
    const tw::motion::PlotPicture& picture() const { return mPicture; }

    // Shows the whole picture.
    void fit();
    const tw::motion::ViewTransform& view() const { return mView; }
    // The line of the drawn move nearest to [point] (widget pixels) within a few
    // pixels, or -1.
    int lineAt(QPointF point) const;
    // The widget point where the move of [line] ends, for tests; null without one.
    QPointF pointOfLine(int line) const;

signals:
    // A click on a move of [line]; [extend] with Shift held.
    void lineClicked(int line, bool extend);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void redraw();
    void redrawSoon();
    void drawScaleBar(QPainter& painter) const;

    tw::motion::PlotPicture mPicture;
    tw::motion::ViewTransform mView;
    bool mFitPending = true;
    // The kept image, the transform it was drawn with, and whether it is current.
    QImage mImage;
    tw::motion::ViewTransform mImageView;
    bool mImageCurrent = false;
    QTimer* mRedrawTimer = nullptr;
    bool mDragging = false;
    QPointF mPressPoint;
    QPointF mPressCentre;
    bool mMoved = false;
};

} // namespace tw::app
