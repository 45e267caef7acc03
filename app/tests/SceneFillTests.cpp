// The translucent fills of a frame: print-check marks, sketch regions and the plane squares.
#include <gtest/gtest.h>

#include "app/tests/CommandFixtures.h"
#include "app/tests/ViewSetup.h"
#include "app/viewport/Scene.h"
#include "kernel/core/Mesh.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

const Palette light = Palette::make(false);
constexpr double near = 1e-3;
// The square side in the top view: 22% of the 155.2 mm seen at the target.
constexpr double topViewSide = 27.746;

Float4 tint(Float4 c, float alpha) {
    c[3] = alpha;
    return c;
}

// The colour of every vertex, one entry per triangle pair of a square (6 vertices).
std::vector<Float4> squareColors(const std::vector<FillVertex>& fill) {
    std::vector<Float4> out;
    // Reads only the first vertex of each six, so it fits a fill made of squares alone.
    for (size_t i = 0; i < fill.size(); i += 6) out.push_back(fill[i].color);
    return out;
}

TEST(Fills, PlaneSquaresShowOnlyWhenHoveredSelectedOrOffered) {
    struct Case {
        const char* what;
        std::optional<Command> command;
        std::optional<Pick> hover;
        std::optional<Pick> selected;
        std::vector<Float4> expected; // xy, xz, yz order of the squares drawn
    };
    // The two sketch commands below start as copies of this one and differ from it in the chosen
    // plane only.
    Command choosing = commandOf(Kind::sketch);
    Command chosenXZ = choosing;
    chosenXZ.plane = PlaneRef::standard(StandardPlane::xz);
    Command chosenWithOffset = choosing;
    chosenWithOffset.plane = PlaneRef::standard(StandardPlane::xz, 5);
    Command boxOnYZ = commandOf(Kind::primitive, primitiveOf({Primitive::Kind::Box{{1, 1, 1}}}));
    boxOnYZ.draft->operation.get<Primitive>().plane = PlaneRef::standard(StandardPlane::yz);
    const Pick xz = Pick::originPlane(StandardPlane::xz), yz = Pick::originPlane(StandardPlane::yz);
    const Float4 offered = tint(light.plane, 0.14f), chosen = tint(light.plane, 0.35f);
    // Without a command only a hovered or selected plane is drawn, and selection wins over hover.
    // While a command asks for a plane all three are offered, and hovering the chosen one raises
    // its alpha from 0.35 to 0.40. A chosen plane with an offset highlights none of the three,
    // because it no longer lies on the xz square.
    const Case cases[] = {
        {"nothing", {}, {}, {}, {}},
        {"hovered", {}, xz, {}, {tint(light.plane, 0.28f)}},
        {"selected and hovered", {}, xz, xz, {tint(light.accent, 0.22f)}},
        {"picking a plane", choosing, {}, {}, {offered, offered, offered}},
        {"chosen", chosenXZ, {}, {}, {offered, chosen, offered}},
        {"chosen with an offset", chosenWithOffset, {}, {}, {offered, offered, offered}},
        {"a primitive's plane", boxOnYZ, {}, {}, {offered, offered, chosen}},
        {"hovered while chosen", chosenXZ, xz, {}, {offered, tint(light.plane, 0.40f), offered}},
        {"a selection does not count while picking", choosing, {}, yz, {offered, offered, offered}},
    };
    for (const Case& c : cases) {
        // A new view per case, so hover, selection and command do not carry over.
        TopView o;
        if (c.command) o.editor->command = *c.command;
        o.editor->hover = c.hover;
        if (c.selected) o.editor->selection = Selection{*c.selected};
        // A sketch command with a chosen plane adds that plane's square after the three.
        std::vector<Float4> colors = squareColors(Scene::fillTriangles(*o.editor, light));
        // The box case keeps its colours: its plane is in the draft's operation, so
        // `command->plane` is empty and no fourth square is drawn.
        if (c.command && c.command->plane) colors.pop_back();
        EXPECT_EQ(colors, c.expected) << c.what;
    }
}

