/*
 * Checks how loose curves are split into bounded flat regions and how closed loops become planar
 * faces. Most region tests pass segments through one helper that fixes the plane and tolerances,
 * then compare region counts, loop counts and summed signed areas. One test calls the intersection
 * of straight pieces directly. The rest go through Kernel, where results are shapes and bad input
 * arrives as a KernelError that errorOf catches. Each test builds its own input, so their order
 * does not matter.
 */
#include "kernel/modelling/Arrangement.h"
#include "kernel/modelling/PlanarFace.h"

#include "ModellingFixtures.h"

#include <cmath>
#include <limits>
#include <numbers>

using namespace TolvaKernel;
using TolvaKernel::testing::errorOf;
using TolvaKernel::testing::rectangle;

namespace {

constexpr double pi = std::numbers::pi;

// The circle test repeats 0.01 and 0.2 to predict its point count, so the values must change in
// both places together.
std::vector<Profile> regionsOf(const std::vector<Segment>& curves) {
    return Arrangement::regions(Plane::xy(), curves, 0.01, 0.2);
}

// Hole loops run the other way round and have negative area, so a plain sum already subtracts
// them.
double areaOf(const Profile& profile) {
    double area = 0;
    for (const Loop& loop : profile.loops) area += loop.signedArea();
    return area;
}

std::vector<Segment> joined(std::vector<Segment> a, const std::vector<Segment>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(Regions, CurvesThatEncloseNothingGiveNoRegions) {
    EXPECT_TRUE(regionsOf({}).empty());
    EXPECT_TRUE(regionsOf({Segment::line({0, 0}, {1, 0})}).empty());
    EXPECT_TRUE(regionsOf({Segment::line({0, 0}, {1, 0}), Segment::line({1, 0}, {1, 1})}).empty());
    // Dangling lines inside and outside leave just the outline's region.
    const auto withTails = regionsOf(
        joined(rectangle({0, 0}, {10, 10}), {Segment::line({5, 5}, {10, 5}), Segment::line({10, 10}, {15, 15})}));
    ASSERT_EQ(withTails.size(), 1u);
    EXPECT_NEAR(areaOf(withTails[0]), 100, 1e-9);
}

TEST(Regions, OneCircleIsOneRegionOfArcEdges) {
    // The stray line takes curve index 0, so the circle's edges must report 1: indices refer to
    // the input list, not to the curves that end up in a region.
    const auto regions = regionsOf({Segment::line({50, 50}, {60, 50}), Segment::circle({1, 2}, 3)});
    ASSERT_EQ(regions.size(), 1u);
    ASSERT_EQ(regions[0].loops.size(), 1u);
    const Loop& loop = regions[0].loops[0];
    EXPECT_EQ(loop.points.size(), size_t(arcSegmentCount(3, 2 * pi, 0.01, 0.2)));
    for (const EdgeInfo& info : loop.info) EXPECT_EQ(info, (EdgeInfo{1, CurveTag::arc({1, 2}, 3)}));
    // A polygon inscribed in the circle would miss 9π by far more than 1e-9, so this also checks
    // that the arcs themselves are measured, not their chords.
    EXPECT_NEAR(areaOf(regions[0]), 9 * pi, 1e-9);
}

TEST(Regions, OverlappingCirclesGiveTwoCrescentsAndALens) {
    const auto regions = regionsOf({Segment::circle({0, 0}, 5), Segment::circle({6, 0}, 5)});
    ASSERT_EQ(regions.size(), 3u);
    double total = 0;
    for (const Profile& region : regions) {
        ASSERT_EQ(region.loops.size(), 1u);
        total += areaOf(region);
        for (const EdgeInfo& info : region.loops[0].info) {
            const auto& arc = info.tag.get<CurveTag::Arc>();
            // Each piece of a split circle must still name the circle it was cut from, in both its
            // curve index and its arc centre.
            EXPECT_EQ(arc.center, (info.curve == 0 ? Vec2{0, 0} : Vec2{6, 0}));
        }
    }
    // Two disks of radius 5 whose centres are 6 apart: the union's area.
    const double lens = 2 * 25 * std::acos(0.6) - 6 * 4;
    // Half the centre distance over the radius is 3/5, giving the angle acos(0.6) and a half chord
    // of 4. The lens is 50·acos(0.6) ≈ 46.36 less 6·4 = 24, about 22.36, so the union is about
    // 134.72. The total matches only if the lens is a region of its own and neither crescent
    // includes it.
    EXPECT_NEAR(total, 2 * 25 * pi - lens, 0.05);
}

TEST(Regions, SeparateShapeInsideBecomesAHoleAndARegion) {
    const auto regions = regionsOf(joined(rectangle({0, 0}, {10, 10}), {Segment::circle({5, 5}, 2)}));
    ASSERT_EQ(regions.size(), 2u);
    // The outline's region comes first, with the circle as its second loop; the disk inside then
    // follows as a separate region.
    ASSERT_EQ(regions[0].loops.size(), 2u);
    EXPECT_LT(signedArea(regions[0].loops[1].points), 0);
    EXPECT_NEAR(areaOf(regions[0]), 100 - 4 * pi, 1e-9);
    ASSERT_EQ(regions[1].loops.size(), 1u);
    EXPECT_NEAR(areaOf(regions[1]), 4 * pi, 1e-9);
}

TEST(Regions, EndsCloseWithinAMicronOnly) {
    // Only the start of the second line is shifted, so the outline has a single gap at the corner
    // (10, 0).
    const auto nearly = [](double gap) {
        return std::vector<Segment>{Segment::line({0, 0}, {10, 0}), Segment::line({10, gap}, {10, 10}),
                                    Segment::line({10, 10}, {0, 10}), Segment::line({0, 10}, {0, 0})};
    };
    EXPECT_EQ(regionsOf(nearly(1e-6)).size(), 1u);
    EXPECT_EQ(regionsOf(nearly(1e-5)).size(), 0u);
}

TEST(Regions, JunctionsAndOverlapsAreSharedOnce) {
    // A line ending on the square's side splits it in two.
    const auto split = regionsOf(joined(rectangle({0, 0}, {10, 10}), {Segment::line({5, 10}, {5, 0})}));
    ASSERT_EQ(split.size(), 2u);
    EXPECT_NEAR(areaOf(split[0]) + areaOf(split[1]), 100, 1e-9);
    // Two squares sharing part of a side: the shared piece counts once.
    const auto sideBySide = regionsOf(joined(rectangle({0, 0}, {10, 10}), rectangle({10, 2}, {20, 8})));
    ASSERT_EQ(sideBySide.size(), 2u);
    // The squares measure 10·10 and 10·6, hence 160. Only the sum is compared, so the order of the
    // regions is left open.
    EXPECT_NEAR(areaOf(sideBySide[0]) + areaOf(sideBySide[1]), 160, 1e-9);
    // A figure eight: two loops through one point.
    const auto eight =
        regionsOf({Segment::line({0, 0}, {1, 1}), Segment::line({1, 1}, {0, 2}), Segment::line({0, 2}, {0, 0}),
                   Segment::line({1, 1}, {2, 0}), Segment::line({2, 0}, {2, 2}), Segment::line({2, 2}, {1, 1})});
    // Four line ends meet at (1, 1), and the walk must turn there into two triangles instead of
    // one loop that visits the point twice.
    EXPECT_EQ(eight.size(), 2u);
}

TEST(Regions, SliversAreDropped) {
    // The triangle does close, but it is 10 long and 1e-12 high, an area of 5e-12.
    EXPECT_TRUE(regionsOf({Segment::line({0, 0}, {10, 0}), Segment::line({10, 0}, {0, 1e-12}),
                           Segment::line({0, 1e-12}, {0, 0})})
                    .empty());
}

TEST(Regions, HitsOfStraightPieces) {
    using Arrangement::Hit;
    using Arrangement::hits;
    // A hit holds the position along the first piece, the position along the second, and the
    // point. Here x = 1 is halfway along 0 to 2, and y = 0 halfway along -1 to 1.
    EXPECT_EQ(hits({0, 0}, {2, 0}, {1, -1}, {1, 1}, 1e-7), (std::vector<Hit>{{0.5, 0.5, {1, 0}}}));
    EXPECT_TRUE(hits({0, 0}, {2, 0}, {3, -1}, {3, 1}, 1e-7).empty());
    // A piece of zero length has no direction, and must give no hit rather than a NaN.
    EXPECT_TRUE(hits({0, 0}, {0, 0}, {3, -1}, {3, 1}, 1e-7).empty());
    EXPECT_TRUE(hits({0, 0}, {2, 0}, {0, 1}, {2, 1}, 1e-7).empty());
    // Collinear overlap: the ends lying inside the other piece.
    EXPECT_EQ(hits({0, 0}, {4, 0}, {2, 0}, {6, 0}, 1e-7), (std::vector<Hit>{{0.5, 0, {2, 0}}, {1, 0.5, {4, 0}}}));
}

TEST(Regions, KernelRegionsAreFlatFaces) {
    const auto shapes = Kernel::regions(Plane::xy(), {Segment::circle({0, 0}, 5), Segment::circle({6, 0}, 5)});
    ASSERT_EQ(shapes.size(), 3u);
    for (const auto& shape : shapes) {
        ASSERT_EQ(shape->body().faces.size(), 1u);
        EXPECT_TRUE(shape->body().faces[0].profile.has_value());
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    const KernelError e = errorOf([&] { Kernel::regions(Plane::xy(), {Segment::circle({0, 0}, inf)}); });
    EXPECT_EQ(e.kind, KernelError::Kind::input);
}

TEST(PlanarFace, RectangleIsOneFaceOfTwoTriangles) {
    const auto shape = Kernel::face(Plane::xy(), {rectangle({0, 0}, {10, 20})});
    const Body& body = shape->body();
    EXPECT_EQ(body.points.size(), 4u);
    // Indices are stored flat, three per triangle, so 6 means two triangles.
    EXPECT_EQ(body.tris.size(), 6u);
    ASSERT_EQ(body.faces.size(), 1u);
    EXPECT_EQ(body.faces[0].surface.get<Plane>().normal, (Vec3{0, 0, 1}));
    ASSERT_TRUE(body.faces[0].profile.has_value());
    const Loop& loop = body.faces[0].profile->loops.at(0);
    EXPECT_EQ(loop.points.size(), 4u);
    // Curve indices follow the order in which the segments were given.
    for (int64_t i = 0; i < 4; ++i) EXPECT_EQ(loop.info[size_t(i)], (EdgeInfo{i, CurveTag::line()}));
    EXPECT_NEAR(shape->area(), 200, 1e-9);
}

TEST(PlanarFace, HolesNestAndSeparateLoopsMakeFaces) {
    const auto holed = Kernel::face(Plane::xy(), {rectangle({0, 0}, {10, 10}), {Segment::circle({5, 5}, 2)}});
    ASSERT_EQ(holed->body().faces.size(), 1u);
    EXPECT_EQ(holed->body().faces[0].profile->loops.size(), 2u);
    EXPECT_NEAR(holed->area(), 100 - 4 * pi, 1e-9);
    const auto two = Kernel::face(Plane::xy(), {rectangle({20, 0}, {30, 10}), rectangle({0, 0}, {10, 10})});
    ASSERT_EQ(two->body().faces.size(), 2u);
    // Faces keep the order of the input loops: the rectangle at x = 20 was given first, although
    // it lies further right.
    EXPECT_EQ(two->body().points[0], (Vec3{20, 0, 0}));
    // The message counts loops from 1, so the first loop is "Loop 1".
    EXPECT_EQ(errorOf([] {
                  Kernel::face(Plane::xy(), {{Segment::line({0, 0}, {1, 0})}});
              }).message,
              "Loop 1 is not closed");
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    const KernelError e = errorOf([&] { Kernel::face(Plane::xy(), {rectangle({0, 0}, {notANumber, 1})}); });
    EXPECT_EQ(e.kind, KernelError::Kind::input);
}

TEST(PlanarFace, ProfilesOfAShapeComeFromItsFaces) {
    const auto holed = Kernel::face(Plane::xy(), {rectangle({0, 0}, {10, 10}), {Segment::circle({5, 5}, 2)}});
    const auto read = profiles(*holed);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], *holed->body().faces[0].profile);
    // A body without faces has no profile to offer, which is reported as an error instead of an
    // empty list.
    const auto bare = Shape::make(Body{});
    EXPECT_EQ(errorOf([&] { profiles(*bare); }).message, "Select a profile or a flat face");
}
