/*
 * Turns lists of curve segments into profiles and checks each stage: sampling a curve to points,
 * chaining segments into closed loops, turning the loops to a fixed direction, and nesting them
 * into outlines with holes. Along the way every edge keeps the number of the curve it came from
 * and a tag for the curve's kind, which the tests follow through reversal, dropped segments and
 * transforms. Refused input is checked by its message, through a helper that catches the error.
 */
#include "kernel/core/KernelError.h"
#include "kernel/core/Profile.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace TolvaKernel;

namespace {

constexpr double pi = std::numbers::pi;

// Counterclockwise from the lower left corner, so the curves number bottom 0, right 1, top 2 and
// left 3; the tests that replace or insert a side rely on this order.
std::vector<Segment> square(Vec2 lo, double size) {
    const Vec2 a = lo, b = lo + Vec2{size, 0}, c = lo + Vec2{size, size}, d = lo + Vec2{0, size};
    return {Segment::line(a, b), Segment::line(b, c), Segment::line(c, d), Segment::line(d, a)};
}

// A call that throws nothing gives back "no failure", which matches none of the expected messages
// and so shows up in the comparison.
std::string failure(const std::vector<std::vector<Segment>>& loops) {
    try {
        profiles(Plane::xy(), loops, Tolerance::standard());
    } catch (const KernelError& e) {
        EXPECT_EQ(e.kind, KernelError::Kind::input);
        return e.message;
    }
    return "no failure";
}

} // namespace

TEST(Profiles, CircleLoop) {
    const auto result = profiles(Plane::xy(), {{Segment::circle({5, 5}, 10)}}, Tolerance::standard());
    ASSERT_EQ(result.size(), 1u);
    ASSERT_EQ(result[0].loops.size(), 1u);
    const Loop& loop = result[0].loops[0];
    ASSERT_EQ(loop.points.size(), 72u);
    EXPECT_EQ(loop.points[0], (Vec2{15, 5}));
    for (const EdgeInfo& e : loop.info) EXPECT_EQ(e, (EdgeInfo{0, CurveTag::arc({5, 5}, 10)}));
    // The loop's own area counts the arcs' bulges beyond the chords, giving the true circle's
    // 314.16. The free function sees only the 72-sided polygon, about 313.76, hence the gap of
    // more than 0.1.
    EXPECT_NEAR(loop.signedArea(), 100 * pi, 1e-9);
    EXPECT_LT(signedArea(loop.points), 100 * pi - 0.1);
}

