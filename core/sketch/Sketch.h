#pragma once
// The record of a sketch step: a plane and the entities drawn on it, with the drawing tools'
// entity constructors.
#include "core/model/PlaneRef.h"
#include "core/sketch/SketchEntity.h"

#include <optional>
#include <vector>

namespace TolvaCore {

struct SketchProfiles;

/// A plane and the entities drawn on it, in drawing order.
struct Sketch {
    PlaneRef plane = PlaneRef::standard(StandardPlane::xy);
    std::vector<SketchEntity> entities;

    friend bool operator==(const Sketch&, const Sketch&) = default;

    /// The closed loops among the entities, curve ends merged within `tolerance` (mm).
    SketchProfiles profiles(double tolerance) const;

    /// Four lines around the rectangle with opposite corners a and b.
    static std::vector<SketchEntity> rectangle(TolvaKernel::Vec2 a, TolvaKernel::Vec2 b);
    /// A regular polygon (at least 3 sides, counter-clockwise) about `center`; `through` is a
    /// corner when inscribed, else the middle of a side.
    static std::vector<SketchEntity> polygon(TolvaKernel::Vec2 center, TolvaKernel::Vec2 through, int sides,
                                             bool inscribed);
    /// Two lines and two half circles around the end centres, counter-clockwise.
    static std::vector<SketchEntity> slot(TolvaKernel::Vec2 a, TolvaKernel::Vec2 b, double radius);
    /// The arc from `from` leaving along `direction` and ending at `to`, or a line when `to`
    /// lies ahead on that direction.
    static SketchEntity tangentArc(TolvaKernel::Vec2 from, TolvaKernel::Vec2 direction, TolvaKernel::Vec2 to);
    /// The circle through three points; absent when they are collinear.
    static std::optional<SketchEntity::Geometry::Circle> circle(TolvaKernel::Vec2 p1, TolvaKernel::Vec2 p2,
                                                                TolvaKernel::Vec2 p3);
    /// The arc from `start` through `middle` to `end`; absent when they are collinear.
    static std::optional<SketchEntity> arc(TolvaKernel::Vec2 start, TolvaKernel::Vec2 middle, TolvaKernel::Vec2 end);
};

Json toJSON(const Sketch& sketch);
Sketch fromJSON(const Json& json, Sketch*);

} // namespace TolvaCore
