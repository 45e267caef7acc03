// geo_minkowski with a convex second operand: curved bodies grown and shrunk by a ball or a box,
// each run several times, since the result must not change from one run to the next.
#include "kernel/geo/GeoOwned.h"
#include "kernel/tests/support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numbers>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

namespace {

TaggedMesh minkowskiOf(const TaggedMesh& a, const TaggedMesh& b, bool sum) {
    const GeoMeshIn va = view(a), vb = view(b);
    MeshOutPtr out;
    char err[256] = {};
    EXPECT_EQ(geo_minkowski(&va, &vb, sum ? 1 : 0, out.receive(), err), 0) << err;
    TaggedMesh r;
    if (!out) return r;
    for (uint32_t i = 0; i < out->vertCount; ++i)
        r.points.push_back({out->xyz[3 * i], out->xyz[3 * i + 1], out->xyz[3 * i + 2]});
    for (uint32_t t = 0; t < out->triCount; ++t) {
        r.tris.push_back({out->tris[3 * t], out->tris[3 * t + 1], out->tris[3 * t + 2]});
        r.origin.push_back(out->origin[t]), r.faceIDs.push_back(out->faceIDs[t]);
    }
    return r;
}

bool same(const TaggedMesh& a, const TaggedMesh& b) {
    if (a.points.size() != b.points.size() || a.tris != b.tris || a.origin != b.origin || a.faceIDs != b.faceIDs)
        return false;
    for (size_t i = 0; i < a.points.size(); ++i)
        if (a.points[i].x != b.points[i].x || a.points[i].y != b.points[i].y || a.points[i].z != b.points[i].z)
            return false;
    return true;
}

// Distance range of the points from the z axis through (0, 0, z) or from a centre.
std::pair<double, double> radii(const TaggedMesh& m, const std::function<double(const Vec3&)>& distance) {
    double lo = INFINITY, hi = 0;
    for (const Vec3& p : m.points) lo = std::min(lo, distance(p)), hi = std::max(hi, distance(p));
    return {lo, hi};
}

TEST(GeoMinkowski, ConvexSecondOperandIsExactAndRepeatable) {
    const double pi = std::numbers::pi;
    const TaggedMesh ball = sphere({0, 0, 0}, 1, 16, 8, 1), cube = box({-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}, 1);
    const TaggedMesh drilled =
        booleanMeshes(box({-10, -10, 0}, {10, 10, 10}), cylinder({0, 0, -1}, 5, 12, 64, 1), BooleanKind::subtract);
    const TaggedMesh farCube = box({1, 1, 1}, {2, 2, 2}, 1), cornerCube = box({-1, -1, -1}, {0, 0, 0}, 1);
    const TaggedMesh farBall = sphere({3, 0, 0}, 1, 16, 8, 1);
    auto fromCentre = [](const Vec3& p) { return length(p); };
    // Distance from a point in the largest coordinate: a box about it is at one distance.
    auto boxAbout = [](Vec3 c) {
        return [c](const Vec3& p) {
            return std::max({std::fabs(p.x - c.x), std::fabs(p.y - c.y), std::fabs(p.z - c.z)});
        };
    };
    auto fromAxis = [](const Vec3& p) { return std::hypot(p.x, p.y); };
    struct Case {
        const char* name;
        TaggedMesh a;
        const TaggedMesh* b;
        bool sum;
        double volume, tolerance;                    // tolerance relative to the volume
        std::function<double(const Vec3&)> distance; // with the range every result point must keep
        double near, far;
    };
    // The ball is a polyhedron inside the unit sphere that reaches 1 along the axes and at least
    // 0.9 in every direction. The curved results are compared with bodies of the same facets and
    // the radii they are meant to have; the box grown by the ball with the round formula.
    const Case cases[] = {
        {"box grown by a cube", box({0, 0, 0}, {4, 4, 4}), &cube, true, 125, 1e-9},
        {"box shrunk by a cube", box({0, 0, 0}, {4, 4, 4}), &cube, false, 27, 1e-9},
        {"box shrunk by the ball", box({0, 0, 0}, {4, 4, 4}), &ball, false, 8, 1e-9},
        // Second operands away from the origin or with a corner on it: the result moves with them.
        {"box shrunk by a cube away from the origin", box({0, 0, 0}, {4, 4, 4}), &farCube, false, 27, 1e-9,
         boxAbout({0.5, 0.5, 0.5}), 1.5 - 1e-12, 1.5 + 1e-12},
        {"box grown by a cube with a corner on the origin", box({0, 0, 0}, {4, 4, 4}), &cornerCube, true, 125, 1e-9,
         boxAbout({1.5, 1.5, 1.5}), 2.5 - 1e-12, 2.5 + 1e-12},
        {"box shrunk by a ball away from the origin", box({0, 0, 0}, {4, 4, 4}), &farBall, false, 8, 1e-9,
         boxAbout({-1, 2, 2}), 1 - 1e-12, 1 + 1e-12},
        {"box grown by the ball", box({0, 0, 0}, {4, 4, 4}), &ball, true, 64 + 96 + 48 * pi / 4 + 4 * pi / 3, 0.01},
        {"sphere shrunk by the ball", sphere({0, 0, 0}, 10, 48, 32), &ball, false,
         meshVolume(sphere({0, 0, 0}, 9, 48, 32)), 0.01, fromCentre, 8.9, 9.1},
        {"cylinder shrunk by the ball", cylinder({0, 0, 0}, 10, 20, 64), &ball, false,
         meshVolume(cylinder({0, 0, 1}, 9, 18, 64)), 0.01, fromAxis, 0, 9.1},
        {"cylinder grown by the ball", cylinder({0, 0, 0}, 10, 4, 64), &ball, true,
         684 * pi + 10 * pi * pi + 4 * pi / 3, 0.01, fromAxis, 0, 11 + 1e-9},
        {"drilled box shrunk by the ball", drilled, &ball, false, (18 * 18 - 36 * pi) * 8, 0.01, fromAxis, 5.9, 13},
        {"torus shrunk by the ball", torus({0, 0, 0}, 10, 4, 24, 12), &ball, false,
         meshVolume(torus({0, 0, 0}, 10, 3, 24, 12)), 0.03,
         [](const Vec3& p) { return std::hypot(std::hypot(p.x, p.y) - 10, p.z); }, 0, 3.1},
        // Its top faces all sweep along one segment, but their sheet winds over itself.
        {"ramp grown by the ball", ramp(4, 6, 0.3, 1, 2, 24), &ball, true, 385, 0.1, fromAxis, 2.9, 7.001},
        {"ramp shrunk by the ball", ramp(4, 6, 0.3, 1, 2, 24), &ball, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TaggedMesh first = minkowskiOf(c.a, *c.b, c.sum);
        EXPECT_EQ(problem(first), "");
        EXPECT_NEAR(meshVolume(first), c.volume, c.tolerance * c.volume);
        for (uint32_t o : first.origin) EXPECT_LE(o, 1u);
        if (c.distance) {
            const auto [near, far] = radii(first, c.distance);
            EXPECT_GE(near, c.near);
            EXPECT_LE(far, c.far);
        }
        for (int run = 0; run < 2; ++run) EXPECT_TRUE(same(minkowskiOf(c.a, *c.b, c.sum), first)) << "run " << run;
    }
}

} // namespace