TEST(Profiles, ClockwiseSquareIsReversedWithItsCurveNumbers) {
    const std::vector<Segment> cw = {Segment::line({0, 0}, {0, 10}), Segment::line({0, 10}, {10, 10}),
                                     Segment::line({10, 10}, {10, 0}), Segment::line({10, 0}, {0, 0})};
    const auto result = profiles(Plane::xy(), {cw}, Tolerance::standard());
    const Loop& loop = result.at(0).loops.at(0);
    EXPECT_EQ(loop.points, (std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    std::vector<std::int64_t> curves;
    for (const auto& e : loop.info) curves.push_back(e.curve);
    // Entry i names the curve of the edge that leaves point i. Reversed, the loop leaves (0, 0)
    // along the last line given, so the numbers run 3, 2, 1, 0 and still point at the caller's
    // segments.
    EXPECT_EQ(curves, (std::vector<std::int64_t>{3, 2, 1, 0}));
}

TEST(Profiles, ChainingAndClosure) {
    // Scrambled and partly reversed lines still chain into one loop.
    const std::vector<Segment> scrambled = {Segment::line({10, 10}, {0, 10}), Segment::line({0, 0}, {10, 0}),
                                            Segment::line({0, 0}, {0, 10}), Segment::line({10, 10}, {10, 0})};
    EXPECT_EQ(profiles(Plane::xy(), {scrambled}, Tolerance::standard()).at(0).loops.at(0).points.size(), 4u);

    auto gap = square({0, 0}, 10);
    // The right side now starts 2e-6 above the bottom's end, too far to join. At 5e-7, below, the
    // two ends are taken as one, and the loop has 4 points, not 5.
    gap[1] = Segment::line({10, 2e-6}, {10, 10});
    EXPECT_EQ(failure({gap}), "Loop 1 is not closed");
    gap[1] = Segment::line({10, 5e-7}, {10, 10});
    EXPECT_EQ(profiles(Plane::xy(), {gap}, Tolerance::standard()).at(0).loops.at(0).points.size(), 4u);

    // The ends do meet here, but a line there and back encloses nothing, and it gets the same
    // message as an open loop.
    EXPECT_EQ(failure({{Segment::line({0, 0}, {10, 0}), Segment::line({10, 0}, {0, 0})}}), "Loop 1 is not closed");
    EXPECT_EQ(failure({}), "Profile has no loops");
    // Loops are numbered from one in messages, and an empty loop is refused, not skipped.
    EXPECT_EQ(failure({square({0, 0}, 1), {}}), "Loop 2 is not closed");

    // An arc whose start equals its end is a full turn, not an empty curve.
    const auto full = profiles(Plane::xy(), {{Segment::arc({0, 0}, {1, 0}, {1, 0}, true)}}, Tolerance::standard());
    EXPECT_EQ(full.at(0).loops.at(0).points.size(), 32u);
}

TEST(Profiles, NestingMakesHolesAndIslands) {
    const auto result =
        profiles(Plane::xy(), {square({0, 0}, 100), square({25, 25}, 50), square({40, 40}, 20)}, Tolerance::standard());
    // The outer square and the hole in it make the first profile; the square inside the hole is
    // solid again and becomes a profile of its own.
    ASSERT_EQ(result.size(), 2u);
    ASSERT_EQ(result[0].loops.size(), 2u);
    EXPECT_EQ(result[0].loops[0].points[0], (Vec2{0, 0}));
    EXPECT_LT(signedArea(result[0].loops[1].points), 0);
    // All three squares were given counterclockwise; the hole is turned clockwise, so its area is
    // -50² = -2500.
    EXPECT_NEAR(signedArea(result[0].loops[1].points), -2500, 1e-9);
    ASSERT_EQ(result[1].loops.size(), 1u);
    EXPECT_NEAR(signedArea(result[1].loops[0].points), 400, 1e-9);

    const auto apart = profiles(Plane::xy(), {square({20, 0}, 5), square({0, 0}, 10)}, Tolerance::standard());
    ASSERT_EQ(apart.size(), 2u);
    // Profiles apart from each other keep the order of the input, whatever their size or place.
    EXPECT_EQ(apart[0].loops[0].points[0], (Vec2{20, 0}));
}

TEST(SamplePoints, CurveKinds) {
    const Tolerance tol = Tolerance::standard();
    const auto ccw = samplePoints(Segment::arc({0, 0}, {1, 0}, {0, 1}, true), tol);
    // A quarter turn in steps of π/16 takes 8 points, the arc's end being left out because the
    // next curve starts there. Clockwise between the same ends is three quarters of a turn, so 24
    // points.
    ASSERT_EQ(ccw.points.size(), 8u);
    EXPECT_NEAR(ccw.points[1].x, std::cos(pi / 16), 1e-15);
    EXPECT_NEAR(ccw.points[1].y, std::sin(pi / 16), 1e-15);
    const auto cw = samplePoints(Segment::arc({0, 0}, {1, 0}, {0, 1}, false), tol);
    ASSERT_EQ(cw.points.size(), 24u);
    EXPECT_NEAR(cw.points[1].y, -std::sin(pi / 16), 1e-15);

    // A straight Bézier still gets 4 points, though one chord would trace it, and keeps the Free
    // tag. The one with controls a million units out must come to exactly 1024.
    EXPECT_EQ(samplePoints(Segment::bezier({0, 0}, {1, 0}, {2, 0}, {3, 0}), tol).points.size(), 4u);
    EXPECT_EQ(samplePoints(Segment::bezier({0, 0}, {1e6, 1e6}, {-1e6, 1e6}, {1, 0}), tol).points.size(), 1024u);
    EXPECT_TRUE(samplePoints(Segment::bezier({0, 0}, {1, 0}, {2, 0}, {3, 0}), tol).tag.is<CurveTag::Free>());

    const auto flat = profiles(Plane::xy(), {{Segment::ellipse({2, 2}, {0, 0}, 1)}}, tol);
    const Loop& e = flat.at(0).loops.at(0);
    EXPECT_TRUE(e.info[0].tag.is<CurveTag::Free>());
    for (Vec2 p : e.points) EXPECT_NEAR(p.x, 2, 1e-12);
}

TEST(Loop, ZeroLengthLineTakesTheNextCurve) {
    std::vector<Segment> loop = square({0, 0}, 10);
    loop.insert(loop.begin() + 1, Segment::line({10, 0}, {10, 0}));
    const auto result = profiles(Plane::xy(), {loop}, Tolerance::standard());
    const Loop& l = result.at(0).loops.at(0);
    ASSERT_EQ(l.points.size(), 4u);
    EXPECT_EQ(l.points[1], (Vec2{10, 0}));
    // The empty line was curve 1. It leaves no point, and the corner at (10, 0) belongs to the
    // right side, which keeps its number 2 in the input; numbers are not closed up.
    EXPECT_EQ(l.info[1].curve, 2);
}

TEST(Profile, Transformed) {
    const Profile circle =
        profiles(Plane::xy(), {{Segment::circle({5, 0}, 2)}, square({-20, -20}, 1)}, Tolerance::standard())[0];
    Affine mirror;
    mirror.linear = Mat3::fromRows({-1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const Profile m = circle.transformed(mirror);
    // A mirror would turn the loop clockwise if only its points were flipped; the outline must
    // stay counterclockwise in the new plane's coordinates.
    EXPECT_GT(signedArea(m.loops[0].points), 0);
    const auto& arc = m.loops[0].info[0].tag.get<CurveTag::Arc>();
    EXPECT_DOUBLE_EQ(arc.radius, 2);
    // The centre is compared in space, through the plane, so the test does not depend on how the
    // mirrored plane lays its axes.
    EXPECT_NEAR(m.plane.point(arc.center).x, -5, 1e-12);

    Affine stretch;
    stretch.linear = Mat3::fromRows({2, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // Stretched along x alone, the circle is an ellipse, and an arc tag with one radius would no
    // longer be true.
    EXPECT_TRUE(circle.transformed(stretch).loops[0].info[0].tag.is<CurveTag::Free>());

    Affine move;
    move.offset = {1, 2, 3};
    const Profile moved = circle.transformed(move);
    ASSERT_EQ(moved.loops.size(), circle.loops.size());
    for (std::size_t l = 0; l < moved.loops.size(); ++l) {
        // A move is carried by the plane alone: the points and arc centres, being relative to it,
        // stay as they were.
        EXPECT_EQ(moved.loops[l].info, circle.loops[l].info);
        for (std::size_t i = 0; i < moved.loops[l].points.size(); ++i)
            EXPECT_NEAR(distance(moved.loops[l].points[i], circle.loops[l].points[i]), 0, 1e-12);
    }
    EXPECT_EQ(moved.plane.origin, (Vec3{1, 2, 3}));
}