TEST(Fills, PlaneSquaresGrowWithTheViewButNotBelowTwentyMillimetres) {
    // At 50 the side would shrink with the distance to about 6.9 mm, a quarter of that at 200, so
    // the 20 mm floor takes over.
    for (const auto& [distance, side] : {std::pair{200.0, topViewSide}, std::pair{50.0, 20.0}}) {
        TopView o;
        Camera camera = o.editor->camera;
        camera.distance = distance;
        o.editor->camera = camera;
        o.editor->hover = Pick::originPlane(StandardPlane::xz);
        const std::vector<FillVertex> fill = Scene::fillTriangles(*o.editor, light);
        ASSERT_EQ(fill.size(), 6u);
        const float h = float(side / 2);
        // The xz plane: x along +X, y along +Z; triangles (0, 1, 2) and (0, 2, 3).
        const std::array<Float4, 6> corners{
            {{-h, 0, -h, 1}, {h, 0, -h, 1}, {h, 0, h, 1}, {-h, 0, -h, 1}, {h, 0, h, 1}, {-h, 0, h, 1}}};
        for (size_t i = 0; i < 6; ++i)
            for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(fill[i].position[k], corners[i][k], near) << distance;
    }
}

TEST(Fills, NewSketchPlaneSquareLiesOnTheOffsetPlane) {
    TopView o;
    Command sketch = commandOf(Kind::sketch);
    sketch.plane = PlaneRef::standard(StandardPlane::xy, 2);
    // The command's offset adds to the one in the plane reference: 2 + 3 puts the square at z = 5.
    sketch.offset = 3;
    o.editor->command = sketch;
    const std::vector<FillVertex> fill = Scene::fillTriangles(*o.editor, light);
    ASSERT_EQ(fill.size(), 24u); // the three offered planes, then the new sketch's
    for (size_t i = 18; i < 24; ++i) {
        EXPECT_NEAR(fill[i].position[2], 5, near);
        EXPECT_EQ(fill[i].color, tint(light.accent, 0.22f));
    }
}

TEST(Fills, PrintIssuesAreSquaresJustOffTheSurface) {
    TopView o;
    PrintReport report;
    // Marks scale with the spacing: the side is 1.3 times it, so 0.5 gives corners at 0.325, and
    // the lift off the surface is 2% of it, 0.01.
    report.spacing = 0.5;
    // The two normals differ so that the lift is seen along +Z for the first mark and along +X for
    // the second.
    report.issues = {{PrintIssue::Kind::thin, UUID::random(), {0, 0, 0}, {0, 0, 1}},
                     {PrintIssue::Kind::gapCloses, UUID::random(), {5, 0, 0}, {1, 0, 0}}};
    o.editor->printReport = report;
    EXPECT_TRUE(Scene::fillTriangles(*o.editor, light).empty()); // the check is off
    o.editor->printCheck = true;
    std::vector<FillVertex> fill = Scene::fillTriangles(*o.editor, light);
    ASSERT_EQ(fill.size(), 12u);
    const std::array<Float4, 6> upward{{{0.325f, -0.325f, 0.01f, 1},
                                        {0.325f, 0.325f, 0.01f, 1},
                                        {-0.325f, 0.325f, 0.01f, 1},
                                        {0.325f, -0.325f, 0.01f, 1},
                                        {-0.325f, 0.325f, 0.01f, 1},
                                        {-0.325f, -0.325f, 0.01f, 1}}};
    for (size_t i = 0; i < 6; ++i)
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(fill[i].position[k], upward[i][k], 1e-6);
    EXPECT_EQ(fill[0].color, (Float4{1.0f, 0.62f, 0.10f, 0.85f}));
    EXPECT_EQ(fill[6].color, (Float4{0.95f, 0.18f, 0.15f, 0.9f}));                // a gap that closes is severe
    for (size_t i = 6; i < 12; ++i) EXPECT_NEAR(fill[i].position[0], 5.01, 1e-6); // sideways: lifted along +X

    report.spacing = 0.2; // 2% would be 0.004 mm: the floor holds
    o.editor->printReport = report;
    fill = Scene::fillTriangles(*o.editor, light);
    EXPECT_NEAR(fill[0].position[2], 0.005, 1e-7);
    // Only the lift has a floor; the size still follows the spacing, 0.65 times 0.2.
    EXPECT_NEAR(fill[0].position[0], 0.13, 1e-6);
}

