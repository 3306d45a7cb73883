/*
 * Turns a Toolpath into a flat picture. Each point is projected into one of four views and mapped
 * by a ViewTransform to pixels, and the result goes to a PlotSink as polylines, hole marks and
 * labels. tracePicture is the single route to any output: the grey "before" path first, then the
 * "after" path and its holes (thinned to one per small cell), the selection and caret lines over
 * them, and the axes last. PainterSink draws these calls with a QPainter, using plainer pens on
 * dense pictures, and SvgSink appends SVG elements whose classes are the stroke style names.
 * svgDocument and renderImage lay out the same header and two-by-two grid of panels, each fitted
 * to the picture's bounds in its own view.
 */
#include "motion/plotpicture.h"

#include "words/numfmt.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tw::motion {

namespace {

// The cosine of 30 degrees: in the isometric view the X and Y axes each run at 30 degrees to the
// horizontal.
constexpr double kCos30 = 0.86602540378443864676;

// Points closer than this to the last point of a polyline (in pixels, on both axes)
// are left out; the last one left out is kept when the polyline ends.
constexpr double kDetail = 0.5;
// Polylines are handed on in pieces of at most this many points, so no sink holds a
// whole program's worth at once.
constexpr qsizetype kPiece = 4096;
// The size of the cells in which one hole mark is drawn at most, in pixels.
constexpr int kHoleCell = 4;
// Above this many moves a picture is drawn plainly (see paintPicture).
constexpr size_t kDenseMoves = 20000;

// Joins consecutive visible moves of one stroke into one polyline and drops points within kDetail
// of the last kept one. It sends the polyline to the sink in pieces of at most kPiece points. The
// destructor flushes, so the last polyline is not lost when a tracer goes out of scope.
class Tracer {
public:
    // The clip is the view grown by 16 pixels on each side, so moves just outside the view still
    // count as showing and their lines reach the edge.
    Tracer(PlotSink& sink, const QSizeF& size) : mSink(sink), mClip(-16, -16, size.width() + 32, size.height() + 32) {}
    ~Tracer() { flush(); }

