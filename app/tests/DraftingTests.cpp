/*
 * Checks the geometry behind the sketch drawing tools, without an editor. Drafting::shapeEntities
 * turns a tool and its points into entities, or into nothing when the points make no shape, and
 * Drafting::tangentDirection tells which way a new curve should leave an existing end. The helpers
 * cut the entities down to comparable values, so that most rules can be listed as tables of cases.
 * Points taken over from the input are compared exactly, while many computed ones get a tolerance
 * of 1e-12.
 */
#include "app/editor/Drafting.h"

#include <gtest/gtest.h>

using namespace Quarvel;
using TolvaCore::Sketch;
using TolvaCore::SketchEntity;
using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

// Holds just the two parts of an entity that the tests compare, so nothing else an entity carries
// can affect equality.
struct Drawn {
    Geometry geometry;
    bool construction;
    friend bool operator==(const Drawn&, const Drawn&) = default;
};

// Runs the tool and strips the result down to Drawn values. No shape stays nullopt, which the
// tests keep apart from an empty list. The sketch matters to tools that look at existing curves,
// and stays null for the others.
std::optional<std::vector<Drawn>> drawn(SketchTool tool, std::vector<Vec2> points,
                                        Drafting::PolygonOptions polygon = {}, const Sketch* sketch = nullptr) {
    const auto made = Drafting::shapeEntities(tool, points, polygon, sketch);
    if (!made) return std::nullopt;
    std::vector<Drawn> out;
    for (const auto& e : *made) out.push_back({e.geometry, e.construction});
    return out;
}

Drawn line(Vec2 a, Vec2 b, bool construction = false) { return {Geometry{Geometry::Line{a, b}}, construction}; }
Drawn circle(Vec2 c, double r) { return {Geometry{Geometry::Circle{c, r}}, false}; }

// Goes round the corners from a along x first and back to a. The lists are compared in order, so
// the tool must return its sides in this order and direction: for (0,0) and (4,3) that is to
// (4,0), (4,3), (0,3) and back to (0,0).
std::vector<Drawn> rectangle(Vec2 a, Vec2 b) {
    return {line(a, {b.x, a.y}), line({b.x, a.y}, b), line(b, {a.x, b.y}), line({a.x, b.y}, a)};
}

// Keeps the given order, so the last geometry counts as the newest entity. The tests of the newest
// curve rely on that.
Sketch sketchOf(std::vector<Geometry> geometries) {
    Sketch s;
    for (auto& g : geometries) s.entities.push_back(SketchEntity::make(std::move(g)));
    return s;
}

// For computed coordinates, where rounding may change the last digits.
void expectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
}

} // namespace

