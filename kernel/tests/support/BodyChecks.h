#pragma once
// Checks of finished bodies shared by the modelling tests.
#include "kernel/core/Shape.h"
#include "kernel/geo/GeoMeshes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace TolvaKernel::testing {

/// "ok" when the engine finds the body closed, consistently wound and manifold, else its reason.
inline std::string geoCheck(const Body& body) {
    char err[256] = {};
    const int status = withGeoMeshes({&body}, [&](const std::vector<GeoMeshIn>& m) { return geo_check(&m[0], err); });
    return status == 0 ? "ok" : err;
}

/// "ok" when the triangles (three corners each in `tris`) are a clean solid by their points'
/// places, not only by their numbers: no two points at one place, no triangle of no area (its
/// height under its longest side a ten-billionth of the mesh's size or less, as a folded sliver's
/// is), and every edge between two places run by exactly two triangles, once each way. A mesh
/// file written with corners merged by places is then closed too. Else what breaks it, counted.
inline std::string placeCheck(const std::vector<Vec3>& points, const std::vector<std::uint32_t>& tris) {
    constexpr double flatHeight = 1e-10;
    using Place = std::tuple<double, double, double>;
    std::map<Place, std::uint32_t> placeOf;
    std::vector<std::uint32_t> place(points.size());
    Vec3 lo = points.empty() ? Vec3{} : points[0], hi = lo;
    for (std::size_t v = 0; v < points.size(); ++v) {
        const Vec3& p = points[v];
        place[v] = placeOf.try_emplace(Place{p.x, p.y, p.z}, std::uint32_t(placeOf.size())).first->second;
        lo = min(lo, p), hi = max(hi, p);
    }
    const double size = length(hi - lo);
    std::size_t flat = 0;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> runs;
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        const Vec3 a = points[tris[t]], b = points[tris[t + 1]], c = points[tris[t + 2]];
        const double longest = std::max({length(b - a), length(c - b), length(a - c)});
        if (!(length(cross(b - a, c - a)) > flatHeight * size * longest)) ++flat;
        for (int k = 0; k < 3; ++k) ++runs[{place[tris[t + k]], place[tris[t + (k + 1) % 3]]}];
    }
    std::size_t unpaired = 0;
    for (const auto& [edge, count] : runs) {
        const auto back = runs.find({edge.second, edge.first});
        if (count != 1 || back == runs.end() || back->second != 1) ++unpaired;
    }
    const std::size_t shared = points.size() - placeOf.size();
    if (shared == 0 && flat == 0 && unpaired == 0) return "ok";
    return std::to_string(shared) + " points at a place taken, " + std::to_string(flat) + " flat triangles, " +
           std::to_string(unpaired) + " edges not run once each way";
}

inline std::string placeCheck(const Body& body) { return placeCheck(body.points, body.tris); }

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
