/*
 * Checks the arrows that stand in the view for a draft's measurements: which ones a draft shows,
 * where they start, which one a point hits, and what a drag writes back. gizmos lists the arrows
 * of the open command, gizmo finds the one under a point, and dragGizmo turns the way from
 * dragStart into a new value in the draft until endDrag clears the start. The drag tests set
 * dragStart by hand, giving a point, a starting value and an arrow's key. The view looks down on
 * the xy plane, 600 points high, with the origin at (400, 300).
 */
#include <gtest/gtest.h>

#include "app/commands/CommandStarts.h"
#include "app/commands/Gizmos.h"
#include "app/tests/CommandFixtures.h"
#include "app/tests/ViewSetup.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

constexpr double near = 1e-9;

TEST(Gizmos, EachDraftShowsItsArrows) {
    Hole hole = Hole::make(PlaneRef::standard(StandardPlane::xy), {{3, 4}});
    Hole through = hole;
    through.throughAll = true;
    BodyPattern sameDirection;
    // No body in the project has this id, so the pattern finds no bounds to place arrows on,
    // whatever its counts.
    sameDirection.bodies = {UUID::random()};
    sameDirection.count2 = 3;
    sameDirection.direction2 = 0;
    MapImport globe = MapImport::generated(7, 100);
    globe.body.value = SurfaceBodyMode::Globe{50, 0};
    MapImport exaggerated = MapImport::generated(7, 100);
    exaggerated.height.value = MapImport::Height::Exaggeration{2};
    MapImport relief = MapImport::generated(7, 100);
    relief.position = {1, 2};
    // A thickness of 3 on both sides puts the foot of the height arrow at half of it, 1.5 above
    // the plane.
    relief.body.value = SurfaceBodyMode::Thickness{3, ThicknessSide::both};
    // Relies on the preset list ending with an implicit function.
    FunctionBody implicit = *FunctionBody::preset(FunctionBody::presets().back().name);
    struct Case {
        const char* what;
        FeatureOperation draft;
        std::vector<Gizmo> expected;
    };
    // Where an arrow starts follows from the draft. The box, 40 by 20 about (5, 5), has its arrow
    // at the corner (25, 15), from 5 + 20 and 5 + 10. The move's Y and Z arrows start at (10, 0,
    // 0), where the X arrow ends, so the three form a path to the moved place. The hole's arrow
    // points down, against the plane's normal.
    const Case cases[] = {
        {"box",
         primitiveOf({Primitive::Kind::Box{{40, 20, 10}}}, {5, 5}),
         {{K::boxHeight, {25, 15, 0}, {0, 0, 1}, 10, {}}}},
        {"sphere", primitiveOf({Primitive::Kind::Sphere{5}}), {}},
        {"coil",
         primitiveOf({Primitive::Kind::Coil{10, 4, 2.5, 1}}, {1, 0}),
         {{K::coilHeight, {1, 0, 0}, {0, 0, 1}, 10, {}}}},
        {"move",
         moveOf({10, 0, 0}),
         {{K::moveX, {0, 0, 0}, {1, 0, 0}, 10, xAxisColor},
          {K::moveY, {10, 0, 0}, {0, 1, 0}, 0, yAxisColor},
          {K::moveZ, {10, 0, 0}, {0, 0, 1}, 0, zAxisColor}}},
        {"hole", hole, {{K::holeDepth, {3, 4, 0}, {0, 0, -1}, 10, {}}}},
        {"hole through all", through, {}},
        {"pattern without bounds", sameDirection, {}},
        {"globe map", globe, {}},
        {"exaggerated map", exaggerated, {}},
        {"map on a wall of both sides", relief, {{K::mapHeight, {1, 2, 1.5}, {0, 0, 1}, 10, {}}}},
        {"implicit function", implicit, {}},
        {"combine", Combine{}, {}},
    };
    for (const Case& c : cases) {
        TopView o;
        // The drafts are all opened as a move command, so the differing arrows come from the
        // draft's operation and not from the command's kind.
        o.open(commandOf(Kind::move, c.draft));
        EXPECT_EQ(gizmos(*o.editor), c.expected) << c.what;
    }
}

