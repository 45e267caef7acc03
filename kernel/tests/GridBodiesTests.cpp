/*
 * Checks the bodies built on grids of points: open surfaces from rows of points or from heights,
 * relief solids standing on a flat base, and solids from surfaces that close on themselves. The
 * fixtures at the top make the input and compare bodies; the tests build through the kernel and
 * look at points, faces and volume, or at the error thrown. Refusals are compared by their exact
 * message, so the order in which input is checked matters too. One test changes the thread limit
 * and puts it back before it compares results.
 */
#include "kernel/core/KernelError.h"
#include "kernel/core/Mesh.h"
#include "kernel/core/Parallel.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/GridBodies.h"
#include "kernel/modelling/MeshRepair.h"
#include "ModellingFixtures.h"
#include "support/BodyChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace TolvaKernel;
using TolvaKernel::testing::errorOf;
using TolvaKernel::testing::expectNear;
using TolvaKernel::testing::geoCheck;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

/// Rows of a torus (major 10, minor 3): `n` rows of `n` points, the first row repeated as the
/// last and the first point of each row as its last, the ends moved apart by `gap`.
std::vector<std::vector<Vec3>> torusRows(int n, double gap = 0) {
    std::vector<std::vector<Vec3>> rows;
    for (int i = 0; i <= n; ++i) {
        // The modulo brings i = n back to an angle of exactly 0, so the repeated row equals the
        // first bit for bit; the sine of 2π would leave a rounding between them. With `n` = 12
        // this makes 13 rows of 13 points.
        const double u = 2 * std::numbers::pi * (i % n) / n;
        std::vector<Vec3> row;
        for (int j = 0; j <= n; ++j) {
            const double v = 2 * std::numbers::pi * (j % n) / n;
            const double r = 10 + 3 * std::cos(v);
            // Only the last point of each row is lifted, in z. The first and last rows are lifted
            // alike and still match, so a gap opens the surface along v alone.
            row.push_back(Vec3{r * std::cos(u), r * std::sin(u), 3 * std::sin(v)} + Vec3{0, 0, j == n ? gap : 0});
        }
        rows.push_back(row);
    }
    return rows;
}

// A relief over the xy plane with its first sample at the origin. `heights` runs along x first: nx
// values for each of the ny steps in y.
ShapeRef relief(const std::vector<double>& heights, int nx, int ny, Vec2 spacing = {1, 1}) {
    return Kernel::heightSolid(heights, nx, ny, {0, 0}, spacing, Plane::xy(), 0);
}

/// The same points, triangles and faces; grid faces, equal only when shared, by their points.
void expectSameBody(const Body& a, const Body& b, const char* name) {
    EXPECT_EQ(a.points, b.points) << name;
    EXPECT_EQ(a.tris, b.tris) << name;
    EXPECT_EQ(a.triFace, b.triFace) << name;
    // A different count ends this helper before b.faces is read past its end; the calling test
    // goes on.
    ASSERT_EQ(a.faces.size(), b.faces.size()) << name;
    for (std::size_t f = 0; f < a.faces.size(); ++f) {
        const Surface &s = a.faces[f].surface, &t = b.faces[f].surface;
        EXPECT_EQ(a.faces[f].flipped, b.faces[f].flipped) << name << ' ' << f;
        // When only one of the two is a grid, the plain comparison below reports the difference.
        if (s.is<Surface::Grid>() && t.is<Surface::Grid>())
            EXPECT_EQ(s.get<Surface::Grid>().grid->points(), t.get<Surface::Grid>().grid->points()) << name;
        else
            EXPECT_EQ(s, t) << name << ' ' << f;
    }
}

} // namespace

TEST(GridSurfaceBody, TwoRowsOfTwoPointsAreOneGridFace) {
    const auto s = Kernel::surface({{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}}}, 0.1);
    EXPECT_EQ(s->body().points.size(), 4u);
    EXPECT_EQ(s->body().triangleCount(), 2u);
    ASSERT_EQ(s->body().faces.size(), 1u);
    EXPECT_TRUE(s->body().faces[0].surface.is<Surface::Grid>());
    // Rows along u, points along v: the triangles face u × v = +z.
    EXPECT_GT(triangleNormal(0, s->body().points, s->body().tris).z, 0);
}

