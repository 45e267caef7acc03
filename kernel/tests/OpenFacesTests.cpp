/*
 * Checks booleans in which at least one operand is an open face rather than a solid. Flat sheets
 * are cut exactly and judged by area, loops and curve numbers, while a curved sheet is only sorted
 * triangle by triangle. Operands are built as shapes, but their bodies go straight to
 * booleanBodies, and pairs it does not support must throw an input error with a fixed sentence.
 */
#include "kernel/core/KernelError.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/GridBodies.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"
#include "ModellingFixtures.h"
#include "support/BodyChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace TolvaKernel;
using TolvaKernel::testing::errorOf;
using TolvaKernel::testing::rectangle;

namespace {

ShapeRef sheet(Vec2 lo, Vec2 hi, const Plane& plane = Plane::xy()) { return Kernel::face(plane, {rectangle(lo, hi)}); }

// The frame starts at lo with z up and x along the world's x, so size is measured along the world
// axes.
ShapeRef boxAt(Vec3 lo, Vec3 size) { return Kernel::box(size, Plane::make(lo, {0, 0, 1}, {1, 0, 0})); }

/// Area of a flat result, summed over its faces' triangles.
double area(const Body& body) { return Shape::make(body)->area(); }

// Collects the curve numbers on profile edges, skipping faces without a profile. Being a set, it
// counts a number once however many edges carry it: a square hole whose four sides share one
// number adds a single entry.
std::set<std::int64_t> curves(const Body& body) {
    std::set<std::int64_t> numbers;
    for (const Face& f : body.faces)
        if (f.profile)
            for (const Loop& loop : f.profile->loops)
                for (const EdgeInfo& info : loop.info) numbers.insert(info.curve);
    return numbers;
}

ShapeRef bump() {
    std::vector<double> heights;
    for (int j = 0; j < 11; ++j)
        for (int i = 0; i < 11; ++i) heights.push_back(0.02 * (i - 5) * (i - 5) + 0.01 * j);
    return Kernel::heightSurface(heights, 11, 11, {-5, -5}, {1, 1}, Plane::xy(), 0);
}

} // namespace

TEST(OpenFaces, FuseKeepsBothSideBySide) {
    // The box reaches from z = -1 to 1 and pierces the sheet, yet fusing neither trims the sheet
    // nor opens the box: faces and triangles simply add up.
    const auto a = sheet({0, 0}, {10, 10}), b = boxAt({2, 2, -1}, {1, 1, 2});
    const Body both = booleanBodies(a->body(), b->body(), BooleanOp::fuse);
    EXPECT_EQ(both.faces.size(), 1u + 6u);
    EXPECT_EQ(both.triangleCount(), a->body().triangleCount() + b->body().triangleCount());
}

TEST(OpenFaces, BoxCutsAHoleInASquare) {
    const auto square = sheet({0, 0}, {10, 10}), cutter = boxAt({3, 3, -1}, {4, 4, 2});
    const Body cut = booleanBodies(square->body(), cutter->body(), BooleanOp::cut);
    // ASSERT stops the test here, because the lines below index the face and would read past an
    // empty list.
    ASSERT_EQ(cut.faces.size(), 1u);
    ASSERT_TRUE(cut.faces[0].profile);
    ASSERT_EQ(cut.faces[0].profile->loops.size(), 2u);
    EXPECT_NEAR(area(cut), 100 - 16, 1e-9);
    // The outline keeps its own curve numbers; the hole's edges come from section polygon 0.
    EXPECT_EQ(curves(cut), (std::set<std::int64_t>{0, 1, 2, 3, 500000}));
    const Body common = booleanBodies(square->body(), cutter->body(), BooleanOp::common);
    EXPECT_NEAR(area(common), 16, 1e-9);
    EXPECT_NEAR(area(cut) + area(common), 100, 1e-9);
}

TEST(OpenFaces, SolidAwayFromThePlane) {
    // The box spans z = 1 to 3 and never reaches the sheet at z = 0. The common part is then an
    // empty body, and the cut adds no section curve.
    const auto square = sheet({0, 0}, {10, 10}), above = boxAt({3, 3, 1}, {4, 4, 2});
    EXPECT_EQ(booleanBodies(square->body(), above->body(), BooleanOp::common), Body{});
    const Body cut = booleanBodies(square->body(), above->body(), BooleanOp::cut);
    EXPECT_NEAR(area(cut), 100, 1e-9);
    EXPECT_EQ(curves(cut), (std::set<std::int64_t>{0, 1, 2, 3}));
}