TEST(Gizmos, BodyPatternArrowsFollowTheirAxes) {
    ExtrudedRectangle r = ExtrudedRectangle::make();
    struct Case {
        int direction1, direction2, count2;
        std::vector<K> keys;
        Vec3 firstDirection;
    };
    // A second arrow needs a second count above 1 and a direction of its own: a count of 1 shows
    // one arrow, and so do three copies along the direction that the first spacing already takes.
    const Case cases[] = {
        {0, 1, 1, {K::bodySpacing1}, {1, 0, 0}},
        {0, 0, 3, {K::bodySpacing1}, {1, 0, 0}},
        {5, 1, 2, {K::bodySpacing1, K::bodySpacing2}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        // Here the patterned body is in the project, so its box gives the arrows a place to start.
        TopView o(r.project);
        BodyPattern pattern;
        pattern.bodies = {r.extrude};
        pattern.direction1 = c.direction1;
        pattern.direction2 = c.direction2;
        pattern.count2 = c.count2;
        o.open(commandOf(Kind::pattern, pattern));
        const auto arrows = gizmos(*o.editor);
        std::vector<K> keys;
        for (const Gizmo& g : arrows) keys.push_back(g.key);
        EXPECT_EQ(keys, c.keys) << c.direction1;
        expectNear(arrows.front().origin, {0, 0, 5}); // the centre of the body's box
        expectNear(arrows.front().direction, c.firstDirection);
    }
}

TEST(Gizmos, AnExtrudeWhoseSketchHasNoPlaneTakesItsFirstFace) {
    ExtrudedRectangle r = ExtrudedRectangle::make();
    TopView o(r.project);
    // The top face of the extruded rectangle; the profile names a sketch that is not there.
    const BodyResult* body = o.editor->baseResult->body(r.extrude);
    ASSERT_TRUE(body);
    int top = -1;
    // Found by its normal, so that the test does not depend on the order of the shape's faces.
    for (int f = 0; f < body->shape->faceCount(); ++f)
        if (const auto p = body->shape->plane(f); p && p->normal.z > 0.5) top = f;
    ASSERT_GE(top, 0);
    // The random sketch id leads to no plane, so the arrow starts on the face, 10 mm up, and runs
    // along that face's normal.
    Extrude extrude{UUID::random(), {{0, 0}}, {{r.extrude, top}}, 6, false};
    o.open(commandOf(Kind::extrude, extrude));
    const auto arrows = gizmos(*o.editor);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_NEAR(arrows[0].origin.z, 10, near);
    expectNear(arrows[0].direction, {0, 0, 1});
    EXPECT_EQ(arrows[0].value, 6);
}

TEST(Gizmos, ASymmetricExtrudeShowsHalfAndADragWritesTheWhole) {
    ExtrudedRectangle r = ExtrudedRectangle::make();
    TopView o(r.project);
    o.open(commandOf(Kind::extrude, Extrude{r.sketch, {{0, 0}}, {}, 20, true}));
    const auto arrows = gizmos(*o.editor);
    ASSERT_EQ(arrows.size(), 1u);
    // Half of the 20 mm, since the extrude reaches equally far to both sides of its plane.
    EXPECT_EQ(arrows[0].value, 10);
    // Seen end-on: ten points up the screen add 2.1 mm, snapped to 12.
    o.editor->dragStart = DragStart{{400, 300}, 10, K::extrudeDistance};
    // The drag works on the half, 10 + 2.1 snapped to 12, and doubles it on writing.
    dragGizmo(*o.editor, {400, 290});
    EXPECT_EQ(draftRecord<Extrude>(o.editor).distance, 24);
}

TEST(Gizmos, MoveArrowsAreHitByTheirHandlesAndDraggedOnScreen) {
    TopView o;
    o.open(commandOf(Kind::move, moveOf({})));
    const auto arrows = gizmos(*o.editor);
    const auto handle = gizmoHandle(*o.editor, arrows[0]);
    ASSERT_TRUE(handle);
    // The handle is 56 points long on the screen although the move is still zero, so an arrow
    // without a value can be taken hold of too.
    EXPECT_NEAR(handle->first.x, 400, 1e-6);
    EXPECT_NEAR(handle->first.y, 300, 1e-6);
    EXPECT_NEAR(handle->second.x, 456, 1e-6);
    EXPECT_NEAR(handle->second.y, 300, 1e-6);

    const auto hit = gizmo(*o.editor, {430, 305});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->key, K::moveX);
    // Every handle starts at the origin: on it, the first in the list wins.
    EXPECT_EQ(gizmo(*o.editor, {400, 300})->key, K::moveX);
    // The reach is 14 points and leaves out the limit itself: 14 below the handle misses, 13.9
    // hits.
    EXPECT_FALSE(gizmo(*o.editor, {430, 314}));
    EXPECT_EQ(gizmo(*o.editor, {430, 313.9})->key, K::moveX);

    // 100 points right at 4.757 points per mm is 21.02 mm, snapped to the 2 mm of a 10 mm grid.
    o.editor->dragStart = DragStart{{430, 305}, 0, K::moveX};
    // 21.02 / 2 is 10.51, which rounds to 11 steps or 22 mm.
    dragGizmo(*o.editor, {530, 305});
    EXPECT_EQ(draftRecord<Move>(o.editor).translation, (Vec3{22, 0, 0}));
    // The Z arrow points at the viewer: 50 points up the screen are 10.5 mm, snapped to 10.
    o.editor->dragStart = DragStart{{420, 300}, 0, K::moveZ};
    // 10.5 / 2 rounds to 5 steps. The 22 from the X drag stays, as an arrow changes its own axis
    // alone.
    dragGizmo(*o.editor, {420, 250});
    EXPECT_EQ(draftRecord<Move>(o.editor).translation, (Vec3{22, 0, 10}));
    endDrag(*o.editor);
    EXPECT_FALSE(o.editor->dragStart.get());
    // With dragStart cleared, a further pointer movement leaves the draft as it is.
    dragGizmo(*o.editor, {0, 0});
    EXPECT_EQ(draftRecord<Move>(o.editor).translation, (Vec3{22, 0, 10}));
}

