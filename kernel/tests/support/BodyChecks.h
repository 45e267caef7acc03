#pragma once
// Checks of finished bodies shared by the modelling tests.
#include "kernel/core/Shape.h"
#include "kernel/geo/GeoMeshes.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace TolvaKernel::testing {

/// "ok" when the engine finds the body closed, consistently wound and manifold, else its reason.
inline std::string geoCheck(const Body& body) {
    char err[256] = {};
    const int status = withGeoMeshes({&body}, [&](const std::vector<GeoMeshIn>& m) { return geo_check(&m[0], err); });
    return status == 0 ? "ok" : err;
}

/// The smallest distance from p to the body's triangles.
inline double distanceToSurface(const Vec3& p, const Body& body) {
    double best = INFINITY;
    for (std::size_t t = 0; t < body.triangleCount(); ++t) {
        const Vec3 a = body.points[body.tris[3 * t]], b = body.points[body.tris[3 * t + 1]],
                   c = body.points[body.tris[3 * t + 2]];
        best = std::min(best, distance(p, closestPointOnTriangle(p, a, b, c)));
    }
    return best;
}

} // namespace TolvaKernel::testing
