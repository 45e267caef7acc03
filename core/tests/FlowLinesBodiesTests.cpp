/*
 * Exercises the path from a flow-lines record to a solid: sampling the lines, looking up the
 * radius, meshing the wall and standing the body on a plane. Records mostly start as plain upright
 * lines on a cylinder of radius 50 and height 100, and a test then changes just the fields it is
 * about. Bad records are expected to fail with one exact sentence, so a changed wording breaks
 * these tests too.
 */
#include <gtest/gtest.h>

#include "core/formula/FlowLinesBodies.h"
#include "core/tests/Failure.h"

#include <cmath>
#include <numbers>

using namespace TolvaCore;
using TolvaKernel::Plane;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

constexpr double degree = std::numbers::pi / 180;

// The constant path "0" keeps a line at its starting angle. Crossing adds a mirrored copy of the
// whole set, so 24 lines become 48.
FlowLines straight(int count, bool crossing = false) {
    return FlowLines::make("Lines", "50", 100, count, "0", crossing, {});
}

} // namespace

TEST(FlowLinesBodies, LinesStartAtTheirPhaseAndFollowThePath) {
    const auto upright = FlowLinesBodies::lines(straight(24, true), 64);
    ASSERT_EQ(upright.size(), 48u);
    for (size_t i = 0; i < 48; ++i) {
        ASSERT_EQ(upright[i].size(), 64u);
        // A sampled point holds the angle in radians as x and the height as y. The mirrored set
        // follows the first one in the list and has the same starting angles, hence i % 24.
        EXPECT_NEAR(upright[i].front().x, 15.0 * double(i % 24) * degree, 1e-12);
        EXPECT_EQ(upright[i].front().x, upright[i].back().x);
        EXPECT_EQ(upright[i].back().y, 100);
    }
    // k · p · t with k = 3 turns each line by three spacings, the mirrored lines the other way.
    FlowLines lattice = FlowLines::make("Lattice", "50", 100, 24, "k * p * t", true, {{"k", 3, 0.5, 8}});
    const auto turned = FlowLinesBodies::lines(lattice, 64);
    EXPECT_NEAR(turned[2].back().x, (15.0 * 2 + 45) * degree, 1e-12);
    EXPECT_NEAR(turned[24 + 2].back().x, (15.0 * 2 - 45) * degree, 1e-12);
    // The limit of 180 applies before mirroring, so 360 lines are accepted.
    EXPECT_EQ(FlowLinesBodies::lines(straight(180, true), 64).size(), 360u);
}