TEST(Gizmos, ValuesSnapToAFifthOfTheGridAtTheCameraTarget) {
    TopView o;
    o.open(commandOf(Kind::move, moveOf({})));
    // At its target the camera shows 2 × distance × tan(half the field of view) over the 600
    // points of the view's height; the distance below is solved from that.
    Camera camera = o.editor->camera;
    // 0.1 mm per point: a 5 mm grid, so drags move in steps of 1 mm.
    camera.distance = 0.1 * 600 / (2 * std::tan(camera.fieldOfView / 2));
    o.editor->camera = camera;
    o.editor->dragStart = DragStart{{400, 300}, 0, K::moveX};
    // Each position is measured from dragStart, not from the one before, so the four do not add
    // up: 14.9 points are 1.49 mm and snap to 1, 15.1 points snap to 2, and -4.9 points to 0.
    for (const auto& [dx, value] : {std::pair{14.9, 1.0}, {15.1, 2.0}, {-15.1, -2.0}, {-4.9, 0.0}}) {
        dragGizmo(*o.editor, {400 + dx, 300});
        EXPECT_EQ(draftRecord<Move>(o.editor).translation.x, value) << dx;
    }
}

TEST(Gizmos, ArrowsOfALargePartSeenFromAfarFollowThePointerAlongThem) {
    TopView o;
    o.open(commandOf(Kind::move, moveOf({})));
    Camera camera = o.editor->camera;
    // 2 mm per point, as when a part of most of a metre fills the view: the X arrow lies across
    // the screen at half a point per mm, and a drag to the right moves the part right.
    camera.distance = 2.0 * 600 / (2 * std::tan(camera.fieldOfView / 2));
    o.editor->camera = camera;
    o.editor->dragStart = DragStart{{400, 300}, 0, K::moveX};
    // 50 points × 2 mm = 100 mm. Were the X arrow taken for one seen end-on because it is so short
    // on the screen, this level drag would give nothing, since such arrows follow the pointer up
    // and down.
    dragGizmo(*o.editor, {450, 300});
    EXPECT_EQ(draftRecord<Move>(o.editor).translation, (Vec3{100, 0, 0}));
    // The Z arrow still points at the viewer: up the screen at the same scale.
    o.editor->dragStart = DragStart{{400, 300}, 0, K::moveZ};
    // 25 points up × 2 mm = 50 mm, with the X value kept from the drag before.
    dragGizmo(*o.editor, {400, 275});
    EXPECT_EQ(draftRecord<Move>(o.editor).translation, (Vec3{100, 0, 50}));
}

