// The sketch lines of a frame: curves with their styles, the rubber band and the cursor square.
#include <gtest/gtest.h>

#include "app/tests/CommandFixtures.h"
#include "app/tests/EditorSketchFixture.h"
#include "app/tests/ViewSetup.h"
#include "app/viewport/Scene.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

const Palette light = Palette::make(false);
// One view point in the top view, mm.
constexpr double point = 0.21021;

// Takes the colour by value, so the palette entry stays as it was and only the copy gets the new
// fourth component.
Float4 tint(Float4 c, float alpha) {
    c[3] = alpha;
    return c;
}

// Measures x, y and z only: the fourth component of a carries the line width and would falsify the
// length.
double length(const LineSegment& s) { return std::hypot(s.b[0] - s.a[0], s.b[1] - s.a[1], s.b[2] - s.a[2]); }

TEST(SketchLines, ARectangleAndACircleInTheEditedSketch) {
    std::vector<SketchEntity> entities = Sketch::rectangle({0, 0}, {10, 5});
    entities.push_back(circle({20, 0}, 4));
    SketchEditor s(Sketch{PlaneRef::standard(StandardPlane::xy), entities});
    const std::vector<LineSegment> lines = Scene::sketchSegments(*s.editor, light);
    ASSERT_EQ(lines.size(), 76u); // four sides and 72 pieces of the circle
    for (const LineSegment& line : lines) {
        EXPECT_EQ(line.color, light.sketch);
        // The width travels in the fourth component of the first end; that of the second end stays
        // 0.
        EXPECT_EQ(line.a[3], 2);
        EXPECT_EQ(line.b[3], 0);
    }
    EXPECT_EQ(lines[0].a, (Float4{0, 0, 0, 2}));
    EXPECT_EQ(lines[0].b, (Float4{10, 0, 0, 0}));
}

TEST(SketchLines, StylesOfConstructionSelectionAndHover) {
    struct Case {
        const char* what;
        bool construction, selected;
        int hover; // 0 none, 1 as a sketch entity, 2 as a command's curve
        Float4 color;
        float width;
    };
    // Highlights rank above the resting style: selection beats hover, hover beats construction,
    // and either one widens the line from 2 to 3. Construction on its own only sets the alpha to
    // 0.5, so a hovered construction line shows the full hover colour.
    const Case cases[] = {
        {"plain", false, false, 0, light.sketch, 2},
        {"construction", true, false, 0, tint(light.sketch, 0.5f), 2},
        {"construction hovered", true, false, 1, light.hover, 3},
        {"selected", false, true, 0, light.accent, 3},
        {"selected and hovered", false, true, 1, light.accent, 3},
        {"hovered as a curve", false, false, 2, light.hover, 3},
    };
    for (const Case& c : cases) {
        SketchEntity entity = line({0, 0}, {10, 0});
        entity.construction = c.construction;
        SketchEditor s(Sketch{PlaneRef::standard(StandardPlane::xy), {entity}});
        // The entity keeps its id when it goes into the sketch, so the local copy can name it in
        // the selection and the hover.
        if (c.selected) s.editor->selection = Selection{Pick::sketchEntity(entity.id)};
        if (c.hover == 1) s.editor->hover = Pick::sketchEntity(entity.id);
        if (c.hover == 2) s.editor->hover = Pick::curve(s.sketch, entity.id);
        const std::vector<LineSegment> lines = Scene::sketchSegments(*s.editor, light);
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].color, c.color) << c.what;
        EXPECT_EQ(lines[0].a[3], c.width) << c.what;
    }
}

TEST(SketchLines, OnlyTheEditedSketchInSketchModeAndEveryShownOneOutside) {
    Project project;
    const UUID first = project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), {line({0, 0}, {10, 0})}));
    const UUID second = project.append(sketchOn(PlaneRef::standard(StandardPlane::xz), {line({0, 0}, {0, 10})}));
    TopView o(project);
    std::vector<LineSegment> lines = Scene::sketchSegments(*o.editor, light);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].color, light.sketchInactive);
    EXPECT_EQ(lines[1].b, (Float4{0, 0, 10, 0})); // the xz sketch's y runs up +Z
    // Sketch mode names the second sketch alone, so the first drops out although it is still
    // visible, and the remaining line changes from the inactive to the full sketch colour.
    o.editor->mode = EditorMode::sketch(second);
    lines = Scene::sketchSegments(*o.editor, light);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].color, light.sketch);
    o.editor->mode = EditorMode::model();
    o.editor->setSketchVisible(first, false);
    EXPECT_EQ(Scene::sketchSegments(*o.editor, light).size(), 1u);
}

