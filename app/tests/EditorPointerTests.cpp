/*
 * Feeds pointer moves and clicks to the editor and checks what they change: cursor, draft,
 * selection, message, sketch or project. The fixture's view function turns sketch millimetres into
 * view points, so tests can state positions in the sketch while the editor receives what a pointer
 * would give. The editor maps them back to the sketch plane, and drawing clicks are snapped before
 * the tool uses them. Reach is measured in view points, so how many millimetres count as near
 * depends on the camera distance. A running command gets clicks ahead of the tool.
 */
#include "app/tests/EditorSketchFixture.h"

#include "kernel/core/Kernel.h"
#include "kernel/modelling/Primitives.h"

#include <gtest/gtest.h>

using namespace Quarvel;
using Fixtures::SketchEditor;
using TolvaCore::Sketch;
using TolvaCore::SketchEntity;
using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

SketchEntity line(Vec2 a, Vec2 b) { return SketchEntity::make(Geometry{Geometry::Line{a, b}}); }
SketchEntity point(Vec2 p) { return SketchEntity::make(Geometry{Geometry::Point{p}}); }

Sketch sketchOf(std::vector<SketchEntity> entities) {
    Sketch s;
    s.entities = std::move(entities);
    return s;
}

} // namespace

TEST(EditorPointer, ViewScale) {
    SketchEditor s;
    // Scale is proportional to camera distance: 100 mm gives 0.1051 mm per point, half the first
    // value, so the fixture's camera starts at 200 mm. The snap reach and grid step in the tests
    // below rest on these two numbers.
    EXPECT_NEAR(s.editor->viewScale(), 0.2102, 1e-4);
    Camera c = s.editor->camera;
    c.distance = 100;
    s.editor->camera = c;
    EXPECT_NEAR(s.editor->viewScale(), 0.1051, 1e-4);
}

TEST(EditorPointer, SnapsToNearbyPointsElseToTheGrid) {
    const SketchEntity end = line({21, 21}, {40, 21});
    SketchEditor s(sketchOf({end}));
    Camera c = s.editor->camera;
    c.distance = 100; // 0.1051 mm per point: points snap within 1.051 mm, the grid is 5 mm
    s.editor->camera = c;
    s.editor->draft.set({{-30, 30}});
    struct Case {
        Vec2 p;
        Vec2 snapped;
        bool onPoint;
    };
    // The flag matters as much as the position: {0.6, -0.4} and {-29.5, 30} would reach the same
    // coordinates on the 5 mm grid, and only onPoint shows that a point caught them. In the last
    // case 12.5 / 5 = 2.5 rounds to 3 and gives 15, while -7.4 / 5 = -1.48 rounds to -1 and gives
    // -5.
    const Case cases[] = {
        {{22, 21}, {21, 21}, true},      // 1 mm from the line's end
        {{22.1, 21}, {20, 20}, false},   // 1.1 mm: the grid
        {{30.5, 21}, {30.5, 21}, true},  // the line's midpoint
        {{0.6, -0.4}, {0, 0}, true},     // the origin is always offered
        {{-29.5, 30}, {-30, 30}, true},  // so are the draft's points
        {{12.5, -7.4}, {15, -5}, false}, // halves round away from zero
    };
    for (const Case& k : cases) {
        const auto [p, onPoint] = s.editor->snapPoint(k.p);
        EXPECT_NEAR(p.x, k.snapped.x, 1e-12) << k.p.x << ", " << k.p.y;
        EXPECT_NEAR(p.y, k.snapped.y, 1e-12) << k.p.x << ", " << k.p.y;
        EXPECT_EQ(onPoint, k.onPoint) << k.p.x << ", " << k.p.y;
    }
}

TEST(EditorPointer, EqualCandidatesKeepTheFirstOffered) {
    // At 0.2102 mm per point the reach of 10 points is about 2.1 mm, so the origin, 2 mm away, is
    // a candidate too but loses to the nearer two. A later candidate has to be strictly nearer to
    // replace an earlier one.
    SketchEditor s(sketchOf({point({2, 1})}));
    s.editor->draft.set({{2, -1}});
    EXPECT_EQ(s.editor->snapPoint({2, 0}).first, (Vec2{2, 1})); // both 1 mm away: the entity's comes first
}

