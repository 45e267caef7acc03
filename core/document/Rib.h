#pragma once
// Record of the rib step: a wall of given thickness along an open sketch curve.
#include <optional>
#include <vector>

#include "core/model/References.h"

namespace TolvaCore {

struct Rib {
    std::optional<CurveRef> path;
    /// Width across the curve, mm.
    double thickness = 2;
    /// How far the outline is extruded from the sketch plane, mm.
    double depth = 10;
    std::optional<UUID> target;

    /// The closed outline (corners, the first not repeated) of a rib of `thickness` along the
    /// polyline `path`, with mitred corners no longer than 4 half-thicknesses. Fewer than two
    /// distinct points give an empty list.
    static std::vector<TolvaKernel::Vec2> outline(const std::vector<TolvaKernel::Vec2>& path, double thickness);

    friend bool operator==(const Rib&, const Rib&) = default;
};

Json toJSON(const Rib& record);
Rib fromJSON(const Json& json, Rib*);

} // namespace TolvaCore
