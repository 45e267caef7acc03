#pragma once
// A 2D curve piece in plane coordinates, the unit that sketches hand to the kernel.
#include "kernel/core/Vector.h"

#include <cstddef>
#include <functional>
#include <variant>

namespace TolvaKernel {

/// One 2D curve segment: a line, an arc, a full circle, a cubic Bézier or a full ellipse.
/// Compared by case, then by every payload field.
struct Segment {
    struct Line {
        Vec2 a, b;
        friend bool operator==(const Line&, const Line&) = default;
    };
    /// Arc about `center` from `from` to `to`; the radius is |from − center|.
    struct Arc {
        Vec2 center, from, to;
        bool ccw = true;
        friend bool operator==(const Arc&, const Arc&) = default;
    };
    struct Circle {
        Vec2 center;
        double radius = 0;
        friend bool operator==(const Circle&, const Circle&) = default;
    };
    /// Control points: start, two inner points, end.
    struct Bezier {
        Vec2 p0, p1, p2, p3;
        friend bool operator==(const Bezier&, const Bezier&) = default;
    };
    /// `major` is the semi-major axis as a vector from the centre, `minor` the semi-minor length.
    struct Ellipse {
        Vec2 center, major;
        double minor = 0;
        friend bool operator==(const Ellipse&, const Ellipse&) = default;
    };

    std::variant<Line, Arc, Circle, Bezier, Ellipse> value;
    friend bool operator==(const Segment&, const Segment&) = default;

    static Segment line(Vec2 a, Vec2 b) { return {Line{a, b}}; }
    static Segment arc(Vec2 center, Vec2 from, Vec2 to, bool ccw) { return {Arc{center, from, to, ccw}}; }
    static Segment circle(Vec2 center, double radius) { return {Circle{center, radius}}; }
    static Segment bezier(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3) { return {Bezier{p0, p1, p2, p3}}; }
    static Segment ellipse(Vec2 center, Vec2 major, double minor) { return {Ellipse{center, major, minor}}; }

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T& get() const {
        return std::get<T>(value);
    }

    /// Where the segment starts; a circle or ellipse starts at the end of its x or major axis.
    Vec2 start() const;
    /// Where it ends; a circle or ellipse ends where it starts.
    Vec2 end() const;
    /// The same curve run the other way (circles and ellipses unchanged).
    Segment reversed() const;
};

} // namespace TolvaKernel

template <>
struct std::hash<TolvaKernel::Segment> {
    std::size_t operator()(const TolvaKernel::Segment& s) const noexcept;
};