TEST(Drafting, ShapesFromPoints) {
    struct Case {
        const char* name;
        SketchTool tool;
        // In tap order. A list shorter than the tool's full number of points is a preview: two
        // points of an arc give its chord, and two points of a slot give its centre line as
        // construction.
        std::vector<Vec2> points;
        // nullopt where nothing can be drawn: points that coincide or lie on one line, too few
        // points, or a tool that makes no shape from points.
        std::optional<std::vector<Drawn>> expected;
    };
    // Some numbers traced: the two-point circle from (0,0) to (6,8) has its centre halfway at
    // (3,4) and half the distance of 10 as radius. The centre rectangle mirrors its corner (10,5)
    // to (-10,-5), and the ellipse preview mirrors (4,0) about (1,0) to (-2,0). The ellipse's
    // third point counts by its distance from the axis, so (1,-2) gives 2, and 6 is allowed beside
    // a half axis of 4. A curve short of points repeats the last one to fill its four.
    const Case cases[] = {
        {"line", SketchTool::line, {{0, 0}, {10, 0}}, std::vector{line({0, 0}, {10, 0})}},
        {"line of one point", SketchTool::line, {{1, 1}, {1, 1}}, std::nullopt},
        {"rectangle", SketchTool::rectangle, {{0, 0}, {4, 3}}, rectangle({0, 0}, {4, 3})},
        {"rectangle without width", SketchTool::rectangle, {{0, 0}, {0, 5}}, std::nullopt},
        {"rectangle without height", SketchTool::rectangle, {{0, 2}, {5, 2}}, std::nullopt},
        {"centre rectangle", SketchTool::centerRectangle, {{0, 0}, {10, 5}}, rectangle({-10, -5}, {10, 5})},
        {"centre rectangle on its axis", SketchTool::centerRectangle, {{0, 0}, {10, 0}}, std::nullopt},
        {"centre circle", SketchTool::circle, {{1, 1}, {4, 5}}, std::vector{circle({1, 1}, 5)}},
        {"centre circle of no size", SketchTool::circle, {{1, 1}, {1, 1}}, std::nullopt},
        {"two-point circle", SketchTool::circle2, {{0, 0}, {6, 8}}, std::vector{circle({3, 4}, 5)}},
        {"two-point circle of one point", SketchTool::circle2, {{2, 2}, {2, 2}}, std::nullopt},
        {"three-point circle preview", SketchTool::circle3, {{0, 0}, {10, 0}}, std::vector{circle({5, 0}, 5)}},
        {"three-point circle", SketchTool::circle3, {{0, 0}, {10, 0}, {5, 5}}, std::vector{circle({5, 0}, 5)}},
        {"three-point circle on a line", SketchTool::circle3, {{0, 0}, {5, 0}, {10, 0}}, std::nullopt},
        {"arc chord preview", SketchTool::arc3, {{0, 0}, {10, 0}}, std::vector{line({0, 0}, {10, 0})}},
        {"arc on a line", SketchTool::arc3, {{0, 0}, {10, 0}, {5, 0}}, std::nullopt},
        {"ellipse axis preview", SketchTool::ellipse, {{1, 0}, {4, 0}}, std::vector{line({-2, 0}, {4, 0}, true)}},
        {"ellipse",
         SketchTool::ellipse,
         {{0, 0}, {4, 0}, {1, -2}},
         std::vector<Drawn>{{Geometry{Geometry::Ellipse{{0, 0}, {4, 0}, 2}}, false}}},
        {"ellipse wider than long",
         SketchTool::ellipse,
         {{0, 0}, {4, 0}, {0, 6}},
         std::vector<Drawn>{{Geometry{Geometry::Ellipse{{0, 0}, {4, 0}, 6}}, false}}},
        {"flat ellipse", SketchTool::ellipse, {{0, 0}, {4, 0}, {7, 0}}, std::nullopt},
        {"slot centre line preview", SketchTool::slot, {{0, 0}, {10, 0}}, std::vector{line({0, 0}, {10, 0}, true)}},
        {"flat slot", SketchTool::slot, {{0, 0}, {10, 0}, {3, 0}}, std::nullopt},
        {"spline",
         SketchTool::spline,
         {{0, 0}, {1, 1}, {2, 0}},
         std::vector<Drawn>{{Geometry{Geometry::Spline{{{0, 0}, {1, 1}, {2, 0}}}}, false}}},
        {"spline of one point", SketchTool::spline, {{0, 0}}, std::nullopt},
        {"curve with the cursor as its end",
         SketchTool::curve,
         {{0, 0}, {1, 2}, {5, 5}},
         std::vector<Drawn>{{Geometry{Geometry::Bezier{{0, 0}, {1, 2}, {5, 5}, {5, 5}}}, false}}},
        {"curve preview of one tap",
         SketchTool::curve,
         {{0, 0}, {3, 3}},
         std::vector<Drawn>{{Geometry{Geometry::Bezier{{0, 0}, {3, 3}, {3, 3}, {3, 3}}}, false}}},
        {"point", SketchTool::point, {{2, 3}}, std::vector<Drawn>{{Geometry{Geometry::Point{{2, 3}}}, false}}},
        {"polygon of one point", SketchTool::polygon, {{2, 3}, {2, 3}}, std::nullopt},
        {"tangent arc of one point", SketchTool::tangentArc, {{2, 3}, {2, 3}}, std::nullopt},
        {"tangent arc in empty space", SketchTool::tangentArc, {{0, 0}, {5, 5}}, std::vector{line({0, 0}, {5, 5})}},
        {"select", SketchTool::select, {{0, 0}, {1, 1}}, std::nullopt},
        {"text", SketchTool::text, {{0, 0}, {1, 1}}, std::nullopt},
        {"trim", SketchTool::trim, {{0, 0}}, std::nullopt},
        {"too few points", SketchTool::rectangle, {{0, 0}}, std::nullopt},
    };
    // No sketch is passed, which is why the tangent arc finds no curve to leave and becomes a
    // line. The comparison is exact, so new cases need coordinates that come out without rounding.
    for (const Case& c : cases) EXPECT_EQ(drawn(c.tool, c.points), c.expected) << c.name;
}

