/*
 * Builds the painter paths that icon drawings are composed of, in icon-box units with y pointing
 * down. The plain builders return a new path, while the add functions append to one the caller is
 * assembling; addOpen underlies the polylines, arrows and cube edges. outlined turns a line into
 * an area so that path booleans can work on it, and nonZeroSafe then orients such a result for the
 * solid layer. dashed and nonZeroSafe work on flattened polygons, enlarged for the flattening and
 * scaled back afterwards.
 */
#include "app/icons/GlyphShapesInternal.h"

#include <QLineF>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace Quarvel::GlyphShapes {

namespace {

constexpr double dotRadius = 1.6;
// Curves are flattened this many times finer than the box before dashing, so the pieces stay
// smooth at large icon sizes.
constexpr double dashFlattening = 16;
// The barbs spread 0.8 of their length sideways.
constexpr double barbSpread = 0.8;
// A zero-length shaft still gives the arrow a direction.
constexpr double shortestShaft = 0.001;

QRectF ellipseBox(QPointF centre, double rx, double ry) { return {centre.x() - rx, centre.y() - ry, 2 * rx, 2 * ry}; }

} // namespace

QPainterPath poly(std::initializer_list<QPointF> points) {
    QPainterPath path = open(points);
    path.closeSubpath();
    return path;
}

QPainterPath open(std::initializer_list<QPointF> points) {
    QPainterPath path;
    addOpen(path, points);
    return path;
}

