/*
 * Builds the entities of the drawing tools from a few points, and converts a sketch to and from
 * JSON. The constructors return new entities and leave adding them to a sketch to the caller.
 * Closed shapes are emitted so that one entity ends where the next begins. `arc` takes its centre
 * from `circle`, so it is absent in the same cases.
 */
#include "core/sketch/Sketch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaCore {

using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

SketchEntity line(Vec2 a, Vec2 b) { return SketchEntity::make(Geometry{Geometry::Line{a, b}}); }

double norm2(Vec2 p) { return p.x * p.x + p.y * p.y; }

} // namespace

std::vector<SketchEntity> Sketch::rectangle(Vec2 a, Vec2 b) {
    const Vec2 c1{b.x, a.y}, c3{a.x, b.y};
    return {line(a, c1), line(c1, b), line(b, c3), line(c3, a)};
}

std::vector<SketchEntity> Sketch::polygon(Vec2 center, Vec2 through, int sides, bool inscribed) {
    const int n = std::max(sides, 3);
    const Vec2 d = through - center;
    double r = length(d), start = std::atan2(d.y, d.x);
    if (!inscribed) {
        // `through` is the middle of a side here, so the first corner lies half a step further
        // round and farther out by 1/cos(π/n); for a hexagon at distance 1 that is 1.155.
        start += std::numbers::pi / n;
        r /= std::cos(std::numbers::pi / n);
    }
    std::vector<Vec2> corners;
    for (int i = 0; i < n; ++i) {
        const double a = start + 2 * std::numbers::pi * i / n;
        corners.push_back(center + Vec2{std::cos(a), std::sin(a)} * r);
    }
    std::vector<SketchEntity> lines;
    for (int i = 0; i < n; ++i) lines.push_back(line(corners[i], corners[(i + 1) % n]));
    return lines;
}

std::vector<SketchEntity> Sketch::slot(Vec2 a, Vec2 b, double radius) {
    // Coinciding centres have no direction; the slot then lies along x.
    const double len = distance(a, b);
    const Vec2 d = len > 0 ? (b - a) / len : Vec2{1, 0};
    const Vec2 w = Vec2{-d.y, d.x} * radius;
    return {
        line(a - w, b - w),
        SketchEntity::make(Geometry{Geometry::Arc{b, b - w, b + w, true}}),
        line(b + w, a + w),
        SketchEntity::make(Geometry{Geometry::Arc{a, a + w, a - w, true}}),
    };
}

SketchEntity Sketch::tangentArc(Vec2 from, Vec2 direction, Vec2 to) {
    const Vec2 e = to - from;
    // The centre lies on the normal to `direction` at `from`, where both ends are equally far
    // away. From (0,0) along (1,0) to (1,1), `h` is 2 and `t` is 1, so the centre is (0,1) and the
    // arc runs counter-clockwise.
    const double h = 2 * (-direction.y * e.x + direction.x * e.y);
    const double span = length(e);
    const bool bends = span <= 1 ? std::abs(h) > 1e-9 : std::abs(h) > 1e-9 * span;
    if (!bends) return line(from, to);
    const double t = lengthSquared(e) / h;
    const Vec2 center = from + Vec2{-direction.y, direction.x} * t;
    return SketchEntity::make(Geometry{Geometry::Arc{center, from, to, t > 0}});
}

std::optional<Geometry::Circle> Sketch::circle(Vec2 p1, Vec2 p2, Vec2 p3) {
    // `D` is four times the signed area of the triangle, so it vanishes for collinear or
    // coinciding points.
    const double D = 2 * (p1.x * (p2.y - p3.y) + p2.x * (p3.y - p1.y) + p3.x * (p1.y - p2.y));
    if (std::abs(D) <= 1e-12) return std::nullopt;
    const double s1 = norm2(p1), s2 = norm2(p2), s3 = norm2(p3);
    const Vec2 center{(s1 * (p2.y - p3.y) + s2 * (p3.y - p1.y) + s3 * (p1.y - p2.y)) / D,
                      (s1 * (p3.x - p2.x) + s2 * (p1.x - p3.x) + s3 * (p2.x - p1.x)) / D};
    return Geometry::Circle{center, distance(center, p1)};
}

std::optional<SketchEntity> Sketch::arc(Vec2 start, Vec2 middle, Vec2 end) {
    const auto c = circle(start, middle, end);
    if (!c) return std::nullopt;
    // Seen from `start`, a left turn from `middle` to `end` means the three points run
    // counter-clockwise.
    const bool ccw = cross(middle - start, end - start) > 0;
    return SketchEntity::make(Geometry{Geometry::Arc{c->center, start, end, ccw}});
}

Json toJSON(const Sketch& sketch) { return {{"plane", toJSON(sketch.plane)}, {"entities", toJSON(sketch.entities)}}; }

Sketch fromJSON(const Json& json, Sketch*) {
    return {field<PlaneRef>(json, "plane"), field<std::vector<SketchEntity>>(json, "entities")};
}

} // namespace TolvaCore
