// Offset, trim and corner fillet of sketch curves.
#include "core/sketch/SketchEdit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TolvaCore;
using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

SketchEntity line(Vec2 a, Vec2 b) { return SketchEntity::make({Geometry::Line{a, b}}); }
Sketch sketchOf(std::vector<SketchEntity> entities) {
    return {PlaneRef::standard(StandardPlane::xy), std::move(entities)};
}
const Geometry::Line& lineOf(const SketchEntity& e) { return e.geometry.get<Geometry::Line>(); }

// Swaps the ends of each line but keeps the order of the list, so the outline runs against it: the
// first two sides of the rectangle become (10, 0) to (0, 0) and (10, 6) to (10, 0), which no
// longer join end to start.
std::vector<SketchEntity> reversedLines(std::vector<SketchEntity> lines) {
    for (auto& e : lines) {
        auto& l = std::get<Geometry::Line>(e.geometry.value);
        std::swap(l.a, l.b);
    }
    return lines;
}

} // namespace

// On a closed outline a positive distance grows it and a negative one shrinks it, whichever way
// the lines run. For the 10 by 6 rectangle, 2 gives (-2, -2) to (12, 8) and -2 gives (2, 2) to (8,
// 4).
TEST(SketchEditOffset, RectangleCornersAreExact) {
    const auto ccw = Sketch::rectangle({0, 0}, {10, 6});
    struct Case {
        std::vector<SketchEntity> lines;
        double distance;
        Vec2 lo, hi;
    } cases[] = {
        {ccw, 2, {-2, -2}, {12, 8}},
        {ccw, -2, {2, 2}, {8, 4}},
        {reversedLines(ccw), 2, {-2, -2}, {12, 8}},
        {reversedLines(ccw), -2, {2, 2}, {8, 4}},
    };
    for (const auto& c : cases) {
        const auto out = SketchEdit::offset(c.lines, c.distance);
        ASSERT_EQ(out.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            const auto& l = lineOf(out[i]);
            // Each corner is the exact crossing of the two shifted lines, shared by both.
            EXPECT_EQ(l.b, lineOf(out[(i + 1) % 4]).a) << c.distance;
            for (Vec2 p : {l.a, l.b}) {
                // Compared with == on purpose: each coordinate must equal one of the two bounds
                // without rounding error.
                EXPECT_TRUE((p.x == c.lo.x || p.x == c.hi.x) && (p.y == c.lo.y || p.y == c.hi.y))
                    << c.distance << ": " << p.x << ", " << p.y;
            }
        }
    }
}

TEST(SketchEditOffset, ChainsCirclesAndWhatIsLeftOut) {
    // An open chain moves to the left of its first line, meeting at the shifted corner.
    const auto open = SketchEdit::offset({line({0, 0}, {10, 0}), line({10, 0}, {10, 10})}, 1);
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(lineOf(open[0]).a, (Vec2{0, 1}));
    // The first line moves up to y = 1 and the second, which runs upwards, moves left to x = 9, so
    // they now meet at (9, 1).
    EXPECT_EQ(lineOf(open[0]).b, (Vec2{9, 1}));
    EXPECT_EQ(lineOf(open[1]).b, (Vec2{9, 10}));

    SketchEntity circle = SketchEntity::make({Geometry::Circle{{0, 0}, 5}});
    circle.construction = true;
    // The radius would be 5 - 5 = 0, so no circle is left; with -4.9 a radius of about 0.1 remains
    // and the circle is kept.
    EXPECT_TRUE(SketchEdit::offset({circle}, -5).empty());
    const auto small = SketchEdit::offset({circle}, -4.9);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_NEAR(small[0].geometry.get<Geometry::Circle>().radius, 0.1, 1e-12);
    EXPECT_TRUE(small[0].construction);

    SketchEntity guide = line({0, 0}, {10, 0});
    guide.construction = true;
    const auto fromGuide = SketchEdit::offset({guide}, 1);
    ASSERT_EQ(fromGuide.size(), 1u);
    // Unlike the circle above, a line made from a construction line is an ordinary one.
    EXPECT_FALSE(fromGuide[0].construction);

    EXPECT_TRUE(SketchEdit::offset({SketchEntity::make({Geometry::Bezier{{0, 0}, {1, 1}, {2, 1}, {3, 0}}}),
                                    SketchEntity::make({Geometry::Point{{0, 0}}}),
                                    SketchEntity::make({Geometry::Spline{{{0, 0}, {1, 1}, {2, 0}}}})},
                                   1)
                    .empty());

    // A slot offset inward past its end radius loses both arcs; the straight sides stay apart.
    const auto inward = SketchEdit::offset(Sketch::slot({0, 0}, {20, 0}, 3), -4);
    // The end radius would be 3 - 4 = -1, so the arcs go. The lower side moves from y = -3 up to 1
    // and the upper one from 3 down to -1, so they have passed each other and are not joined.
    ASSERT_EQ(inward.size(), 2u);
    EXPECT_EQ(lineOf(inward[0]).a.y, 1);
    EXPECT_EQ(lineOf(inward[1]).a.y, -1);
    EXPECT_EQ(SketchEdit::offset(Sketch::slot({0, 0}, {20, 0}, 3), 1).size(), 4u);
}