TEST(EditorPointer, EntityUnderThePointer) {
    const SketchEntity near = line({0, 0}, {40, 0}), dot = point({20, 1}), after = line({0, 0.5}, {40, 0.5});
    SketchEditor s(sketchOf({near, dot, after}));
    // A point entity within reach ends the search, whatever curve lies nearer.
    EXPECT_EQ(s.editor->sketchEntity(s.view({20, 0})), Pick::sketchEntity(dot.id));
    // Here the point entity is some 70 points away, so the curves compete by distance: 1 mm to the
    // first line against 1.5 mm to the other. On the next line the later one wins at distance 0.
    EXPECT_EQ(s.editor->sketchEntity(s.view({5, -1})), Pick::sketchEntity(near.id));
    EXPECT_EQ(s.editor->sketchEntity(s.view({5, 0.5})), Pick::sketchEntity(after.id));
    EXPECT_EQ(s.editor->sketchEntity(s.view({5, 0}) + Vec2{0, 9}), std::nullopt); // 9 points below the lines
    // A sketch passed in is searched in place of the one being edited, which has nothing near this
    // position.
    const Sketch other = sketchOf({line({0, 10}, {40, 10})});
    EXPECT_EQ(s.editor->sketchEntity(s.view({5, 10}), &other), Pick::sketchEntity(other.entities[0].id));
}

TEST(EditorPointer, PointerMovesSnapTheCursorOfADrawingTool) {
    SketchEditor s;
    const auto revision = s.editor->sceneRevision.get();
    // On the 10 mm grid 4.2 rounds down to 0 and 6.9 up to 10. The origin is about 8 mm away, well
    // outside the reach of 2.1 mm, so this is a grid snap.
    s.editor->pointerMoved(s.view({4.2, 6.9}));
    EXPECT_EQ(s.editor->cursor.get(), (Vec2{0, 10})); // the 10 mm grid at 0.2102 mm per point
    EXPECT_FALSE(s.editor->snapped.get());
    s.editor->pointerMoved(s.view({0.3, 0.2}));
    EXPECT_EQ(s.editor->cursor.get(), (Vec2{0, 0}));
    EXPECT_TRUE(s.editor->snapped.get());
    s.editor->pointerMoved(std::nullopt);
    EXPECT_EQ(s.editor->cursor.get(), std::nullopt);
    // Leaving the view counts as a change as well: three moves, three new revisions.
    EXPECT_EQ(s.editor->sceneRevision.get(), revision + 3);
}

TEST(EditorPointer, SelectClicks) {
    const SketchEntity a = line({0, 0}, {40, 0}), b = line({0, 20}, {40, 20});
    SketchEditor s(sketchOf({a, b}));
    s.editor->tool = SketchTool::select;
    // The second argument of click extends the selection. A plain click replaces it, or clears it
    // on empty space; an extending click toggles the entity and ignores empty space. The selection
    // runs through {a}, {a, b}, {a, b}, {b} and ends empty.
    const Vec2 onA = s.view({10, 0}), onB = s.view({10, 20}), empty = s.view({10, -30});
    s.editor->click(onA, false);
    EXPECT_EQ(s.editor->selection.get(), Selection{Pick::sketchEntity(a.id)});
    s.editor->click(onB, true);
    EXPECT_EQ(s.editor->selection.get(), (Selection{Pick::sketchEntity(a.id), Pick::sketchEntity(b.id)}));
    EXPECT_EQ(*s.editor->selection->begin(), Pick::sketchEntity(a.id)); // in the order picked
    s.editor->click(empty, true);
    EXPECT_EQ(s.editor->selection->size(), 2u);
    s.editor->click(onA, true);
    EXPECT_EQ(s.editor->selection.get(), Selection{Pick::sketchEntity(b.id)});
    s.editor->click(empty, false);
    EXPECT_TRUE(s.editor->selection->empty());
}