TEST(Drafting, ThreePointArcRunsFromStartThroughThirdTapToEnd) {
    // The points come as start, end and then a point on the arc between them, not in the order
    // along the arc.
    const auto made = drawn(SketchTool::arc3, {{0, 0}, {10, 0}, {5, 5}});
    ASSERT_TRUE(made && made->size() == 1);
    const auto& arc = made->front().geometry.get<Geometry::Arc>();
    expectNear(arc.center, {5, 0});
    EXPECT_EQ(arc.from, (Vec2{0, 0}));
    EXPECT_EQ(arc.to, (Vec2{10, 0}));
    EXPECT_FALSE(arc.ccw); // clockwise from (0,0) over the top through (5,5)
}

TEST(Drafting, SlotRadiusIsTheSidePointsDistanceFromTheAxis) {
    // Of the side point (4,-3) only the 3 units off the axis count. Its x of 4 has no effect, so
    // the first side still runs the full length from 0 to 10.
    const auto made = drawn(SketchTool::slot, {{0, 0}, {10, 0}, {4, -3}});
    ASSERT_TRUE(made && made->size() == 4);
    const auto& first = made->front().geometry.get<Geometry::Line>();
    EXPECT_EQ(first.a, (Vec2{0, -3}));
    EXPECT_EQ(first.b, (Vec2{10, -3}));
}

TEST(Drafting, PolygonHasAtLeastThreeSides) {
    // Counts below three, negative ones included, are raised to three; three itself is the edge
    // that stays as it is.
    for (int sides : {-4, 0, 2, 3}) {
        const auto made = drawn(SketchTool::polygon, {{0, 0}, {5, 0}}, {sides, true});
        ASSERT_TRUE(made);
        EXPECT_EQ(made->size(), 3u) << sides;
    }
    EXPECT_EQ(drawn(SketchTool::polygon, {{0, 0}, {5, 0}}, {8, false})->size(), 8u);
}

TEST(Drafting, TangentArcLeavesTheNewestCurveEndingThere) {
    // The line arrives at the origin heading along +x, so the centre lies at (0, c). Being equally
    // far from (0,0) and (10,10) means c² = 100 + (10 - c)², which gives c = 10. The end lies to
    // the left of the heading, so the arc turns counter-clockwise.
    const Sketch sketch = sketchOf({Geometry{Geometry::Line{{-10, 0}, {0, 0}}}});
    const auto made = drawn(SketchTool::tangentArc, {{0, 0}, {10, 10}}, {}, &sketch);
    ASSERT_TRUE(made && made->size() == 1);
    const auto& arc = made->front().geometry.get<Geometry::Arc>();
    expectNear(arc.center, {0, 10}); // leaves along +x, so the centre is straight above the start
    EXPECT_TRUE(arc.ccw);
    EXPECT_EQ(arc.to, (Vec2{10, 10}));
}