TEST(Gizmos, ALockDragWinsOverAnArrowDrag) {
    TopView o;
    o.open(commandOf(Kind::move, moveOf({})));
    std::vector<std::pair<int, std::pair<int, double>>> moved;
    int gearSteps = 0;
    // What the first hook answers: empty to begin with, a place on the edge later.
    std::optional<std::pair<int, double>> place;
    // Asked with the lock drag's edge, 2; its answer then goes to the second hook together with
    // the drag's override, 1.
    commandHooks().dragSplit = [&](const Editor&, Vec2, int edge, bool anyEdge) {
        EXPECT_FALSE(anyEdge);
        EXPECT_EQ(edge, 2);
        return place;
    };
    commandHooks().dragSplitLockOverride = [&](Editor&, int override, std::pair<int, double> at) {
        moved.emplace_back(override, at);
    };
    commandHooks().dragGear = [&](Editor&, Vec2) { ++gearSteps; };
    // Three drags are set at once, so that each call shows which one takes the pointer: the lock
    // before the gear, and the gear before the arrow.
    o.editor->dragStart = DragStart{{400, 300}, 0, K::moveX};
    o.editor->lockDrag = LockDrag{2, 1};
    o.editor->gearDrag = GearDrag{GearDrag::Shaft{0}};
    // A lock drag that finds no place still keeps the pointer to itself; passing it on would count
    // a gear step or move the part.
    dragGizmo(*o.editor, {500, 300}); // no place found: nothing at all
    place = std::pair{2, 0.25};
    dragGizmo(*o.editor, {500, 300});
    EXPECT_EQ(moved, (std::vector<std::pair<int, std::pair<int, double>>>{{1, {2, 0.25}}}));
    EXPECT_EQ(gearSteps, 0);
    EXPECT_EQ(draftRecord<Move>(o.editor).translation, Vec3{});

    // The arrow's dragStart is still set here, so the gear wins by order and not for lack of a
    // rival.
    o.editor->lockDrag = std::nullopt;
    dragGizmo(*o.editor, {500, 300});
    EXPECT_EQ(gearSteps, 1);
    EXPECT_EQ(draftRecord<Move>(o.editor).translation, Vec3{});
    endDrag(*o.editor);
    EXPECT_FALSE(o.editor->gearDrag.get());
}

TEST(Gizmos, ASketchCommandShowsItsOffsetOnceItHasAPlane) {
    TopView o;
    // The plane and offset of a sketch command sit on the command itself, so the changed copy is
    // opened again further down.
    Command sketch = commandOf(Kind::sketch);
    o.open(sketch);
    EXPECT_TRUE(gizmos(*o.editor).empty());
    sketch.plane = PlaneRef::standard(StandardPlane::xz);
    sketch.offset = 3;
    o.open(sketch);
    const auto arrows = gizmos(*o.editor);
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_EQ(arrows[0].key, K::sketchOffset);
    EXPECT_EQ(arrows[0].value, 3);
    // Compared with the core's own normal, so that the test does not fix which way the xz plane
    // faces.
    EXPECT_EQ(arrows[0].direction, TolvaCore::plane(StandardPlane::xz).normal);
}

TEST(Gizmos, CurveEditsShowArrowsByTheirKind) {
    struct Case {
        SketchPattern::Kind kind;
        int countY;
        std::vector<K> keys;
    };
    // A single row needs no spacing in Y, so that arrow appears from a count of 2. Circular
    // patterns and offsets show no arrows here.
    const Case cases[] = {
        {SketchPattern::Kind::move, 1, {K::curvesX, K::curvesY}},
        {SketchPattern::Kind::rectangular, 1, {K::spacingX}},
        {SketchPattern::Kind::rectangular, 2, {K::spacingX, K::spacingY}},
        {SketchPattern::Kind::circular, 1, {}},
        {SketchPattern::Kind::offset, 1, {}},
    };
    for (const Case& c : cases) {
        Project project;
        const SketchEntity edge = line({0, 0}, {20, 0});
        const UUID sketch = project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), {edge}));
        TopView o(project);
        o.editor->enterSketch(sketch);
        // The curve has to be selected before the command begins, as the pattern works on the
        // selected curves.
        o.editor->selection = Selection{Pick::sketchEntity(edge.id)};
        beginSketchPattern(*o.editor, c.kind);
        // Written straight into the open command; the regeneration after it lets the arrows be
        // read from the settled state.
        o.editor->command.modify([&](std::optional<Command>& open) {
            open->pattern->countY = c.countY;
            open->pattern->offset = {4, 3};
        });
        o.h.finishRegeneration();
        std::vector<K> keys;
        const auto arrows = gizmos(*o.editor);
        for (const Gizmo& g : arrows) keys.push_back(g.key);
        EXPECT_EQ(keys, c.keys) << int(c.kind) << " " << c.countY;
        // The line's centre is (10, 0), and the offset (4, 3) takes it to (14, 3).
        if (c.kind == SketchPattern::Kind::move) {
            // Both tips meet at the moved centre of the line.
            expectNear(arrows[0].tip(), {14, 3, 0});
            expectNear(arrows[1].tip(), {14, 3, 0});
        }
    }
}

} // namespace
} // namespace Quarvel