TEST(GridSurfaceBody, RefusesBadRows) {
    const Vec3 p{0, 0, 0}, q{1, 0, 0}, r{0, 1, 0}, bad{notANumber, 0, 0}, far{0, infinite, 0};
    // In order: a single row, a second row shorter than the first, rows of one point, a second row
    // longer than the first, then NaN and infinity in rows of the right shape.
    const struct {
        std::vector<std::vector<Vec3>> rows;
        const char* message;
    } cases[] = {
        {{{p, q}}, "A surface needs at least 2 × 2 points."},
        {{{p, q}, {r}}, "A surface needs at least 2 × 2 points."},
        {{{p}, {q}}, "A surface needs at least 2 × 2 points."},
        {{{p, q}, {r, q, p}}, "A surface needs at least 2 × 2 points."},
        {{{p, q}, {r, bad}}, "The surface has points that are not numbers"},
        {{{p, q}, {r, far}}, "The surface has points that are not numbers"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { Kernel::surface(c.rows, 0); }), KernelError(KernelError::Kind::input, c.message))
            << c.message;
}

TEST(HeightSurface, RefusesSmallGridsAndIgnoresSpareHeights) {
    const std::vector<double> four{1, 2, 3, 4};
    // In order: one sample each way, a spacing of zero, a negative spacing, four heights where 2 ×
    // 3 needs six, and a spacing that is NaN. All share one message.
    const struct {
        int nx, ny;
        Vec2 spacing;
        std::vector<double> heights;
    } bad[] = {{1, 1, {1, 1}, four},
               {2, 2, {0, 1}, four},
               {2, 2, {1, -1}, four},
               {2, 3, {1, 1}, four},
               {2, 2, {notANumber, 1}, four}};
    for (const auto& c : bad)
        EXPECT_EQ(errorOf([&] {
                      Kernel::heightSurface(c.heights, c.nx, c.ny, {0, 0}, c.spacing, Plane::xy(), 0);
                  }),
                  KernelError(KernelError::Kind::input, "A surface needs at least 2 × 2 heights."));
    // The fifth height is beyond nx · ny = 4 and must change nothing. The last argument differs as
    // well, 0.1 here and 7 below, and the points must still come out equal.
    const auto a = Kernel::heightSurface({1, 2, 3, 4, 99}, 2, 2, {5, 6}, {2, 3}, Plane::xy(), 0.1);
    const auto b = Kernel::heightSurface(four, 2, 2, {5, 6}, {2, 3}, Plane::xy(), 7);
    EXPECT_EQ(a->body().points, b->body().points);
    // Sample (i, j) has height heights[i + nx·j] and grid index i·ny + j.
    expectNear(a->body().points[1], {5, 9, 3});
    // Point 2 is sample (1, 0), as 1·2 + 0 = 2: x = 5 + 2, y = 6, height heights[1] = 2. Point 1
    // is sample (0, 1): x = 5, y = 6 + 3, height heights[0 + 2·1] = 3.
    expectNear(a->body().points[2], {7, 6, 2});
}

TEST(HeightSurface, RefusesHeightsThatAreNotFinite) {
    EXPECT_EQ(errorOf([&] {
                  Kernel::heightSurface({1, infinite, 3, 4}, 2, 2, {0, 0}, {1, 1}, Plane::xy(), 0);
              }),
              KernelError(KernelError::Kind::input, "Every height must be a finite number."));
    // Infinity is above the base, so the solid refuses it as not finite, with the same message as
    // the surface.
    EXPECT_EQ(errorOf([&] {
                  relief({1, infinite, 3, 4}, 2, 2);
              }),
              KernelError(KernelError::Kind::input, "Every height must be a finite number."));
}

TEST(HeightSurface, GridsTooLargeAreRefusedBeforeAllocating) {
    // Only four heights back a grid of 2^31 samples: the size alone is refused.
    EXPECT_EQ(errorOf([&] {
                  Kernel::heightSurface({1, 1, 1, 1}, 65536, 32768, {0, 0}, {1, 1}, Plane::xy(), 0);
              }).message,
              "A surface needs at least 2 × 2 heights.");
    // Here every sample has its height, so the count of heights is no reason to refuse and the
    // limit itself is reached: 2049 · 2048 = 4196352, one row of 2048 over 4194304.
    const std::vector<double> many(std::size_t(2049) * 2048, 1.0);
    EXPECT_EQ(errorOf([&] {
                  Kernel::heightSurface(many, 2049, 2048, {0, 0}, {1, 1}, Plane::xy(), 0);
              }),
              KernelError(KernelError::Kind::input, "The grid has too many points; at most 4194304 can be used."));
}

