/*
 * Draws the plot picture, lets the user pan, zoom and pick moves, and keeps the drawing in an
 * image. paintEvent renders the picture without the caret line into mImage under mImageView. Each
 * paint then draws that image shifted and scaled to the present mView and paints the caret line's
 * moves live on top. Drags and wheel turns only change mView and restart a 120 ms single-shot
 * timer, and while it runs the stale image is stretched instead of rebuilt.
 */
#include "app/plotcanvas.h"

#include "words/numfmt.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tw::app {

using namespace tw::motion;

namespace {

// How near a click must come to a move to name it, in pixels.
constexpr double kPickDistance = 6;
// The margin around a fitted picture, in pixels.
constexpr double kFitMargin = 24;

// Projects p onto the line through a and b and clamps the projection to the segment's ends. For
// a=(0,0), b=(10,0), p=(15,3), t=1.5 clamps to 1, giving the distance from (10,0), about 5.83. A
// zero-length segment gives t=0 and the distance to a.
double DistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    double t = length2 > 0 ? QPointF::dotProduct(p - a, ab) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + t * ab - p;
    return std::hypot(q.x(), q.y());
}

} // namespace

PlotCanvas::PlotCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlotCanvas"));
    setMinimumSize(120, 120);
    setMouseTracking(false);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::CrossCursor);
    mRedrawTimer = new QTimer(this);
    mRedrawTimer->setSingleShot(true);
    mRedrawTimer->setInterval(120);
    // Each restart pushes the timeout back, so the full redraw comes once the view has stayed
    // still for 120 ms.
    connect(mRedrawTimer, &QTimer::timeout, this, [this] {
        mImageCurrent = false;
        update();
    });
}

void PlotCanvas::setPaths(const Toolpath* after, const Toolpath* before)
{
    // Only the first paths set fit the view; later paths keep the user's pan and zoom.
    const bool first = mPicture.after == nullptr;
    mPicture.after = after;
    mPicture.before = before;
    if (first)
        mFitPending = true;
    redraw();
}

void PlotCanvas::setProjection(Projection projection)
{
    if (mPicture.projection == projection)
        return;
    mPicture.projection = projection;
    mFitPending = true;
    redraw();
}

void PlotCanvas::setShowBefore(bool show)
{
    mPicture.showBefore = show;
    redraw();
}

void PlotCanvas::setCaretLine(int line)
{
    if (mPicture.caretLine == line)
        return;
    mPicture.caretLine = line;
    update();   // the caret's moves are drawn over the kept image
}

void PlotCanvas::setSelection(int first, int last)
{
    if (mPicture.selectionFirst == first && mPicture.selectionLast == last)
        return;
    mPicture.selectionFirst = first;
    mPicture.selectionLast = last;
    redraw();
}

void PlotCanvas::fit()
{
    mView = ViewTransform::fit(pictureBounds(mPicture), QSizeF(size()), kFitMargin);
    mFitPending = false;
    redraw();
}

void PlotCanvas::redraw()
{
    mImageCurrent = false;
    update();
}

void PlotCanvas::redrawSoon()
{
    update();
    mRedrawTimer->start();
}

void PlotCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Until a view has been fitted, a resize just keeps the fit pending. After that the scale and
    // centre stay, and only the view size follows the widget.
    if (mFitPending || mView.size.isEmpty())
        mFitPending = true;
    else
        mView.size = QSizeF(size());
    mImageCurrent = false;
}