// The leading moveTo starts a new subpath, so nothing connects to what the path already holds; an
// empty list changes nothing.
void addOpen(QPainterPath& path, std::initializer_list<QPointF> points) {
    bool first = true;
    for (QPointF p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
}

QPainterPath circle(QPointF centre, double radius) { return ellipse(centre, radius, radius); }

QPainterPath ellipse(QPointF centre, double rx, double ry) {
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

QPainterPath rect(double x, double y, double w, double h) {
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}

QPainterPath roundedRect(double x, double y, double w, double h, double radius) {
    QPainterPath path;
    path.addRoundedRect(x, y, w, h, radius, radius);
    return path;
}

QPainterPath dot(QPointF centre) { return circle(centre, dotRadius); }

void addDot(QPainterPath& path, QPointF centre) { path.addEllipse(centre, dotRadius, dotRadius); }

// The painter's arcs run counter-clockwise on screen, so an angle towards +y is its negative.
void arcTo(QPainterPath& path, QPointF centre, double rx, double ry, double from, double to) {
    // Qt takes a start angle and a sweep. From 180 to 0 becomes start −180, sweep 180, which runs
    // through 90, the bottom of the ellipse on screen.
    path.arcTo(ellipseBox(centre, rx, ry), -from, from - to);
}

void addArc(QPainterPath& path, QPointF centre, double rx, double ry, double from, double to) {
    path.arcMoveTo(ellipseBox(centre, rx, ry), -from);
    arcTo(path, centre, rx, ry, from, to);
}

void addArrowHead(QPainterPath& path, QPointF tip, QPointF from, double size) {
    const QPointF shaft = tip - from;
    // The floor keeps the division finite when tip and from coincide.
    const double length = std::max(std::hypot(shaft.x(), shaft.y()), shortestShaft);
    const QPointF u = shaft / length;
    const QPointF back = size * u;
    // The shaft direction turned by 90 degrees. For tip (10, 14), from (10, 2) and size 3.5 the
    // barbs end at (7.2, 10.5) and (12.8, 10.5).
    const QPointF side = barbSpread * size * QPointF(-u.y(), u.x());
    addOpen(path, {tip - back + side, tip, tip - back - side});
}

void addArrow(QPainterPath& path, QPointF from, QPointF tip, double size) {
    addOpen(path, {from, tip});
    addArrowHead(path, tip, from, size);
}

void addDoubleArrow(QPainterPath& path, QPointF a, QPointF b, double size) {
    addArrow(path, a, b, size);
    addArrowHead(path, a, b, size);
}

void addBrace(QPainterPath& path, double x, double s) {
    path.moveTo(x + 2 * s, 2);
    path.quadTo(x, 2, x, 5);
    path.lineTo(x, 8.5);
    path.quadTo(x, 10, x - 2 * s, 10);
    path.quadTo(x, 10, x, 11.5);
    path.lineTo(x, 15);
    path.quadTo(x, 18, x + 2 * s, 18);
}

QPainterPath outlined(const QPainterPath& line) {
    QPainterPathStroker stroker;
    stroker.setWidth(glyphStrokeWidth);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // A stroker's outline can overlap itself at joins and crossings; simplified merges that into
    // one plain area.
    return stroker.createStroke(line).simplified();
}

QPainterPath nonZeroSafe(const QPainterPath& area) {
    QList<QPolygonF> rings = area.toSubpathPolygons(QTransform::fromScale(dashFlattening, dashFlattening));
    QPainterPath out;
    out.setFillRule(Qt::WindingFill);
    for (qsizetype i = 0; i < rings.size(); ++i) {
        QPolygonF ring = rings[i];
        if (ring.size() < 3) continue;
        // Counts the other rings around this one by testing its first point, which speaks for the
        // whole ring as long as rings do not cross.
        int depth = 0;
        for (qsizetype j = 0; j < rings.size(); ++j)
            depth += j != i && rings[j].containsPoint(ring.front(), Qt::OddEvenFill);
        // Shoelace sum; just its sign is used, as the ring's direction. An outer ring, its hole
        // and an island in the hole have depths 0, 1 and 2, so they run +, − and +, and the
        // winding count reads 1, 0, 1.
        double twiceArea = 0;
        for (qsizetype k = 0; k < ring.size(); ++k) {
            const QPointF a = ring[k], b = ring[(k + 1) % ring.size()];
            twiceArea += a.x() * b.y() - b.x() * a.y();
        }
        // Outer rings run one way, holes (nested an odd number of times) the other.
        if ((twiceArea > 0) != (depth % 2 == 0)) std::reverse(ring.begin(), ring.end());
        out.addPolygon(QTransform::fromScale(1 / dashFlattening, 1 / dashFlattening).map(ring));
        out.closeSubpath();
    }
    return out;
}

QPainterPath dashed(const QPainterPath& shape, double on, double off) {
    QPainterPath out;
    for (const QPolygonF& fine : shape.toSubpathPolygons(QTransform::fromScale(dashFlattening, dashFlattening))) {
        if (fine.isEmpty()) continue;
        bool drawing = true;
        // Length left in the current piece or gap, carried over the corners of the flattened
        // outline. With on 2 and off 1.8, a segment of 5 draws 0 to 2, skips to 3.8, draws to 5
        // and leaves 0.8 for the next. Both lengths must be above zero, or the loop below may not
        // advance.
        double left = on;
        QPointF at = fine.front() / dashFlattening;
        out.moveTo(at);
        for (qsizetype i = 1; i < fine.size(); ++i) {
            const QPointF next = fine[i] / dashFlattening;
            double length = QLineF(at, next).length();
            while (length >= left) {
                const QPointF cut = at + (next - at) * (left / length);
                if (drawing)
                    out.lineTo(cut);
                else
                    out.moveTo(cut);
                drawing = !drawing;
                length -= left;
                left = drawing ? on : off;
                at = cut;
            }
            if (drawing) out.lineTo(next);
            left -= length;
            at = next;
        }
    }
    return out;
}

void addIsoCube(GlyphPaths& paths, double x, double y, double size, bool tinted) {
    const double s = size;
    const QPainterPath top = poly({{x, y + s / 4}, {x + s / 2, y}, {x + s, y + s / 4}, {x + s / 2, y + s / 2}});
    paths.stroke.addPath(top);
    if (tinted) paths.tint.addPath(top);
    // The top face already drew the upper edges, so this line leaves them out. The cube reaches
    // 1.1 times its size downward: 17.6 for size 16.
    addOpen(paths.stroke,
            {{x, y + s / 4}, {x, y + 0.85 * s}, {x + s / 2, y + 1.1 * s}, {x + s, y + 0.85 * s}, {x + s, y + s / 4}});
    addOpen(paths.stroke, {{x + s / 2, y + s / 2}, {x + s / 2, y + 1.1 * s}});
}

void addFramed(GlyphPaths& paths, const QPainterPath& shape) {
    paths.stroke.addPath(shape);
    paths.tint.addPath(shape);
}

} // namespace Quarvel::GlyphShapes