TEST(HeightSolid, TwoByTwoIsGridFourWallsAndBottom) {
    const auto solid = relief({1, 2, 3, 4}, 2, 2, {10, 20});
    const Body& b = solid->body();
    // Four samples and four base corners make 8 points. The triangles are 2 on the grid, 2 on each
    // of the four walls and 2 on the bottom, 12 in all.
    EXPECT_EQ(b.points.size(), 8u);
    EXPECT_EQ(b.triangleCount(), 12u);
    ASSERT_EQ(b.faces.size(), 6u);
    EXPECT_TRUE(b.faces[0].surface.is<Surface::Grid>());
    // Outward normals of faces 1 to 5, in the order the solid lists them: the walls at low y, high
    // x, high y and low x, then the bottom. Face 0 is the grid, hence the f - 1 below.
    const Vec3 normals[] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, -1}};
    for (int f = 1; f <= 5; ++f) {
        ASSERT_TRUE(b.faces[std::size_t(f)].surface.is<Plane>()) << f;
        expectNear(b.faces[std::size_t(f)].surface.get<Plane>().normal, normals[f - 1]);
    }
    // The base corners are the last four points, in the frame plane.
    for (std::size_t k = 4; k < 8; ++k) EXPECT_EQ(b.points[k].z, 0);
    EXPECT_EQ(solid->topology().componentClosed, std::vector<bool>{true});
    EXPECT_EQ(geoCheck(b), "ok");
    // The mean height is 2.5. The four heights lie in one plane, since 1 + 4 = 2 + 3, so the
    // volume is 500 whichever diagonal splits the top.
    EXPECT_NEAR(solid->volume(), 10 * 20 * 2.5, 1e-9);
}

TEST(HeightSolid, ReliefOnATiltedFrame) {
    // The heights stay between 1 and 3, well above the base, and are filled with i innermost, the
    // order heightSolid reads.
    std::vector<double> heights;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 9; ++i) heights.push_back(2 + std::sin(i * 0.7) * std::cos(j * 0.5));
    const Plane frame = Plane::make({1, 2, 3}, {0, 1, 1}, {1, 0, 0});
    const auto solid = Kernel::heightSolid(heights, 9, 7, {0, 0}, {1, 1}, frame, 0);
    EXPECT_EQ(solid->body().faces.size(), 6u);
    EXPECT_EQ(geoCheck(solid->body()), "ok");
    EXPECT_GT(solid->volume(), 0);
}

// A relief solid is wound, welded and fitted without the walks over its whole mesh; what it gets
// must be what those walks give: orientTriangles rewinds a copy whose every other triangle is
// turned back to the same triangles, a weld at the relief's scale merges nothing, and one thread
// and all find the same faces and render mesh.
TEST(HeightSolid, GetsWhatTheWholeMeshWalksGive) {
    const auto heights = [](int nx, int ny, bool holes) {
        std::vector<double> z;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                // Holes are single samples scattered along slanted lines, plus a block running to
                // the far edge in y. For 23 × 17 the block is i = 8 to 10 and j = 6 to 16.
                const bool hole = holes && ((i + 2 * j) % 5 == 0 || (i > nx / 3 && i < nx / 2 && j > ny / 3));
                // A hole stops at 0.01 because a height of 0 would be refused. Elsewhere the wave
                // gives 1 to 3 and the last term adds steps of 0, 0.25 or 0.5, so neighbouring
                // cells do not line up smoothly.
                z.push_back(hole ? 0.01 : 2 + std::sin(i * 0.7) * std::cos(j * 0.5) + 0.25 * ((i * 7 + j) % 3));
            }
        return z;
    };
    const Plane tilted = Plane::make({1, -2, 3}, {0.2, 0.3, 0.9}, {1, 0, -0.2});
    const struct {
        const char* name;
        int nx, ny;
        Vec2 spacing;
        Plane frame;
        bool holes;
    } cases[] = {
        {"two by two", 2, 2, {10, 20}, Plane::xy(), false},
        {"rolling", 9, 7, {1, 1}, Plane::xy(), false},
        {"holes down to the base", 23, 17, {0.4, 0.4}, Plane::xy(), true},
        {"tilted frame", 12, 30, {0.8, 0.3}, tilted, true},
        {"flat", 6, 5, {1, 1}, Plane::xy(), false},
        {"finer than the rounding allows skipping the weld", 6, 6, {2e-9, 2e-9}, Plane::xy(), false},
    };
    // Read before any limit is set, so that it can restore the limit after each run on one thread.
    const std::size_t cores = hardwareThreads();
    for (const auto& c : cases) {
        auto z = heights(c.nx, c.ny, c.holes);
        // Equal heights put all cells of the top in one plane, which the wave never does.
        if (std::string(c.name) == "flat") z.assign(z.size(), 1.5);
        limitThreads(1);
        const Body one = heightSolidBody(z, c.nx, c.ny, {0.5, -1}, c.spacing, c.frame);
        const Mesh oneMesh = Kernel::mesh(Shape(one), 0.1, 0.5, false);
        limitThreads(cores);
        const Body body = heightSolidBody(z, c.nx, c.ny, {0.5, -1}, c.spacing, c.frame);
        expectSameBody(body, one, c.name);
        EXPECT_EQ(Kernel::mesh(Shape(body), 0.1, 0.5, false), oneMesh) << c.name;

        // Swapping two corners turns a triangle back. Triangle 0 keeps its winding, and the result
        // must match corner by corner: a triangle rewound but starting at another corner would
        // fail.
        Body turned = body;
        for (std::size_t t = 1; t < turned.triangleCount(); t += 2)
            std::swap(turned.tris[3 * t + 1], turned.tris[3 * t + 2]);
        orientTriangles(turned);
        EXPECT_EQ(turned.tris, body.tris) << c.name;

        Body welded = body;
        const Box box = bounds(body.points);
        // The weld distance is 1e-9 of the box's diagonal, and at least 1e-9. In the finest case
        // the heights reach about 3.5, so it is about 3.5e-9, more than the spacing of 2e-9; the
        // body must already be as a weld leaves it.
        weldPoints(welded, std::max(length(box.max - box.min), 1.0) * 1e-9);
        EXPECT_EQ(welded.points, body.points) << c.name;
        EXPECT_EQ(welded.tris, body.tris) << c.name;
    }
}

