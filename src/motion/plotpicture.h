// The picture of a toolpath: a projection of the moves onto a plane, traced as
// polylines at the detail the screen can show, for the Plot page of the window and
// for the pictures that tapewright-run writes. One tracing, several ends: a QPainter
// (the page, PNG files) and SVG text.
//
// Level of detail: a polyline gets a new point only when it is at least a fraction of
// a pixel from the last, arcs get as many chords as their size on the screen needs,
// moves wholly outside the view are left out, and hole marks that would fall on a
// mark already drawn are skipped. So a program of a million lines is traced in the
// time of one pass over its moves, and drawn as a few thousand points.
#pragma once

#include "motion/toolpath.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

class QImage;
class QPainter;

namespace tw::motion {

// The views: the three planes (the first axis to the right, the second up) and an
// isometric view from the X+ Y- Z+ side.
enum class Projection : uint8_t { XY, XZ, YZ, Iso };
QString projectionName(Projection projection);
QPointF project(const Point3& p, Projection projection);
// The projection of a box: the bounds of its eight corners.
QRectF projectedBounds(const Box& box, Projection projection);

// From the plane of a view to the pixels of a picture: [scale] pixels to a unit,
// [centre] of the plane at the middle of [size], the second axis up.
struct ViewTransform {
    double scale = 1;
    QPointF centre;
    QSizeF size;
    QPointF map(QPointF world) const
    {
        return {(world.x() - centre.x()) * scale + size.width() / 2, size.height() / 2 - (world.y() - centre.y()) * scale};
    }
    QPointF unmap(QPointF screen) const
    {
        return {(screen.x() - size.width() / 2) / scale + centre.x(), (size.height() / 2 - screen.y()) / scale + centre.y()};
    }
    // The transform that shows [bounds] whole in [size] with [margin] pixels around.
    static ViewTransform fit(const QRectF& bounds, QSizeF size, double margin);
};

// What a line of the picture stands for; each has one style (strokeStyle).
enum class Stroke : uint8_t { BeforeFeed, BeforeRapid, BeforeHole, Feed, Rapid, Hole, Selected, Caret, Axis, Count };
struct StrokeStyle {
    QColor colour;
    double width;
    bool dashed;
    const char* name;   // the class name in SVG
};
const StrokeStyle& strokeStyle(Stroke stroke);

// The receiver of a traced picture.
class PlotSink {
public:
    virtual ~PlotSink() = default;
    virtual void polyline(Stroke stroke, const QPointF* points, qsizetype count) = 0;
    virtual void hole(Stroke stroke, QPointF centre) = 0;
    virtual void label(Stroke stroke, QPointF at, const QString& text) = 0;
};

// Everything one picture shows.
struct PlotPicture {
    const Toolpath* after = nullptr;
    const Toolpath* before = nullptr;   // drawn faint beneath, when showBefore
    bool showBefore = true;
    Projection projection = Projection::XY;
    int caretLine = -1;                 // 0-based; its moves drawn highlighted
    int selectionFirst = -1;            // 0-based, inclusive; the selected lines' moves
    int selectionLast = -1;
};

// The bounds of the picture's paths in the plane of its view.
QRectF pictureBounds(const PlotPicture& picture);

// Traces moves [from, to) of [path].
void traceMoves(const Toolpath& path, size_t from, size_t to, Projection projection, const ViewTransform& view,
                Stroke feed, Stroke rapid, PlotSink& sink);
// Traces the whole picture, bottom to top: the before path, the path, the selected
// lines, the caret's line, the hole marks and the axes at the origin.
void tracePicture(const PlotPicture& picture, const ViewTransform& view, PlotSink& sink);

// Paints the traced picture with [painter] (antialiased, on what is there).
void paintPicture(QPainter& painter, const PlotPicture& picture, const ViewTransform& view);

// The lines that say what the picture shows: the unit and the extents of the path,
// then the counts of moves, holes and words not followed.
QStringList legendLines(const PlotPicture& picture);
QString unitName(Units units);

// A whole picture of [size] pixels: [title] and the legend above the four views, each
// fitted in its panel; as SVG text, or as an image (which needs a QGuiApplication for
// its text).
QString svgDocument(const PlotPicture& picture, QSize size, const QString& title);
QImage renderImage(const PlotPicture& picture, QSize size, const QString& title);

} // namespace tw::motion