TEST(Drafting, TangentDirections) {
    struct Case {
        const char* name;
        std::vector<Geometry> entities;
        Vec2 at;
        std::optional<Vec2> expected;
    };
    // Each direction has length 1 and points out of the curve: the line to (3,4) has length 5,
    // giving (0.6,0.8) at its end and the reverse at its start. Where a Bezier handle sits on the
    // end itself, the next handle decides: from (0,2) to (4,2) is (1,0). Circles and points inside
    // a line have no end to leave. In the last case both lines end at the origin and the later one
    // wins.
    const Case cases[] = {
        {"line end", {Geometry{Geometry::Line{{0, 0}, {3, 4}}}}, {3, 4}, Vec2{0.6, 0.8}},
        {"line start points away", {Geometry{Geometry::Line{{0, 0}, {3, 4}}}}, {0, 0}, Vec2{-0.6, -0.8}},
        {"line middle", {Geometry{Geometry::Line{{0, 0}, {4, 0}}}}, {2, 0}, std::nullopt},
        {"counter-clockwise arc end", {Geometry{Geometry::Arc{{0, 0}, {1, 0}, {0, 1}, true}}}, {0, 1}, Vec2{-1, 0}},
        {"counter-clockwise arc start", {Geometry{Geometry::Arc{{0, 0}, {1, 0}, {0, 1}, true}}}, {1, 0}, Vec2{0, -1}},
        {"clockwise arc end", {Geometry{Geometry::Arc{{0, 0}, {1, 0}, {0, -1}, false}}}, {0, -1}, Vec2{-1, 0}},
        {"bezier end", {Geometry{Geometry::Bezier{{0, 0}, {1, 1}, {2, 1}, {4, 1}}}}, {4, 1}, Vec2{1, 0}},
        {"bezier end on its last handle",
         {Geometry{Geometry::Bezier{{0, 0}, {0, 2}, {4, 2}, {4, 2}}}},
         {4, 2},
         Vec2{1, 0}},
        {"bezier start on its first handle",
         {Geometry{Geometry::Bezier{{0, 0}, {0, 0}, {0, -2}, {4, 2}}}},
         {0, 0},
         Vec2{0, 1}},
        {"circle", {Geometry{Geometry::Circle{{0, 0}, 1}}}, {1, 0}, std::nullopt},
        {"newest curve first",
         {Geometry{Geometry::Line{{-1, 0}, {0, 0}}}, Geometry{Geometry::Line{{0, -1}, {0, 0}}}},
         {0, 0},
         Vec2{0, 1}},
    };
    for (const Case& c : cases) {
        const auto d = Drafting::tangentDirection(sketchOf(c.entities), c.at);
        // Stops the test on a mismatch, so the expected value below is present whenever a
        // direction was found.
        ASSERT_EQ(d.has_value(), c.expected.has_value()) << c.name;
        if (d) {
            // expectNear does not know the case, so the trace adds its name to a failure.
            SCOPED_TRACE(c.name);
            expectNear(*d, *c.expected);
        }
    }
}

TEST(Drafting, SplinesLeaveOpenEndsOnly) {
    const auto open =
        Drafting::tangentDirection(sketchOf({Geometry{Geometry::Spline{{{0, 0}, {1, 1}, {2, 0}}}}}), {0, 0});
    ASSERT_TRUE(open);
    // Only the length and the side are checked, which leaves the exact slope to the way the spline
    // is fitted.
    EXPECT_NEAR(length(*open), 1, 1e-12);
    EXPECT_LT(open->x, 0); // the spline starts heading right, so leaving its start goes left
    // The first and last points coincide, so the spline is a loop without a free end and there is
    // no direction to leave in.
    const Sketch closed = sketchOf({Geometry{Geometry::Spline{{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}}});
    EXPECT_FALSE(Drafting::tangentDirection(closed, {0, 0}));
}
