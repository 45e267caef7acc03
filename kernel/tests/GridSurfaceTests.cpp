/*
 * Checks the grid surface by itself: evaluation between its points, wrapping and extension past
 * its edges, the way back from a point to parameters, subdivision, transformation, and its use as
 * the surface of a face. Most tests start from a flat grid with unit spacing, where parameters
 * equal x and y, so the expected values can be read off directly.
 */
#include "kernel/core/Body.h"
#include "kernel/core/GridSurface.h"

#include <gtest/gtest.h>

using namespace TolvaKernel;

namespace {

// Bounds the distance between the points, not each coordinate, and prints both when it fails.
void expectNear(const Vec3& a, const Vec3& b, double tol = 1e-12) {
    EXPECT_NEAR(distance(a, b), 0, tol) << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                        << ", " << b.z << ")";
}

// nu × nv flat grid on z = 0 with unit spacing (u along x, v along y), optionally bent in z.
std::shared_ptr<const GridSurface> flat(int nu, int nv, bool closedU = false, double bend = 0) {
    std::vector<Vec3> p;
    // Points go in row by row with v innermost, the order GridSurface::make takes. A bend lifts
    // the odd rows only.
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) p.push_back({double(i), double(j), (i % 2) * bend});
    return GridSurface::make(p, nu, nv, closedU, false);
}

} // namespace

TEST(GridSurface, TwoByTwoIsBilinear) {
    const auto g = GridSurface::make({{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 1, 5}}, 2, 2, false, false);
    // The centre is the mean of the corners: z = (0 + 1 + 2 + 5) / 4 = 2. Below, du at v = 0.5
    // runs from z = 0.5 on the first row to 3.5 on the second, hence 3.
    expectNear(g->evaluate(0.5, 0.5).point, {0.5, 0.5, 2});
    expectNear(g->evaluate(0, 0).point, {0, 0, 0});
    expectNear(g->evaluate(0, 0.5).du, Vec3{1, 0, 3});
}

TEST(GridSurface, ClosedRowsWrap) {
    const auto g = flat(4, 3, true);
    EXPECT_EQ(g->point(4, 1), g->point(0, 1));
    EXPECT_EQ(g->point(-1, 1), g->point(3, 1));
    // Halfway between the last row and the first one again.
    const Vec3 mid = g->evaluate(3.5, 1).point;
    // The span from row 3 back to row 0 blends rows 2, 3, 0 and 1 by -1/16, 9/16, 9/16 and -1/16,
    // so x = (-2 + 27 + 0 - 1) / 16 = 1.5.
    EXPECT_NEAR(mid.y, 1, 1e-12);
    EXPECT_GT(mid.x, 0);
    EXPECT_LT(mid.x, 3);
    // Open grids extend linearly.
    const auto open = flat(3, 3);
    EXPECT_EQ(open->point(-1, 0), (Vec3{-1, 0, 0}));
    EXPECT_EQ(open->point(3, 4), (Vec3{3, 4, 0}));
}

TEST(GridSurface, CatmullRomWeights) {
    const auto at0 = catmullRomWeights(0);
    EXPECT_EQ(at0.w, (std::array<double, 4>{0, 1, 0, 0}));
    EXPECT_EQ(at0.dw, (std::array<double, 4>{-0.5, 0, 0.5, 0}));
    // The slopes at 1 are those at 0 moved on by one sample, so neighbouring spans meet with the
    // same point and the same derivative.
    const auto at1 = catmullRomWeights(1);
    EXPECT_EQ(at1.w, (std::array<double, 4>{0, 0, 1, 0}));
    EXPECT_EQ(at1.dw, (std::array<double, 4>{0, -0.5, 0, 0.5}));
}

TEST(GridSurface, ParametersOfNearestPoint) {
    const auto g = flat(5, 6, false, 0.3);
    const Vec2 uv = g->parameters(g->point(2, 3));
    EXPECT_EQ(uv, (Vec2{2, 3}));
    const auto plain = flat(5, 6);
    // Points beyond the edge go to the nearest edge parameter, not to the linear extension: u ends
    // at 4 for five rows.
    EXPECT_EQ(plain->parameters({-3, -2, 0.5}), (Vec2{0, 0}));
    const Vec2 inside = plain->parameters({1.25, 2.5, 1});
    EXPECT_NEAR(inside.x, 1.25, 1e-9);
    EXPECT_NEAR(inside.y, 2.5, 1e-9);
    EXPECT_EQ(plain->parameters({1e9, 0, 0}), (Vec2{4, 0}));
}

TEST(GridSurface, Subdivision) {
    EXPECT_EQ(flat(10, 10)->subdivision(2'000'000, 0.01), 1);
    // Alternate rows lifted by 0.16: second differences of 0.32.
    const auto bent = flat(10, 10, false, 0.16);
    // 800 is 2 · 10 · 10 · 2², just enough for two steps per cell; one less falls back to 1.
    EXPECT_EQ(bent->subdivision(800, 0.01), 2);
    EXPECT_EQ(bent->subdivision(799, 0.01), 1);
    // A tolerance of 0 cannot be met by a bent grid, and the budget is ample, so 4 is where
    // subdivision stops.
    EXPECT_EQ(bent->subdivision(2'000'000, 0), 4);
}

TEST(GridSurface, TransformedIsANewGrid) {
    const auto g = flat(3, 3);
    Affine a;
    a.offset = {0, 0, 7};
    const auto t = g->transformed(a);
    EXPECT_NE(t, g);
    EXPECT_EQ(t->point(1, 1), (Vec3{1, 1, 7}));
    EXPECT_EQ(t->nu(), 3);
}

TEST(GridSurface, AsAFaceSurface) {
    const Surface s = Surface::grid(flat(4, 4));
    // The query point floats 3 above the grid; the normal is still u × v = +z, and the closest
    // point drops straight down to z = 0.
    EXPECT_EQ(*s.normal({1.5, 1.5, 3}), (Vec3{0, 0, 1}));
    const Vec3 p = *s.closestPoint({1.5, 2.25, 3});
    EXPECT_NEAR(distance(p, Vec3{1.5, 2.25, 0}), 0, 1e-9);
}