void PlotCanvas::paintEvent(QPaintEvent*)
{
    // The fit waits until the widget has a non-zero size to fit into.
    if (mFitPending && width() > 0 && height() > 0) {
        mView = ViewTransform::fit(pictureBounds(mPicture), QSizeF(size()), kFitMargin);
        mFitPending = false;
        mImageCurrent = false;
    }
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xfc, 0xfc, 0xfd));
    // While the redraw timer runs, the old image is reused even though stale, so a drag or wheel
    // turn costs only one scaled image draw.
    if (!mImageCurrent && !mRedrawTimer->isActive()) {
        // The picture without the caret's moves, which change with every key press.
        const qreal ratio = devicePixelRatioF();
        mImage = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        mImage.setDevicePixelRatio(ratio);
        mImage.fill(Qt::transparent);
        QPainter imagePainter(&mImage);
        PlotPicture kept = mPicture;
        kept.caretLine = -1;
        paintPicture(imagePainter, kept, mView);
        mImageView = mView;
        mImageCurrent = true;
    }
    if (!mImage.isNull()) {
        // The kept image where the present view puts it (moved or scaled while the
        // hand is on the mouse).
        const double factor = mView.scale / mImageView.scale;
        // The world point at the image's top-left corner, mapped by the present view, is where the
        // image goes now. factor is the zoom since it was drawn, e.g. 1.25 after one wheel notch.
        const QPointF topLeft = mView.map(mImageView.unmap(QPointF(0, 0)));
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.translate(topLeft);
        painter.scale(factor, factor);
        painter.drawImage(QPointF(0, 0), mImage);
        painter.restore();
    }
    if (mPicture.after && mPicture.caretLine >= 0) {
        const Toolpath& path = *mPicture.after;
        struct CaretSink : PlotSink {
            QPainter& painter;
            explicit CaretSink(QPainter& p) : painter(p) {}
            void polyline(Stroke, const QPointF* points, qsizetype count) override { painter.drawPolyline(points, int(count)); }
            void hole(Stroke, QPointF) override {}
            void label(Stroke, QPointF, const QString&) override {}
        } sink(painter);
        const StrokeStyle& style = strokeStyle(Stroke::Caret);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(style.colour, style.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The caret line's moves run from its first move up to the first move of the next line.
        // They are drawn through the sink's polylines with the Caret stroke.
        traceMoves(path, path.firstMoveFrom(mPicture.caretLine), path.firstMoveFrom(mPicture.caretLine + 1),
                   mPicture.projection, mView, Stroke::Caret, Stroke::Caret, sink);
        for (const Hole& hole : path.holes) {
            if (hole.line == mPicture.caretLine)
                painter.drawEllipse(mView.map(project({hole.x, hole.y, hole.bottom}, mPicture.projection)), 5, 5);
        }
    }
    drawScaleBar(painter);
}

void PlotCanvas::drawScaleBar(QPainter& painter) const
{
    if (!mPicture.after || mView.scale <= 0)
        return;
    // A bar of a round length (1, 2 or 5 times a power of ten) near 100 pixels long.
    const double wanted = 100 / mView.scale;
    // At 3 pixels per unit, wanted is 33.3 and power is 10. Of 20, 50 and 100 only 20 fits, so the
    // bar is 20 units and 60 pixels long.
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    double length = power;
    for (const double step : {2.0, 5.0, 10.0}) {
        if (power * step <= wanted)
            length = power * step;
    }
    const double pixels = length * mView.scale;
    // The bar sits 16 pixels in from the bottom-right corner, with 5-pixel ticks at both ends and
    // its length centred above it.
    const QPointF right(width() - 16, height() - 16);
    const QPointF left = right - QPointF(pixels, 0);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(0x50, 0x5a, 0x66), 1));
    painter.drawLine(left, right);
    painter.drawLine(left, left - QPointF(0, 5));
    painter.drawLine(right, right - QPointF(0, 5));
    const QString unit = mPicture.after->units == Units::Inch ? QStringLiteral(" in")
                         : mPicture.after->units == Units::Millimetre ? QStringLiteral(" mm") : QString();
    painter.drawText(QRectF(left.x() - 40, left.y() - 22, pixels + 80, 16), Qt::AlignCenter,
                     FormatNumber(length) + unit);
}

