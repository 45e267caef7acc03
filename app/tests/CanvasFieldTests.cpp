/*
 * Checks which value labels an open command shows on the canvas and where they end up.
 * canvasFields turns the command into fields with a key, a value, an anchor in the model and an
 * offset on the screen; placedCanvasField then finds a frame that keeps clear of the panel and the
 * arrows. TopView looks straight down from 200 mm at a view of 800 × 600 points, so the origin is
 * at (400, 300). Screen y grows downwards, so a negative offset stands above its anchor. The first
 * group of tests covers the fields, the second their placement.
 */
#include <gtest/gtest.h>

#include "app/commands/CanvasFields.h"
#include "app/commands/CommandStarts.h"
#include "app/commands/Gizmos.h"
#include "app/tests/CommandFixtures.h"
#include "app/tests/ViewSetup.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

constexpr double near = 1e-6;

using Fixtures::expectNear;

// The overload for screen points, beside the one for model points brought in above.
void expectNear(Vec2 a, Vec2 b, const std::string& what = {}) {
    EXPECT_NEAR(a.x, b.x, near) << what;
    EXPECT_NEAR(a.y, b.y, near) << what;
}

// Keeps the order of the fields, so comparing keys also checks the order in which the labels come.
std::vector<K> keysOf(const std::vector<CanvasField>& fields) {
    std::vector<K> keys;
    for (const CanvasField& f : fields) keys.push_back(f.key);
    return keys;
}

// The offsets follow from an arrow of 56 points and a label of 156 × 30. Along X the label's
// centre is 56 + 78 + 8 = 142 away, and upwards 56 + 15 + 8 = 79. The alternatives stand beside
// the arrow's tip, 10 points clear of it: 15 + 10 = 25 and 78 + 10 = 88.
TEST(CanvasFields, LabelsStandBeyondTheirArrowsOrAboveOnesPointingAtTheViewer) {
    TopView o;
    o.open(commandOf(Kind::move, moveOf({})));
    const auto fields = canvasFields(*o.editor);
    ASSERT_EQ(keysOf(fields), (std::vector<K>{K::moveX, K::moveY, K::moveZ}));
    // X points right on screen; Y points up; Z points at the viewer, so its label goes up too.
    const std::vector<std::vector<Vec2>> expected = {
        {{142, 0}, {56, 25}, {56, -25}},
        {{0, -79}, {88, -56}, {-88, -56}},
        {{0, -79}, {88, -56}, {-88, -56}},
    };
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string what = fields[i].title;
        expectNear(fields[i].offset, expected[i][0], what);
        ASSERT_EQ(fields[i].alternatives.size(), 2u);
        expectNear(fields[i].alternatives[0], expected[i][1], what);
        expectNear(fields[i].alternatives[1], expected[i][2], what);
        EXPECT_EQ(fields[i].unit, "mm");
    }
    EXPECT_EQ(fields[0].title, "X");
}

// A symmetric extrude of 20 reaches 10 to each side, so the arrow ends at z = 10 while the label
// still reads the whole 20.
TEST(CanvasFields, ASymmetricExtrudeLabelsTheWholeDistanceAtItsHalfArrow) {
    ExtrudedRectangle r = ExtrudedRectangle::make();
    TopView o(r.project);
    o.open(commandOf(Kind::extrude, Extrude{r.sketch, {{0, 0}}, {}, 20, true}));
    const auto fields = canvasFields(*o.editor);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].title, "Distance");
    EXPECT_EQ(fields[0].value, 20);
    expectNear(fields[0].anchor, {0, 0, 10});
}

