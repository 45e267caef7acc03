/*
 * Tests splitting a body along sketch curves with interlocking joints, from the outline of one
 * lock up to the finished parts. The placement tests use a hand-made section and a straight edge
 * instead of a real body, so their expected values can be worked out on paper. The last tests run
 * split on a 100 × 50 × 10 plate and compare volumes, bounds and the reported layout. Many
 * expected numbers rest on defaults that settings() leaves alone: they fit a size of 10, a
 * rounding of 0.5, a wall of 2 and a spacing of 40, so changing a default moves them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/print/JointSplitInternal.h"

#include "Failure.h"
#include "PrintShapes.h"

using namespace TolvaCore;
using namespace TolvaCore::JointSplit;
using PrintShapes::box;
using TolvaKernel::Plane;
using TolvaKernel::ShapeRef;
using TolvaKernel::Vec3;

namespace {
// Unequal to itself and false in every ordering comparison, so a limit test can let it slip
// through. The tests feed it in as a size, a clearance, a spacing and a position.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// Expected both from check on its own and from split, which must refuse the same settings with the
// same sentence.
const std::string tooLoose = "Clearance is too large for this lock size: the tab would slide out. Make the lock "
                             "bigger or the clearance smaller.";

// Sets only the lock and the clearance. A test that needs another size, placement or side changes
// the returned copy.
JointSplitSettings settings(Lock lock, double clearance = 0.15) {
    JointSplitSettings s;
    s.lock = lock;
    s.clearance = clearance;
    return s;
}
} // namespace

TEST(JointLocks, Shapes) {
    struct Case {
        Lock lock;
        // At size 10 the jigsaw's neck reaches 2.75 to either side, and a rounding of 0.5 widens
        // its foot to 3.25. The dovetail's flank leans, so its rounding adds 0.5 / tan(half the
        // flank angle), about 0.69, to 3. A negative rounding counts as none.
        double size, round, halfSpan, depth;
    } cases[] = {
        {Lock::jigsaw, 10, 0.5, 3.25, 12},   {Lock::dovetail, 10, 0.5, 3 + 0.5 / std::tan(std::atan2(6, 2) / 2), 6},
        {Lock::jigsaw, 10, 0, 2.75, 12},     {Lock::dovetail, 10, -1, 3, 6},
        {Lock::jigsaw, 10, 5, 2.75 + 2, 12}, // rounding is capped at 0.2 of the size
        {Lock::none, 10, 0.5, 0, 12},
    };
    for (const auto& c : cases) {
        const auto tab = shape(c.lock, c.size, c.round);
        const auto points = outline(c.lock, c.size, c.round);
        EXPECT_NEAR(tab.halfSpan, c.halfSpan, 1e-9) << int(c.lock) << " " << c.round;
        // Compared exactly, because the outline must carry the very span that shape reports. Only
        // the value worked out by hand is allowed a rounding error.
        EXPECT_EQ(points.halfSpan, tab.halfSpan);
        EXPECT_EQ(depth(c.lock, c.size), c.depth);
        // Without a lock there are no points, so front() and back() further down must not be
        // reached. The depth is still 12 in this case.
        if (c.lock == Lock::none) {
            EXPECT_TRUE(tab.segments.empty());
            EXPECT_TRUE(points.points.empty());
            continue;
        }
        ASSERT_FALSE(points.points.empty());
        EXPECT_NEAR(distance(points.points.front(), {-c.halfSpan, 0}), 0, 1e-9);
        EXPECT_NEAR(distance(points.points.back(), {c.halfSpan, 0}), 0, 1e-9);
        double top = 0;
        for (std::size_t i = 0; i < points.points.size(); ++i) {
            top = std::max(top, points.points[i].y);
            if (i > 0) {
                // Neighbouring points must differ. Repeating the point shared by two segments
                // would leave a piece of zero length in the outline.
                EXPECT_GT(distance(points.points[i], points.points[i - 1]), 1e-7);
            }
        }
        // Chords of a circle of radius 5 at 96 steps a turn fall short of it by at most 5 · (1 −
        // cos(π / 96)), about 0.003, so a tolerance of 0.01 is enough.
        EXPECT_NEAR(top, c.depth, 0.01); // the head is sampled 96 steps a turn
    }
    // The jigsaw's neck meets its head at y ≈ 2.824; the dovetail's top corners are at (±5, 6).
    const auto jigsaw = shape(Lock::jigsaw, 10, 0.5);
    ASSERT_TRUE(jigsaw.segments[2].is<Segment::Arc>());
    const auto& head = jigsaw.segments[2].get<Segment::Arc>();
    // The head is a circle of radius 5 about (0, 7), which tops out at 12. The neck's side at 2.75
    // from the middle meets it √(25 − 7.5625) below that centre. Running from left to right over
    // the top makes the arc clockwise.
    EXPECT_NEAR(head.from.y, 7 - std::sqrt(25 - 2.75 * 2.75), 1e-12);
    EXPECT_NEAR(head.from.y, 2.824, 1e-3);
    EXPECT_FALSE(head.ccw);
    const auto dovetail = shape(Lock::dovetail, 10, 0.5);
    EXPECT_EQ(dovetail.segments[2], Segment::line({-5, 6}, {5, 6}));
}

// The limits are tried from both sides. The head overhangs the neck by 5 − 2.75 = 2.25 for the
// jigsaw and by 5 − 3 = 2 for the dovetail, and 0.5 of that must be left after the clearance. So
// 1.75 and 1.5 pass, while 1.76 and 1.51 do not. With no lock nothing has to hold, and even 50
// passes.
TEST(JointLocks, Check) {
    struct Case {
        JointSplitSettings settings;
        // Decides the warning about the neck: 5.5 wide is less than three lines of 2, but more
        // than three lines of 0.4.
        double nozzle;
        std::optional<std::string> error;
        std::vector<std::string> warnings;
    } cases[] = {
        {settings(Lock::jigsaw, 1.75), 0.4, {}, {}},
        {settings(Lock::jigsaw, 1.76), 0.4, tooLoose, {}},
        {settings(Lock::dovetail, 1.5), 0.4, {}, {}},
        {settings(Lock::dovetail, 1.51), 0.4, tooLoose, {}},
        {settings(Lock::none, 50), 0.4, {}, {}},
        {settings(Lock::jigsaw, 0.01),
         2,
         {},
         {"The neck is thinner than three lines and may break.",
          "With so little clearance the parts may not fit without sanding."}},
        // Sizes and clearances that are not numbers hold nothing; a negative clearance holds no
        // better than none.
        {[] {
             auto s = settings(Lock::jigsaw);
             s.size = notANumber;
             return s;
         }(),
         0.4,
         tooLoose,
         {}},
        {[] {
             auto s = settings(Lock::dovetail);
             s.size = inf;
             return s;
         }(),
         0.4,
         tooLoose,
         {}},
        {settings(Lock::jigsaw, notANumber), 0.4, tooLoose, {}},
        {[] {
             // At size 2 the overhang is 0.45, short of the needed 0.5 even with no clearance.
             // Taking −5 at face value would make it 5.45 and let the lock through.
             auto s = settings(Lock::jigsaw, -5);
             s.size = 2;
             return s;
         }(),
         0.4,
         tooLoose,
         {}},
    };
    for (const auto& c : cases) {
        const auto result = check(c.settings, c.nozzle);
        EXPECT_EQ(result.error, c.error) << c.settings.size << " " << c.settings.clearance;
        // A refusal comes without warnings. The neck at size 2 is 1.1 wide, under three lines of
        // 0.4, yet only the error is expected there.
        EXPECT_EQ(result.warnings, c.warnings) << c.settings.size << " " << c.settings.clearance;
    }
}

// Positions are arc lengths from the start, so 15 on this L of 10 + 10 lies 5 up the second leg.
// Positions before the start or past the end are held at the end points.
TEST(JointEdges, PolylineByArcLength) {
    const auto l = Polyline::make({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(l.length(), 20);
    EXPECT_EQ(l.point(-5), Vec2(0, 0));
    EXPECT_EQ(l.point(15), Vec2(10, 5));
    EXPECT_EQ(l.point(25), Vec2(10, 10));
    EXPECT_EQ(l.direction(12), Vec2(0, 1));
    EXPECT_EQ(l.piece(5, 15), (std::vector<Vec2>{{5, 0}, {10, 0}, {10, 5}}));
    // An empty stretch gives its point once. Giving it twice would make a segment of zero length,
    // which lineSegments has to drop as well.
    EXPECT_EQ(l.piece(10, 10), (std::vector<Vec2>{{10, 0}}));
    // Only bends within the stretch count: the right angle at 10 lies inside 0…20 but not inside
    // 0…5.
    EXPECT_NEAR(l.turning(0, 20), std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(l.turning(0, 5), 0);
    EXPECT_EQ(Polyline::make({{3, 4}}).point(2), Vec2(3, 4));
    // A single point has no direction of its own, so (1, 0) is the agreed answer instead of a
    // division by zero length.
    EXPECT_EQ(Polyline::make({{3, 4}}).direction(2), Vec2(1, 0));
    EXPECT_EQ(lineSegments({{0, 0}, {0, 0}, {1, 0}}), (std::vector<Segment>{Segment::line({0, 0}, {1, 0})}));
}

namespace {
// The body's rectangle 0…100 × 0…50 and the box 10 mm around it.
const Rect inner{{0, 0}, {100, 50}};
const Rect outer{{-10, -10}, {110, 60}};

// Numbers the curves from 1 in the order given, which are the numbers the failure messages show.
// The curves are taken by value because their points are moved on into the list.
std::vector<Polyline> edgesOf(std::vector<std::vector<Vec2>> curves, bool extend = true) {
    std::vector<Curve> list;
    for (std::size_t i = 0; i < curves.size(); ++i) list.push_back({std::move(curves[i]), int(i) + 1});
    return prepareEdges(std::move(list), extend, inner, outer);
}
} // namespace

// A loose end runs straight on to 1 mm past the outer box and keeps its old end as a vertex, so
// (30, −2) gains (30, −11) before it. Ends beyond the outer box and ends lying on another curve
// stay where they are. The edges come out curve by curve, in the direction of the curve, divided
// at the crossings.
TEST(JointEdges, CurvesRunOutAndDivide) {
    struct Case {
        const char* name;
        std::vector<std::vector<Vec2>> curves;
        // The ends of the closed chain are 0.00005 apart, which counts as shut. Taken for open,
        // both would run out to the outer box, since they lie inside the body.
        std::vector<std::vector<Vec2>> edges;
    } cases[] = {
        {"two crossing lines",
         {{{50, -20}, {50, 70}}, {{-20, 25}, {120, 25}}},
         {{{50, -20}, {50, 25}}, {{50, 25}, {50, 70}}, {{-20, 25}, {50, 25}}, {{50, 25}, {120, 25}}}},
        {"ends 2 mm outside run to 11 mm outside", {{{30, -2}, {30, 52}}}, {{{30, -11}, {30, -2}, {30, 52}, {30, 61}}}},
        {"ends inside run out", {{{30, 10}, {30, 40}}}, {{{30, -11}, {30, 10}, {30, 40}, {30, 61}}}},
        {"ends beyond the outer box stay", {{{30, -15}, {30, 65}}}, {{{30, -15}, {30, 65}}}},
        {"a T-junction stays and divides the other curve",
         {{{50, -20}, {50, 70}}, {{50, 25}, {120, 25}}},
         {{{50, -20}, {50, 25}}, {{50, 25}, {50, 70}}, {{50, 25}, {120, 25}}}},
        {"a closed chain stays whole",
         {{{20, 20}, {40, 20}, {40, 30}, {20, 20.00005}}},
         {{{20, 20}, {40, 20}, {40, 30}, {20, 20.00005}}}},
        {"collinear overlaps do not divide",
         {{{-20, 25}, {60, 25}}, {{40, 25}, {120, 25}}},
         {{{-20, 25}, {60, 25}}, {{40, 25}, {120, 25}}}},
    };
    for (const auto& c : cases) {
        const auto edges = edgesOf(c.curves);
        ASSERT_EQ(edges.size(), c.edges.size()) << c.name;
        for (std::size_t e = 0; e < edges.size(); ++e) {
            // Must stop the test on a mismatch, as the loop below reads the expected points by the
            // index of the actual ones.
            ASSERT_EQ(edges[e].points.size(), c.edges[e].size()) << c.name << " " << e;
            for (std::size_t i = 0; i < edges[e].points.size(); ++i)
                EXPECT_NEAR(distance(edges[e].points[i], c.edges[e][i]), 0, 1e-9) << c.name << " " << e;
        }
    }
}

// Curve 2 crosses curve 1 at (30, 25), yet its end at (30, 10) still hangs loose inside the body.
// Crossing another curve does not excuse an end; lying on one does.
TEST(JointEdges, OpenEndsInsideTheBodyWithoutExtension) {
    EXPECT_EQ(failureMessage([] {
                  edgesOf({{{-20, 25}, {120, 25}}, {{30, 60}, {30, 10}}}, false);
              }),
              "Curve 2 ends inside the body. Extend it to the edge or turn on Extend open ends.");
    // Ends outside the body still run out to the outer box.
    const auto edges = edgesOf({{{30, -2}, {30, 52}}}, false);
    EXPECT_EQ(edges[0].points.front(), Vec2(30, -11));
}

namespace {
// A box 100 × 50 × 10 with a 20 × 10 hole through it at (40…60, 20…30).
ShapeRef holedBox() {
    // The cutting box runs from z = −1 to 11, past both faces of the body. Faces that coincide are
    // a delicate case for boolean operations.
    return TolvaKernel::Kernel::boolean(*box({0, 0, 0}, {100, 50, 10}), *box({40, 20, -1}, {20, 10, 12}),
                                        TolvaKernel::BooleanOp::cut);
}
} // namespace

// The body looks the same at every height, so the numbers do not depend on where a slice falls.
// The hole takes 20 × 10 from the area and adds its own outline of 60 to the perimeter.
TEST(JointSections, SlicesAndContainment) {
    const auto body = holedBox();
    const auto slice = crossSection(Plane::xy(), *body, 0.5, 0, 10, inner);
    EXPECT_NEAR(slice.area, 5000 - 200, 1e-6);
    EXPECT_NEAR(slice.perimeter, 300 + 60, 1e-6);

    const auto sections = materialSections(*body, Plane::xy(), inner, 0, 10);
    EXPECT_EQ(sections.triangles.size(), 3u);
    // A point on a boundary counts as inside, both on the rim of the hole at (40, 25) and on the
    // outer corner at (100, 50).
    struct Case {
        Vec2 p;
        bool inside;
    } cases[] = {{{10, 10}, true}, {{50, 25}, false}, {{40, 25}, true}, {{100, 50}, true}, {{100.01, 25}, false}};
    for (const auto& c : cases) EXPECT_EQ(sections.inside(c.p), c.inside) << c.p.x << " " << c.p.y;

    // Above the body nothing is sliced.
    EXPECT_EQ(crossSection(Plane::xy(), *body, 0.5, 20, 30, inner).area, 0);
}

// A slice through the foot covers 20 × 50 = 1000, one through the block 5000. The point (80, 25)
// has material only in the block, so a section taken from the foot would fail.
TEST(JointSections, StandsForTheBodyWithSlicesLikeTheLargest) {
    // A foot 20 wide under a block 100 wide: the slices through the foot are too small to count,
    // so every section chosen holds the block's whole width.
    const auto footed = TolvaKernel::Kernel::boolean(*box({0, 0, 0}, {20, 50, 3}), *box({0, 0, 3}, {100, 50, 7}),
                                                     TolvaKernel::BooleanOp::fuse);
    const auto sections = materialSections(*footed, Plane::xy(), inner, 0, 10);
    ASSERT_EQ(sections.triangles.size(), 3u);
    for (std::size_t j = 0; j < 3; ++j) EXPECT_TRUE(sections.contains(j, {80, 25})) << j;
}

namespace {
// Material everywhere near the x axis from −20 to 120.
Sections band() {
    Sections s;
    s.triangles = {{{-20, -30}, {120, -30}, {120, 30}, {-20, -30}, {120, 30}, {-20, 30}}};
    s.boxes = sectionBoxes(s.triangles);
    return s;
}

// Starts at the origin and runs along x, so a position on it equals x and an override's fraction
// is x / 100. Its left side is +y.
const std::vector<Polyline> straight{Polyline::make({{0, 0}, {100, 0}})};

// ASSERT leaves only the function it stands in. On a wrong length this returns before indexing,
// but the calling test goes on.
void expectNear(const std::vector<double>& got, const std::vector<double>& wanted, const char* name = "") {
    ASSERT_EQ(got.size(), wanted.size()) << name;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], wanted[i], 1e-9) << name << " " << i;
}

std::vector<double> positionsOf(const Spots& spots) {
    std::vector<double> s;
    for (const auto& spot : spots.spots) s.push_back(spot.s);
    return s;
}
} // namespace

// A centre must keep half the size plus the wall, 5 + 2 = 7, from either end, which leaves 7…93, a
// length of 86. A spacing of 40 fits into it twice and gives three locks centred on the edge. A
// count of 3 divides the 86 into equal parts and takes their middles: 21.33, 50 and 78.67.
TEST(JointPlacement, SpacingAndCount) {
    using Placement = JointSplitSettings::Placement;
    struct Case {
        Placement placement;
        // A spacing that is not a number ends up at the same smallest spacing of 20 as one that is
        // too small. Counts of zero and below give no locks and no failure.
        std::vector<double> at;
    } cases[] = {
        {Placement::spacing(40), {10, 50, 90}},
        {Placement::count(3), {7 + 86 * 0.5 / 3, 50, 7 + 86 * 2.5 / 3}},
        {Placement::spacing(5), {10, 30, 50, 70, 90}}, // raised to twice the size
        {Placement::spacing(notANumber), {10, 30, 50, 70, 90}},
        {Placement::count(0), {}},
        {Placement::count(-4), {}},
    };
    for (const auto& c : cases) {
        auto s = settings(Lock::jigsaw);
        s.placement = c.placement;
        const auto spots = placeSpots(s, straight, band());
        expectNear(positionsOf(spots), c.at);
        // Sides alternate along the edge, beginning with a tab on the left piece.
        for (std::size_t i = 0; i < spots.spots.size(); ++i) EXPECT_EQ(spots.spots[i].tabLeft, i % 2 == 0);
    }

    // Locks only go where the edge runs through material; a stretch shorter than size + 2 walls gets none.
    Sections two;
    // Material from 0 to 40 and from 60 to 73. The first stretch leaves 7…33 for centres, which
    // holds one lock, in its middle at 20. The second is 13 long and misses the needed 14 by 1.
    two.triangles = {{{0, -30},
                      {40, -30},
                      {40, 30},
                      {0, -30},
                      {40, 30},
                      {0, 30}, //
                      {60, -30},
                      {73, -30},
                      {73, 30},
                      {60, -30},
                      {73, 30},
                      {60, 30}}};
    two.boxes = sectionBoxes(two.triangles);
    auto s = settings(Lock::jigsaw);
    // When alternating, the first lock would have its tab on the left, so a single lock is enough
    // to show that the fixed side is used.
    s.tabSide = JointSplitSettings::TabSide::right;
    const auto spots = placeSpots(s, straight, two);
    ASSERT_EQ(spots.spots.size(), 1u);
    EXPECT_NEAR(spots.spots[0].s, 20, 1e-9);
    EXPECT_FALSE(spots.spots[0].tabLeft);
}

// An override finds its lock by edge index and by the position as a fraction of the edge, within a
// small tolerance. Overrides apply in order, so a lock that was removed can no longer be moved.
// One that finds nothing leaves the locks as they are and is counted in unmatched.
TEST(JointPlacement, HandChanges) {
    using Change = JointSplitSettings::LockOverride::Change;
    struct Case {
        const char* name;
        std::vector<JointSplitSettings::LockOverride> overrides;
        std::vector<double> at;
        // Sides are dealt out before the overrides and then stay with their locks. Moving the lock
        // at 90 to 30 brings its left tab along, and removing the one at 50 leaves two left tabs
        // in a row.
        std::vector<bool> left;
        int unmatched;
    } cases[] = {
        {"flip within 0.015", {{0, 0.515, Change::flip()}}, {10, 50, 90}, {true, true, true}, 0},
        {"flip 0.02 away", {{0, 0.52, Change::flip()}}, {10, 50, 90}, {true, false, true}, 1},
        {"remove then move the same place",
         {{0, 0.5, Change::remove()}, {0, 0.5, Change::move(0.2)}},
         {10, 90},
         {true, true},
         1},
        {"move and sort", {{0, 0.9, Change::move(0.3)}}, {10, 30, 50}, {true, true, false}, 0},
        {"add", {{0, 0.7, Change::add()}}, {10, 50, 70, 90}, {true, false, true, true}, 0},
        {"no such edge", {{3, 0.5, Change::add()}, {-1, 0.5, Change::flip()}}, {10, 50, 90}, {true, false, true}, 2},
        {"not a number",
         {{0, notANumber, Change::add()}, {0, 0.5, Change::move(notANumber)}, {0, inf, Change::flip()}},
         {10, 50, 90},
         {true, false, true},
         3},
    };
    for (const auto& c : cases) {
        auto s = settings(Lock::jigsaw);
        s.overrides = c.overrides;
        const auto spots = placeSpots(s, straight, band());
        expectNear(positionsOf(spots), c.at, c.name);
        std::vector<bool> left;
        for (const auto& spot : spots.spots) left.push_back(spot.tabLeft);
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(spots.unmatched, c.unmatched) << c.name;
    }
}

TEST(JointPlacement, LocksInPlace) {
    const auto s = settings(Lock::jigsaw);
    const auto left = placeLock(0, true, straight[0], s, 50);
    // A lock that cannot stand is still returned, with its problem filled in. An empty result is
    // what Lock::none gives, so the pointer-like access below needs this check.
    ASSERT_TRUE(left);
    EXPECT_FALSE(left->problem);
    EXPECT_EQ(left->origin, Vec2(50, 0));
    EXPECT_EQ(left->y, Vec2(0, -1)); // the tab of the piece on the left reaches to the right
    EXPECT_NEAR(left->from, 46.75, 1e-9);
    EXPECT_NEAR(left->to, 53.25, 1e-9);
    EXPECT_NEAR(left->points.front().x, 46.75, 1e-9);
    double deepest = 0;
    for (const Vec2& p : left->points) deepest = std::min(deepest, p.y);
    EXPECT_NEAR(deepest, -12, 0.01);
    const auto right = placeLock(0, false, straight[0], s, 50);
    EXPECT_EQ(right->y, Vec2(0, 1));

    // Here the lock would begin at 1 − 3.25 = −2.25, before the start of the edge.
    EXPECT_EQ(placeLock(0, true, straight[0], s, 1)->problem, "This lock runs past the end of its edge.");
    // A lock at 48 covers 44.75…51.25 and would straddle the right angle at 50.
    const auto corner = Polyline::make({{0, 0}, {50, 0}, {50, 50}});
    EXPECT_EQ(placeLock(0, true, corner, s, 48)->problem, "The line bends too sharply here for a lock of this size.");
    EXPECT_FALSE(placeLock(0, true, straight[0], settings(Lock::none), 50));
}

TEST(JointPlacement, MaterialAndNeighbours) {
    const auto s = settings(Lock::jigsaw);
    const auto sections = band();
    // The tab reaches 12 + 2 of wall from the cut line; the band is 30 deep on either side.
    const auto deep = *placeLock(0, true, straight[0], s, 50);
    EXPECT_TRUE(fitsMaterial(deep, s, sections));
    Sections shallow = sections;
    // The material now ends 12 below the cut line, on the side the left tab reaches into. That
    // holds the tab itself, but not the wall of 2 beyond it.
    shallow.triangles = {{{-20, -12}, {120, -12}, {120, 30}, {-20, -12}, {120, 30}, {-20, 30}}};
    shallow.boxes = sectionBoxes(shallow.triangles);
    EXPECT_FALSE(fitsMaterial(deep, s, shallow));
    // A lock standing in no section is not held back by it.
    const auto elsewhere = *placeLock(0, true, Polyline::make({{300, 0}, {400, 0}}), s, 50);
    EXPECT_TRUE(fitsMaterial(elsewhere, s, shallow));

    // This lock begins at 58 − 3.25 = 54.75, only 1.5 after the first one ends at 53.25, which is
    // under the wall of 2 even though the tabs point opposite ways. The one at 70 begins at 66.75
    // and leaves 13.5.
    const auto near = *placeLock(0, false, straight[0], s, 58);
    const auto far = *placeLock(0, false, straight[0], s, 70);
    EXPECT_TRUE(tooClose(deep, near, 2));
    EXPECT_FALSE(tooClose(deep, far, 2));
    EXPECT_FALSE(tooClose(deep, *placeLock(0, true, straight[0], s, 52), 0)); // overlapping, but no wall asked
}

TEST(JointPlacement, LockListRefusesAndWarns) {
    auto s = settings(Lock::jigsaw);
    // Sorted along the edge, the locks stand at 2, 10, 50, 52 and 90. The one at 2 runs off the
    // end, and once refused it no longer counts as a neighbour, so 10 stays. Of the pair at 50 and
    // 52 only the later is refused. The removal at 0.3 meets no lock and causes the warning.
    s.overrides = {{0, 0.02, JointSplitSettings::LockOverride::Change::add()},
                   {0, 0.52, JointSplitSettings::LockOverride::Change::add()},
                   {0, 0.3, JointSplitSettings::LockOverride::Change::remove()}};
    const auto list = lockList(s, straight, band());
    std::vector<std::optional<std::string>> problems;
    for (const auto& lock : list.locks) problems.push_back(lock.problem);
    EXPECT_EQ(problems,
              (std::vector<std::optional<std::string>>{"This lock runs past the end of its edge.", std::nullopt,
                                                       std::nullopt, "Too close to another lock.", std::nullopt}));
    EXPECT_EQ(list.warnings, std::vector<std::string>{"One lock change no longer matches the cut and was left out."});

    // An edge whose every lock is refused is named.
    Sections thin = band();
    // Only 5 deep on either side, while a tab and its wall need 14, so the locks at 10, 50 and 90
    // all fail. The warning counts edges from 1.
    thin.triangles = {{{-20, -5}, {120, -5}, {120, 5}, {-20, -5}, {120, 5}, {-20, 5}}};
    thin.boxes = sectionBoxes(thin.triangles);
    EXPECT_EQ(lockList(settings(Lock::jigsaw), straight, thin).warnings,
              std::vector<std::string>{"Edge 1 is too short or too thin for a lock of this size."});
}

namespace {
// A plate 100 × 50 × 10 on the xy plane and sketches of lines on it.
const ShapeRef plate = box({0, 0, 0}, {100, 50, 10});

// Adds the lines as separate entities, and their order decides the curve number in a failure
// message.
Sketch sketchOf(const std::vector<std::pair<Vec2, Vec2>>& lines) {
    Sketch sketch;
    for (const auto& [a, b] : lines)
        sketch.entities.push_back(SketchEntity::make({SketchEntity::Geometry::Line{a, b}}));
    return sketch;
}

// Clearance kept to the locks would remove nothing from a cut that has none, so here it applies
// along the whole line.
JointSplitSettings plain(double clearance = 0.15) {
    auto s = settings(Lock::none, clearance);
    s.clearanceOnLocksOnly = false;
    return s;
}
} // namespace

TEST(JointSplitBuilder, StraightCutWithAClearanceBand) {
    // The line's ends 2 mm past the plate run out to 11 mm past it.
    const auto out = split(*plate, plain(), sketchOf({{{50, -2}, {50, 52}}}), Plane::xy());
    ASSERT_EQ(out.parts.size(), 2u);
    // Each part gives up the full clearance along the cut: 25000 − 0.15 · 50 · 10 = 24925. The gap
    // between them is therefore 0.3 wide.
    for (const auto& part : out.parts) EXPECT_NEAR(part->volume(), 24925, 1e-3);
    EXPECT_LT(out.parts[0]->bounds().max.x, 50); // left to right
    EXPECT_TRUE(out.warnings.empty());
    ASSERT_EQ(out.layout.edges.size(), 1u);
    EXPECT_EQ(out.layout.edges[0].front(), Vec3(50, -11, 0));
    EXPECT_TRUE(out.layout.locks.empty());
    EXPECT_EQ(out.layout.plane, Plane::xy());

    // Without clearance nothing is removed; with `apart` the parts move away from the middle.
    auto apart = plain(0);
    // Each part moves by the full 5, so the parts end up 10 from each other, and their height
    // stays as it was.
    apart.apart = 5;
    const auto moved = split(*plate, apart, sketchOf({{{50, -10}, {50, 60}}}), Plane::xy());
    EXPECT_NEAR(moved.parts[0]->volume(), 25000, 1e-3);
    EXPECT_NEAR(moved.parts[0]->bounds().min.x, -5, 1e-9);
    EXPECT_NEAR(moved.parts[1]->bounds().max.x, 105, 1e-9);
    EXPECT_NEAR(moved.parts[1]->bounds().min.z, 0, 1e-9);

    // A cut across y puts the top row first; a circle cuts out a plug.
    const auto rows = split(*plate, plain(0), sketchOf({{{-10, 25}, {110, 25}}}), Plane::xy());
    EXPECT_NEAR(rows.parts[0]->bounds().min.y, 25, 1e-9);
    Sketch circle;
    circle.entities.push_back(SketchEntity::make({SketchEntity::Geometry::Circle{{50, 25}, 10}}));
    const auto plug = split(*plate, plain(0), circle, Plane::xy());
    ASSERT_EQ(plug.parts.size(), 2u);
    // Taking the smaller volume finds the plug, π · 10² · 10 ≈ 3142, without relying on the order
    // of the parts.
    EXPECT_NEAR(std::min(plug.parts[0]->volume(), plug.parts[1]->volume()), 1000 * std::numbers::pi, 2);
    EXPECT_NEAR(plug.parts[0]->volume() + plug.parts[1]->volume(), 50000, 1e-3);
}

// The edge starts at x = −10 and is 120 long, so the lock at x = 10 sits at 20 / 120 of it. The
// line runs towards +x, which makes the upper part the left one. Its tabs end 12 below y = 25, at
// 13, and the lower part's tab ends at 37.
TEST(JointSplitBuilder, JigsawLocksAlternateAcrossTheCut) {
    const auto out = split(*plate, settings(Lock::jigsaw), sketchOf({{{-10, 25}, {110, 25}}}), Plane::xy());
    ASSERT_EQ(out.parts.size(), 2u);
    ASSERT_EQ(out.layout.locks.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto& lock = out.layout.locks[std::size_t(i)];
        EXPECT_EQ(lock.number, i + 1);
        EXPECT_TRUE(lock.valid());
        EXPECT_EQ(lock.tabLeft, i != 1);
        EXPECT_NEAR(lock.centre.x, 10 + 40 * i, 1e-9);
        EXPECT_NEAR(lock.at, (20 + 40 * i) / 120.0, 1e-9);
        EXPECT_NEAR(lock.head.y, lock.tabLeft ? 13 : 37, 1e-9);
        EXPECT_EQ(lock.into, lock.tabLeft ? Vec3(0, -1, 0) : Vec3(0, 1, 0));
    }
    EXPECT_TRUE(out.warnings.empty());
    // The top part's tabs reach down into the bottom part and the other way round, less the
    // clearance, which is cut around the locks only.
    EXPECT_NEAR(out.parts[0]->bounds().min.y, 13.15, 1e-3);
    EXPECT_NEAR(out.parts[1]->bounds().max.y, 36.85, 1e-3);
    // A jigsaw outline is about 32 long. A band 0.3 wide along it through a height of 10 takes
    // about 95, so three locks remove close to 290, well within the two bounds.
    const double total = out.parts[0]->volume() + out.parts[1]->volume();
    EXPECT_LT(total, 50000 - 200);
    EXPECT_GT(total, 50000 - 600);

    // Dovetails, and a refused lock whose edge then has none.
    auto dovetail = settings(Lock::dovetail);
    // Picks the lock at x = 90 by its fraction and moves it to 119.4 of 120, where its half span
    // of about 3.7 no longer fits. It stays in the layout with its problem, while the other two
    // are cut with tips at 25 − 6 + 0.15 = 19.15.
    dovetail.overrides = {{0, 100.0 / 120, JointSplitSettings::LockOverride::Change::move(0.995)}};
    const auto tails = split(*plate, dovetail, sketchOf({{{-10, 25}, {110, 25}}}), Plane::xy());
    ASSERT_EQ(tails.layout.locks.size(), 3u);
    EXPECT_EQ(tails.layout.locks[2].problem, "This lock runs past the end of its edge.");
    EXPECT_NEAR(tails.parts[0]->bounds().min.y, 19.15, 1e-3);
}

// A line along the face x = 0 touches the plate but leaves it whole, so it fails differently from
// the line at 200, which misses it. An empty sketch, a construction line and a reference to curves
// the sketch does not hold all count as no curve chosen.
TEST(JointSplitBuilder, Refusals) {
    auto noExtension = plain();
    noExtension.extendOpenEnds = false;
    Sketch construction = sketchOf({{{50, -10}, {50, 60}}});
    construction.entities[0].construction = true;
    auto elsewhere = plain();
    elsewhere.curves = CurveRef{UUID::random(), {UUID::random()}};
    struct Case {
        JointSplitSettings settings;
        Sketch sketch;
        std::string failure;
    } cases[] = {
        {plain(), sketchOf({{{200, -10}, {200, 60}}}), "The curves do not cross this body."},
        {plain(), sketchOf({{{0, -10}, {0, 60}}}),
         "The curves do not divide the body into parts. Check that every curve runs from edge to edge."},
        {plain(), {}, "Click a sketch curve to split along (Shift-click for more)."},
        {plain(), construction, "Click a sketch curve to split along (Shift-click for more)."},
        {elsewhere, sketchOf({{{50, -10}, {50, 60}}}), "Click a sketch curve to split along (Shift-click for more)."},
        {noExtension, sketchOf({{{-10, 25}, {110, 25}}, {{50, 60}, {50, 30}}}),
         "Curve 2 ends inside the body. Extend it to the edge or turn on Extend open ends."},
        {settings(Lock::jigsaw, 1.76), sketchOf({{{50, -10}, {50, 60}}}), tooLoose},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureMessage([&] { split(*plate, c.settings, c.sketch, Plane::xy()); }), c.failure) << c.failure;
}
