#pragma once
// Smooth curves through clicked points, as cubic Bezier pieces.
#include "kernel/core/Vector.h"

#include <array>
#include <vector>

namespace TolvaCore::Spline {

/// Start, first control point, second control point, end.
using BezierPiece = std::array<TolvaKernel::Vec2, 4>;

/// The centripetal Catmull-Rom spline through the points, one piece per span. Repeated
/// neighbours are dropped first; the spline is closed when at least four points remain and
/// the last lies within 1e-9 of the first. Fewer than two distinct points give no piece.
std::vector<BezierPiece> beziers(const std::vector<TolvaKernel::Vec2>& points);

} // namespace TolvaCore::Spline
