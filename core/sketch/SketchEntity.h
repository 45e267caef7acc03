#pragma once
// One drawn entity of a sketch and the geometry derived from it.
#include "core/foundation/Json.h"
#include "core/foundation/UUID.h"
#include "core/sketch/SketchText.h"
#include "kernel/core/Segment.h"
#include "kernel/core/Vector.h"

#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace TolvaCore {

/// A point, line, circle, arc, Bezier curve, ellipse, spline or text of a sketch, in the
/// sketch plane's own 2D coordinates (mm).
struct SketchEntity {
    struct Geometry {
        struct Point {
            TolvaKernel::Vec2 p;
            friend bool operator==(const Point&, const Point&) = default;
        };
        struct Line {
            TolvaKernel::Vec2 a, b;
            friend bool operator==(const Line&, const Line&) = default;
        };
        struct Circle {
            TolvaKernel::Vec2 center;
            double radius = 0;
            friend bool operator==(const Circle&, const Circle&) = default;
        };
        /// About `center` from `from` to the direction of `to`; the radius is |from - center|.
        struct Arc {
            TolvaKernel::Vec2 center, from, to;
            bool ccw = true;
            friend bool operator==(const Arc&, const Arc&) = default;
        };
        struct Bezier {
            TolvaKernel::Vec2 p0, p1, p2, p3;
            friend bool operator==(const Bezier&, const Bezier&) = default;
        };
        /// `major` is the semi-major axis vector; `minor` lies along it turned a quarter turn.
        struct Ellipse {
            TolvaKernel::Vec2 center, major;
            double minor = 0;
            friend bool operator==(const Ellipse&, const Ellipse&) = default;
        };
        /// The smooth curve through the points; closed when its ends meet (four points or more).
        struct Spline {
            std::vector<TolvaKernel::Vec2> points;
            friend bool operator==(const Spline&, const Spline&) = default;
        };

        std::variant<Point, Line, Circle, Arc, Bezier, Ellipse, Spline, SketchText> value;

        friend bool operator==(const Geometry&, const Geometry&) = default;

        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        template <class T>
        const T& get() const {
            return std::get<T>(value);
        }

        /// Points along the whole entity, every curve joined into one list.
        std::vector<TolvaKernel::Vec2> polyline(int segmentsPerCircle) const;
        /// One point list per separate curve (one per glyph loop of a text).
        std::vector<std::vector<TolvaKernel::Vec2>> polylines(int segmentsPerCircle) const;
        /// The entity as kernel segments.
        std::vector<TolvaKernel::Segment> segments() const;
        /// The closed loops the entity forms by itself; absent when it is not closed.
        std::optional<std::vector<std::vector<TolvaKernel::Segment>>> ownLoops() const;
        /// The own loops sampled with 72 steps per turn.
        std::vector<std::vector<TolvaKernel::Vec2>> closedOutlines() const;
        /// Start and end of an open curve.
        std::optional<std::pair<TolvaKernel::Vec2, TolvaKernel::Vec2>> ends() const;
        /// The points the sketch cursor snaps to.
        std::vector<TolvaKernel::Vec2> snapPoints() const;
        /// A copy of the same case with every point mapped.
        Geometry transformed(const std::function<TolvaKernel::Vec2(TolvaKernel::Vec2)>& f) const;
    };

    UUID id;
    Geometry geometry;
    bool construction = false;

    friend bool operator==(const SketchEntity&, const SketchEntity&) = default;

    /// A new entity with a random id, not construction geometry.
    static SketchEntity make(Geometry geometry);
};

Json toJSON(const SketchEntity::Geometry& geometry);
SketchEntity::Geometry fromJSON(const Json& json, SketchEntity::Geometry*);
Json toJSON(const SketchEntity& entity);
SketchEntity fromJSON(const Json& json, SketchEntity*);

} // namespace TolvaCore
