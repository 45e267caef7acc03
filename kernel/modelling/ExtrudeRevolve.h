#pragma once
// Solids from flat regions pushed along a vector or turned about an axis. Every side face gets
// the exact surface its source curve sweeps; face order is part of the contract: per profile
// the side faces loop by loop (from each loop's first change of source curve), then the caps.
#include "kernel/core/Shape.h"

#include <optional>
#include <vector>

namespace TolvaKernel {

/// The profiles pushed along v, one solid each; overlapping ones are fused. `rank` (may be null)
/// receives how that union ranked.
Body extrudeProfiles(const std::vector<Profile>& profiles, const Vec3& v, ResultRank* rank = nullptr);

/// The profiles turned by `angle` radians about the axis (a whole turn from 2π on); `rank` as
/// extrudeProfiles.
Body revolveProfiles(const std::vector<Profile>& profiles, const Vec3& axisOrigin, const Vec3& axisDirection,
                     double angle, const Tolerance& tolerance, ResultRank* rank = nullptr);

/// The surface a profile edge sweeps when turned about the axis (unit `axis`).
Surface revolvedSurface(const CurveTag& tag, const std::optional<Vec3>& center, const Vec3& from, const Vec3& to,
                        const Vec3& axisOrigin, const Vec3& axis);

/// Whether both points lie in one plane through the axis.
bool inMeridianPlane(const Vec3& p, const Vec3& q, const Vec3& axisOrigin, const Vec3& axis);

namespace Kernel {
/// The shape's faces pushed by `distance` along `direction` (centred on them when symmetric).
ShapeRef extrude(const Shape& shape, const Vec3& direction, double distance, bool symmetric);
/// The shape's flat faces turned about an axis by `angle` radians.
ShapeRef revolve(const Shape& shape, const Vec3& axisOrigin, const Vec3& axisDirection, double angle);
} // namespace Kernel

} // namespace TolvaKernel