// Away from the profile means the left end for a profile at x = 5. For one at x = -5 it would be
// the right end, but a label there does not fit, so the left end is used again. Until an axis has
// been picked there is no angle label.
TEST(CanvasFields, ARevolveAngleHangsAtTheAxisEndAwayFromTheProfileWhenItFits) {
    ExtrudedRectangle r = ExtrudedRectangle::make();
    // The X axis reaches 44.1 mm each way; its right end's label would stand in the panel strip.
    struct Case {
        Vec2 profile;
        bool axisPicked;
        std::optional<double> anchorX;
    };
    // The axis takes 0.35 of the view's height, 210 points, times the millimetres per point at a
    // distance of 200, about 0.21.
    const double reach = 0.35 * 600 * 2 * 200 * std::tan(Camera::defaultFieldOfView / 2) / 600;
    const Case cases[] = {{{5, 5}, true, -reach}, {{-5, 5}, true, -reach}, {{5, 5}, false, std::nullopt}};
    for (const Case& c : cases) {
        TopView o(r.project);
        Command revolve = commandOf(Kind::revolve, Revolve{r.sketch, {c.profile}, {}, Revolve::Axis::world(0), 90});
        revolve.axisPicked = c.axisPicked;
        o.open(revolve);
        const auto fields = canvasFields(*o.editor);
        if (!c.anchorX) {
            EXPECT_TRUE(fields.empty());
            continue;
        }
        ASSERT_EQ(keysOf(fields), std::vector<K>{K::revolveAngle});
        EXPECT_NEAR(fields[0].anchor.x, *c.anchorX, 1e-6) << c.profile.x;
        EXPECT_EQ(fields[0].unit, "°");
    }
}

// A box starts at its position and grows from there: with 40 × 20 at (5, 5), the width label sits
// at the middle of the front edge, x = 25, and the depth label at the right edge, x = 45. Spheres
// and rings are stored by radius but labelled by diameter, so 5 reads 10 and 15 reads 30.
TEST(CanvasFields, PrimitivesAreLabelledAtTheirEdgesAndRims) {
    struct Expected {
        K key;
        const char* title;
        Vec3 anchor;
        double value;
        Vec2 offset;
        /// Labels at an arrow stand out along it, whatever `offset` says.
        bool atArrow = false;
    };
    struct Case {
        Primitive primitive;
        std::vector<Expected> fields;
    };
    const Case cases[] = {
        {primitiveOf({Primitive::Kind::Box{{40, 20, 10}}}, {5, 5}),
         {{K::boxWidth, "W", {25, 5, 0}, 40, {0, 34}},
          {K::boxDepth, "D", {45, 15, 0}, 20, {0, 34}},
          {K::boxHeight, "H", {25, 15, 10}, 10, {}, true}}},
        {primitiveOf({Primitive::Kind::Sphere{5}}), {{K::diameter, "Ø", {0, 0, 5}, 10, {0, -34}}}},
        {primitiveOf({Primitive::Kind::Torus{15, 4}}),
         {{K::ringDiameter, "Ring Ø", {15, 0, 0}, 30, {0, 34}}, {K::tubeDiameter, "Tube Ø", {-15, 0, 0}, 8, {0, 34}}}},
    };
    for (const Case& c : cases) {
        TopView o;
        o.open(commandOf(Kind::primitive, c.primitive));
        const auto fields = canvasFields(*o.editor);
        ASSERT_EQ(fields.size(), c.fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].key, c.fields[i].key);
            EXPECT_EQ(fields[i].title, c.fields[i].title);
            expectNear(fields[i].anchor, c.fields[i].anchor, fields[i].title);
            EXPECT_EQ(fields[i].value, c.fields[i].value);
            // A label at an arrow gets its offset from the arrow, so only its anchor is compared.
            if (!c.fields[i].atArrow) expectNear(fields[i].offset, c.fields[i].offset, fields[i].title);
        }
    }
}