TEST(EditorPointer, DrawingClicksTapTheSnappedPointOnce) {
    SketchEditor s;
    s.editor->click(s.view({0.2, 0.1}), false);
    EXPECT_EQ(s.editor->draft.get(), (std::vector<Vec2>{{0, 0}}));
    // Typed values override the pointer: from the first point at the origin, length 12 at angle 0
    // ends the line at (12, 0), although the click is near (3, 4). The locks belong to one segment
    // and are gone after the tap.
    s.editor->setHUDLock(HUDField::length, 12);
    s.editor->setHUDLock(HUDField::angle, 0);
    s.editor->click(s.view({3, 4}), false);
    ASSERT_EQ(s.entities().size(), 1u);
    EXPECT_EQ(s.entities()[0].geometry.get<Geometry::Line>().b, (Vec2{12, 0}));
    EXPECT_TRUE(s.editor->hudLocks->empty());

    // Looking along the sketch plane, a click finds no point and changes nothing.
    Camera side = s.editor->camera;
    side.rotation = Camera::rotationLookingFrom({0, -1, 0});
    s.editor->camera = side;
    const auto revision = s.editor->sceneRevision.get();
    s.editor->click({400, 300}, false);
    EXPECT_EQ(s.editor->sceneRevision.get(), revision);
    EXPECT_EQ(s.entities().size(), 1u);
}

TEST(EditorPointer, ClickClearsTheMessageFirst) {
    SketchEditor s;
    s.editor->message = std::string("Earlier.");
    s.editor->tool = SketchTool::select;
    s.editor->click({1, 1}, false);
    EXPECT_EQ(s.editor->message.get(), std::nullopt);
}

TEST(EditorPointer, CommandsTakeClicksFirst) {
    SketchEditor s;
    s.editor->command = Command{};
    // With no command this click would start a line at the origin, so the empty draft shows that
    // the tool never received it.
    s.editor->click(s.view({0, 0}), false);
    EXPECT_EQ(s.harness.commands.clicks, 1);
    EXPECT_TRUE(s.editor->draft->empty());
}

TEST(EditorPointer, CornerFillet) {
    struct Case {
        const char* name;
        std::vector<SketchEntity> lines;
        Vec2 tap;
        std::optional<std::string> message;
        size_t entities;
    };
    // Success turns two lines into three entities, the shortened lines and the round. The second
    // tap is 20 points from the first line but over 70 from the nearest end, so being close to a
    // line is not enough. At a right angle a 3 mm round uses up 3 mm of both lines, more than the
    // 2 mm of the third case.
    const Case cases[] = {
        {"rounds the corner", {line({0, 0}, {30, 0}), line({0, 0}, {0, 30})}, {0, 0}, std::nullopt, 3},
        {"far from every end",
         {line({0, 0}, {30, 0}), line({0, 0}, {0, 30})},
         {15, 20 * 0.2102},
         "Tap closer to a corner where two lines meet.",
         2},
        {"lines too short",
         {line({0, 0}, {2, 0}), line({0, 0}, {0, 2})},
         {0, 0},
         "That corner cannot take a 3 mm round: two lines must meet there, long enough for it.",
         2},
    };
    for (const Case& c : cases) {
        SketchEditor s(sketchOf(c.lines));
        s.editor->tool = SketchTool::cornerFillet;
        s.editor->selection = Selection{Pick::sketchEntity(c.lines[0].id)};
        s.editor->click(s.view(c.tap), false);
        EXPECT_EQ(s.editor->message.get(), c.message) << c.name;
        EXPECT_EQ(s.entities().size(), c.entities) << c.name;
        // The selection is cleared only when the sketch was changed; a refused round leaves it as
        // it was.
        EXPECT_EQ(s.editor->selection->empty(), !c.message) << c.name;
    }
}