TEST(FlowLinesBodies, RefuseWhatCannotBeBuiltWithASentence) {
    struct Case {
        FlowLines record;
        std::string message;
    };
    FlowLines none = straight(0), tooMany = straight(181);
    FlowLines badPath = straight(4);
    badPath.path = "k * p *";
    badPath.parameters = {{"k", 3, 0.5, 8}};
    FlowLines badProfile = straight(4);
    badProfile.profile = "50 +";
    FlowLines pole = straight(4);
    pole.path = "1/(t - 0.5)";
    FlowLines pinched = straight(4);
    // This radius is 50 at both ends and 0 only halfway up, so checking the ends would not find
    // it.
    pinched.profile = "abs(z - 50)";
    FlowLines flat = straight(4), thin = straight(4);
    flat.height = 0;
    // NaN compares false with everything, so a test written as "thickness <= 0" would let it
    // through.
    thin.thickness = std::nan("");
    const Case cases[] = {
        {none, "The number of lines must be from 1 to 180."},
        {tooMany, "The number of lines must be from 1 to 180."},
        {badPath, "Path = k * p *: The formula ends too early."},
        {badProfile, "Radius = 50 +: The formula ends too early."},
        {pinched, "The radius must stay above 0 (at height 50.0 mm it is 0.0 mm)."},
        {flat, "The height must be more than 0."},
        {thin, "The thickness must be more than 0."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureMessage([&] { FlowLinesBodies::build(c.record, Plane::xy()); }), c.message);
    // A pole at t = 0.5 is only met when a sample falls on it.
    EXPECT_EQ(failureMessage([&] { FlowLinesBodies::lines(pole, 65); }),
              "The path has no value for line 0 somewhere between the bottom and the top.");
    // With 64 samples t moves in steps of 1/63 and jumps over 0.5; with 65 the step is 1/64 and
    // sample 32 lands on it.
    EXPECT_EQ(FlowLinesBodies::lines(pole, 64).size(), 4u);
}

TEST(FlowLinesBodies, RadiusAnswersOnlyWithAValue) {
    const auto vase = FlowLines::preset("Twisted Vase");
    ASSERT_TRUE(vase);
    EXPECT_NEAR(*FlowLinesBodies::radius(*vase, 75), 55, 1e-9);
    FlowLines flat = straight(1);
    flat.profile = "10 + t";
    flat.height = 0;
    // Without a height there is no z / height to take, and t counts as 0: 10 + 0 = 10.
    EXPECT_EQ(FlowLinesBodies::radius(flat, 5), 10);
    flat.profile = "(";
    EXPECT_EQ(FlowLinesBodies::radius(flat, 5), std::nullopt);
    // At z = 5 this is ln(-5), which parses but gives NaN, so the answer is empty as it is for a
    // syntax error.
    flat.profile = "ln(z - 10)";
    EXPECT_EQ(FlowLinesBodies::radius(flat, 5), std::nullopt);
}

TEST(FlowLinesBodies, TheWallLiesOnTheChosenSideOfTheProfile) {
    struct Case {
        ThicknessSide side;
        double inner, outer;
    };
    // The wall is 1.6 thick. Below and above put all of it on one side of radius 50, while both
    // puts 0.8 on either side.
    const Case cases[] = {
        {ThicknessSide::below, 48.4, 50}, {ThicknessSide::above, 50, 51.6}, {ThicknessSide::both, 49.2, 50.8}};
    for (const Case& c : cases) {
        FlowLines record = straight(1);
        record.side = c.side;
        const auto mesh = FlowLinesBodies::mesh(record);
        double lo = 1e9, hi = 0;
        for (const Vec3& v : mesh.vertices) {
            lo = std::min(lo, std::hypot(v.x, v.y));
            hi = std::max(hi, std::hypot(v.x, v.y));
        }
        EXPECT_NEAR(lo, c.inner, 0.01) << rawValue(c.side);
        EXPECT_NEAR(hi, c.outer, 0.01) << rawValue(c.side);
    }
}

TEST(FlowLinesBodies, BuildStandsTheWallOnThePlane) {
    // One straight line 3 wide and 1.6 thick up a cylinder of radius 50, at (10, 0) on a raised plane.
    FlowLines one = straight(1);
    one.lineWidth = 3;
    one.rimBottom = one.rimTop = 0;
    one.position = {10, 0};
    const auto body = FlowLinesBodies::build(one, Plane::xy().offset(5));
    EXPECT_TRUE(body.notes.empty());
    EXPECT_EQ(body.shape->solidCount(), 1);
    // Width times thickness times height is 3 · 1.6 · 100 = 480. The rims must be off, or their
    // material would be counted too.
    EXPECT_NEAR(body.shape->volume(), 480, 0.03 * 480);
    const auto bounds = body.shape->bounds();
    EXPECT_NEAR(bounds.min.z, 5, 1e-9);
    EXPECT_NEAR(bounds.max.z, 105, 1e-9);
    EXPECT_NEAR(bounds.max.x, 10 + 50.8, 0.01);
    // Sixteen lines without rims or crossings stay apart, and the user is told.
    FlowLines apart = straight(16);
    apart.rimBottom = apart.rimTop = 0;
    const auto pieces = FlowLinesBodies::build(apart, Plane::xy());
    EXPECT_EQ(pieces.shape->solidCount(), 16);
    EXPECT_EQ(pieces.notes,
              std::vector<std::string>{"The lines make 16 separate pieces. Add a rim or crossing lines to join them."});
}