// The label keeps 16 points between itself and the edge. Below a level edge its centre is 15 + 16
// = 31 away, beside an upright one 78 + 16 = 94.
TEST(CanvasFields, AnEdgeLabelStandsBesideItsEdge) {
    ExtrudedRectangle r = ExtrudedRectangle::make();
    TopView o(r.project);
    const BodyResult* body = o.editor->baseResult->body(r.extrude);
    ASSERT_TRUE(body && body->mesh);
    // An edge along X lies level in a view from above, one along Y upright.
    std::optional<int> along[2];
    for (int e = 0; e < body->mesh->edgeCount(); ++e) {
        const auto points = body->mesh->edgePolyline(e);
        const Vec3 d{points.back().x - points.front().x, points.back().y - points.front().y,
                     points.back().z - points.front().z};
        // Keeps the first edge found along each axis; the edges of a box run along one axis each.
        for (int axis = 0; axis < 2; ++axis)
            if (std::abs(d[axis]) > 1 && !along[axis]) along[axis] = e;
    }
    const Vec2 expected[] = {{0, 31}, {94, 0}};
    for (int axis = 0; axis < 2; ++axis) {
        ASSERT_TRUE(along[axis]);
        for (const bool fillet : {true, false}) {
            FeatureOperation operation = Chamfer{};
            if (fillet) operation = Fillet{};
            // `t` refers to the part inside `operation`, so filling it in changes the operation
            // itself. The casts give both branches the common base type, which lets fillets and
            // chamfers share the lines below.
            EdgeTreatment& t = fillet ? static_cast<EdgeTreatment&>(std::get<Fillet>(operation.value))
                                      : static_cast<EdgeTreatment&>(std::get<Chamfer>(operation.value));
            t.body = r.extrude;
            t.edges = {*along[axis]};
            t.value = 2;
            o.open(commandOf(fillet ? Kind::fillet : Kind::chamfer, operation));
            const auto fields = canvasFields(*o.editor);
            ASSERT_EQ(fields.size(), 1u);
            EXPECT_EQ(fields[0].title, fillet ? "R" : "D");
            expectNear(fields[0].offset, expected[axis], std::to_string(axis));
        }
    }
}

// A sketch command has nothing to measure from until it has a plane; only then does the offset
// appear.
TEST(CanvasFields, CommandsWithoutValuesOfTheirOwnShowASketchOffsetOnly) {
    TopView o;
    EXPECT_TRUE(canvasFields(*o.editor).empty());
    o.open(commandOf(Kind::combine, Combine{}));
    EXPECT_TRUE(canvasFields(*o.editor).empty());
    Command sketch = commandOf(Kind::sketch);
    o.open(sketch);
    EXPECT_TRUE(canvasFields(*o.editor).empty());
    sketch.plane = PlaneRef::standard(StandardPlane::xy);
    o.open(sketch);
    EXPECT_EQ(keysOf(canvasFields(*o.editor)), std::vector<K>{K::sketchOffset});
    EXPECT_EQ(canvasFields(*o.editor)[0].title, "Offset");
}

// With direction2 at 0 there is no second spacing label, and both counts stay at the body's centre
// although count2 is 3. With direction2 at 1 and three copies each way, the last copy is two steps
// of 20 along x and y, so the count stands at (40, 40).
TEST(CanvasFields, BodyPatternCountsStandAtTheLastCopy) {
    ExtrudedRectangle r = ExtrudedRectangle::make();
    TopView o(r.project);
    BodyPattern pattern;
    pattern.bodies = {r.extrude};
    pattern.count1 = 1;
    pattern.direction2 = 0;
    pattern.count2 = 3;
    o.open(commandOf(Kind::pattern, pattern));
    auto fields = canvasFields(*o.editor);
    ASSERT_EQ(keysOf(fields), (std::vector<K>{K::bodySpacing1, K::bodyCount1, K::bodyCount2}));
    expectNear(fields[1].anchor, {0, 0, 5});
    expectNear(fields[2].anchor, {0, 0, 5});
    expectNear(fields[2].offset, {0, 92});
    pattern.count1 = 3;
    pattern.direction2 = 1;
    o.open(commandOf(Kind::pattern, pattern));
    fields = canvasFields(*o.editor);
    ASSERT_EQ(keysOf(fields), (std::vector<K>{K::bodySpacing1, K::bodySpacing2, K::bodyCount1, K::bodyCount2}));
    expectNear(fields[2].anchor, {40, 40, 5});
    EXPECT_EQ(fields[1].title, "Spacing 2");
}

