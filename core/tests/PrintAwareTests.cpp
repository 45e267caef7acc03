/*
 * Checks the print-aware helpers on small shapes and meshes whose answers can be worked out by
 * hand: which edges lie on the bed, what part of a fillet step touches it, the overhang angle such
 * a fillet leaves, which strokes are too thin for a width, and squared distances on a grid. Bed
 * edges are found in display meshes, while the fillet test looks edges up in an exact shape and
 * passes their numbers in. The tests share helpers but no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/print/PrintAware.h"

#include "PrintShapes.h"

using namespace TolvaCore;
using PrintShapes::box;
using PrintShapes::id;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

/// The shape's edges whose points all lie at height z.
std::vector<int> edgesAt(const TolvaKernel::Shape& shape, double z) {
    std::vector<int> edges;
    for (int e = 0; e < shape.edgeCount(); ++e) {
        const auto points = shape.points(e);
        // Heights are compared exactly, which works because the boxes here are built at
        // whole-number heights. An edge without points is skipped.
        if (points && std::all_of(points->begin(), points->end(), [&](const Vec3& p) { return p.z == z; }))
            edges.push_back(e);
    }
    return edges;
}

/// A rectangle as two triangles.
std::vector<Vec2> rectangle(Vec2 lo, Vec2 hi) { return {lo, {hi.x, lo.y}, hi, lo, hi, {lo.x, hi.y}}; }

} // namespace

TEST(PrintAware, BedEdgesOfABoxAreItsBottomEdges) {
    const auto block = box({0, 0, 3}, {20, 20, 10});
    const auto mesh = PrintShapes::meshOf(*block);
    // The bed is the lowest height of the mesh, here 3, and not z = 0.
    const auto edges = PrintAware::bedEdges(mesh, 0.001f);
    EXPECT_EQ(edges.size(), 4u);
    for (const int e : edges)
        for (const auto& p : mesh.edgePolyline(e)) EXPECT_EQ(p.z, 3);
    EXPECT_TRUE(PrintAware::bedEdges({}, 0.001f).empty());
}

TEST(PrintAware, BedEdgesKeepToTheTolerance) {
    TolvaKernel::Mesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0.5}};
    // Edge i owns the points from edgeStart[i] up to edgeStart[i + 1]. Edge 1 lies at 0.002 and
    // misses the tolerance of 0.001, while edge 3 rises to 0.0005 and stays.
    mesh.edgePoints = {{0, 0, 0}, {1, 0, 0}, {0, 0, 0.002f}, {1, 0, 0.002f}, {0, 0, 0.0005f}, {1, 0, 0}};
    mesh.edgeStart = {0, 2, 4, 4, 6};
    EXPECT_EQ(PrintAware::bedEdges(mesh, 0.001f), (std::vector<int>{0, 3})); // edge 2 has no points
}

TEST(PrintAware, BedFilletKeepsTheStepsBedEdgesInOrder) {
    const auto block = box({}, {20, 20, 10});
    const auto bottom = edgesAt(*block, 0), top = edgesAt(*block, 10);
    ASSERT_EQ(bottom.size(), 4u);
    ASSERT_EQ(top.size(), 4u);
    const UUID body = id(7);
    EXPECT_EQ(PrintAware::bedFillet({body, top, 2}, *block), std::nullopt);
    EXPECT_EQ(PrintAware::bedFillet({body, bottom, 2}, *block), (PrintAware::BedFillet{body, bottom, true, 2}));
    // Top edges and the unknown edge 9999 drop out, the bottom ones keep the step's order rather
    // than the shape's, and the flag turns false because part of the step was left out.
    const std::vector<int> mixed{top[0], bottom[2], top[1], bottom[0], 9999};
    EXPECT_EQ(PrintAware::bedFillet({body, mixed, 1.5}, *block),
              (PrintAware::BedFillet{body, {bottom[2], bottom[0]}, false, 1.5}));
}

TEST(PrintAware, OverhangOfABedFillet) {
    // The angles follow asin(1 - layer / radius) at layer 0.2: radius 2 gives asin(0.9) = 64.158
    // and radius 0.4 gives asin(0.5) = 30. A radius no larger than the layer gives 0, never a
    // negative angle.
    struct Case {
        double radius, degrees;
    } cases[] = {{2, 64.158}, {1, 53.130}, {0.4, 30}, {0.2, 0}, {0.1, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR((PrintAware::BedFillet{{}, {0}, true, c.radius}.overhang(0.2)), c.degrees, 1e-3) << c.radius;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ((PrintAware::BedFillet{{}, {0}, true, 2}.overhang(nan)), 0);
    EXPECT_EQ((PrintAware::BedFillet{{}, {0}, true, 2}.overhang(-0.2)), 0);
}

TEST(PrintAware, ThinStrokes) {
    const auto bar = rectangle({0, 0}, {10, 0.2});
    const auto thick = rectangle({0, 0}, {10, 1});
    const auto otherBar = rectangle({0, 5}, {10, 5.2});
    const auto block = rectangle({10, -2}, {15, 3});
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<std::vector<Vec2>> regions;
        double width;
        int count;
        // The area is that of raster cells, not of the outline: three rows of 0.08 along a length
        // of 10 make 2.4, although the bar covers 2.
        double area, within;
    } cases[] = {
        {"width 0", {bar}, 0, 0, 0, 0},
        {"infinite width", {bar}, inf, 0, 0, 0},
        {"NaN width", {bar}, nan, 0, 0, 0},
        {"too few points", {{{0, 0}, {1, 0}}}, 0.4, 0, 0, 0},
        {"a point not finite", {{{0, 0}, {inf, 0}, {0, 1}}}, 0.4, 0, 0, 0},
        {"thin bar", {bar}, 0.4, 1, 2.4, 0.1},
        {"thick bar", {thick}, 0.4, 0, 0, 0},
        {"two thin bars", {bar, otherBar}, 0.4, 2, 4.8, 0.2},
        // The bar is 2.5 cells wide: two or three rows of cells, as the raster falls.
        {"thin bar on a thick block", {bar, block}, 0.4, 1, 2, 0.45},
    };
    for (const auto& c : cases) {
        const auto [count, area] = PrintAware::thinStrokes(c.regions, c.width);
        EXPECT_EQ(count, c.count) << c.name;
        EXPECT_NEAR(area, c.area, c.within) << c.name;
    }
}

TEST(PrintAware, SquaredDistancesAreExact) {
    const int width = 7, height = 5;
    std::vector<bool> grid(width * height, false);
    for (const int k : {3, 17, 18, 33}) grid[k] = true;
    const auto d = PrintAware::squaredDistances(grid, width, height);
    // Compares every cell with a brute-force search over the set cells, squared and unrounded, so
    // equality can be exact.
    for (int k = 0; k < width * height; ++k) {
        double best = std::numeric_limits<double>::infinity();
        for (int s = 0; s < width * height; ++s)
            if (grid[s]) best = std::min(best, std::pow(k % width - s % width, 2) + std::pow(k / width - s / width, 2));
        EXPECT_EQ(d[k], best) << k;
    }
    const auto none = PrintAware::squaredDistances(std::vector<bool>(6, false), 3, 2);
    // Without a set cell the result is a finite 14, above the largest squared distance the 3 by 2
    // grid can hold, 2 * 2 + 1 * 1 = 5.
    EXPECT_EQ(none, std::vector<double>(6, 3 * 3 + 2 * 2 + 1));
    // Each entry is the least of value plus squared offset: entry 1 is min(4 + 1, 100, 100 + 1, 0
    // + 4) = 4.
    EXPECT_EQ(PrintAware::distanceTransform({4, 100, 100, 0}), (std::vector<double>{4, 4, 1, 0}));
}
