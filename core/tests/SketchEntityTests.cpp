/*
 * Checks the sketch entities themselves: how curves are turned into points, split into segments,
 * recognised as closed loops, transformed, constructed and stored as JSON. Expected values are
 * compared exactly where a point must be carried over or shared, and with a tolerance where it is
 * computed with roots or angles. Several limits are fixed here, such as the least number of
 * samples and the distance at which a spline closes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/sketch/SegmentSampling.h"
#include "core/sketch/Sketch.h"
#include "core/sketch/Spline.h"
#include "core/tests/Failure.h"

using namespace TolvaCore;
using TolvaKernel::Segment;
using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

// The tolerance holds for each coordinate by itself, not for the distance between the points.
void expectNear(Vec2 a, Vec2 b, double tolerance = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

Geometry spline(std::vector<Vec2> points) { return {Geometry::Spline{std::move(points)}}; }

} // namespace

TEST(SketchGeometry, SampleCounts) {
    struct Case {
        const char* name;
        Geometry geometry;
        size_t points;
    };
    // The count given to polyline is the number of steps for a full turn, and a curve has one
    // point more than steps: a quarter arc has 72 / 4 = 18 steps and 19 points. A tiny arc still
    // gets two steps. An arc whose ends lie in the same direction is a full turn, even at
    // different radii. The spline has two pieces of 17 points each, so their joint appears twice.
    for (const Case& c : std::vector<Case>{
             {"quarter arc", {Geometry::Arc{{0, 0}, {10, 0}, {0, 10}, true}}, 19},
             {"three-quarter arc", {Geometry::Arc{{0, 0}, {10, 0}, {0, 10}, false}}, 55},
             {"full-turn arc", {Geometry::Arc{{0, 0}, {10, 0}, {10, 0}, true}}, 73},
             {"clockwise full turn", {Geometry::Arc{{0, 0}, {10, 0}, {20, 0}, false}}, 73},
             {"tiny arc", {Geometry::Arc{{0, 0}, {10, 0}, {10, 0.001}, true}}, 3},
             {"circle", {Geometry::Circle{{1, 2}, 5}}, 73},
             {"bezier", {Geometry::Bezier{{0, 0}, {1, 2}, {3, 2}, {4, 0}}}, 33},
             {"ellipse", {Geometry::Ellipse{{0, 0}, {5, 0}, 2}}, 73},
             {"line", {Geometry::Line{{0, 0}, {1, 1}}}, 2},
             {"point", {Geometry::Point{{3, 3}}}, 1},
             {"open spline of 3", spline({{0, 0}, {5, 5}, {10, 0}}), 34},
             {"empty spline", spline({}), 0},
         })
        EXPECT_EQ(c.geometry.polyline(72).size(), c.points) << c.name;

    const auto circle = Geometry{Geometry::Circle{{1, 2}, 5}}.polyline(72);
    EXPECT_EQ(circle.front(), (Vec2{6, 2}));
    // The last point must equal the first exactly, not just nearly, so that the outline closes.
    EXPECT_EQ(circle.back(), circle.front());
    // The last arc point lies on the direction of `to` at the radius of `from`.
    expectNear(Geometry{Geometry::Arc{{0, 0}, {10, 0}, {0, 3}, true}}.polyline(72).back(), {0, 10});
}

TEST(SketchGeometry, SegmentSampling) {
    // A Bézier segment does not go below 17 points, even when only 5 steps are asked for.
    EXPECT_EQ(sampled(Segment::bezier({0, 0}, {1, 1}, {2, 1}, {3, 0}), 5).size(), 17u);
    EXPECT_EQ(sampled(Segment::line({0, 0}, {1, 0}), 72), (std::vector<Vec2>{{0, 0}, {1, 0}}));
    EXPECT_EQ(sampled(Segment::arc({0, 0}, {10, 0}, {0, 10}, true), 72).size(), 19u);
    const auto ellipse = sampled(Segment::ellipse({0, 0}, {0, 4}, 1), 72);
    ASSERT_EQ(ellipse.size(), 73u);
    EXPECT_EQ(ellipse.back(), ellipse.front());
    expectNear(ellipse[18], {-1, 0}); // a quarter turn on: the minor axis, counter-clockwise of major
    EXPECT_EQ(sampled(Segment::circle({0, 0}, 1), 0).size(), 2u); // counts below 1 count as 1
    // A degenerate or non-finite arc still samples without failing.
    EXPECT_EQ(sampled(Segment::arc({0, 0}, {NAN, 0}, {0, 1}, true), 72).size(), 3u);
}

TEST(Spline, PiecesThroughPoints) {
    const Vec2 a{0, 0}, b{10, 0}, c{10, 10};
    EXPECT_TRUE(Spline::beziers({}).empty());
    EXPECT_TRUE(Spline::beziers({a}).empty());
    // Points this close count as one, and a single point has no piece to draw.
    EXPECT_TRUE(Spline::beziers({a, {1e-10, 0}, {0, 5e-10}}).empty());

    const auto straight = Spline::beziers({a, b});
    ASSERT_EQ(straight.size(), 1u);
    // With two points the handles lie at a third and two thirds of the way, which makes the piece
    // a straight line.
    expectNear(straight[0][1], {10.0 / 3, 0});
    expectNear(straight[0][2], {20.0 / 3, 0});

    // A repeated point is dropped before the pieces are made, so it leaves no trace in the result.
    EXPECT_EQ(Spline::beziers({a, a, b, c}), Spline::beziers({a, b, c}));
    EXPECT_EQ(Spline::beziers({a, b, a}).size(), 2u); // three points never close

    // The fourth point lies 1e-10 from the first and closes the spline, which leaves three pieces.
    // The last one ends exactly on a, not on the point that was given.
    const auto loop = Spline::beziers({a, b, c, {1e-10, 0}});
    ASSERT_EQ(loop.size(), 3u);
    EXPECT_EQ(loop[2][3], a);
    // Smooth through every joint, including the closing one at point 0.
    for (size_t i = 0; i < loop.size(); ++i) {
        const auto& in = loop[i];
        const auto& out = loop[(i + 1) % loop.size()];
        EXPECT_EQ(in[3], out[0]);
        // A cross product of zero shows that the directions on both sides of the joint are
        // parallel. The dot product below must be positive as well, or the curve could turn back
        // on itself there.
        EXPECT_NEAR(cross(in[3] - in[2], out[1] - out[0]), 0, 1e-9) << "joint " << i;
        EXPECT_GT(dot(in[3] - in[2], out[1] - out[0]), 0);
    }
    // Neighbours that nearly coincide never divide by zero.
    for (const auto& piece : Spline::beziers({a, {1e-8, 0}, b, c}))
        for (Vec2 p : piece) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(SketchGeometry, SplineClosingRules) {
    const Vec2 a{0, 0}, b{10, 0}, c{10, 10};
    const Geometry closed = spline({a, b, c, a});
    EXPECT_FALSE(closed.ends());
    ASSERT_TRUE(closed.ownLoops());
    EXPECT_EQ(closed.ownLoops()->size(), 1u);
    EXPECT_EQ(closed.ownLoops()->front().size(), 3u);
    // Each of the three pieces adds 17 points, so the joints appear twice in the outline.
    EXPECT_EQ(closed.closedOutlines().front().size(), 3u * 17u);

    const Geometry aba = spline({a, b, a});
    // The ends coincide, so there are none to report, yet three points do not make a loop. Having
    // no ends is therefore no proof of being closed; code that needs a loop has to ask ownLoops.
    EXPECT_FALSE(aba.ends());
    EXPECT_FALSE(aba.ownLoops());

    const Geometry touching = spline({a, b, c, {1e-9, 0}}); // ends exactly 1e-9 apart: neither
    EXPECT_FALSE(touching.ends());
    EXPECT_FALSE(touching.ownLoops());

    const auto open = spline({a, b, c}).ends();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->first, a);
    EXPECT_EQ(open->second, c);
    EXPECT_EQ(spline({a, b, c}).segments().size(), 2u);
}

TEST(SketchGeometry, OwnLoopsEndsAndSnapPoints) {
    EXPECT_FALSE((Geometry{Geometry::Circle{{0, 0}, 0}}).ownLoops());
    EXPECT_TRUE((Geometry{Geometry::Circle{{0, 0}, 0}}).closedOutlines().empty());
    // A circle of radius 0 bounds nothing and gives no loop or outline, but it still has its
    // segment. Code that needs an area can't go by segments alone.
    EXPECT_EQ((Geometry{Geometry::Circle{{0, 0}, 0}}).segments().size(), 1u);
    EXPECT_FALSE((Geometry{Geometry::Ellipse{{0, 0}, {3, 0}, 0}}).ownLoops());
    EXPECT_FALSE((Geometry{Geometry::Ellipse{{0, 0}, {0, 0}, 2}}).ownLoops());
    EXPECT_EQ((Geometry{Geometry::Ellipse{{0, 0}, {3, 0}, 2}}).closedOutlines().front().size(), 73u);
    EXPECT_FALSE((Geometry{Geometry::Line{{0, 0}, {1, 0}}}).ownLoops());
    EXPECT_FALSE((Geometry{Geometry::Circle{{0, 0}, 1}}).ends());
    EXPECT_TRUE((Geometry{Geometry::Point{{0, 0}}}).segments().empty());

    // Both ends come first, then the middle (2, 1).
    EXPECT_EQ((Geometry{Geometry::Line{{0, 0}, {4, 2}}}).snapPoints(), (std::vector<Vec2>{{0, 0}, {4, 2}, {2, 1}}));
    // Here the centre comes first, then the two ends.
    EXPECT_EQ((Geometry{Geometry::Arc{{0, 0}, {1, 0}, {0, 1}, true}}).snapPoints(),
              (std::vector<Vec2>{{0, 0}, {1, 0}, {0, 1}}));
    const auto ellipse = Geometry{Geometry::Ellipse{{1, 1}, {3, 0}, 2}}.snapPoints();
    ASSERT_EQ(ellipse.size(), 5u);
    // After the centre come the ends of the major axis, 1 + 3 and 1 - 3 in x, and then those of
    // the minor axis, 1 + 2 and 1 - 2 in y.
    EXPECT_EQ(ellipse[1], (Vec2{4, 1}));
    EXPECT_EQ(ellipse[2], (Vec2{-2, 1}));
    expectNear(ellipse[3], {1, 3});
    expectNear(ellipse[4], {1, -1});
}

TEST(SketchGeometry, TransformedCopies) {
    const auto turn = [](Vec2 p) { return Vec2{-p.y, p.x}; }; // a quarter turn
    const auto shift = [](Vec2 p) { return p + Vec2{5, 0}; };

    SketchText text = SketchText::make("Hi", {1, 0}, 10, 15, "Helvetica-Bold");
    text.path = std::vector<Vec2>{{0, 0}, {10, 0}};
    const SketchText turned = Geometry{text}.transformed(turn).get<SketchText>();
    // The quarter turn adds its 90 degrees to the 15 of the text, while a mere shift, checked
    // below, must leave the angle exactly as it was.
    EXPECT_NEAR(turned.angle, 105, 1e-9);
    EXPECT_EQ(turned.origin, (Vec2{0, 1}));
    EXPECT_EQ(turned.height, 10);
    EXPECT_EQ(turned.path->back(), (Vec2{0, 10}));
    EXPECT_EQ(Geometry{text}.transformed(shift).get<SketchText>().angle, 15);

    const auto arc = Geometry{Geometry::Arc{{0, 0}, {1, 0}, {0, 1}, false}}.transformed(turn);
    // A turn does not mirror anything, so the arc keeps its direction.
    EXPECT_FALSE(arc.get<Geometry::Arc>().ccw);
    const auto ellipse = Geometry{Geometry::Ellipse{{1, 0}, {3, 0}, 2}}.transformed(turn).get<Geometry::Ellipse>();
    EXPECT_EQ(ellipse.center, (Vec2{0, 1}));
    // The major axis is stored relative to the centre, so it turns from (3, 0) to (0, 3), while
    // the centre moves to (0, 1) on its own.
    EXPECT_EQ(ellipse.major, (Vec2{0, 3}));
    EXPECT_EQ(ellipse.minor, 2);
    EXPECT_EQ((Geometry{Geometry::Circle{{1, 0}, 4}}.transformed(turn)), (Geometry{Geometry::Circle{{0, 1}, 4}}));
}

TEST(SketchConstructors, RectangleAndPolygons) {
    const auto rectangle = Sketch::rectangle({0, 0}, {10, 5});
    const std::vector<Vec2> corners{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}};
    ASSERT_EQ(rectangle.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rectangle[i].geometry, (Geometry{Geometry::Line{corners[i], corners[i + 1]}}));
        EXPECT_FALSE(rectangle[i].construction);
    }
    EXPECT_NE(rectangle[0].id, rectangle[1].id);

    // Fewer than three sides are raised to three.
    EXPECT_EQ(Sketch::polygon({0, 0}, {10, 0}, 2, true).size(), 3u);
    const auto inscribed = Sketch::polygon({0, 0}, {10, 0}, 6, true);
    ASSERT_EQ(inscribed.size(), 6u);
    // With true, the given point is itself a corner, and the last side has to return to it
    // exactly.
    EXPECT_EQ(inscribed[0].geometry.get<Geometry::Line>().a, (Vec2{10, 0}));
    expectNear(inscribed[0].geometry.get<Geometry::Line>().b, {5, 10 * std::sqrt(3.0) / 2});
    EXPECT_EQ(inscribed[5].geometry.get<Geometry::Line>().b, inscribed[0].geometry.get<Geometry::Line>().a);

    const auto circumscribed = Sketch::polygon({0, 0}, {10, 0}, 6, false);
    const auto side = circumscribed.back().geometry.get<Geometry::Line>(); // corner 5 to corner 0
    // With false, the given point is the middle of a side, so the corners lie further out: 10 /
    // cos(30°), about 11.55 from the centre.
    expectNear((side.a + side.b) / 2, {10, 0});
    for (const auto& e : circumscribed)
        EXPECT_NEAR(length(e.geometry.get<Geometry::Line>().a), 10 / std::cos(std::numbers::pi / 6), 1e-9);
}

TEST(SketchConstructors, SlotArcsAndCircles) {
    const auto slot = Sketch::slot({0, 0}, {10, 0}, 2);
    ASSERT_EQ(slot.size(), 4u);
    // The four parts follow each other counter-clockwise, each starting where the one before it
    // ends: lower side, right end, upper side, left end.
    EXPECT_EQ(slot[0].geometry, (Geometry{Geometry::Line{{0, -2}, {10, -2}}}));
    EXPECT_EQ(slot[1].geometry, (Geometry{Geometry::Arc{{10, 0}, {10, -2}, {10, 2}, true}}));
    EXPECT_EQ(slot[2].geometry, (Geometry{Geometry::Line{{10, 2}, {0, 2}}}));
    EXPECT_EQ(slot[3].geometry, (Geometry{Geometry::Arc{{0, 0}, {0, 2}, {0, -2}, true}}));

    // The end point lies straight ahead of the start direction, where no arc of finite radius
    // fits, so a line is made instead.
    EXPECT_TRUE(Sketch::tangentArc({0, 0}, {1, 0}, {5, 0}).geometry.is<Geometry::Line>());
    const auto left = Sketch::tangentArc({0, 0}, {1, 0}, {5, 5}).geometry.get<Geometry::Arc>();
    EXPECT_TRUE(left.ccw);
    // The centre must be square to the direction at the start and equally far from both ends,
    // which gives (0, 5) and a radius of 5.
    expectNear(left.center, {0, 5});
    // An end point to the right of the direction makes the arc clockwise. The direction here has
    // length 2, so it need not be a unit vector.
    EXPECT_FALSE(Sketch::tangentArc({0, 0}, {2, 0}, {5, -5}).geometry.get<Geometry::Arc>().ccw);

    const auto circle = Sketch::circle({1, 0}, {0, 1}, {-1, 0});
    ASSERT_TRUE(circle);
    expectNear(circle->center, {0, 0});
    EXPECT_NEAR(circle->radius, 1, 1e-12);
    // Points on one line have no common circle, so both constructors return nothing.
    EXPECT_FALSE(Sketch::circle({0, 0}, {1, 1}, {2, 2}));
    EXPECT_FALSE(Sketch::arc({0, 0}, {1, 1}, {2, 2}));
    // The middle point decides the direction: the same three points in reverse order give the
    // clockwise arc checked below.
    EXPECT_TRUE(Sketch::arc({1, 0}, {0, 1}, {-1, 0})->geometry.get<Geometry::Arc>().ccw);
    EXPECT_FALSE(Sketch::arc({-1, 0}, {0, 1}, {1, 0})->geometry.get<Geometry::Arc>().ccw);
}

TEST(SketchRecord, StoredForm) {
    SketchText text = SketchText::make("Label", {2, 3}, 8, 30, "Helvetica");
    text.centred = true;
    text.path = std::vector<Vec2>{{0, 0}, {50, 10}};
    Sketch sketch{PlaneRef::face(*UUID::fromString("AAAAAAAA-0000-4000-8000-000000000001"), 3, 2.5), {}};
    // The order matters, as the checks below pick entities by index: 1 is the line, 3 the arc, 7
    // the text with a path and 8 the plain text.
    for (Geometry g : std::vector<Geometry>{{Geometry::Point{{1, 2}}},
                                            {Geometry::Line{{0, 0}, {1, 1}}},
                                            {Geometry::Circle{{1, 1}, 3}},
                                            {Geometry::Arc{{0, 0}, {1, 0}, {0, 1}, false}},
                                            {Geometry::Bezier{{0, 0}, {1, 2}, {3, 2}, {4, 0}}},
                                            {Geometry::Ellipse{{0, 0}, {3, 1}, 1.5}},
                                            spline({{0, 0}, {1, 1}, {2, 0}}),
                                            {text},
                                            {SketchText::make("A", {0, 0}, 10, 0, "Menlo-Bold")}})
        sketch.entities.push_back(SketchEntity::make(g));
    sketch.entities.back().construction = true;
    const Json json = toJSON(sketch);
    // Goes all the way through written text, so a number that lost precision in writing or reading
    // would show up here.
    EXPECT_EQ(decode<Sketch>(parseJSON(dumpJSON(json))), sketch);

    // Values without a name are stored under their position, _0 and _1, and a point is stored as a
    // bare pair of numbers.
    EXPECT_EQ(json["entities"][1]["geometry"], parseJSON(R"({"line": {"_0": [0, 0], "_1": [1, 1]}})"));
    // A false direction is still written out, whereas the unset path and centred of a text are
    // left out, as checked next.
    EXPECT_EQ(json["entities"][3]["geometry"]["arc"]["ccw"], false);
    EXPECT_FALSE(json["entities"][8]["geometry"]["text"]["_0"].contains("path"));
    EXPECT_FALSE(json["entities"][8]["geometry"]["text"]["_0"].contains("centred"));

    const std::string oneKey = "Invalid number of keys found, expected one.";
    // The kind of a geometry is its single key, so two known keys fail with the same message as
    // one unknown key.
    for (const char* g : {R"({"line": {"_0": [0, 0], "_1": [1, 1]}, "point": {"_0": [0, 0]}})", R"({"curve": {}})"})
        EXPECT_NE(failureMessage([&] { decode<Geometry>(parseJSON(g)); }).find(oneKey), std::string::npos) << g;
    Json entity = json["entities"][0];
    // The flag is required on reading and has no silent default, and the message has to name the
    // missing key.
    entity.erase("construction");
    EXPECT_NE(failureMessage([&] { decode<SketchEntity>(entity); }).find("(at construction)"), std::string::npos);
    Json noFont = json["entities"][7];
    noFont["geometry"]["text"]["_0"].erase("font");
    // The message must carry the full path down to the missing key, not just the key's own name.
    EXPECT_NE(failureMessage([&] { decode<SketchEntity>(noFont); }).find("geometry.text._0.font"), std::string::npos);
    // A point with three coordinates must be refused, not cut down to two; which message is given
    // does not matter here.
    EXPECT_NE(failureMessage([] { decode<Geometry>(parseJSON(R"({"circle": {"center": [0, 0, 0], "radius": 1}})")); }),
              "no failure");
}
