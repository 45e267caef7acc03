/*
 * Checks how two pieces that meet at a cut plane get matching connector holes, and how a label is
 * engraved on the cut face. The lower piece's face on the plane is found and sampled, the distance
 * from its outline decides where holes fit, and both pieces are then drilled at the same centres.
 * Plain boxes meeting at z = 0 keep the expected sizes easy to work out. The tests also pin down
 * when drilling or labelling is turned down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/BuildFailure.h"
#include "core/print/BedGrid.h"
#include "core/print/CutFace.h"
#include "core/print/SplitConnector.h"

#include "Failure.h"
#include "PrintShapes.h"

using namespace TolvaCore;
using PrintShapes::box;
using TolvaKernel::Plane;
using TolvaKernel::ShapeRef;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {
// The normal points up, so the piece ahead lies above z = 0 and the piece behind lies below it.
const Plane cut = Plane::make({0, 0, 0}, {0, 0, 1}, {1, 0, 0});

struct Drill {
    SplitConnector::Drilled drilled;
    ShapeRef ahead, behind;
};

/// Two boxes of `w` × `h` meeting at z = 0, drilled across it.
Drill drillPair(const SplitConnector& connector, double w, double h, double clearance) {
    Drill d{{}, box({0, 0, 0}, {w, h, 10}), box({0, 0, -10}, {w, h, 10})};
    // Both shapes are handed over to be replaced by their drilled versions, so the volumes read
    // later from d are those after drilling.
    d.drilled = connector.drillHoles(d.ahead, d.behind, cut, clearance);
    return d;
}
} // namespace

TEST(CutFace, OutlineDistance) {
    EXPECT_EQ(outlineDistance({}, {3, 4}), 0);
    EXPECT_DOUBLE_EQ(outlineDistance({{{1, 1}, {1, 1}}}, {4, 5}), 5);
    // The point lies past the ends of both segments. The nearest end is (10, 0), at 2 across and 1
    // up; measuring to the endless line would wrongly give 1.
    EXPECT_DOUBLE_EQ(outlineDistance({{{0, 0}, {10, 0}}, {{0, 3}, {10, 3}}}, {12, 1}), std::hypot(2, 1));
}

TEST(CutFace, GridPointsOnTriangleEdgesCount) {
    // The grid point (1, 1) lies on the hypotenuse of the triangle.
    const std::vector<Vec2> points{{0, 0}, {2, 0}, {0, 2}};
    const auto samples = faceTriangleSamples({0, 1, 2}, points, {0, 2, 0, 2});
    // The first sample is the triangle's centroid, x = (0 + 2 + 0) / 3.
    EXPECT_EQ(samples.front().x, 2.0 / 3);
    EXPECT_NE(std::find_if(samples.begin(), samples.end(), [](Vec2 p) { return p.x == 1 && p.y == 1; }), samples.end());
}

TEST(CutFace, FacesOnThePlaneFacingItsNormal) {
    const auto below = box({0, 0, -10}, {30, 20, 10});
    const auto face = cutFace(*below, cut);
    ASSERT_TRUE(face);
    EXPECT_NEAR(face->diagonal, std::hypot(30, 20), 1e-9);
    EXPECT_FALSE(face->samples.empty());
    // The box above the plane faces the other way.
    EXPECT_FALSE(cutFace(*box({0, 0, 0}, {30, 20, 10}), cut));
}

TEST(CutFace, HoleCountFollowsTheDiagonal) {
    const auto pins = SplitConnector::make(SplitConnector::Kind::pin);
    // The diagonals are 150, 90, 100 and 20, so the step from two holes to three lies above 90 and
    // no higher than 100.
    struct Case {
        double w, h;
        std::size_t holes;
    } cases[] = {{120, 90, 4}, {72, 54, 2}, {80, 60, 3}, {16, 12, 2}};
    for (const auto& c : cases) {
        const auto d = drillPair(pins, c.w, c.h, 0.2);
        EXPECT_EQ(d.drilled.centres.size(), c.holes) << c.w;
        EXPECT_FALSE(d.drilled.leftOut);
        for (const auto& centre : d.drilled.centres) EXPECT_NEAR(centre.z, 0, 1e-12);
    }
}

// The best place is the middle of the narrow side. Pins get 2.3 at width 4.6 but 2.25 at 4.5;
// magnets get 5 at width 10 but 4.9 at 9.8.
TEST(CutFace, HolesKeepTheirMargin) {
    // Pins 1.75 with gap 0.2 need 2.275 from the outline, magnets 6 with gap 0.1 need 4.96.
    struct Case {
        SplitConnector connector;
        double clearance, width;
        bool room;
    } cases[] = {
        {SplitConnector::make(SplitConnector::Kind::pin), 0.2, 4.6, true},
        {SplitConnector::make(SplitConnector::Kind::pin), 0.2, 4.5, false},
        {SplitConnector::make(SplitConnector::Kind::magnet), 0.1, 10, true},
        {SplitConnector::make(SplitConnector::Kind::magnet), 0.1, 9.8, false},
    };
    for (const auto& c : cases) {
        const auto d = drillPair(c.connector, c.width, 40, c.clearance);
        EXPECT_EQ(!d.drilled.centres.empty(), c.room) << c.width;
        EXPECT_EQ(d.drilled.leftOut, !c.room) << c.width;
    }
}

TEST(CutFace, DrilledPairsRemoveTheirHoles) {
    auto magnet = SplitConnector::make(SplitConnector::Kind::magnet);
    // A set count takes the place of the number chosen from the diagonal.
    magnet.count = 1;
    const auto d = drillPair(magnet, 30, 30, 0.1);
    ASSERT_EQ(d.drilled.centres.size(), 1u);
    // A hole of radius 3.1 reaches 2.1 into each piece.
    const double hole = M_PI * 3.1 * 3.1 * 2.1;
    EXPECT_NEAR(30 * 30 * 10 - d.behind->volume(), hole, 0.02 * hole);
    EXPECT_NEAR(30 * 30 * 10 - d.ahead->volume(), hole, 0.02 * hole);
}

TEST(CutFace, NothingToDrillOnAPieceAheadOfTheCut) {
    const auto pins = SplitConnector::make(SplitConnector::Kind::pin);
    // Both pieces are the box above the plane, whose face there points down, so no cut face is
    // found. That is not reported as holes left out, unlike a face too narrow for them.
    ShapeRef ahead = box({0, 0, 0}, {30, 30, 10}), behind = ahead;
    const auto drilled = pins.drillHoles(ahead, behind, cut, 0.2);
    EXPECT_TRUE(drilled.centres.empty());
    EXPECT_FALSE(drilled.leftOut);
}

TEST(CutFace, DrillingThatBreaksThroughIsRefused) {
    // The piece ahead is a plate 2 thick: a 6 mm hole would go through it.
    auto pins = SplitConnector::make(SplitConnector::Kind::pin);
    pins.count = 1;
    ShapeRef ahead = box({0, 0, 0}, {30, 30, 2}), behind = box({0, 0, -10}, {30, 30, 10});
    const auto before = ahead;
    const auto drilled = pins.drillHoles(ahead, behind, cut, 0.2);
    EXPECT_TRUE(drilled.centres.empty());
    EXPECT_TRUE(drilled.leftOut);
    // A refused hole must leave the piece as it was.
    EXPECT_EQ(ahead, before);
}

TEST(CutFace, Labels) {
    const auto piece = box({0, 0, -10}, {60, 40, 10});
    const auto engraved = cutLabel("A1", *piece, {}, {30, 20, 0}, {0, 0, 1});
    // The text is cut into the piece rather than raised: the volume falls, the top stays at z = 0
    // and the piece remains one solid.
    EXPECT_LT(engraved->volume(), piece->volume());
    EXPECT_EQ(engraved->solidCount(), 1);
    EXPECT_NEAR(engraved->bounds().max.z, 0, 1e-9);

    // The best point of a face 4 wide is 2 from its outline: too little for any text.
    EXPECT_EQ(failureMessage([] {
                  cutLabel("A1", *box({0, 0, -10}, {4, 50, 10}), {}, {2, 25, 0}, {0, 0, 1});
              }),
              "No room for a label.");
    // The point floats 5 above the top face, so there is no face under it.
    EXPECT_EQ(failureMessage([&] { cutLabel("A1", *piece, {}, {30, 20, 5}, {0, 0, 1}); }), "No face to label.");
    // A hole in the middle of a face 20 wide leaves no room either.
    const auto narrow = box({0, 0, -10}, {20, 20, 10});
    // The same label at the same point fits while no hole is listed, so the failure below comes
    // from the hole alone.
    EXPECT_NO_THROW(cutLabel("B2", *narrow, {}, {10, 10, 0}, {0, 0, 1}));
    EXPECT_EQ(failureMessage([&] {
                  cutLabel("B2", *narrow, {{{10, 10, 0}, 8}}, {10, 10, 0}, {0, 0, 1});
              }),
              "No room for a label.");
}