TEST(OpenFaces, SheetsInOnePlaneCombineFacingEitherWay) {
    const auto a = sheet({0, 0}, {10, 10});
    // With z down and x kept, the plane's y axis points along the world's -y. The sheets overlap
    // in x 5..10, y 0..5, which gives 25 in common and 75 left.
    const Plane flippedPlane = Plane::make({0, 0, 0}, {0, 0, -1}, {1, 0, 0});
    // (5..15) × (−5..5) in the flipped plane's coordinates is x 5..15, y −5..5 in the world.
    const auto b = sheet({5, -5}, {15, 5}, flippedPlane);
    const Body cut = booleanBodies(a->body(), b->body(), BooleanOp::cut);
    const Body common = booleanBodies(a->body(), b->body(), BooleanOp::common);
    EXPECT_NEAR(area(common), 25, 1e-9);
    EXPECT_NEAR(area(cut), 75, 1e-9);
    EXPECT_EQ(errorOf([&] {
                  // An offset of 1e-5 is already too much for two sheets to count as lying in one
                  // plane.
                  booleanBodies(a->body(), sheet({5, 5}, {15, 15}, Plane::xy().offset(1e-5))->body(), BooleanOp::cut);
              }),
              KernelError(KernelError::Kind::input, "Open faces combine only when they lie in one plane"));
}

TEST(OpenFaces, CurvedSheetsAreTrimmedByTriangles) {
    const auto surface = bump();
    const auto ball = Kernel::sphere(3, Plane::xy());
    const Body& s = surface->body();
    const Body cut = booleanBodies(s, ball->body(), BooleanOp::cut);
    const Body common = booleanBodies(s, ball->body(), BooleanOp::common);
    EXPECT_EQ(cut.faces, s.faces);
    EXPECT_EQ(common.faces, s.faces);
    // Each triangle goes whole to one side. If those crossing the sphere were split, the two
    // counts would add up to more than the original. The face list is carried over unchanged, so
    // the surface itself is not trimmed.
    EXPECT_EQ(cut.triangleCount() + common.triangleCount(), s.triangleCount());
    EXPECT_GT(common.triangleCount(), 0u);
    EXPECT_EQ(errorOf([&] { booleanBodies(s, bump()->body(), BooleanOp::cut); }),
              KernelError(KernelError::Kind::input, "Curved open faces can only be cut by solids"));
}

TEST(OpenFaces, ASheetIsCutOnlyBySolidsOrSheets) {
    Body path;
    // The body holds one straight wire and no faces, which makes it a path and not an empty
    // operand; an empty body is accepted below.
    path.wires.push_back(Wire{{Wire::Edge{{{0, 0, 0}, {1, 0, 0}}, Wire::Kind::line()}}});
    const auto square = sheet({0, 0}, {10, 10});
    EXPECT_EQ(errorOf([&] { booleanBodies(square->body(), path, BooleanOp::cut); }),
              KernelError(KernelError::Kind::input, "Booleans need solids, not paths"));
    // Nothing to cut with: the square comes back rebuilt; nothing in common.
    EXPECT_NEAR(area(booleanBodies(square->body(), Body{}, BooleanOp::cut)), 100, 1e-9);
    EXPECT_EQ(booleanBodies(square->body(), Body{}, BooleanOp::common), Body{});
}

TEST(OpenFaces, ASolidIsLeftAloneBySheets) {
    const auto solid = boxAt({0, 0, -1}, {5, 5, 2});
    const auto square = sheet({0, 0}, {10, 10});
    // The sheet slices the box at z = 0, but having no thickness it removes nothing, so the body
    // must come back equal and not merely similar.
    EXPECT_EQ(booleanBodies(solid->body(), square->body(), BooleanOp::cut), solid->body());
    EXPECT_EQ(errorOf([&] { booleanBodies(solid->body(), square->body(), BooleanOp::common); }),
              KernelError(KernelError::Kind::input, "A solid and open faces have nothing in common"));
}

TEST(OpenFaces, CurveNumbersOfManyProfilesKeepClearOfTheSection) {
    // Seven separate squares (profiles 0 to 6) and a box crossing the last: the sixth profile on
    // would have met the section's numbers 500000 + k.
    std::vector<std::vector<Segment>> loops;
    // Squares start every 20 along x, so the last spans 120 to 130 and the cutter at 123 to 127
    // makes a hole inside it alone.
    for (int i = 0; i < 7; ++i) loops.push_back(rectangle({20.0 * i, 0}, {20.0 * i + 10, 10}));
    const auto squares = Kernel::face(Plane::xy(), loops);
    const auto cutter = boxAt({123, 3, -1}, {4, 4, 2});
    const Body cut = booleanBodies(squares->body(), cutter->body(), BooleanOp::cut);
    ASSERT_EQ(cut.faces.size(), 7u);
    const std::set<std::int64_t> numbers = curves(cut);
    // 28 outline numbers and one for the hole: the section's polygon shares no profile's number.
    EXPECT_EQ(numbers.size(), 7u * 4u + 1u);
    EXPECT_TRUE(numbers.count(0) && numbers.count(3));
    // With a single profile the hole's number was 500000. Here the highest must be at least
    // 700000, so the section's numbers move up with the number of profiles instead of staying
    // fixed.
    EXPECT_GE(*std::max_element(numbers.begin(), numbers.end()), 700000);
}
