/*
 * Pins the exact results of the small numeric and geometric helpers: segment counts, rounding,
 * planes, JSON, errors, affine maps, triangle and grid queries, and curve segments. The tests
 * share nothing but the constants below, so they can run in any order. Most expectations compare
 * doubles exactly, with inputs whose results are exact; a tolerance appears where a square root or
 * division may round. Many cases feed in NaN, infinity or wrong lengths, because the fallback or
 * exception for bad input is part of what is fixed here.
 */
#include "kernel/core/Affine.h"
#include "kernel/core/Basics.h"
#include "kernel/core/Json.h"
#include "kernel/core/KernelError.h"
#include "kernel/core/Plane.h"
#include "kernel/core/Segment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace TolvaKernel;

namespace {
constexpr double pi = std::numbers::pi;
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(ArcSegmentCount, StandardToleranceTable) {
    struct Case {
        double radius, sweep, chord, angle;
        int expected;
    };
    // The finer of the chord step 2·acos(1 − chord / radius) and the angle limit rules. Radius 5
    // gives a step of about 0.1265, so 2π needs 49.7, rounded up to 50 and then to 52 as a full
    // circle. A zero radius, zero sweep or NaN sweep gives 1, while a zero or NaN angle limit
    // gives the cap of 4096.
    const Case cases[] = {
        {0.005, 2 * pi, 0.01, 0.2, 32}, {0.5, 2 * pi, 0.01, 0.2, 32},
        {1, 2 * pi, 0.01, 0.2, 32},     {2, 2 * pi, 0.01, 0.2, 32},
        {5, 2 * pi, 0.01, 0.2, 52},     {10, 2 * pi, 0.01, 0.2, 72},
        {100, 2 * pi, 0.01, 0.2, 224},  {1e6, 2 * pi, 0.01, 0.2, 4096},
        {1, pi / 2, 0.01, 0.2, 8},      {1, -pi, 0.01, 0.2, 16},
        {0, 2 * pi, 0.01, 0.2, 1},      {1, 0, 0.01, 0.2, 1},
        {10, 2 * pi, 0.01, 0, 4096},    {1, pi, 2, 3, 2},
        {1, notANumber, 0.01, 0.2, 1},  {10, 2 * pi, 0.01, notANumber, 4096},
    };
    for (const Case& c : cases)
        EXPECT_EQ(arcSegmentCount(c.radius, c.sweep, c.chord, c.angle), c.expected)
            << "r " << c.radius << " sweep " << c.sweep << " angle " << c.angle;
}

TEST(ArcSegmentCount, FullCircleRoundsToMultipleOfFourOnlyWhenExactlyFull) {
    // Radius 1 with angle 0.3: the chord step 2·acos(0.99) ≈ 0.2838 rules, 2π / 0.2838 → 23.
    EXPECT_EQ(arcSegmentCount(1, 2 * pi, 0.01, 0.3), 24);
    // The sign of the sweep doesn't matter, but 1e-8 past a full turn already counts as a partial
    // arc and keeps its 23.
    EXPECT_EQ(arcSegmentCount(1, -2 * pi, 0.01, 0.3), 24);
    EXPECT_EQ(arcSegmentCount(1, 2 * pi + 1e-8, 0.01, 0.3), 23);
    // 2π / 3 rounds up to 3, and a multiple of four alone would give 4, so 8 shows a separate
    // minimum for full circles.
    EXPECT_EQ(arcSegmentCount(0.001, 2 * pi, 0.01, 3), 8);
}

TEST(BoundedInt, RulesAndClamping) {
    struct Case {
        double x;
        std::int64_t lower, upper;
        RoundingRule rule;
        std::int64_t expected;
    };
    // NaN gives the lower bound under the rules tried here, and the infinities give the bound on
    // their side. Rounding −0.2 down would give −1, which the range 0 to 5 lifts to 0.
    const Case cases[] = {
        {2.5, 0, 10, RoundingRule::toNearestOrAwayFromZero, 3},
        {2.5, 0, 10, RoundingRule::toNearestOrEven, 2},
        {notANumber, 3, 9, RoundingRule::up, 3},
        {notANumber, 3, 9, RoundingRule::toNearestOrEven, 3},
        {notANumber, 3, 9, RoundingRule::awayFromZero, 3},
        {inf, 3, 9, RoundingRule::up, 9},
        {-inf, 3, 9, RoundingRule::down, 3},
        {-0.2, 0, 5, RoundingRule::down, 0},
        {-2.5, -10, 10, RoundingRule::awayFromZero, -3},
        {-2.5, -10, 10, RoundingRule::towardZero, -2},
        {4.1, 0, 10, RoundingRule::up, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(boundedInt(c.x, c.lower, c.upper, c.rule), c.expected) << c.x;
}

TEST(Plane, StandardPlanesAndConversions) {
    EXPECT_EQ(Plane::xz().yDir(), (Vec3{0, 0, 1}));
    EXPECT_EQ(Plane::xz().local({1, 2, 3}), (Vec2{1, 3}));
    EXPECT_EQ(Plane::yz().point({2, 3}), (Vec3{0, 2, 3}));
    EXPECT_EQ(Plane::xy().yDir(), (Vec3{0, 1, 0}));
    // make scales both directions to unit length; brace initialisation and decoding keep them as
    // given.
    const Plane p = Plane::make({1, 1, 1}, {0, 0, 2}, {3, 0, 0});
    EXPECT_EQ(p.normal, (Vec3{0, 0, 1}));
    EXPECT_EQ(p.xDir, (Vec3{1, 0, 0}));
    const Plane o = Plane::xy().offset(-5);
    EXPECT_EQ(o.origin, (Vec3{0, 0, -5}));
    EXPECT_EQ(o.normal, Plane::xy().normal);
}

TEST(Plane, SignedZeroesCompareAndHashAlike) {
    const Plane a{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    // −0.0 == 0.0 although their bits differ, so a hash taken from the raw bits would break the
    // rule that equal keys hash alike.
    const Plane b{{-0.0, 0, 0}, {0, -0.0, 1}, {1, 0, -0.0}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Plane>{}(a), std::hash<Plane>{}(b));
}

TEST(PlaneJson, RoundTripAndDecodeRules) {
    const Plane p{{1, 2, 3}, {0, 0, 1}, {1, 0, 0}};
    // The null pointer carries only the type that selects the Plane overload.
    EXPECT_EQ(fromJSON(toJSON(p), (Plane*)nullptr), p);
    const auto j = nlohmann::json::parse(R"({"origin":[0,0,0],"normal":[0,0,2],"xDir":[1,0,0]})");
    // Decoding does not normalise: a normal of length 2 comes back with length 2.
    EXPECT_EQ(fromJSON(j, (Plane*)nullptr).normal, (Vec3{0, 0, 2}));
    EXPECT_THROW(fromJSON(nlohmann::json::parse(R"({"origin":[0,0,0],"normal":[0,0,1]})"), (Plane*)nullptr),
                 nlohmann::json::exception);
    EXPECT_THROW(
        fromJSON(nlohmann::json::parse(R"({"origin":[0,0],"normal":[0,0,1],"xDir":[1,0,0]})"), (Plane*)nullptr),
        nlohmann::json::exception);
    EXPECT_THROW(
        fromJSON(nlohmann::json::parse(R"({"origin":[0,"a",0],"normal":[0,0,1],"xDir":[1,0,0]})"), (Plane*)nullptr),
        nlohmann::json::exception);
    const Plane far{{inf, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    // JSON has no number for infinity, so it travels as a string. Other strings, such as the "a"
    // above, are still refused.
    EXPECT_EQ(toJSON(far)["origin"][0], "inf");
    EXPECT_EQ(fromJSON(toJSON(far), (Plane*)nullptr), far);
}

TEST(KernelError, KindsAndEquality) {
    EXPECT_FALSE(KernelError::kindFromRawValue(0));
    EXPECT_FALSE(KernelError::kindFromRawValue(5));
    EXPECT_EQ(KernelError::kindFromRawValue(4), KernelError::Kind::io);
    const KernelError a(KernelError::Kind::input, "Extrude distance is zero");
    EXPECT_EQ(a, KernelError(KernelError::Kind::input, "Extrude distance is zero"));
    EXPECT_FALSE(a == KernelError(KernelError::Kind::kernel, "Extrude distance is zero"));
    EXPECT_STREQ(a.what(), "Extrude distance is zero");
}

TEST(Affine, MatrixLayoutAndLengthCheck) {
    const double m[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const Affine a = Affine::fromMatrix(m);
    // The twelve numbers are three rows of four, the last of each row being the offset: the first
    // column (1, 5, 9) plus (4, 8, 12) gives (5, 13, 21).
    EXPECT_EQ(a.apply({1, 0, 0}), (Vec3{5, 13, 21}));
    EXPECT_EQ(a.offset, (Vec3{4, 8, 12}));
    try {
        Affine::fromMatrix(std::span(m, 11));
        FAIL() << "11 numbers were accepted";
    } catch (const KernelError& e) {
        EXPECT_EQ(e.kind, KernelError::Kind::input);
    }
}

TEST(Affine, Similarity) {
    Affine scale1000;
    scale1000.linear = Mat3::fromRows({1000, 0, 0}, {0, 1000, 0}, {0, 0, 1000});
    EXPECT_TRUE(scale1000.isSimilarity());
    Affine stretch;
    stretch.linear = Mat3::fromRows({2, 0, 0}, {0, 1, 0}, {0, 0, 1});
    EXPECT_FALSE(stretch.isSimilarity());
    Affine mirrorRotate;
    // Swaps and negates x and y, so the determinant is −1: mirroring still counts as a similarity.
    mirrorRotate.linear = Mat3::fromRows({0, -1, 0}, {-1, 0, 0}, {0, 0, 1});
    EXPECT_TRUE(mirrorRotate.isSimilarity());
    Affine broken;
    // Comparisons with NaN are false, so a check that only rejects differences above a limit would
    // let this matrix pass.
    broken.linear.col[0].x = notANumber;
    EXPECT_FALSE(broken.isSimilarity());
}

TEST(Geometry, ClosestPointOnTriangleRegions) {
    const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    // One point for each kind of region: two corners, an edge, the interior seen from above, and
    // the slanted edge, where division may round.
    EXPECT_EQ(closestPointOnTriangle({-1, -1, 0}, a, b, c), a);
    EXPECT_EQ(closestPointOnTriangle({2, -0.5, 0}, a, b, c), b);
    EXPECT_EQ(closestPointOnTriangle({0.5, -1, 0}, a, b, c), (Vec3{0.5, 0, 0}));
    EXPECT_EQ(closestPointOnTriangle({0.25, 0.25, 3}, a, b, c), (Vec3{0.25, 0.25, 0}));
    const Vec3 onHypotenuse = closestPointOnTriangle({1, 1, 0}, a, b, c);
    EXPECT_NEAR(onHypotenuse.x, 0.5, 1e-15);
    EXPECT_NEAR(onHypotenuse.y, 0.5, 1e-15);
}

TEST(Geometry, PerpendicularDirectionAndCellKey) {
    EXPECT_EQ(perpendicularDirection({0, 0, 1}), (Vec3{0, 1, 0}));
    EXPECT_NEAR(dot(perpendicularDirection({1, 0, 0}), Vec3{1, 0, 0}), 0, 1e-15);
    // Cells are found by rounding down, so −0.5 falls in cell −1; truncation would put it in cell
    // 0 along with 0.5.
    EXPECT_EQ(cellKey({-0.5, 1.5, 2}, 1), (CellKey{-1, 1, 2}));
    EXPECT_THROW(cellKey({notANumber, 0, 0}, 1), KernelError);
    // The quotient 1e306 is finite but far beyond a 64-bit integer, and converting such a double
    // is undefined in C++, so it has to throw first.
    EXPECT_THROW(cellKey({1e300, 0, 0}, 1e-6), KernelError);
}

TEST(Segment, EndsAndReversal) {
    EXPECT_EQ(Segment::circle({5, 5}, 10).start(), (Vec2{15, 5}));
    EXPECT_EQ(Segment::circle({5, 5}, 10).end(), (Vec2{15, 5}));
    EXPECT_EQ(Segment::ellipse({1, 1}, {0, 3}, 1).start(), (Vec2{1, 4}));
    const Segment arc = Segment::arc({0, 0}, {1, 0}, {0, 1}, true);
    // Reversing an arc swaps its ends and also flips the direction flag; swapping the ends alone
    // would describe the other part of the circle.
    EXPECT_EQ(arc.reversed(), Segment::arc({0, 0}, {0, 1}, {1, 0}, false));
    EXPECT_EQ(Segment::bezier({0, 0}, {1, 0}, {2, 0}, {3, 0}).reversed().start(), (Vec2{3, 0}));
    // Direction must enter the hash: combining the two ends symmetrically would make a line and
    // its reverse collide.
    EXPECT_NE(std::hash<Segment>{}(Segment::line({0, 0}, {1, 0})), std::hash<Segment>{}(Segment::line({1, 0}, {0, 0})));
}