TEST(SketchLines, ASweepPathAndACurveEditsNewCopiesStandOut) {
    Project project;
    const SketchEntity path = line({0, 0}, {10, 0}), other = line({0, 5}, {10, 5});
    const UUID sketch = project.append(sketchOn(PlaneRef::standard(StandardPlane::xy), {path, other}));
    {
        TopView o(project);
        // The sweep's first field stays empty: the path reference alone is enough to light the
        // line, and the curve it does not name keeps the inactive colour.
        o.editor->command = commandOf(Kind::sweep, Sweep{{}, CurveRef{sketch, {path.id}}});
        const std::vector<LineSegment> lines = Scene::sketchSegments(*o.editor, light);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].color, light.accent);
        EXPECT_EQ(lines[0].a[3], 3);
        EXPECT_EQ(lines[1].color, light.sketchInactive);
    }
    {
        // The draft holds a copy the sketch did not have before the edit.
        TopView o(project);
        o.editor->mode = EditorMode::sketch(sketch);
        Command copy = commandOf(Kind::sketchModify);
        // The edit is described by a pair: stepBefore is the sketch with two lines, draft the same
        // with a third. The line found only in the draft is the one drawn as new.
        copy.stepBefore = *(*o.editor->project)[sketch];
        Feature after = *copy.stepBefore;
        after.operation.get<Sketch>().entities.push_back(line({0, 9}, {10, 9}));
        copy.draft = after;
        copy.editing = sketch;
        copy.curves = {other.id}; // the curves picked to copy
        o.editor->command = copy;
        const std::vector<LineSegment> lines = Scene::sketchSegments(*o.editor, light);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].color, light.sketch);
        EXPECT_EQ(lines[2].color, light.accent);
        EXPECT_EQ(lines[2].a[3], 3);
    }
}

TEST(SketchLines, APointIsACrossOfEightViewPoints) {
    SketchEditor s(
        Sketch{PlaneRef::standard(StandardPlane::xy), {SketchEntity::make({SketchEntity::Geometry::Point{{3, 4}}})}});
    // Two camera distances show that the cross keeps its size in the view, so its length in
    // millimetres has to follow viewScale, which is read after the new camera is set.
    for (const double distance : {200.0, 20.0}) {
        Camera camera = s.editor->camera;
        camera.distance = distance;
        s.editor->camera = camera;
        const std::vector<LineSegment> lines = Scene::sketchSegments(*s.editor, light);
        ASSERT_EQ(lines.size(), 2u);
        const double span = 8 * s.editor->viewScale();
        EXPECT_NEAR(length(lines[0]), span, 1e-5);
        EXPECT_NEAR(lines[0].a[1], 4, 1e-6); // along x, then along y
        EXPECT_NEAR(length(lines[1]), span, 1e-5);
        EXPECT_NEAR(lines[1].a[0], 3, 1e-6);
    }
}

TEST(SketchLines, TheRubberBandAndTheCursorSquare) {
    SketchEditor s;
    s.editor->tool = SketchTool::line;
    // The tap sets the start of the line at (0, 0); the band then reaches from there to the
    // cursor.
    s.tap({{0, 0}});
    struct Case {
        bool snapped;
        double half;
        float width;
    };
    // With the cursor at x = 10 a snapped square has half side 6 × 0.21021 = 1.26126 and starts at
    // x = 8.73874; an unsnapped one has 4 × 0.21021 = 0.84084, starts at 9.15916 and is drawn
    // thinner.
    for (const Case c : {Case{true, 6 * point, 2}, Case{false, 4 * point, 1.25f}}) {
        s.editor->cursor = Vec2{10, 0};
        s.editor->snapped = c.snapped;
        const std::vector<LineSegment> lines = Scene::sketchSegments(*s.editor, light);
        ASSERT_EQ(lines.size(), 5u); // the line being drawn, then the square
        EXPECT_EQ(lines[0].color, light.accent);
        EXPECT_EQ(lines[0].a[3], 2);
        EXPECT_NEAR(lines[1].a[0], 10 - c.half, 1e-4);
        EXPECT_NEAR(lines[1].a[1], -c.half, 1e-4);
        EXPECT_NEAR(lines[1].b[0], 10 + c.half, 1e-4);
        for (size_t i = 1; i < 5; ++i) {
            EXPECT_EQ(lines[i].a[3], c.width);
            EXPECT_EQ(lines[i].color, light.accent);
        }
    }
    EXPECT_NEAR(6 * point, 1.2612, 1e-4);
    // The line's first point is still placed here, yet without a cursor there is no far end to
    // draw to and no square.
    s.editor->cursor = std::nullopt;
    EXPECT_EQ(Scene::sketchSegments(*s.editor, light).size(), 0u); // no cursor: no band either
}

TEST(SketchLines, ASketchWithoutAPlaneInTheResultIsNotDrawn) {
    SketchEditor s(Sketch{PlaneRef::standard(StandardPlane::xy), {line({0, 0}, {1, 0})}});
    // An empty result holds no plane for the sketch, so nothing can place its line in space, even
    // though the project still has the sketch.
    s.editor->result = TolvaCore::RegenResult{};
    EXPECT_TRUE(Scene::sketchSegments(*s.editor, light).empty());
}

} // namespace
} // namespace Quarvel
