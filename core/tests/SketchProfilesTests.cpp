// Closed profiles found among sketch entities.
#include "core/sketch/Sketch.h"
#include "core/sketch/SketchProfiles.h"

#include <gtest/gtest.h>

using namespace TolvaCore;
using TolvaKernel::Segment;
using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

SketchEntity line(Vec2 a, Vec2 b) { return SketchEntity::make({Geometry::Line{a, b}}); }

Sketch sketchOf(std::vector<SketchEntity> entities) {
    return {PlaneRef::standard(StandardPlane::xy), std::move(entities)};
}

// The corners of a square of side 10, named counterclockwise.
const Vec2 A{0, 0}, B{10, 0}, C{10, 10}, D{0, 10};

// The three numbers stand in the order loops, open curves, branch points, so {1, 1, 1} in the
// tables below is one loop, one curve left over and one branch point.
struct Counts {
    size_t loops;
    int openCurves, branchPoints;
    friend bool operator==(const Counts&, const Counts&) = default;
};

Counts countsOf(const SketchProfiles& p) { return {p.loops.size(), p.openCurves, p.branchPoints}; }

} // namespace

// Shared ends are enough to join the curves, and a loop starts with the curve drawn first. Its
// segments follow the walk from there, so index 2 is the side from C to D.
TEST(SketchProfiles, SquareDrawnEndToEnd) {
    const auto p = sketchOf({line(A, B), line(B, C), line(C, D), line(D, A)}).profiles(1e-6);
    EXPECT_EQ(countsOf(p), (Counts{1, 0, 0}));
    ASSERT_EQ(p.loops[0].size(), 4u);
    EXPECT_EQ(p.loops[0][2], Segment::line(C, D));

    // Lines drawn backwards join the loop reversed.
    const auto q = sketchOf({line(A, B), line(C, B), line(C, D), line(A, D)}).profiles(1e-6);
    ASSERT_EQ(countsOf(q), (Counts{1, 0, 0}));
    // The first line, A to B, sets the direction of the loop. The line drawn from C to B is met at
    // B and so has to be turned round, as is the one from A to D.
    EXPECT_EQ(q.loops[0][1], Segment::line(B, C));
    EXPECT_EQ(q.loops[0][3], Segment::line(D, A));
}

// Each line starts the gap away from the end before it, and the last one ends the gap away from A,
// so all four joints are equally wide. At 5e-7 they lie within the tolerance of 1e-6. At 2e-6 none
// of them join, and all four lines count as open.
TEST(SketchProfiles, GapsCloseOnlyWithinTheTolerance) {
    auto square = [](double gap) {
        const Vec2 g{gap, 0};
        return sketchOf({line(A, B), line(B + g, C), line(C + g, D), line(D + g, A + g)});
    };
    EXPECT_EQ(countsOf(square(5e-7).profiles(1e-6)), (Counts{1, 0, 0}));
    EXPECT_EQ(countsOf(square(2e-6).profiles(1e-6)), (Counts{0, 4, 0}));
}

// A branch point is a vertex where more than two ends meet, and a chain that reaches one on the
// way cannot go on. In the square with a tail, three ends meet at A. Starting with A to B, the
// walk comes back to its own start and closes before the branch matters. Starting with B to C, it
// is stopped at A, so all five lines stay open.
TEST(SketchProfiles, OrderDecidesAtBranchPoints) {
    const Vec2 out{-5, -5};
    struct Case {
        const char* name;
        std::vector<SketchEntity> entities;
        Counts expected;
    } cases[] = {
        {"square with a tail", {line(A, B), line(B, C), line(C, D), line(D, A), line(A, out)}, {1, 1, 1}},
        {"square starting away from the branch",
         {line(B, C), line(C, D), line(D, A), line(A, B), line(A, out)},
         {0, 5, 1}},
        {"open polyline", {line(A, B), line(B, C), line(C, D)}, {0, 3, 0}},
        {"open polyline, middle first", {line(B, C), line(A, B), line(C, D)}, {0, 3, 0}},
        {"square with a diagonal", {line(A, B), line(B, C), line(C, D), line(D, A), line(A, C)}, {0, 5, 2}},
        {"figure eight from the shared point",
         {line(A, B), line(B, C), line(C, A), line(A, {-10, 0}), line({-10, 0}, {-10, -10}), line({-10, -10}, A)},
         {2, 0, 1}},
        {"figure eight not from the shared point",
         {line(B, C), line(C, A), line(A, B), line({-10, 0}, {-10, -10}), line({-10, -10}, A), line(A, {-10, 0})},
         {0, 6, 1}},
        {"empty", {}, {0, 0, 0}},
    };
    // The name is printed with a failure, because the counts alone do not tell which drawing went
    // wrong.
    for (const auto& c : cases) EXPECT_EQ(countsOf(sketchOf(c.entities).profiles(1e-6)), c.expected) << c.name;
}

