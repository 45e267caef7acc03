// The exact orientation determinant's sign and value near degeneracy, against integer arithmetic.
#include "kernel/geo/engine/Predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;

namespace {

// Points on a grid of 2^-30 within [-8, 8]: differences and their triple products are exact in
// 128-bit integers.
constexpr double unit = 0x1p-30;
__extension__ typedef __int128 Wide;

Wide grid(double x) { return Wide(std::llround(x / unit)); }

Wide exactDet(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1, const Vec3& r0, const Vec3& r1) {
    Wide p[3], q[3], r[3];
    for (int k = 0; k < 3; ++k)
        p[k] = grid(p1[k]) - grid(p0[k]), q[k] = grid(q1[k]) - grid(q0[k]), r[k] = grid(r1[k]) - grid(r0[k]);
    return p[0] * (q[1] * r[2] - q[2] * r[1]) + p[1] * (q[2] * r[0] - q[0] * r[2]) + p[2] * (q[0] * r[1] - q[1] * r[0]);
}

// A point of the plane through a, b, c (and beyond the triangle), moved onto the grid: off the
// plane by a rounding or exactly in it.
TEST(Predicates, DeterminantOfNearlyCoplanarPoints) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-4, 4), w(-1, 2);
    auto onGrid = [](Vec3 p) {
        return Vec3{std::round(p.x / unit) * unit, std::round(p.y / unit) * unit, std::round(p.z / unit) * unit};
    };
    for (int i = 0; i < 2000; ++i) {
        const Vec3 a = onGrid({u(rng), u(rng), u(rng)}), b = onGrid({u(rng), u(rng), u(rng)}),
                   c = onGrid({u(rng), u(rng), u(rng)});
        const double s = w(rng), t = w(rng);
        // Every tenth point is the parallelogram's fourth corner, exactly in the plane.
        const Vec3 x = i % 10 == 0 ? b + (c - a) : onGrid(a + (b - a) * s + (c - a) * t);
        const Wide exact = exactDet(a, b, a, c, a, x);
        const int sign = exact > 0 ? 1 : exact < 0 ? -1 : 0;
        if (i % 10 == 0) {
            ASSERT_EQ(sign, 0) << i;
        }
        ASSERT_EQ(det3(a, b, a, c, a, x), sign) << i;
        // The quick answer never calls a point in the plane off it, and tells one plainly off.
        ASSERT_TRUE(sign != 0 || !det3ClearlyNonzero(a, b, a, c, a, x)) << i;
        ASSERT_TRUE(det3ClearlyNonzero(a, b, a, c, a, x + cross(b - a, c - a))) << i;
        const double expected = double(exact) * 0x1p-90, got = det3Value(a, b, a, c, a, x);
        ASSERT_NEAR(got, expected, 4e-16 * std::fabs(expected)) << i;
    }
}

} // namespace