TEST(HeightSolid, EveryHeightMustBeAboveTheBase) {
    // A height of exactly 0 lies on the base and is refused like a negative one. NaN compares as
    // above nothing, so it gets this message and not the one for heights that are not finite.
    for (const std::vector<double>& heights : {std::vector<double>{1, 0, 1, 1}, {1, 1, -2, 1}, {1, 1, 1, notANumber}})
        EXPECT_EQ(errorOf([&] { relief(heights, 2, 2); }),
                  KernelError(KernelError::Kind::input, "Every height must be above the base."));
    // The height check comes before the size check.
    EXPECT_EQ(errorOf([&] { relief({0}, 1, 1); }).message, "Every height must be above the base.");
}

TEST(ClosedSurfaceSolid, TorusRowsCloseIntoASolid) {
    const auto solid = Kernel::closedSurfaceSolid(torusRows(12), 0);
    ASSERT_EQ(solid->body().faces.size(), 1u);
    const auto& grid = solid->body().faces[0].surface.get<Surface::Grid>().grid;
    EXPECT_TRUE(grid->closedU());
    EXPECT_TRUE(grid->closedV());
    // The 13 rows of 13 points become a grid of 12 × 12: the repeated row and points are dropped,
    // and wrapping takes their place.
    EXPECT_EQ(grid->nu(), 12);
    EXPECT_EQ(grid->nv(), 12);
    EXPECT_EQ(geoCheck(solid->body()), "ok");
    EXPECT_GT(solid->volume(), 0);
}

TEST(ClosedSurfaceSolid, EndsMustMeetWithinTheGap) {
    // Three rows of 13 points would do for an open surface, but not for a closed one.
    auto threeRows = torusRows(12);
    threeRows.resize(3);
    EXPECT_EQ(errorOf([&] { Kernel::closedSurfaceSolid(threeRows, 0); }),
              KernelError(KernelError::Kind::input, "A closed surface needs at least 4 × 4 points."));
    EXPECT_NO_THROW(Kernel::closedSurfaceSolid(torusRows(12, 0.0005), 0));
    // With a tolerance of 0, ends 0.0005 apart still count as meeting and ends 0.001 apart do not.
    EXPECT_EQ(errorOf([&] { Kernel::closedSurfaceSolid(torusRows(12, 0.001), 0); }),
              KernelError(KernelError::Kind::input,
                          "The surface does not close on itself, so it has no inside. Use a thickness instead."));
    // A larger tolerance widens the gap to 5 · tolerance.
    EXPECT_NO_THROW(Kernel::closedSurfaceSolid(torusRows(12, 0.004), 0.001));
    // Row 3 now has 12 points where the others have 13; uneven rows get the message of an open
    // surface, not the one about closing.
    auto shortRow = torusRows(12);
    shortRow[3].pop_back();
    EXPECT_EQ(errorOf([&] { Kernel::closedSurfaceSolid(shortRow, 0); }).message,
              "A surface needs at least 2 × 2 points.");
}
