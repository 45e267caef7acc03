#pragma once
// Exact signs of the orientation determinants that every topological decision of the mesh
// booleans rests on. A floating-point filter answers almost every call; the rest are settled
// with exact expansion arithmetic, so a sign is never wrong and never depends on rounding.
#include "kernel/core/Vector.h"

namespace TolvaKernel::geo {

/// Sign (-1, 0, 1) of the 2D cross product (b - a) x (c - a) of the points' (i, j) components.
int orient2d(const Vec3& a, const Vec3& b, const Vec3& c, int i, int j);

/// Sign (-1, 0, 1) of det[p1 - p0, q1 - q0, r1 - r0].
int det3(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1);

/// det[p1 - p0, q1 - q0, r1 - r0] to within a few units in its last place, however small it is
/// against its terms (where plain arithmetic may not even get its sign).
double det3Value(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1);

} // namespace TolvaKernel::geo
