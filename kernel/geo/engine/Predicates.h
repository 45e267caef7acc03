#pragma once
// Exact signs of the orientation determinants that every topological decision of the mesh
// booleans rests on. A floating-point filter answers almost every call; the rest are settled
// with exact expansion arithmetic, so a sign is never wrong and never depends on rounding.
#include "kernel/core/Vector.h"

#include <cmath>
#include <utility>

namespace TolvaKernel::geo {

/// Sign (-1, 0, 1) of the 2D cross product (b - a) x (c - a) of the points' (i, j) components.
int orient2d(const Vec3& a, const Vec3& b, const Vec3& c, int i, int j);

/// Sign (-1, 0, 1) of det[p1 - p0, q1 - q0, r1 - r0].
int det3(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1);
/// Whether plain arithmetic shows that determinant is not zero: false where only the exact
/// arithmetic that points nearly in one plane need could tell, so a caller asking about several
/// points can settle the plain ones before paying for any exact one.
bool det3ClearlyNonzero(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1);

/// The coordinates (i, j) to project a plane of normal `n` on: the two other than its largest
/// component, ordered so that loops counter-clockwise about `n` stay counter-clockwise.
inline std::pair<int, int> projectionAxes(const Vec3& n) {
    const int ax = std::fabs(n.x) >= std::fabs(n.y) && std::fabs(n.x) >= std::fabs(n.z) ? 0
                   : std::fabs(n.y) >= std::fabs(n.z)                                   ? 1
                                                                                        : 2;
    const int i = (ax + 1) % 3, j = (ax + 2) % 3;
    return n[ax] < 0 ? std::pair{j, i} : std::pair{i, j};
}

/// det[p1 - p0, q1 - q0, r1 - r0] to within a few units in its last place, however small it is
/// against its terms (where plain arithmetic may not even get its sign).
double det3Value(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1);

} // namespace TolvaKernel::geo