TEST(EditorPointer, CornerFilletMessageCarriesTheRadius) {
    SketchEditor s(sketchOf({line({0, 0}, {2, 0}), line({0, 0}, {0, 2})}));
    s.editor->tool = SketchTool::cornerFillet;
    s.editor->cornerRadius = 2.5;
    s.editor->click(s.view({0, 0}), false);
    EXPECT_EQ(s.editor->message.get(),
              "That corner cannot take a 2.5 mm round: two lines must meet there, long enough for it.");
}

TEST(EditorPointer, Trim) {
    const SketchEntity across = line({-20, 0}, {20, 0}), cutter = line({0, -20}, {0, 20});
    SketchEditor s(sketchOf({across, cutter}));
    s.editor->tool = SketchTool::trim;
    // The cutter survives the trim, yet the selection holding it is emptied, so a successful trim
    // clears the whole selection and not just the entities it removed.
    const Selection kept{Pick::sketchEntity(cutter.id)};
    s.editor->selection = kept;
    s.editor->click(s.view({10, 30}), false); // empty space
    EXPECT_EQ(s.edits, 0);
    EXPECT_EQ(s.editor->selection.get(), kept);
    s.editor->click(s.view({10, 0}), false);
    EXPECT_EQ(s.edits, 1);
    EXPECT_TRUE(s.editor->selection->empty());
    const auto& pieces = s.entities();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].geometry.get<Geometry::Line>().b.x, 0); // the right half is gone
}

TEST(EditorPointer, SketchOnAFlatFaceOnly) {
    SketchEditor s;
    TolvaCore::Project empty;
    s.editor->project = empty;
    s.editor->mode = EditorMode::pickSketchFace();
    const auto shape = TolvaKernel::Kernel::cylinder(20, 10, TolvaKernel::Plane::xy());
    TolvaCore::RegenResult result;
    result.bodies.push_back(
        {UUID::random(), shape,
         std::make_shared<const TolvaKernel::Mesh>(TolvaKernel::Kernel::mesh(*shape, 0.1, 0.5, false)), 0});
    s.editor->result = result;

    Camera front = s.editor->camera;
    front.rotation = Camera::rotationLookingFrom({0, -1, 0});
    // The camera looks horizontally at z = 5, halfway up the cylinder, so the centre ray meets its
    // round side. The later camera looks down on the top, and the same click then finds a flat
    // face.
    front.target = {0, 0, 5};
    s.editor->camera = front;
    s.editor->click({400, 300}, false); // the round side
    EXPECT_EQ(s.editor->message.get(), "That face is curved. Pick a flat face.");
    EXPECT_TRUE(s.editor->project->features.empty());

    s.editor->camera = Camera{.target = {0, 0, 5}, .distance = 200, .rotation = Quat::identity()};
    s.editor->click({400, 300}, false); // the top
    ASSERT_EQ(s.editor->project->features.size(), 1u);
    const auto& sketch = s.editor->project->features[0].operation.get<Sketch>();
    EXPECT_EQ(sketch.plane, TolvaCore::PlaneRef::face(result.bodies[0].id, 2, 0));
    EXPECT_TRUE(sketch.entities.empty());
    // One click both adds the sketch feature, tied to the picked face, and opens it for editing.
    EXPECT_EQ(s.editor->mode.get(), EditorMode::sketch(s.editor->project->features[0].id));
}

// Without typed values a click taps the snapped point itself, so tapping the chain's first point
// again closes it exactly.
TEST(EditorPointer, ClickingTheFirstPointAgainClosesTheChain) {
    SketchEditor s;
    // The clicks snap to (0, 0), (10, 0), (10, 10) and again (0, 0), so four taps make three
    // lines. The last one is compared exactly, since an end that was merely close would leave the
    // outline open.
    for (const Vec2 p : std::initializer_list<Vec2>{{0.3, 0.2}, {10.4, -0.3}, {9.6, 10.2}, {0.4, -0.2}})
        s.editor->click(s.view(p), false);
    EXPECT_EQ(s.entities().size(), 3u);
    EXPECT_TRUE(s.editor->draft->empty());
    EXPECT_EQ(s.entities()[2].geometry.get<Geometry::Line>().b, (Vec2{0, 0}));
}