TEST(Fills, RegionColoursFollowPickingSelectionAndHover) {
    Project project;
    const UUID sketch =
        project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), Sketch::rectangle({0, 0}, {10, 10})));
    // The three commands refer to the same square. The first has no profile point yet, while the
    // point (5, 5) in the other two lies inside it and so picks its region.
    Command extrude = commandOf(Kind::extrude, Extrude{sketch, {}, {}, 0, false});
    Command picked = commandOf(Kind::extrude, Extrude{sketch, {{5, 5}}, {}, 0, false});
    Command loft = commandOf(Kind::loft, Loft{{{sketch, {5, 5}}}});
    const Pick region = Pick::region(sketch, 0);
    struct Case {
        const char* what;
        std::optional<Command> command;
        bool hovered, selected;
        Float4 expected;
    };
    // With a command open its own points decide what is picked, and the editor's selection is
    // ignored: the selected region keeps the offered 0.18. Hover raises the alpha, from 0.12 to
    // 0.40 for a plain region and from 0.45 to 0.55 for a picked one.
    const Case cases[] = {
        {"plain", {}, false, false, tint(light.profile, 0.12f)},
        {"selected", {}, false, true, tint(light.accent, 0.45f)},
        {"hovered", {}, true, false, tint(light.profile, 0.40f)},
        {"selected and hovered", {}, true, true, tint(light.accent, 0.55f)},
        {"offered to an extrude", extrude, false, false, tint(light.profile, 0.18f)},
        {"a selection does not pick it", extrude, false, true, tint(light.profile, 0.18f)},
        {"picked by the extrude", picked, false, false, tint(light.accent, 0.45f)},
        {"picked and hovered", picked, true, false, tint(light.accent, 0.55f)},
        {"a loft's profile point", loft, false, false, tint(light.accent, 0.45f)},
    };
    for (const Case& c : cases) {
        TopView o(project);
        if (c.command) o.open(*c.command);
        if (c.hovered) o.editor->hover = region;
        if (c.selected) o.editor->selection = Selection{region};
        const std::vector<FillVertex> fill = Scene::fillTriangles(*o.editor, light);
        ASSERT_FALSE(fill.empty()) << c.what;
        EXPECT_EQ(fill.size() % 3, 0u);
        EXPECT_EQ(fill.front().color, c.expected) << c.what;
        EXPECT_EQ(fill.back().color, c.expected) << c.what;
    }
}

TEST(Fills, InSketchModeOnlyTheEditedSketchShowsItsRegions) {
    Project project;
    project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), Sketch::rectangle({0, 0}, {10, 10})));
    const UUID second =
        project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), Sketch::rectangle({20, 0}, {30, 10})));
    TopView o(project);
    // Both sketches hold a 10 by 10 square and give the same number of vertices, so half of this
    // count means exactly one of them is left.
    const size_t both = Scene::fillTriangles(*o.editor, light).size();
    o.editor->mode = EditorMode::sketch(second);
    o.editor->selection = Selection{Pick::region(second, 0)};
    const std::vector<FillVertex> fill = Scene::fillTriangles(*o.editor, light);
    EXPECT_EQ(fill.size() * 2, both);
    EXPECT_EQ(fill.front().color, tint(light.accent, 0.45f));
    // The first square ends at x = 10 and the second starts at 20, so this tells which one
    // remains.
    EXPECT_GT(fill.front().position[0], 19);
}

TEST(Fills, ATriangleNamingAMissingVertexIsLeftOut) {
    TolvaKernel::Mesh mesh;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    // Three triangles and a spare index. The second names vertex 7 of a mesh with three, and the
    // last 1 has no partners, so 0, 1, 2 and 2, 1, 0 remain: six vertices.
    mesh.indices = {0, 1, 2, 0, 2, 7, 2, 1, 0, 1};
    std::vector<FillVertex> out;
    Scene::appendMeshTriangles(mesh, light.profile, out);
    ASSERT_EQ(out.size(), 6u);
    // The first vertex after the gap is vertex 2, so skipping one triangle does not end the walk.
    EXPECT_EQ(out[3].position, (Float4{1, 1, 0, 1}));
}

} // namespace
} // namespace Quarvel
