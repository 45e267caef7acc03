#pragma once
// Plane helpers the print tools share: a point-in-triangle test and keys that match points.
#include "kernel/core/Basics.h"
#include "kernel/core/Vector.h"

#include <cstdint>
#include <utility>

namespace TolvaCore {

/// Whether p lies inside or on the 2D triangle abc of either winding: no two of its three edge
/// functions have opposite signs beyond `slack`.
inline bool insideOrOn(TolvaKernel::Vec2 p, TolvaKernel::Vec2 a, TolvaKernel::Vec2 b, TolvaKernel::Vec2 c,
                       double slack = 0) {
    const double d1 = cross(b - a, p - a), d2 = cross(c - b, p - b), d3 = cross(a - c, p - c);
    const bool noneBelow = d1 >= -slack && d2 >= -slack && d3 >= -slack;
    const bool noneAbove = d1 <= slack && d2 <= slack && d3 <= slack;
    return noneBelow || noneAbove;
}

/// Integer keys stay within the integers a double holds exactly.
inline constexpr std::int64_t planarKeyLimit = std::int64_t(1) << 53;

/// The point's coordinates times `scale`, each rounded to the nearest integer (halves away from
/// zero): points with one key count as one.
inline std::pair<std::int64_t, std::int64_t> planarKey(TolvaKernel::Vec2 p, double scale) {
    using TolvaKernel::RoundingRule;
    return {
        TolvaKernel::boundedInt(p.x * scale, -planarKeyLimit, planarKeyLimit, RoundingRule::toNearestOrAwayFromZero),
        TolvaKernel::boundedInt(p.y * scale, -planarKeyLimit, planarKeyLimit, RoundingRule::toNearestOrAwayFromZero)};
}

} // namespace TolvaCore