// The circle and the ellipse come before the pair of lines, although A to B was drawn first. The
// closed Bezier has ends like a line, so it is found with the chains and comes after them in
// drawing order. The point, the circle of radius 0 and the spline with one point add neither loops
// nor open curves.
TEST(SketchProfiles, OwnLoopsComeFirstAndDegenerateEntitiesCountForNothing) {
    SketchEntity hidden = line({50, 50}, {60, 60});
    // Construction geometry takes no part in profiles. If it did, this lone line would make the
    // count of open curves 1.
    hidden.construction = true;
    const auto p = sketchOf({
                                line(A, B),
                                SketchEntity::make({Geometry::Point{{3, 3}}}),
                                SketchEntity::make({Geometry::Circle{{0, 0}, 0}}),
                                SketchEntity::make({Geometry::Spline{{{1, 1}}}}),
                                hidden,
                                line(B, A),
                                SketchEntity::make({Geometry::Circle{{20, 0}, 2}}),
                                SketchEntity::make({Geometry::Ellipse{{40, 0}, {3, 0}, 1}}),
                                // a Bezier whose ends meet is a loop by itself
                                SketchEntity::make({Geometry::Bezier{{0, 20}, {5, 25}, {-5, 25}, {0, 20}}}),
                            })
                       .profiles(1e-6);
    EXPECT_EQ(countsOf(p), (Counts{4, 0, 0}));
    EXPECT_EQ(p.loops[0], (std::vector{Segment::circle({20, 0}, 2)}));
    EXPECT_EQ(p.loops[1], (std::vector{Segment::ellipse({40, 0}, {3, 0}, 1)}));
    EXPECT_EQ(p.loops[2], (std::vector{Segment::line(A, B), Segment::line(B, A)}));
    EXPECT_EQ(p.loops[3].size(), 1u);

    // An arc and the line across its ends.
    const auto q = sketchOf({SketchEntity::make({Geometry::Arc{{0, 0}, {5, 0}, {-5, 0}, true}}), line({-5, 0}, {5, 0})})
                       .profiles(1e-6);
    // The arc ends at (-5, 0), where the line starts, and the line leads back to (5, 0). Two
    // curves are enough for a loop.
    EXPECT_EQ(countsOf(q), (Counts{1, 0, 0}));
}

TEST(SketchProfiles, AnEndJoinsTheOldestVertexInReach) {
    // The third line's start lies within the tolerance of two vertices; it must join the older
    // one, which then has three ends. Far from the origin and at exact matches too.
    for (Vec2 at : {Vec2{0, 0}, Vec2{1e8, -3e7}, Vec2{2e9, 0}}) {
        // Moves the whole drawing by the vector under test. Near 2e9 neighbouring doubles are
        // about 2.4e-7 apart, so 0.75e-6 is stored as three such steps and 1.5e-6 as six. The
        // three starts therefore stay distinct even there.
        auto l = [&](Vec2 a, Vec2 b) { return line(at + a, at + b); };
        const Sketch s = sketchOf({
            l({0, 0}, {10, 0}),
            l({1.5e-6, 0}, {0, 10}),
            l({0.75e-6, 0}, {5, 5}),
            l({0, 0}, {-5, -5}),
        });
        // The start at 1.5e-6 is out of reach of the first vertex and makes its own. The one at
        // 0.75e-6 reaches both and joins the first, where the fourth line adds the third end.
        // Joining the newer vertex would leave two ends at each and no branch.
        EXPECT_EQ(s.profiles(1e-6).branchPoints, 1) << at.x;
        // All four starts now lie within reach of the first vertex, so they meet in a single
        // branch point.
        EXPECT_EQ(s.profiles(2e-6).branchPoints, 1) << at.x;
        // With no tolerance just the two starts that are exactly equal join, and two ends make no
        // branch.
        EXPECT_EQ(s.profiles(0).branchPoints, 0) << at.x;
    }
}
