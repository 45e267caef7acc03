/*
 * Finds a triangle's face by bisection and copies out an edge's points.
 */
#include "kernel/core/Mesh.h"

#include <cassert>

namespace TolvaKernel {

std::optional<int> Mesh::face(std::int64_t t) const {
    if (faceTriangleStart.size() < 2) return std::nullopt;
    // Seeks the last start not above t, which passes over empty faces: with starts 0, 4, 4, 9,
    // triangle 4 is in face 2.
    int lo = 0, hi = faceCount() - 1;
    while (lo < hi) {
        // Rounded up, or lo = 0, hi = 1 would give mid = 0 and never end.
        const int mid = (lo + hi + 1) / 2;
        if (t < std::int64_t(faceTriangleStart[mid]))
            hi = mid - 1;
        else
            lo = mid;
    }
    return lo;
}

std::vector<Vec3f> Mesh::edgePolyline(int e) const {
    assert(e >= 0 && e < edgeCount());
    return {edgePoints.begin() + edgeStart[e], edgePoints.begin() + edgeStart[e + 1]};
}

} // namespace TolvaKernel