TEST(CanvasFields, ScaleAndShellWaitForTheirBodiesBounds) {
    ExtrudedRectangle r = ExtrudedRectangle::make();
    TopView o(r.project);
    // The id belongs to no body in the result, so there are no bounds to place a label at.
    o.open(commandOf(Kind::scale, Scale{{UUID::random()}, {2, 2, 2}}));
    EXPECT_TRUE(canvasFields(*o.editor).empty());
    o.open(commandOf(Kind::scale, Scale{{r.extrude}, {2, 2, 2}}));
    const auto fields = canvasFields(*o.editor);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].unit, "×");
    // The upper corner of the body's bounds, which run from (-10, -5, 0) to (10, 5, 10).
    expectNear(fields[0].anchor, {10, 5, 10});
}

// The depth follows from the ratio of the ranges: a width of 20 with ranges 1 and 2 gives 40. The
// label stands at the lower edge, half the depth below the position's y of 2, so at 2 - 20. With
// equal ranges it is 2 - 10.
TEST(CanvasFields, AGraphsWidthLabelStandsBelowItsDepth) {
    FunctionBody graph = *FunctionBody::preset(FunctionBody::presets().front().name);
    graph.kind = FunctionBody::Kind::graph;
    graph.width = 20;
    graph.position = {1, 2};
    struct Case {
        std::vector<Vec2> ranges;
        double y;
    };
    // Twice as deep as wide, as wide as deep, and a graph with one range (placed as if square).
    const Case cases[] = {{{{0, 1}, {0, 2}}, 2 - 20}, {{{0, 1}, {0, 1}}, 2 - 10}, {{{0, 1}}, 2 - 10}};
    for (const Case& c : cases) {
        graph.ranges = c.ranges;
        TopView o;
        o.open(commandOf(Kind::function, graph));
        const auto fields = canvasFields(*o.editor);
        ASSERT_FALSE(fields.empty());
        EXPECT_EQ(fields[0].key, K::functionWidth);
        expectNear(fields[0].anchor, {1, c.y, 0});
    }
}

TEST(CanvasFields, CurveEditsLabelTheirPatterns) {
    Project project;
    const SketchEntity edge = line({0, 0}, {20, 10});
    const UUID sketch = project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), {edge}));
    for (const auto kind : {SketchPattern::Kind::circular, SketchPattern::Kind::offset}) {
        TopView o(project);
        o.editor->enterSketch(sketch);
        o.editor->selection = Selection{Pick::sketchEntity(edge.id)};
        beginSketchPattern(*o.editor, kind);
        // The centre matters to the circular pattern alone; the offset label is placed by the
        // line's own box.
        o.editor->command.modify([](std::optional<Command>& c) { c->pattern->center = {3, 4}; });
        o.h.finishRegeneration();
        const auto fields = canvasFields(*o.editor);
        if (kind == SketchPattern::Kind::circular) {
            ASSERT_EQ(keysOf(fields), (std::vector<K>{K::patternCount, K::patternSweep}));
            expectNear(fields[0].anchor, {3, 4, 0});
            expectNear(fields[1].offset, {0, 76});
        } else {
            // Out from the lower right corner of the line's box, away from its centre.
            ASSERT_EQ(keysOf(fields), std::vector<K>{K::offsetDistance});
            expectNear(fields[0].anchor, {20, 0, 0});
            EXPECT_GT(fields[0].offset.x, 0);
            EXPECT_GT(fields[0].offset.y, 0);
        }
    }
}

// A margin of 8 on each side leaves 600 - 16 = 584 in height. The area ends 320 points before the
// right edge: 800 - 320 = 480, less the left margin, is 472. In a view 480 wide only 152 would
// remain, so the width is held at 156, which is just one label.
TEST(FieldPlacement, TheUsableAreaLeavesMarginsAndThePanelStrip) {
    TopView o;
    EXPECT_EQ(usableArea(*o.editor), (ViewRect{{8, 8}, {472, 584}}));
    o.editor->viewSize = ViewSize{480, 600};
    EXPECT_EQ(usableArea(*o.editor), (ViewRect{{8, 8}, {156, 584}}));
}

