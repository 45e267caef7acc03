/*
 * Finds points on one face, by its surface formula where that answers and by searching copied
 * triangle corners otherwise, so a projector does not depend on the shape's lifetime.
 */
#include "kernel/core/SurfaceProjector.h"

namespace TolvaKernel {

std::optional<SurfaceProjector> SurfaceProjector::make(const Shape& shape, int face) {
    if (face < 0 || face >= shape.faceCount()) return std::nullopt;
    const Body& body = shape.body();
    std::vector<std::array<Vec3, 3>> triangles;
    for (int t : shape.triangles(face)) {
        const std::size_t i = std::size_t(t) * 3;
        triangles.push_back({body.points[body.tris[i]], body.points[body.tris[i + 1]], body.points[body.tris[i + 2]]});
    }
    if (triangles.empty()) return std::nullopt;
    return SurfaceProjector(body.faces[face].surface, std::move(triangles));
}

Vec3 SurfaceProjector::project(const Vec3& q) {
    if (const auto p = surface_.closestPoint(q)) return *p;
    const auto onTriangle = [&](std::size_t t) {
        const auto& c = triangles_[t];
        return closestPointOnTriangle(q, c[0], c[1], c[2]);
    };
    // Starting from the last winner gives a close bound for neighbouring queries. All triangles
    // are still scanned, and the strict comparison keeps the earlier winner on a tie.
    Vec3 best = onTriangle(last_);
    double bestD = lengthSquared(best - q);
    for (std::size_t t = 0; t < triangles_.size(); ++t) {
        const Vec3 p = onTriangle(t);
        const double d = lengthSquared(p - q);
        if (d < bestD) {
            bestD = d;
            best = p;
            last_ = t;
        }
    }
    return best;
}

} // namespace TolvaKernel