TEST(SketchEditTrim, LinesBetweenCrossings) {
    const SketchEntity target = line({0, 0}, {10, 0});
    // Stands at x = -1, where the target does not reach, so it makes no cut. It is listed first to
    // show that entities ahead of the target keep their place.
    const SketchEntity before = line({-1, -1}, {-1, 1});
    const Sketch s = sketchOf({before, target, line({2.5, -1}, {2.5, 1}), line({7.5, -1}, {7.5, 1})});

    const Sketch between = SketchEdit::trim(s, target.id, {5, 0.1});
    // The pick at x = 5 removes the stretch between the crossings at 2.5 and 7.5. Two pieces
    // replace one line, so four entities become five, and the pieces take the target's place in
    // the order.
    ASSERT_EQ(between.entities.size(), 5u);
    EXPECT_EQ(between.entities[0], before);
    EXPECT_EQ(lineOf(between.entities[1]).a, (Vec2{0, 0}));
    EXPECT_EQ(lineOf(between.entities[1]).b, (Vec2{2.5, 0}));
    EXPECT_EQ(lineOf(between.entities[2]).a, (Vec2{7.5, 0}));
    EXPECT_EQ(lineOf(between.entities[2]).b, (Vec2{10, 0}));
    // The piece does not inherit the id of the trimmed line, so that id can't be used to find it
    // afterwards.
    EXPECT_NE(between.entities[1].id, target.id);
    EXPECT_EQ(between.entities[3], s.entities[2]);

    const Sketch beyond = SketchEdit::trim(s, target.id, {9, 0});
    // Picked past the last crossing, only 7.5 to 10 goes. The crossing at 2.5 does not split what
    // remains, so the count stays at four.
    ASSERT_EQ(beyond.entities.size(), 4u);
    EXPECT_EQ(lineOf(beyond.entities[1]).b, (Vec2{7.5, 0}));

    // Touching only at its ends, the line goes; an unknown id changes nothing.
    const Sketch touching = sketchOf({line({0, 0}, {10, 0}), line({10, 0}, {10, 10})});
    EXPECT_EQ(SketchEdit::trim(touching, touching.entities[0].id, {5, 0}).entities.size(), 1u);
    EXPECT_EQ(SketchEdit::trim(touching, UUID::random(), {5, 0}), touching);
}

