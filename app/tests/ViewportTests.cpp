// The viewport's model: the per-frame values, face flags and lines built from the editor, the
// camera moves and clicks made from pointer input, and the hint bar's text.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "app/commands/CommandStarts.h"
#include "app/tests/EditorFixtures.h"
#include "app/tests/ViewSetup.h"
#include "app/viewport/HintText.h"
#include "app/viewport/Scene.h"
#include "app/viewport/ViewportInput.h"
#include "core/print/PrinterProfile.h"
#include "kernel/core/Mesh.h"
#include "kernel/modelling/Primitives.h"

namespace Quarvel {
namespace {

using namespace Fixtures;
using TolvaKernel::Plane;

const Palette light = Palette::make(false);

// A body of the result: a box of `size` with its corner at `corner`, meshed.
TolvaCore::BodyResult resultBox(Vec3 corner, Vec3 size) {
    TolvaCore::BodyResult body;
    body.id = UUID::random();
    body.shape = TolvaKernel::Kernel::box(size, Plane::make(corner, {0, 0, 1}, {1, 0, 0}));
    body.mesh = std::make_shared<TolvaKernel::Mesh>(TolvaKernel::Kernel::mesh(*body.shape, 0.1, 0.5, false));
    return body;
}

// The camera of the pointer cases: looking straight down from 200 mm at the origin, 35°, 800 × 600.
void setUpView(Editor& editor) {
    Camera camera;
    camera.target = {0, 0, 0};
    camera.distance = 200;
    camera.rotation = Quat::identity();
    camera.fieldOfView = 35 * M_PI / 180;
    editor.camera = camera;
    editor.viewSize = ViewSize{800, 600};
}

TEST(Scene, FaceFlagsMarkHoverSelectionAndPicksOfAnOpenExtrude) {
    Harness h;
    auto editor = h.make();
    const UUID body = UUID::random(), other = UUID::random();
    editor->hover = Pick::face(body, 1);
    editor->selection.modify([&](Selection& s) {
        s.insert(Pick::face(body, 2));
        s.insert(Pick::face(other, 0));
        s.insert(Pick::face(body, 9)); // past the body's faces
    });
    EXPECT_EQ(Scene::faceFlags(*editor, false, body, 4), (std::vector<uint32_t>{0, 1, 2, 0}));
    editor->selection.modify([&](Selection& s) { s.insert(Pick::face(body, 1)); });
    EXPECT_EQ(Scene::faceFlags(*editor, false, body, 4)[1], 2u); // selected wins over hovered

    Command extrude;
    extrude.kind = Command::Kind::extrude;
    TolvaCore::Extrude record;
    record.faces = {{body, 3}, {other, 0}};
    extrude.draft = TolvaCore::Feature{UUID::random(), "Extrude 1", false, record, std::nullopt};
    editor->command = extrude;
    EXPECT_EQ(Scene::faceFlags(*editor, false, body, 4)[3], 2u);
    EXPECT_EQ(Scene::faceFlags(*editor, true, body, 4)[3], 0u); // a ready command no longer marks them
    EXPECT_EQ(Scene::faceFlags(*editor, false, body, 0), std::vector<uint32_t>{0}); // one flag without faces
}

TEST(Scene, LaterLevelsSitInFrontAndAllBehindTheLines) {
    for (size_t level = 0; level <= Scene::depthLevels; ++level) {
        const Scene::DepthOffset offset = Scene::depthOffset(level);
        EXPECT_GE(offset.bias, 0) << level;
        EXPECT_GT(offset.slope, 0) << level;
        if (level == 0) continue;
        const Scene::DepthOffset below = Scene::depthOffset(level - 1);
        EXPECT_LT(offset.bias, below.bias) << level;
        EXPECT_LT(offset.slope, below.slope) << level;
    }
    EXPECT_EQ(Scene::depthOffset(Scene::depthLevels - 1), (Scene::DepthOffset{2, 2}));
}

// A box `height` high on the corner of a 10 mm square, and a small box far from it, the `k`th.
TolvaCore::BodyResult nestedBox(double height) { return resultBox({0, 0, 0}, {10, 10, height}); }
TolvaCore::BodyResult farBox(int k) { return resultBox({30.0 + 4 * k, 30, 0}, {2, 2, 2}); }

TEST(Scene, BodiesWhoseBoundsMeetTakeLevelsInTheirOrder) {
    struct Case {
        const char* name;
        std::vector<TolvaCore::BodyResult> bodies;
        std::map<size_t, size_t> levels; // of the bodies named; every other one is 0
    };
    std::vector<Case> cases;
    cases.reserve(8); // each case's bodies are filled in through a pointer to it
    const auto add = [&](const char* name, std::map<size_t, size_t> levels) {
        cases.push_back({name, {}, std::move(levels)});
        return &cases.back().bodies;
    };
    // A box inside a cube, then boxes far away: only the second is lifted, however many follow.
    for (const int count : {2, 17, 33, 1000}) {
        auto* bodies = add("a cube, a box inside, others far", {{1, 1}});
        *bodies = {nestedBox(10), nestedBox(5)};
        for (int k = 2; k < count; ++k) bodies->push_back(farBox(k));
    }
    // The box inside made 17th: still one above the cube.
    auto* late = add("the box inside the 17th", {{16, 1}});
    late->push_back(nestedBox(10));
    for (int k = 1; k < 16; ++k) late->push_back(farBox(k));
    late->push_back(nestedBox(5));
    // Boxes face to face, in a row: their bounds touch, so each is one above the one before.
    auto* row = add("a row of touching boxes", {{1, 1}, {2, 2}});
    for (int k = 0; k < 3; ++k) row->push_back(resultBox({10.0 * k, 0, 0}, {10, 10, 10}));
    // Twenty boxes one inside the other: the levels stop at the last shared one and the rest, and
    // a later box meeting them, are drawn in order past it.
    std::map<size_t, size_t> stacked;
    for (size_t k = 1; k < 20; ++k) stacked[k] = std::min(k, Scene::depthLevels);
    stacked[21] = Scene::depthLevels;
    auto* stack = add("twenty nested boxes", stacked);
    for (int k = 0; k < 20; ++k) stack->push_back(nestedBox(10 - 0.25 * k));
    stack->push_back(farBox(1));
    stack->push_back(resultBox({9, 9, 0}, {2, 2, 2}));

    for (const Case& c : cases) {
        const std::vector<size_t> levels = Scene::bodyDepthLevels(c.bodies, {});
        ASSERT_EQ(levels.size(), c.bodies.size()) << c.name;
        for (size_t i = 0; i < levels.size(); ++i) {
            const auto named = c.levels.find(i);
            EXPECT_EQ(levels[i], named == c.levels.end() ? 0 : named->second) << c.name << ", body " << i + 1;
        }
    }
}

TEST(Scene, ASpinningGearMeetsWhatItMayTurnInto) {
    // A long bar beside a box, 1 mm apart: at rest their bounds do not meet, turned they may.
    const std::vector<TolvaCore::BodyResult> bodies{resultBox({0, 0, 0}, {20, 2, 2}), resultBox({0, 3, 0}, {2, 2, 2})};
    EXPECT_EQ(Scene::bodyDepthLevels(bodies, {}), (std::vector<size_t>{0, 0}));
    const GearSpinTransforms spins{{bodies[0].id, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    EXPECT_EQ(Scene::bodyDepthLevels(bodies, spins), (std::vector<size_t>{0, 1}));
}

TEST(Scene, UniformsCountTinyViewsAsOnePointAndMarkOrthographicViews) {
    Harness h;
    auto editor = h.make();
    const SceneUniforms narrow = Scene::uniforms(*editor, light, {0.5, 0.5}, 300, 200);
    EXPECT_EQ(narrow.viewport, (Float4{300, 200, 300, 0}));
    EXPECT_TRUE(std::isfinite(narrow.viewProjection[0]));
    Camera camera = editor->camera.get();
    camera.orthographic = true;
    editor->camera = camera;
    const SceneUniforms ortho = Scene::uniforms(*editor, light, {800, 600}, 1600, 1200);
    EXPECT_EQ(ortho.viewport[2], 2);
    EXPECT_EQ(ortho.viewport[3], 1);
    EXPECT_NEAR(std::hypot(ortho.eye[0], ortho.eye[1], ortho.eye[2]), 1, 1e-6); // a direction, not the eye
    EXPECT_EQ(ortho.hoverColor, light.hover);
}

TEST(Scene, EdgesShowSelectionOverHover) {
    Harness h;
    auto editor = h.make();
    const TolvaCore::BodyResult box = resultBox({0, 0, 0}, {10, 10, 10});
    editor->selection.modify([&](Selection& s) {
        s.insert(Pick::edge(box.id, 0));
        s.insert(Pick::edge(box.id, 1));
    });
    editor->hover = Pick::edge(box.id, 2);
    const std::vector<LineSegment> lines = Scene::edgeSegments({box}, *editor, {}, light);
    ASSERT_EQ(lines.size(), size_t(box.mesh->edgeCount())); // box edges are single straight pieces
    const std::vector<std::pair<float, Float4>> expected{
        {3.5f, light.accent}, {3.5f, light.accent}, {3.0f, light.hover}, {1.25f, light.edge}};
    for (size_t e = 0; e < expected.size(); ++e) {
        EXPECT_EQ(lines[e].a[3], expected[e].first) << e;
        EXPECT_EQ(lines[e].b[3], 0) << e;
        EXPECT_EQ(lines[e].color, expected[e].second) << e;
    }
    editor->hover = Pick::edge(box.id, 0);
    EXPECT_EQ(Scene::edgeSegments({box}, *editor, {}, light)[0].color, light.accent);
}

TEST(Scene, GridStepSizeAndCap) {
    Harness h;
    auto editor = h.make();
    Camera camera = editor->camera.get();
    camera.target = {0, 0, 0};
    camera.distance = 160;
    camera.fieldOfView = 35 * M_PI / 180;
    editor->camera = camera;
    editor->viewSize = ViewSize{800, 900};
    const std::vector<LineSegment> grid = Scene::gridSegments(*editor, light);
    ASSERT_EQ(grid.size(), 2 * 63 + 3u);
    // Lines 5 mm apart over ±155 mm, every fifth one strong; axes 4 steps long.
    EXPECT_FLOAT_EQ(grid[2].a[0] - grid[0].a[0], 5);
    EXPECT_FLOAT_EQ(grid[0].a[0], -155);
    EXPECT_FLOAT_EQ(grid[0].b[1] - grid[0].a[1], 310);
    EXPECT_EQ(grid[0].color, light.grid);      // x = -155
    EXPECT_EQ(grid[2].color, light.gridMajor); // x = -150, a multiple of 25
    EXPECT_FLOAT_EQ(grid[grid.size() - 3].b[0], 20);
    EXPECT_EQ(grid.back().a[3], 2);

    camera.distance = 1; // so close that the grid would need more than 399 lines
    editor->camera = camera;
    EXPECT_TRUE(Scene::gridSegments(*editor, light).empty());
    camera.distance = std::nan("");
    editor->camera = camera;
    EXPECT_TRUE(Scene::gridSegments(*editor, light).empty());
}

TEST(Scene, BedOutlineWarnsWhenABodyLeavesIt) {
    Harness h;
    auto editor = h.make();
    EXPECT_TRUE(Scene::bedSegments(*editor, light).empty());
    editor->showBed = true;
    const TolvaKernel::Vec2 bed = TolvaCore::PrinterProfile::named(editor->printSettings()->printer).bed;
    const Float4 fits{light.accent[0], light.accent[1], light.accent[2], 0.9f};
    const Float4 warning{0.9f, 0.35f, 0.2f, 0.95f};
    struct Case {
        const char* name;
        Vec3 corner;
        Float4 color;
    } cases[] = {
        {"no body", {}, fits},
        {"touching the edge", {bed.x / 2 - 10, 0, 0}, fits},
        {"below the bed", {0, 0, -0.00001}, warning},
        {"past the edge", {bed.x / 2 - 9, 0, 0}, warning},
    };
    for (const Case& c : cases) {
        TolvaCore::RegenResult result;
        if (std::string(c.name) != "no body") result.bodies.push_back(resultBox(c.corner, {10, 10, 10}));
        editor->result = result;
        const std::vector<LineSegment> lines = Scene::bedSegments(*editor, light);
        ASSERT_EQ(lines.size(), 8u) << c.name;
        EXPECT_EQ(lines[0].color, c.color) << c.name;
        EXPECT_EQ(lines[0].a[3], 3);
        EXPECT_FLOAT_EQ(lines[4].color[3], c.color[3] / 2) << c.name;
        EXPECT_FLOAT_EQ(lines[0].a[0], -float(bed.x) / 2);
        EXPECT_FLOAT_EQ(lines[4].a[0], -float(bed.x) / 2 * 0.985f);
    }
}

TEST(ViewportInput, PanOrbitAndZoomMoveTheCamera) {
    Harness h;
    auto editor = h.make();
    setUpView(*editor);
    ViewportInput input(*editor);
    input.pan(10, 0);
    EXPECT_NEAR(editor->camera->target.x, -2.102, 1e-3);
    const std::optional<Vec2> origin = editor->camera->project({0, 0, 0}, editor->viewSize.get());
    ASSERT_TRUE(origin);
    EXPECT_NEAR(origin->x, 410, 1e-6);
    EXPECT_NEAR(origin->y, 300, 1e-6);

    setUpView(*editor);
    input.orbit(100, 0);
    const Quat expected = Quat::fromAxisAngle({0, 0, 1}, -0.8);
    EXPECT_NEAR(std::fabs(editor->camera->rotation.dot(expected)), 1, 1e-12);
    EXPECT_NEAR(editor->camera->eye().z, 200, 1e-9);

    struct Zoom {
        double start;
        std::function<void()> act;
        double distance;
    } zooms[] = {
        {160,
         [&] {
             input.scrolled({0, 1}, false, {});
         },
         145.4545},
        {160,
         [&] {
             input.scrolled({0, -1}, false, {});
         },
         176},
        {200, [&] { input.magnified(0.25); }, 160},
        {1.05,
         [&] {
             input.scrolled({0, 1}, false, {});
         },
         1},
        {19000, [&] { input.zoom(2); }, 20000},
    };
    for (const Zoom& z : zooms) {
        Camera camera = editor->camera.get();
        camera.distance = z.start;
        editor->camera = camera;
        z.act();
        EXPECT_NEAR(editor->camera->distance, z.distance, 1e-3) << z.start;
    }
}

TEST(ViewportInput, UserMovesStopACameraAnimation) {
    Harness h;
    auto editor = h.make();
    setUpView(*editor);
    Camera far = editor->camera.get();
    far.distance = 1000;
    editor->animateCamera(far, 0.35);
    h.loop.advance(100ms);
    ViewportInput input(*editor);
    input.orbit(10, 0);
    const Camera stopped = editor->camera.get();
    h.loop.advance(1s);
    EXPECT_EQ(editor->camera.get(), stopped);
}

TEST(ViewportInput, AMoveOfThreePointsIsStillAClick) {
    Harness h;
    auto editor = h.make();
    setUpView(*editor);
    h.commands.ready = false;
    editor->command = Command{};
    ViewportInput input(*editor);
    for (const auto& [move, clicks] : {std::pair{3.0, 1}, std::pair{3.01, 0}}) {
        const int before = h.commands.clicks;
        const Camera camera = editor->camera.get();
        input.pressed({100, 100});
        input.dragged({100 + move, 100}, {move, 0}, {});
        input.released({100 + move, 100}, {});
        EXPECT_EQ(h.commands.clicks - before, clicks) << move;
        // The move that crosses the threshold orbits; one below it changes nothing.
        EXPECT_EQ(editor->camera.get() == camera, clicks == 1) << move;
    }
}

// Looking down on a move: its X arrow's handle runs from (400, 300) to (456, 300).
TEST(ViewportInput, APressOnAnArrowDragsItInsteadOfTheCamera) {
    TopView o;
    o.open(commandOf(Command::Kind::move, moveOf({})));
    ViewportInput input(*o.editor);
    const Camera camera = o.editor->camera.get();
    input.pressed({430, 305});
    ASSERT_TRUE(o.editor->dragStart.get());
    EXPECT_EQ(o.editor->dragStart.get()->key, ValueKey::moveX);
    input.dragged({431, 305}, {1, 0}, {}); // within the threshold: nothing yet
    EXPECT_EQ(draftRecord<TolvaCore::Move>(o.editor).translation, (Vec3{0, 0, 0}));
    input.dragged({530, 305}, {99, 0}, {});
    EXPECT_EQ(draftRecord<TolvaCore::Move>(o.editor).translation, (Vec3{22, 0, 0}));
    EXPECT_EQ(o.editor->camera.get(), camera);
    input.released({530, 305}, {});
    EXPECT_FALSE(o.editor->dragStart.get());

    // Away from the arrows a drag orbits and leaves the draft.
    input.pressed({100, 100});
    EXPECT_FALSE(o.editor->dragStart.get());
    input.dragged({150, 100}, {50, 0}, {});
    input.released({150, 100}, {});
    EXPECT_NE(o.editor->camera.get(), camera);
    EXPECT_EQ(draftRecord<TolvaCore::Move>(o.editor).translation, (Vec3{22, 0, 0}));
}

TEST(ViewportInput, ModifiedLeftDragsAndOtherButtonsPan) {
    Harness h;
    auto editor = h.make();
    setUpView(*editor);
    ViewportInput input(*editor);
    input.pressed({0, 0});
    input.dragged({10, 0}, {10, 0}, {.shift = false, .alt = true});
    EXPECT_EQ(editor->camera->rotation, Quat::identity());
    EXPECT_NE(editor->camera->target, (Vec3{0, 0, 0}));
    input.released({10, 0}, {});
    setUpView(*editor);
    input.otherDragged({0, 10});
    EXPECT_EQ(editor->camera->rotation, Quat::identity());
    EXPECT_NE(editor->camera->target, (Vec3{0, 0, 0}));
    setUpView(*editor);
    input.scrolled({5, 0}, true, {}); // two fingers orbit
    EXPECT_NE(editor->camera->rotation, Quat::identity());
}

TEST(HintBar, ShowsTheMessageThenThePromptAndOnlyASpinnerWhileRegenerating) {
    Harness h;
    auto editor = h.make();
    EXPECT_FALSE(hintBarShown(*editor));
    editor->regenerating = true;
    EXPECT_TRUE(hintBarShown(*editor));
    EXPECT_FALSE(hintText(*editor));
    editor->regenerating = false;
    editor->mode = EditorMode::pickSketchFace();
    EXPECT_EQ(hintText(*editor), "Tap a flat face to sketch on it. Esc to cancel.");
    editor->message = "Something went wrong.";
    EXPECT_EQ(hintText(*editor), "Something went wrong.");
}

} // namespace
} // namespace Quarvel