// The anchor (25, 5) appears about 119 points right of the centre, well inside the strip, so the
// label is pushed left until it ends at 480: 480 - 156 = 324. Its height is not changed: 5 mm is
// about 23.8 points up, and 300 - 23.79 + 34 - 15 = 295.21.
TEST(FieldPlacement, ABoxWidthLabelIsPushedOutOfThePanelStrip) {
    TopView o;
    o.open(commandOf(Kind::primitive, primitiveOf({Primitive::Kind::Box{{40, 20, 10}}}, {5, 5})));
    const auto fields = canvasFields(*o.editor);
    ASSERT_EQ(fields[0].title, "W");
    const auto frame = placedCanvasField(*o.editor, fields[0]);
    ASSERT_TRUE(frame);
    EXPECT_NEAR(frame->left(), 324, 0.01);
    EXPECT_NEAR(frame->top(), 295.21, 0.01);
}

// A label that fits stays put even over a handle. One that does not is pushed into the usable
// area, and if it then covers a handle the alternatives are tried in turn, then the mirrored
// offset. In the third case the push gives x = 324 to 480 across X's handle, and the mirror ends
// at the left margin, 8. In the last, (500, 10) is pushed onto the same handle, while (0, -100) is
// clear.
TEST(FieldPlacement, LabelsMoveOnlyWhenTheyDoNotFitAndThenOffTheArrows) {
    // The move's arrows all start at the origin, (400, 300): X's handle runs to (456, 300) and
    // Y's to (400, 244).
    struct Case {
        const char* what;
        Vec2 offset;
        std::vector<Vec2> alternatives;
        Vec2 corner;
    };
    const Case cases[] = {
        {"fits, though over the handles", {0, 0}, {}, {322, 285}},
        {"out of the bottom, pushed up", {0, 290}, {}, {322, 562}},
        {"in the strip, pushed onto X's handle, the mirror is clear", {500, 0}, {}, {8, 285}},
        {"an alternative comes before the mirror", {500, 0}, {{500, 10}, {0, -100}}, {322, 185}},
    };
    for (const Case& c : cases) {
        TopView o;
        o.open(commandOf(Kind::move, moveOf({})));
        const CanvasField field{K::moveX, {}, "X", 0, "mm", c.offset, c.alternatives};
        const auto frame = placedCanvasField(*o.editor, field);
        ASSERT_TRUE(frame) << c.what;
        expectNear(frame->origin, c.corner, c.what);
        EXPECT_EQ(frame->size, labelSize);
    }
}

// The eye is 200 mm up and the anchor 500, so there is no point on the screen to put a frame
// around.
TEST(FieldPlacement, ALabelBehindTheCameraHasNoFrame) {
    TopView o;
    const CanvasField behind{K::sketchOffset, {0, 0, 500}, "Offset", 0, "mm", {}, {}};
    EXPECT_FALSE(labelFrame(*o.editor, behind));
    EXPECT_FALSE(placedCanvasField(*o.editor, behind));
}

TEST(FieldPlacement, MovedBodiesAreObstacles) {
    ExtrudedRectangle r = ExtrudedRectangle::make();
    TopView o(r.project);
    EXPECT_TRUE(canvasObstacles(*o.editor).empty());
    o.open(commandOf(Kind::move, Move{{r.extrude}, {}, {}, {}}));
    const auto obstacles = canvasObstacles(*o.editor);
    ASSERT_EQ(obstacles.size(), 1u);
    // The top of the box is nearer the eye, so its corners bound the box on screen.
    const double scale = 190.0 / 200 * o.editor->viewScale();
    EXPECT_NEAR(obstacles[0].left(), 400 - 10 / scale, 0.01);
    EXPECT_NEAR(obstacles[0].bottom(), 300 + 5 / scale, 0.01);
    // In the corners checked here, the bits of the index choose the larger value: 1 for x, 2 for y
    // and 4 for z. Corner 5 is 1 + 4, so it takes the larger x and z.
    const auto corners = boxCorners({{0, 1, 2}, {3, 4, 5}});
    EXPECT_EQ(corners[0], (Vec3{0, 1, 2}));
    EXPECT_EQ(corners[5], (Vec3{3, 1, 5}));
    EXPECT_EQ(corners[6], (Vec3{0, 4, 5}));
}

} // namespace
} // namespace Quarvel
