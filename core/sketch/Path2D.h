#pragma once
// Plane paths and affine maps shared by the text outlines and the SVG reader.
#include "kernel/core/Vector.h"

#include <vector>

namespace TolvaCore {

using TolvaKernel::Vec2;

/// A 2D affine map (a, b, c, d, tx, ty): (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine2D {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    friend bool operator==(const Affine2D&, const Affine2D&) = default;

    static Affine2D identity() { return {}; }
    static Affine2D translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine2D scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine2D rotation(double radians);

    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    /// This map first, then `next`.
    Affine2D then(const Affine2D& next) const;
    /// Whether the map keeps circles circles: uniform scale and square axes, mirrors allowed.
    bool isSimilarity() const;
};

/// A path of move, line, quadratic, cubic and close elements, in drawing order.
struct Path2D {
    enum class Kind { move, line, quad, cubic, close };
    /// One element; `points` holds its control points and end point (unused ones stay zero).
    struct Element {
        Kind kind = Kind::move;
        Vec2 points[3]{};
        friend bool operator==(const Element&, const Element&) = default;
    };
    std::vector<Element> elements;
    friend bool operator==(const Path2D&, const Path2D&) = default;

    void moveTo(Vec2 p) { elements.push_back({Kind::move, {p}}); }
    void lineTo(Vec2 p) { elements.push_back({Kind::line, {p}}); }
    void quadTo(Vec2 q, Vec2 p) { elements.push_back({Kind::quad, {q, p}}); }
    void cubicTo(Vec2 q1, Vec2 q2, Vec2 p) { elements.push_back({Kind::cubic, {q1, q2, p}}); }
    void close() { elements.push_back({Kind::close, {}}); }
    bool empty() const { return elements.empty(); }

    /// The closed rectangle with corners `min` and `max`: four lines.
    static Path2D rectangle(Vec2 min, Vec2 max);
    /// The rectangle with elliptical corners of radii rx, ry (each at most half the side).
    static Path2D roundedRectangle(Vec2 min, Vec2 max, double rx, double ry);
    /// The ellipse inscribed in the box, as four cubic quarter arcs.
    static Path2D ellipse(Vec2 min, Vec2 max);

    Path2D transformed(const Affine2D& map) const;
};

} // namespace TolvaCore