    // Continues the polyline of [stroke] from [start], or starts a new one there.
    void from(Stroke stroke, QPointF start)
    {
        // An open polyline of the same stroke is simply continued and [start] is ignored; this
        // relies on the caller giving each move's start as the previous move's end.
        if (mOpen && stroke == mStroke)
            return;
        flush();
        mStroke = stroke;
        mOpen = true;
        mPoints.push_back(start);
        mLast = start;
    }
    void to(QPointF p)
    {
        // A point within half a pixel of the last kept one on both axes is only held as pending,
        // and each new one replaces it. For example, with the last kept point at (10,10),
        // (10.3,9.8) is held; (11,10) is then kept and the held point dropped.
        if (std::abs(p.x() - mLast.x()) < kDetail && std::abs(p.y() - mLast.y()) < kDetail) {
            mPending = p;
            mHasPending = true;
            return;
        }
        mPoints.push_back(p);
        mLast = p;
        mHasPending = false;
        // A full piece is sent, and the new piece starts with its last point so that the two
        // pieces join without a gap.
        if (qsizetype(mPoints.size()) >= kPiece) {
            mSink.polyline(mStroke, mPoints.data(), qsizetype(mPoints.size()));
            mPoints.clear();
            mPoints.push_back(p);
        }
    }
    void flush()
    {
        // The held point is added so the polyline ends exactly where its last move ended.
        if (mHasPending)
            mPoints.push_back(mPending);
        // A polyline of one point draws nothing and is not sent.
        if (mPoints.size() >= 2)
            mSink.polyline(mStroke, mPoints.data(), qsizetype(mPoints.size()));
        mPoints.clear();
        mOpen = false;
        mHasPending = false;
    }
    // Whether a move within [box] may show.
    bool mayShow(const QRectF& box) const { return box.adjusted(-1, -1, 1, 1).intersects(mClip); }

private:
    PlotSink& mSink;
    QRectF mClip;
    std::vector<QPointF> mPoints;
    Stroke mStroke = Stroke::Feed;
    bool mOpen = false;
    QPointF mLast;
    QPointF mPending;
    bool mHasPending = false;
};

QRectF Bounds(QPointF a, QPointF b)
{
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

void TraceHoles(const Toolpath& path, Projection projection, const ViewTransform& view, Stroke stroke, PlotSink& sink)
{
    // Grid of kHoleCell-pixel cells, with one extra column and row for the partial cell at the far
    // edge. Example: a width of 801 gives 801/4+1 = 201 columns, and x = 800.5 falls in column
    // 200. In each cell only the first hole in path order is marked.
    const int columns = int(view.size.width()) / kHoleCell + 1;
    const int rows = int(view.size.height()) / kHoleCell + 1;
    std::vector<uint8_t> taken(size_t(columns) * size_t(rows), 0);
    for (const Hole& hole : path.holes) {
        const QPointF p = view.map(project({hole.x, hole.y, hole.bottom}, projection));
        // A hole is placed by its bottom. The negated test also drops NaN coordinates, which would
        // otherwise index outside the grid.
        if (!(p.x() >= 0 && p.y() >= 0 && p.x() < view.size.width() && p.y() < view.size.height()))
            continue;
        uint8_t& cell = taken[size_t(int(p.y()) / kHoleCell) * size_t(columns) + size_t(int(p.x()) / kHoleCell)];
        if (cell)
            continue;
        cell = 1;
        sink.hole(stroke, p);
    }
}

// One legend entry, such as "X low to high", with both numbers written by FormatNumber.
QString Extent(const char* axis, double low, double high)
{
    return QStringLiteral("%1 %2 to %3").arg(QLatin1String(axis), FormatNumber(low), FormatNumber(high));
}

} // namespace

QString projectionName(Projection projection)
{
    switch (projection) {
    case Projection::XY: return QStringLiteral("XY");
    case Projection::XZ: return QStringLiteral("XZ");
    case Projection::YZ: return QStringLiteral("YZ");
    case Projection::Iso: return QStringLiteral("Isometric");
    }
    return {};
}

// Isometric: X goes right and up, Y left and up, and Z straight up. For example, (1,0,0) maps to
// (0.866, 0.5), (0,1,0) to (-0.866, 0.5), and (0,0,1) to (0, 1).
QPointF project(const Point3& p, Projection projection)
{
    switch (projection) {
    case Projection::XY: return {p.x, p.y};
    case Projection::XZ: return {p.x, p.z};
    case Projection::YZ: return {p.y, p.z};
    case Projection::Iso: return {(p.x - p.y) * kCos30, (p.x + p.y) * 0.5 + p.z};
    }
    return {};
}

// Bits 0, 1 and 2 of the corner number pick max or min on X, Y and Z. Because the projection is
// linear, the projected box's extremes lie at its corners, so the eight corners bound the whole
// box. An empty box gives a null rectangle.
QRectF projectedBounds(const Box& box, Projection projection)
{
    if (box.empty())
        return {};
    double left = 0, right = 0, top = 0, bottom = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const Point3 p{corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                       corner & 4 ? box.max.z : box.min.z};
        const QPointF q = project(p, projection);
        if (corner == 0) {
            left = right = q.x();
            top = bottom = q.y();
        }
        left = std::min(left, q.x());
        right = std::max(right, q.x());
        top = std::min(top, q.y());
        bottom = std::max(bottom, q.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The scale fits the tighter axis. Example: bounds of 200 by 50, a size of 420 by 220 and a margin
// of 10 leave 400 by 200, so the scale is min(400/200, 200/50) = 2. Each span is floored at 1e-9,
// so a flat picture (all moves along X) gives a huge quotient on its flat axis and the minimum
// takes the other one.
ViewTransform ViewTransform::fit(const QRectF& bounds, QSizeF size, double margin)
{
    ViewTransform view;
    view.size = size;
    const double width = std::max(1.0, size.width() - 2 * margin);
    const double height = std::max(1.0, size.height() - 2 * margin);
    const double spanX = std::max(bounds.width(), 1e-9);
    const double spanY = std::max(bounds.height(), 1e-9);
    view.scale = std::min(width / spanX, height / spanY);
    // A scale that is still not finite or above 1e9 falls back to the larger span, capped at 1e9.
    if (bounds.width() <= 1e-9 && bounds.height() <= 1e-9)
        view.scale = 10;   // one point, or nothing: ten pixels to a unit
    else if (!std::isfinite(view.scale) || view.scale > 1e9)
        view.scale = std::min(width / std::max(spanX, spanY), 1e9);
    view.centre = bounds.isNull() && bounds.topLeft().isNull() ? QPointF() : bounds.center();
    return view;
}

// Styles indexed by Stroke, so the entries must stay in the order of the Stroke values. Each entry
// gives colour, width, dashed and name, and the name is also the CSS class in SVG output.
const StrokeStyle& strokeStyle(Stroke stroke)
{
    static const std::array<StrokeStyle, size_t(Stroke::Count)> kStyles = {{
        {QColor(0xc4, 0xca, 0xd2), 3.0, false, "before-feed"},
        {QColor(0xc4, 0xca, 0xd2), 1.4, true, "before-rapid"},
        {QColor(0xb0, 0xb6, 0xbe), 1.2, false, "before-hole"},
        {QColor(0x1f, 0x5f, 0xb0), 1.4, false, "feed"},
        {QColor(0xe0, 0x6c, 0x1f), 1.0, true, "rapid"},
        {QColor(0x1d, 0x7a, 0x3a), 1.4, false, "hole"},
        {QColor(0x8e, 0x3f, 0xc0), 3.0, false, "selected"},
        {QColor(0xe8, 0x1c, 0x4f), 4.0, false, "caret"},
        {QColor(0x70, 0x78, 0x84), 1.0, false, "axis"},
    }};
    return kStyles[size_t(stroke)];
}

// The union of the after path's extents and, only when shown, the before path's, projected in the
// picture's view. Empty extents add nothing, so a picture with no moves gives a null rectangle.
QRectF pictureBounds(const PlotPicture& picture)
{
    Box box;
    if (picture.after && !picture.after->extents.empty()) {
        box.add(picture.after->extents.min);
        box.add(picture.after->extents.max);
    }
    if (picture.showBefore && picture.before && !picture.before->extents.empty()) {
        box.add(picture.before->extents.min);
        box.add(picture.before->extents.max);
    }
    return projectedBounds(box, picture.projection);
}

// Traces moves from [from] up to but not including [to], with [to] clamped to the path's length.
// [start] follows every move, hidden or skipped, so the next visible move begins where the
// previous move ended.
void traceMoves(const Toolpath& path, size_t from, size_t to, Projection projection, const ViewTransform& view,
                Stroke feed, Stroke rapid, PlotSink& sink)
{
    to = std::min(to, path.moves.size());
    if (from >= to)
        return;
    Tracer tracer(sink, view.size);
    QPointF start = view.map(project(path.startOf(from), projection));
    for (size_t i = from; i < to; ++i) {
        const Move& move = path.moves[i];
        const QPointF end = view.map(project(move.end, projection));
        const QPointF begin = start;
        start = end;
        // A hidden move breaks the polyline, so no line is drawn across it.
        if (move.hidden()) {
            tracer.flush();
            continue;
        }
        const Stroke stroke = move.kind == MoveKind::Rapid ? rapid : feed;
        if (move.kind != MoveKind::Arc) {
            if (!tracer.mayShow(Bounds(begin, end))) {
                tracer.flush();
                continue;
            }
            tracer.from(stroke, begin);
            tracer.to(end);
            continue;
        }
        // An arc is tested against a square around its centre. Its half side is the larger radius
        // in pixels plus the pixel distance between the arc's ends.
        const ArcWalk walk(path, i);
        const double radius = walk.largerRadius() * view.scale;
        const QPointF centre = view.map(project(walk.centre(), projection));
        const double climb = std::abs(QLineF(begin, end).length());
        const double reach = radius + climb;
        if (!tracer.mayShow(QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach))) {
            tracer.flush();
            continue;
        }
        tracer.from(stroke, begin);
        int pieces = 1;
        // The step is the angle whose chord strays 0.33 pixel from the arc: r(1 − cos(step/2)) =
        // 0.33. For r = 100 pixels, step ≈ 0.162, so a half turn takes ceil(π/0.162) = 20 chords.
        // Pieces are clamped to 2..1000, and an arc under half a pixel in radius is drawn as one
        // straight piece.
        if (radius >= kDetail) {
            // Chords that stay within a third of a pixel of the arc.
            const double step = 2 * std::acos(std::max(-1.0, 1 - 0.33 / radius));
            pieces = int(std::clamp(std::ceil(std::abs(walk.sweep()) / step), 2.0, 1000.0));
        }
        // Interior points at the fractions k/pieces of the arc. The end is the mapped move end
        // itself, so the arc meets the next move exactly.
        for (int k = 1; k < pieces; ++k)
            tracer.to(view.map(project(walk.at(double(k) / pieces), projection)));
        tracer.to(end);
    }
}

// The order of the calls is the drawing order: the before path at the bottom, then the after path
// and its holes, the selection, and the caret on top. The selection runs from the first move of
// line selectionFirst to the first move from the line after selectionLast; the caret covers its
// line the same way.
void tracePicture(const PlotPicture& picture, const ViewTransform& view, PlotSink& sink)
{
    const Projection projection = picture.projection;
    if (picture.showBefore && picture.before) {
        const Toolpath& before = *picture.before;
        traceMoves(before, 0, before.moves.size(), projection, view, Stroke::BeforeFeed, Stroke::BeforeRapid, sink);
        TraceHoles(before, projection, view, Stroke::BeforeHole, sink);
    }
    if (picture.after) {
        const Toolpath& path = *picture.after;
        traceMoves(path, 0, path.moves.size(), projection, view, Stroke::Feed, Stroke::Rapid, sink);
        TraceHoles(path, projection, view, Stroke::Hole, sink);
        if (picture.selectionFirst >= 0 && picture.selectionLast >= picture.selectionFirst) {
            traceMoves(path, path.firstMoveFrom(picture.selectionFirst), path.firstMoveFrom(picture.selectionLast + 1),
                       projection, view, Stroke::Selected, Stroke::Selected, sink);
        }
        if (picture.caretLine >= 0) {
            traceMoves(path, path.firstMoveFrom(picture.caretLine), path.firstMoveFrom(picture.caretLine + 1),
                       projection, view, Stroke::Caret, Stroke::Caret, sink);
        }
    }
    // The axes at the origin, 28 pixels long.
    const QPointF origin = view.map(project({}, projection));
    struct Axis {
        Point3 unit;
        const char* name;
    };
    static const Axis kAxes[] = {{{1, 0, 0}, "X"}, {{0, 1, 0}, "Y"}, {{0, 0, 1}, "Z"}};
    for (const Axis& axis : kAxes) {
        const QPointF tip = project(axis.unit, projection);
        // An axis that projects to a point, such as Z in the XY view, is skipped.
        if (std::hypot(tip.x(), tip.y()) < 1e-9)
            continue;
        // The projected y is negated to give a pixel direction, as pixel rows count downward.
        // Lines are 28 pixels long and labels sit 36 pixels out.
        const QPointF direction(tip.x() / std::hypot(tip.x(), tip.y()), -tip.y() / std::hypot(tip.x(), tip.y()));
        const QPointF points[2] = {origin, origin + 28 * direction};
        sink.polyline(Stroke::Axis, points, 2);
        sink.label(Stroke::Axis, origin + 36 * direction, QString::fromLatin1(axis.name));
    }
}

namespace {

// Builds one cosmetic pen per stroke, with widths in pixels whatever the painter's transform. When
// dense, widths under 2 become 0 (one-pixel lines), caps are flat, joins mitred, and dashes
// dropped.
class PainterSink : public PlotSink {
public:
    PainterSink(QPainter& painter, bool dense) : mPainter(painter)
    {
        for (size_t i = 0; i < size_t(Stroke::Count); ++i) {
            const StrokeStyle& style = strokeStyle(Stroke(i));
            QPen pen(style.colour, dense && style.width < 2 ? 0 : style.width, Qt::SolidLine,
                     dense ? Qt::FlatCap : Qt::RoundCap, dense ? Qt::MiterJoin : Qt::RoundJoin);
            if (style.dashed && !dense)
                pen.setDashPattern({4, 3});
            pen.setCosmetic(true);
            mPens[i] = pen;
        }
    }
    void polyline(Stroke stroke, const QPointF* points, qsizetype count) override
    {
        use(stroke);
        mPainter.drawPolyline(points, int(count));
    }
    void hole(Stroke stroke, QPointF centre) override
    {
        use(stroke);
        // A hole is a circle of radius 3.5 pixels with a dot at its centre; paintPicture sets no
        // brush, so the circle is left unfilled.
        mPainter.drawEllipse(centre, 3.5, 3.5);
        mPainter.drawPoint(centre);
    }
    void label(Stroke stroke, QPointF at, const QString& text) override
    {
        use(stroke);
        const QRectF box(at.x() - 10, at.y() - 8, 20, 16);
        mPainter.drawText(box, Qt::AlignCenter, text);
    }

private:
    // Sets the pen only when the stroke changes, since runs of calls with one stroke are common.
    void use(Stroke stroke)
    {
        if (mCurrent == int(stroke))
            return;
        mCurrent = int(stroke);
        mPainter.setPen(mPens[size_t(stroke)]);
    }
    QPainter& mPainter;
    std::array<QPen, size_t(Stroke::Count)> mPens;
    int mCurrent = -1;
};

QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// Appends elements to the caller's string, with coordinates to one decimal. A label's class is its
// stroke name plus "-label", which matches the .axis-label rule in svgDocument. Its y is moved
// down 4 pixels to centre the text near the point.
class SvgSink : public PlotSink {
public:
    explicit SvgSink(QString& out) : mOut(out) {}
    void polyline(Stroke stroke, const QPointF* points, qsizetype count) override
    {
        mOut += QStringLiteral("<polyline class=\"%1\" points=\"").arg(QLatin1String(strokeStyle(stroke).name));
        for (qsizetype i = 0; i < count; ++i) {
            if (i)
                mOut += u' ';
            mOut += QString::number(points[i].x(), 'f', 1) + u',' + QString::number(points[i].y(), 'f', 1);
        }
        mOut += QStringLiteral("\"/>\n");
    }
    void hole(Stroke stroke, QPointF centre) override
    {
        mOut += QStringLiteral("<circle class=\"%1\" cx=\"%2\" cy=\"%3\" r=\"3.5\"/>\n")
                    .arg(QLatin1String(strokeStyle(stroke).name), QString::number(centre.x(), 'f', 1),
                         QString::number(centre.y(), 'f', 1));
    }
    void label(Stroke stroke, QPointF at, const QString& text) override
    {
        mOut += QStringLiteral("<text class=\"%1-label\" x=\"%2\" y=\"%3\">%4</text>\n")
                    .arg(QLatin1String(strokeStyle(stroke).name), QString::number(at.x(), 'f', 1),
                         QString::number(at.y() + 4, 'f', 1), Escaped(text));
    }

private:
    QString& mOut;
};

// A whole picture: the title and the legend in a header, then the four views in a
// grid of two by two panels, each fitted on its own.
constexpr int kHeader = 52;
constexpr int kGap = 8;
constexpr int kPanelMargin = 22;

struct Panel {
    QRect rect;
    Projection projection;
};

// Example: a size of 1000 by 700 gives panels of (1000−24)/2 = 488 by (700−52−16)/2 = 316. The
// left panels are at x = 8 and the right ones at 504; the top row is at y = 52 and the bottom row
// at 376. The order is XY and Iso on top, XZ and YZ below.
std::array<Panel, 4> Panels(QSize size)
{
    const int width = (size.width() - 3 * kGap) / 2;
    const int height = (size.height() - kHeader - 2 * kGap) / 2;
    const int left = kGap, right = 2 * kGap + width;
    const int top = kHeader, bottom = kHeader + kGap + height;
    return {{{QRect(left, top, width, height), Projection::XY},
             {QRect(right, top, width, height), Projection::Iso},
             {QRect(left, bottom, width, height), Projection::XZ},
             {QRect(right, bottom, width, height), Projection::YZ}}};
}

// [picture] is a copy, so the projection can be set to the panel's without changing the caller's
// picture.
ViewTransform PanelView(PlotPicture picture, const Panel& panel)
{
    picture.projection = panel.projection;
    return ViewTransform::fit(pictureBounds(picture), QSizeF(panel.rect.size()), kPanelMargin);
}

} // namespace

void paintPicture(QPainter& painter, const PlotPicture& picture, const ViewTransform& view)
{
    // save and restore keep the render hint and brush set here from leaking to the caller's
    // painter. The move count includes the before path only when it is shown.
    painter.save();
    // A large program is drawn without smoothing and with solid rapids: both cost
    // many times the plain line on a picture of a million moves, and such a picture
    // shows density, not the shape of one line.
    const size_t moves = (picture.after ? picture.after->moves.size() : 0) +
                         (picture.showBefore && picture.before ? picture.before->moves.size() : 0);
    const bool dense = moves > kDenseMoves;
    painter.setRenderHint(QPainter::Antialiasing, !dense);
    painter.setBrush(Qt::NoBrush);
    PainterSink sink(painter, dense);
    tracePicture(picture, view, sink);
    painter.restore();
}

QString unitName(Units units)
{
    switch (units) {
    case Units::Millimetre: return QStringLiteral("mm");
    case Units::Inch: return QStringLiteral("inch");
    case Units::Unset: break;
    }
    return QStringLiteral("not set (no G20/G21)");
}

// No after path gives no lines. Otherwise there are two lines: the units and X, Y and Z extents
// joined by four spaces, then the counts, with the word totals only when non-zero.
QStringList legendLines(const PlotPicture& picture)
{
    QStringList lines;
    if (!picture.after)
        return lines;
    const Toolpath& path = *picture.after;
    QStringList first{QStringLiteral("Units: %1").arg(unitName(path.units))};
    if (path.extents.empty()) {
        first << QStringLiteral("no moves to show");
    } else {
        const Box& box = path.extents;
        first << Extent("X", box.min.x, box.max.x) << Extent("Y", box.min.y, box.max.y)
              << Extent("Z", box.min.z, box.max.z);
    }
    lines << first.join(QStringLiteral("    "));
    QString counts = QStringLiteral("%1 moves, %2 holes").arg(path.moves.size()).arg(path.holes.size());
    if (path.unknownWords > 0)
        counts += QStringLiteral(", %1 words not followed").arg(path.unknownWords);
    if (path.malformedWords > 0)
        counts += QStringLiteral(", %1 words unreadable").arg(path.malformedWords);
    if (picture.showBefore && picture.before)
        counts += QStringLiteral("; grey: before the run");
    lines << counts;
    return lines;
}

QString svgDocument(const PlotPicture& picture, QSize size, const QString& title)
{
    QString out;
    out += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">\n")
               .arg(size.width())
               .arg(size.height());
    out += QStringLiteral("<title>%1</title>\n<style>\n").arg(Escaped(title));
    // One CSS rule per stroke class, so each SvgSink element is styled by its class alone.
    for (size_t i = 0; i < size_t(Stroke::Count); ++i) {
        const StrokeStyle& style = strokeStyle(Stroke(i));
        out += QStringLiteral(".%1{fill:none;stroke:%2;stroke-width:%3;stroke-linecap:round;stroke-linejoin:round%4}\n")
                   .arg(QLatin1String(style.name), style.colour.name(), QString::number(style.width),
                        style.dashed ? QStringLiteral(";stroke-dasharray:4 3") : QString());
    }
    out += QStringLiteral("text{font-family:sans-serif;font-size:12px;fill:#33404f}\n"
                          ".title{font-size:14px;font-weight:bold}\n"
                          ".axis-label{text-anchor:middle;fill:#707884}\n"
                          ".view{font-weight:bold;fill:#5a6573}\n"
                          ".panel{fill:#fcfcfd;stroke:#d5dae1;stroke-width:1}\n</style>\n"
                          "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");
    out += QStringLiteral("<text class=\"title\" x=\"10\" y=\"19\">%1</text>\n").arg(Escaped(title));
    const QStringList legend = legendLines(picture);
    for (qsizetype i = 0; i < legend.size(); ++i)
        out += QStringLiteral("<text x=\"10\" y=\"%1\">%2</text>\n").arg(34 + 14 * i).arg(Escaped(legend[i]));
    SvgSink sink(out);
    int number = 0;
    // Each panel is a translated group with its own clip path. [number] makes the ids panel0 to
    // panel3 distinct, so each panel clips to its own rectangle.
    for (const Panel& panel : Panels(size)) {
        const QRect& r = panel.rect;
        out += QStringLiteral("<clipPath id=\"panel%1\"><rect width=\"%2\" height=\"%3\"/></clipPath>\n"
                              "<g transform=\"translate(%4,%5)\">\n"
                              "<rect class=\"panel\" width=\"%2\" height=\"%3\"/>\n"
                              "<g clip-path=\"url(#panel%1)\">\n")
                   .arg(number++)
                   .arg(r.width())
                   .arg(r.height())
                   .arg(r.x())
                   .arg(r.y());
        // The copy carries the panel's projection, so tracePicture projects points in the same
        // view as PanelView fitted.
        PlotPicture view = picture;
        view.projection = panel.projection;
        tracePicture(view, PanelView(picture, panel), sink);
        out += QStringLiteral("</g>\n<text class=\"view\" x=\"8\" y=\"16\">%1</text>\n</g>\n")
                   .arg(projectionName(panel.projection));
    }
    out += QStringLiteral("</svg>\n");
    return out;
}

QImage renderImage(const PlotPicture& picture, QSize size, const QString& title)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QColor ink(0x33, 0x40, 0x4f);
    QFont font = painter.font();
    // Panels are drawn before the title and legend, which sit in the header above them. Each panel
    // translates and clips the painter inside save and restore, so the next panel starts from a
    // clean state.
    for (const Panel& panel : Panels(size)) {
        painter.save();
        painter.translate(panel.rect.topLeft());
        painter.setPen(QColor(0xd5, 0xda, 0xe1));
        painter.setBrush(QColor(0xfc, 0xfc, 0xfd));
        // Shrinking the outline by one pixel keeps its right and bottom edges inside the panel and
        // clip.
        painter.drawRect(QRect(QPoint(0, 0), panel.rect.size()).adjusted(0, 0, -1, -1));
        painter.setClipRect(QRect(QPoint(0, 0), panel.rect.size()));
        PlotPicture view = picture;
        view.projection = panel.projection;
        paintPicture(painter, view, PanelView(picture, panel));
        painter.setPen(QColor(0x5a, 0x65, 0x73));
        font.setPixelSize(12);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QPointF(8, 16), projectionName(panel.projection));
        painter.restore();
    }
    painter.setPen(ink);
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QPointF(10, 19), title);
    font.setPixelSize(12);
    font.setBold(false);
    painter.setFont(font);
    const QStringList legend = legendLines(picture);
    for (qsizetype i = 0; i < legend.size(); ++i)
        painter.drawText(QPointF(10, 34 + 14 * double(i)), legend[i]);
    // The painter is ended before the image is returned, so painting on the image is finished.
    painter.end();
    return image;
}

} // namespace tw::motion
