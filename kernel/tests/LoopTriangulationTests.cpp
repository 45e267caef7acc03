// Triangulation of a boolean result's face loops where they touch: no triangle may turn over.
#include "kernel/geo/engine/LoopTriangulation.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;

namespace {

// A hole whose rightmost point lies on a side of the outline, with every corner of the outline as
// far from it: only the corners at the ends of that side can take the bridge, along the side.
// The hole's point is given several times over (crossings at one place), as the engine does.
TEST(LoopTriangulation, HoleTouchingASideBridgesAlongIt) {
    const std::vector<Vec2> points{{0, 0}, {4, 0}, {0, 4}, {2, 2}, {2, 2}, {1.6, 1.2}, {1.1, 1.6}, {2, 2}};
    const std::vector<std::vector<uint32_t>> loops{{0, 1, 2}, {3, 4, 5, 6, 7}};
    double area = 0;
    for (const auto& t : triangulateLoops(points, loops)) {
        const Vec2 a = points[t[0]], b = points[t[1]], c = points[t[2]];
        const double twice = cross(b - a, c - a);
        EXPECT_GE(twice, -1e-12) << t[0] << " " << t[1] << " " << t[2];
        area += twice / 2;
    }
    const double hole = std::fabs(cross(Vec2{1.6, 1.2} - Vec2{2, 2}, Vec2{1.1, 1.6} - Vec2{2, 2})) / 2;
    EXPECT_NEAR(area, 8 - hole, 1e-12);
}

} // namespace