TEST(SketchEditTrim, CirclesAndArcs) {
    const SketchEntity circle = SketchEntity::make({Geometry::Circle{{0, 0}, 5}});
    const Sketch s = sketchOf({circle, line({3, -10}, {3, 10})});
    const Sketch out = SketchEdit::trim(s, circle.id, {5, 0}); // picked right of the cut
    ASSERT_EQ(out.entities.size(), 2u);
    // The line x = 3 cuts the circle of radius 5 at y = 4 and y = -4. What remains runs
    // counter-clockwise from (3, 4) through (-5, 0) to (3, -4).
    const auto& arc = out.entities[0].geometry.get<Geometry::Arc>();
    EXPECT_TRUE(arc.ccw);
    EXPECT_NEAR(arc.from.x, 3, 1e-12);
    EXPECT_NEAR(arc.from.y, 4, 1e-12);
    EXPECT_NEAR(arc.to.y, -4, 1e-12); // the long way round, away from the pick

    const Sketch touched = sketchOf({circle, line({5, -10}, {5, 10})});
    // The line only touches the circle at (5, 0). One contact does not bound a piece, so the whole
    // circle goes.
    EXPECT_EQ(SketchEdit::trim(touched, circle.id, {-5, 0}).entities.size(), 1u);

    const SketchEntity half = SketchEntity::make({Geometry::Arc{{0, 0}, {5, 0}, {-5, 0}, true}});
    const Sketch arcs = sketchOf({half, line({0, -10}, {0, 10})});
    EXPECT_EQ(SketchEdit::trim(arcs, half.id, {0, -5}), arcs); // beside the arc
    // The line crosses the half circle at (0, 5). The pick (4, 3) lies on the quarter to the right
    // of it, so the left quarter remains.
    const Sketch cut = SketchEdit::trim(arcs, half.id, {4, 3});
    ASSERT_EQ(cut.entities.size(), 2u);
    const auto& rest = cut.entities[0].geometry.get<Geometry::Arc>();
    EXPECT_NEAR(rest.from.x, 0, 1e-12);
    EXPECT_NEAR(rest.from.y, 5, 1e-12);
    // The end that was not cut keeps its exact coordinates, hence no tolerance here.
    EXPECT_EQ(rest.to, (Vec2{-5, 0}));
}

TEST(SketchEditFillet, RectangleCorner) {
    const auto rect = Sketch::rectangle({0, 0}, {10, 6});
    const Sketch s = sketchOf(rect);
    const auto out = SketchEdit::fillet(s, {10, 0}, 1, 1e-6);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->entities.size(), 5u);
    // The two lines are shortened in place, the first one keeping its id, and the new arc is added
    // at the end of the list. At a right angle each line loses the radius: they now stop at (9, 0)
    // and (10, 1), with the centre at (9, 1).
    EXPECT_EQ(out->entities[0].id, rect[0].id);
    EXPECT_NEAR(lineOf(out->entities[0]).b.x, 9, 1e-12);
    EXPECT_NEAR(lineOf(out->entities[1]).a.y, 1, 1e-12);
    const auto& arc = out->entities[4].geometry.get<Geometry::Arc>();
    EXPECT_NEAR(arc.center.x, 9, 1e-12);
    EXPECT_NEAR(arc.center.y, 1, 1e-12);
    EXPECT_TRUE(arc.ccw);
    // The arc has to start exactly where the line ends, so that no gap opens between them.
    EXPECT_EQ(arc.from, lineOf(out->entities[0]).b);

    SketchEntity guide = line({10, 0}, {20, 5});
    guide.construction = true;
    // Both variants put the same third line at the corner and differ only in the construction
    // flag, which decides between refusal and success.
    auto withThird = rect;
    withThird.push_back(line({10, 0}, {20, 5}));
    auto withGuide = rect;
    withGuide.push_back(guide);
    struct Refusal {
        const char* why;
        Sketch sketch;
        Vec2 corner;
        double radius;
    } refusals[] = {
        {"radius larger than a side", s, {10, 0}, 7},
        {"radius zero", s, {10, 0}, 0},
        {"no corner there", s, {5, 5}, 1},
        {"three lines end there", sketchOf(withThird), {10, 0}, 1},
        {"straight through", sketchOf({line({0, 0}, {5, 0}), line({5, 0}, {10, 0})}), {5, 0}, 1},
        {"folded back", sketchOf({line({0, 0}, {5, 0}), line({5, 0}, {1, 0})}), {5, 0}, 1},
    };
    // A refusal gives an empty result, not an unchanged sketch. Radius 7 fits the side of 10 but
    // not the side of 6. Lines that go straight on or fold back have parallel directions, so no
    // arc can round them.
    for (const auto& r : refusals) EXPECT_FALSE(SketchEdit::fillet(r.sketch, r.corner, r.radius, 1e-6)) << r.why;
    // A construction line does not count as one of the two.
    EXPECT_TRUE(SketchEdit::fillet(sketchOf(withGuide), {10, 0}, 1, 1e-6));
}