int PlotCanvas::lineAt(QPointF point) const
{
    if (!mPicture.after)
        return -1;
    const Toolpath& path = *mPicture.after;
    const Projection projection = mPicture.projection;
    // best starts at the pick distance, so only a move strictly nearer than 6 pixels is taken; of
    // two equally near moves, the earlier one wins.
    double best = kPickDistance;
    int line = -1;
    QPointF start = mView.map(project(path.start, projection));
    for (size_t i = 0; i < path.moves.size(); ++i) {
        const Move& move = path.moves[i];
        const QPointF end = mView.map(project(move.end, projection));
        const QPointF from = start;
        // start advances before the hidden test, so a hidden move still sets where the next
        // visible move begins.
        start = end;
        if (move.hidden())
            continue;
        const QRectF box = QRectF(from, end).normalized().adjusted(-kPickDistance, -kPickDistance, kPickDistance, kPickDistance);
        if (move.kind != MoveKind::Arc) {
            if (!box.contains(point))
                continue;
            const double d = DistanceToSegment(point, from, end);
            if (d < best) {
                best = d;
                line = move.line;
            }
            continue;
        }
        const ArcWalk walk(path, i);
        // For an arc, a square of this half-width around the centre is taken as the area it can
        // reach. Clicks outside it skip the 48-chord check.
        const double reach = walk.largerRadius() * mView.scale + QLineF(from, end).length() + kPickDistance;
        const QPointF centre = mView.map(project(walk.centre(), projection));
        if (std::abs(point.x() - centre.x()) > reach || std::abs(point.y() - centre.y()) > reach)
            continue;
        constexpr int kPieces = 48;
        QPointF a = from;
        for (int k = 1; k <= kPieces; ++k) {
            const QPointF b = mView.map(project(walk.at(double(k) / kPieces), projection));
            const double d = DistanceToSegment(point, a, b);
            if (d < best) {
                best = d;
                line = move.line;
            }
            a = b;
        }
    }
    return line;
}

QPointF PlotCanvas::pointOfLine(int line) const
{
    if (!mPicture.after)
        return {};
    const Toolpath& path = *mPicture.after;
    const size_t i = path.firstMoveFrom(line);
    if (i >= path.moves.size() || path.moves[i].line != line)
        return {};
    // The middle of the move, where no other move ends.
    const QPointF a = mView.map(project(path.startOf(i), mPicture.projection));
    // An arc is marked at its halfway point along the curve, and a straight move at the middle of
    // its chord.
    const QPointF b = mView.map(project(path.moves[i].arc >= 0 ? pointOnArc(path, i, 0.5) : path.moves[i].end,
                                        mPicture.projection));
    return path.moves[i].arc >= 0 ? b : (a + b) / 2;
}

void PlotCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton)
        return QWidget::mousePressEvent(event);
    mDragging = true;
    mMoved = false;
    mPressPoint = event->position();
    mPressCentre = mView.centre;
}

void PlotCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!mDragging)
        return;
    const QPointF delta = event->position() - mPressPoint;
    // A press must move 4 pixels (x plus y) before it counts as a drag, so a slightly shaky click
    // still picks a move.
    if (!mMoved && std::abs(delta.x()) + std::abs(delta.y()) < 4)
        return;
    mMoved = true;
    setCursor(Qt::ClosedHandCursor);
    // The y part is negated because widget y grows downward. Dragging 30 pixels right at scale 2
    // moves the centre 15 units left.
    mView.centre = mPressCentre - QPointF(delta.x(), -delta.y()) / mView.scale;
    redrawSoon();
}

void PlotCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!mDragging)
        return;
    mDragging = false;
    setCursor(Qt::CrossCursor);
    if (mMoved) {
        // After a drag, the timer is stopped and the image is rebuilt at once, and the drag never
        // also counts as a click.
        mRedrawTimer->stop();
        redraw();
        return;
    }
    // Only a left click without movement picks a move; a middle click without movement does
    // nothing.
    if (event->button() == Qt::LeftButton) {
        const int line = lineAt(event->position());
        if (line >= 0)
            emit lineClicked(line, event->modifiers() & Qt::ShiftModifier);
    }
}

void PlotCanvas::mouseDoubleClickEvent(QMouseEvent*)
{
    fit();
}

void PlotCanvas::wheelEvent(QWheelEvent* event)
{
    // A standard notch is 120 units, so steps is ±1 per notch and fractional for finer devices.
    // Each step scales by 1.25, and two notches back divide by 1.5625.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    // The point under the mouse stays where it is.
    const QPointF at = event->position();
    const QPointF world = mView.unmap(at);
    mView.scale = std::clamp(mView.scale * std::pow(1.25, steps), 1e-9, 1e12);
    const QPointF moved = mView.map(world);
    // The world point under the mouse landed at moved under the new scale; shifting the centre by
    // the difference (y flipped) puts it back under the mouse.
    mView.centre += QPointF(moved.x() - at.x(), at.y() - moved.y()) / mView.scale;
    redrawSoon();
}

} // namespace tw::app
