/*
 * Turns the points tapped with a sketch tool into sketch entities, keeping no state between calls.
 * For tools that need three or more taps, shapeEntities makes a provisional shape from two points
 * and the finished one from the full list. Points that make no shape, such as two equal ones for a
 * line, give an absent value. A tangent arc also reads the sketch, through tangentDirection, to
 * learn how the curve it continues leaves its end.
 */
#include "app/editor/Drafting.h"

#include <cmath>

namespace Quarvel::Drafting {

using TolvaCore::Sketch;
using TolvaCore::SketchEntity;
using TolvaKernel::Segment;
using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;
using Entities = std::vector<SketchEntity>;

namespace {

/// Points this close (mm) count as the same curve end; a sketch's shortest meaningful size.
constexpr double coincident = 1e-9;
/// Direction vectors shorter than this have no direction.
constexpr double shortestDirection = 1e-12;

SketchEntity make(Geometry::Line line, bool construction = false) {
    SketchEntity e = SketchEntity::make(Geometry{line});
    e.construction = construction;
    return e;
}

SketchEntity circle(Vec2 center, double radius) {
    return SketchEntity::make(Geometry{Geometry::Circle{center, radius}});
}

/// Distance of p from the line through a and b, along the normal of a → b (not a number when a = b).
double offAxis(Vec2 a, Vec2 b, Vec2 p) {
    const Vec2 u = (b - a) / length(b - a);
    // The normal is u turned by 90 degrees: a = (0, 0), b = (4, 0), p = (1, 3) gives u = (1, 0),
    // normal (0, 1) and distance 3.
    return std::abs(dot(p - a, Vec2{-u.y, u.x}));
}

std::optional<Vec2> unit(Vec2 v) {
    const double l = length(v);
    // Written as a negation so that a length that is not a number is refused too.
    if (!(l >= shortestDirection)) return std::nullopt;
    return v / l;
}

/// The direction pointing out of the segment at its end (or at its start when `atEnd` is false).
std::optional<Vec2> leavingDirection(const Segment& s, bool atEnd) {
    if (s.is<Segment::Line>()) {
        const auto& l = s.get<Segment::Line>();
        return unit(atEnd ? l.b - l.a : l.a - l.b);
    }
    if (s.is<Segment::Arc>()) {
        const auto& a = s.get<Segment::Arc>();
        const Vec2 r = (atEnd ? a.to : a.from) - a.center;
        // The tangent is the radius turned by 90 degrees, leftwards for a counter-clockwise arc: r
        // = (1, 0) travels along (0, 1). At its start the arc is left against the travel, hence
        // the negation below.
        const Vec2 travel = a.ccw ? Vec2{-r.y, r.x} : Vec2{r.y, -r.x};
        return unit(atEnd ? travel : -travel);
    }
    if (s.is<Segment::Bezier>()) {
        const auto& b = s.get<Segment::Bezier>();
        // A control point lying on the end gives no direction, and the tangent there then follows
        // from the next control point inwards.
        if (atEnd) return unit(distance(b.p3, b.p2) < coincident ? b.p3 - b.p1 : b.p3 - b.p2);
        return unit(distance(b.p0, b.p1) < coincident ? b.p0 - b.p2 : b.p0 - b.p1);
    }
    return std::nullopt; // full circles and ellipses have no ends
}

} // namespace

int tapsToComplete(SketchTool tool) {
    switch (tool) {
    case SketchTool::select: return 0;
    case SketchTool::point:
    case SketchTool::trim:
    case SketchTool::cornerFillet:
    case SketchTool::text:
    case SketchTool::textOnPath: return 1;
    case SketchTool::circle3:
    case SketchTool::arc3:
    case SketchTool::ellipse:
    case SketchTool::slot: return 3;
    case SketchTool::curve: return 4;
    default: return 2;
    }
}

std::optional<Entities> shapeEntities(SketchTool tool, std::span<const Vec2> p, PolygonOptions polygon,
                                      const Sketch* sketch) {
    const size_t n = p.size();
    if (n == 0) return std::nullopt;
    if (tool == SketchTool::point) return Entities{SketchEntity::make(Geometry{Geometry::Point{p[0]}})};
    if (tool == SketchTool::curve) {
        // Control points not tapped yet repeat the last tap, so taps A and B give A, B, B, B, a
        // straight stroke.
        const auto at = [&](size_t i) { return p[std::min(i, n - 1)]; };
        return Entities{SketchEntity::make(Geometry{Geometry::Bezier{at(0), at(1), at(2), at(3)}})};
    }
    if (n < 2) return std::nullopt;
    const bool same = p[0] == p[1];
    switch (tool) {
    case SketchTool::line:
        if (same) return std::nullopt;
        return Entities{make(Geometry::Line{p[0], p[1]})};
    case SketchTool::rectangle:
    case SketchTool::centerRectangle: {
        if (p[0].x == p[1].x || p[0].y == p[1].y) return std::nullopt;
        // The opposite corner is p[1] mirrored through the centre: centre (5, 5) and corner (8, 7)
        // give (2, 3).
        const Vec2 corner = tool == SketchTool::rectangle ? p[0] : 2 * p[0] - p[1];
        return Sketch::rectangle(corner, p[1]);
    }
    case SketchTool::circle: {
        const double r2 = lengthSquared(p[1] - p[0]);
        if (!(r2 > 0)) return std::nullopt;
        return Entities{circle(p[0], std::sqrt(r2))};
    }
    case SketchTool::circle2:
        if (same) return std::nullopt;
        return Entities{circle((p[0] + p[1]) / 2, length(p[1] - p[0]) / 2)};
    case SketchTool::circle3: {
        if (n == 2) return Entities{circle((p[0] + p[1]) / 2, length(p[0] - p[1]) / 2)};
        const auto c = Sketch::circle(p[0], p[1], p[2]);
        if (!c) return std::nullopt;
        return Entities{SketchEntity::make(Geometry{*c})};
    }
    case SketchTool::arc3: {
        if (n == 2) {
            if (same) return std::nullopt;
            return Entities{make(Geometry::Line{p[0], p[1]})};
        }
        // Taps are start, end, then a point on the arc.
        auto arc = Sketch::arc(p[0], p[2], p[1]);
        if (!arc) return std::nullopt;
        return Entities{*arc};
    }
    case SketchTool::tangentArc: {
        if (same) return std::nullopt;
        const auto d = sketch ? tangentDirection(*sketch, p[0]) : std::nullopt;
        // Without a curve to continue, or without a sketch, the tool draws a straight line.
        if (!d) return Entities{make(Geometry::Line{p[0], p[1]})};
        return Entities{Sketch::tangentArc(p[0], *d, p[1])};
    }
    case SketchTool::polygon:
        if (same) return std::nullopt;
        return Sketch::polygon(p[0], p[1], polygon.sides, polygon.inscribed);
    case SketchTool::ellipse: {
        if (n == 2) {
            if (same) return std::nullopt;
            // The first tap is the centre, so the guide line spans the whole axis: centre (0, 0)
            // and tap (5, 0) run from (-5, 0).
            return Entities{make(Geometry::Line{2 * p[0] - p[1], p[1]}, true)};
        }
        const double minor = offAxis(p[0], p[1], p[2]);
        // Equal first taps make offAxis return a value that is not a number, which this negated
        // test refuses along with a third tap on the axis.
        if (!(minor > coincident)) return std::nullopt;
        return Entities{SketchEntity::make(Geometry{Geometry::Ellipse{p[0], p[1] - p[0], minor}})};
    }
    case SketchTool::slot: {
        if (n == 2) {
            if (same) return std::nullopt;
            return Entities{make(Geometry::Line{p[0], p[1]}, true)};
        }
        const double radius = offAxis(p[0], p[1], p[2]);
        if (!(radius > coincident)) return std::nullopt;
        return Sketch::slot(p[0], p[1], radius);
    }
    case SketchTool::spline:
        return Entities{SketchEntity::make(Geometry{Geometry::Spline{std::vector<Vec2>(p.begin(), p.end())}})};
    default: return std::nullopt; // select, texts, trim and fillet make no shape from points
    }
}

std::optional<Vec2> tangentDirection(const Sketch& sketch, Vec2 p) {
    // Searched from the back, so where several curves meet p the last in the list decides; one
    // whose direction is undefined there is passed over for an earlier one.
    for (auto it = sketch.entities.rbegin(); it != sketch.entities.rend(); ++it) {
        if (!it->geometry.ends()) continue;
        const auto segments = it->geometry.segments();
        if (segments.empty()) continue;
        // Only the two outer ends of an entity are compared, so p at a joint between its segments
        // finds nothing.
        if (distance(segments.back().end(), p) <= coincident)
            if (auto d = leavingDirection(segments.back(), true)) return d;
        if (distance(segments.front().start(), p) <= coincident)
            if (auto d = leavingDirection(segments.front(), false)) return d;
    }
    return std::nullopt;
}

} // namespace Quarvel::Drafting
