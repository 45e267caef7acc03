#pragma once
// Solids through planar sections in order: every section resampled at one common set of
// perimeter positions so that corresponding points match, joined by straight quads (ruled) or
// along Catmull-Rom curves (smooth), closed by flat caps.
#include "kernel/core/Shape.h"

#include <vector>

namespace TolvaKernel {

/// The loft of the first loop of each profile (holes are ignored).
Body loftProfiles(const std::vector<Profile>& profiles, bool ruled);

/// Arc-length position of each point of a closed polygon as a fraction of its perimeter.
std::vector<double> loftParameters(const std::vector<Vec3>& section);

/// The points of a closed polygon at ascending perimeter fractions.
std::vector<Vec3> resampleLoop(const std::vector<Vec3>& section, const std::vector<double>& fractions);

/// The uniform Catmull-Rom point between p1 (t = 0) and p2 (t = 1).
Vec3 catmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, double t);

namespace Kernel {
/// The loft through the first profile of each section shape.
ShapeRef loft(const std::vector<ShapeRef>& sections, bool ruled);
} // namespace Kernel

} // namespace TolvaKernel
