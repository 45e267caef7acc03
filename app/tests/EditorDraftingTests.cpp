/*
 * Checks how taps on a sketch turn into entities, tool by tool. A test picks a tool, taps points,
 * then reads the editor's draft of unfinished points, its finished entities, its message, and the
 * fixture's count of edits. The draft carries state from one tap to the next, so the order of taps
 * decides the outcome. Geometry is compared exactly, apart from the computed centre of the tangent
 * arc.
 */
#include "app/tests/EditorSketchFixture.h"

#include <gtest/gtest.h>

using namespace Quarvel;
using Fixtures::SketchEditor;
using TolvaCore::SketchEntity;
using TolvaKernel::Vec2;
using Geometry = SketchEntity::Geometry;

namespace {

// Keeps only the geometry, so expected entities can be written by hand without knowing their ids.
// The order of adding is kept and compared too.
std::vector<Geometry> geometries(const std::vector<SketchEntity>& entities) {
    std::vector<Geometry> out;
    for (const auto& e : entities) out.push_back(e.geometry);
    return out;
}

Geometry line(Vec2 a, Vec2 b) { return Geometry{Geometry::Line{a, b}}; }

} // namespace

TEST(EditorDrafting, LineChainClosesOnItsFirstPoint) {
    SketchEditor s;
    s.editor->tool = SketchTool::line;
    s.tap({{0, 0}, {10, 0}});
    // The draft keeps the chain's first and latest points: the first to recognise closing, the
    // latest to start the next segment. After (10, 10) the middle point (10, 0) is therefore gone.
    EXPECT_EQ(s.editor->draft.get(), (std::vector<Vec2>{{0, 0}, {10, 0}}));
    s.tap({{10, 0}}); // the same point again adds nothing
    s.tap({{10, 10}});
    EXPECT_EQ(s.editor->draft.get(), (std::vector<Vec2>{{0, 0}, {10, 10}}));
    s.tap({{0, 0}});
    EXPECT_EQ(geometries(s.entities()),
              (std::vector{line({0, 0}, {10, 0}), line({10, 0}, {10, 10}), line({10, 10}, {0, 0})}));
    EXPECT_TRUE(s.editor->draft->empty());
    EXPECT_EQ(s.edits, 3); // one edit per segment
    s.tap({{5, 5}});
    EXPECT_EQ(s.editor->draft.get(), (std::vector<Vec2>{{5, 5}}));
}

TEST(EditorDrafting, SplineEndsByTappingItsLastOrFirstPoint) {
    const auto spline = [](std::vector<Vec2> points) { return std::vector{Geometry{Geometry::Spline{points}}}; };
    struct Case {
        const char* name;
        std::vector<Vec2> taps;
        std::vector<Geometry> added;
        std::vector<Vec2> draft;
    };
    // Ending on the last point does not store it twice: five taps give four points. Closing does
    // repeat the first point, so (0, 0) stands at both ends. With two points placed, a tap on the
    // first only extends the draft.
    const Case cases[] = {
        {"last point again",
         {{0, 0}, {5, 5}, {10, 0}, {15, 5}, {15, 5}},
         spline({{0, 0}, {5, 5}, {10, 0}, {15, 5}}),
         {}},
        {"first point closes", {{0, 0}, {10, 0}, {10, 10}, {0, 0}}, spline({{0, 0}, {10, 0}, {10, 10}, {0, 0}}), {}},
        {"first point after two is an ordinary point", {{0, 0}, {10, 0}, {0, 0}}, {}, {{0, 0}, {10, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SketchEditor s;
        s.editor->tool = SketchTool::spline;
        for (const Vec2 p : c.taps) s.editor->sketchTap(p);
        EXPECT_EQ(geometries(s.entities()), c.added) << c.name;
        EXPECT_EQ(s.editor->draft.get(), c.draft) << c.name;
    }
}

TEST(EditorDrafting, ShapesCompleteAfterTheirTaps) {
    struct Case {
        const char* name;
        SketchTool tool;
        std::vector<Vec2> taps;
        size_t entities;
    };
    // The rows with 0 entities are degenerate: both corners at x = 0 leave no width, and three
    // points on y = 0 lie on no circle. Their taps are still used up.
    const Case cases[] = {
        {"rectangle", SketchTool::rectangle, {{0, 0}, {4, 3}}, 4},
        {"flat rectangle adds nothing", SketchTool::rectangle, {{0, 0}, {0, 5}}, 0},
        {"centre rectangle", SketchTool::centerRectangle, {{0, 0}, {10, 5}}, 4},
        {"circle", SketchTool::circle, {{0, 0}, {3, 4}}, 1},
        {"three-point arc", SketchTool::arc3, {{0, 0}, {10, 0}, {5, 5}}, 1},
        {"collinear arc adds nothing", SketchTool::arc3, {{0, 0}, {10, 0}, {5, 0}}, 0},
        {"polygon", SketchTool::polygon, {{0, 0}, {5, 0}}, 6},
        {"ellipse", SketchTool::ellipse, {{0, 0}, {5, 0}, {0, 2}}, 1},
        {"slot", SketchTool::slot, {{0, 0}, {5, 0}, {0, 2}}, 4},
        {"control-point curve", SketchTool::curve, {{0, 0}, {1, 1}, {2, 1}, {3, 0}}, 1},
        {"point", SketchTool::point, {{2, 2}}, 1},
    };
    for (const Case& c : cases) {
        SketchEditor s;
        s.editor->tool = c.tool;
        for (size_t i = 0; i < c.taps.size(); ++i) {
            EXPECT_TRUE(s.entities().empty()) << c.name << ": complete after " << i << " taps";
            s.editor->sketchTap(c.taps[i]);
        }
        EXPECT_EQ(s.entities().size(), c.entities) << c.name;
        EXPECT_EQ(s.edits, c.entities ? 1 : 0) << c.name << ": one edit per shape";
        EXPECT_TRUE(s.editor->draft->empty()) << c.name;
    }
}

TEST(EditorDrafting, CentreRectangleSpansTwiceTheCorner) {
    SketchEditor s;
    s.editor->tool = SketchTool::centerRectangle;
    // The first tap is the centre, the second a corner. Mirroring (10, 5) through the centre gives
    // (-10, -5), so the sides are 20 and 10.
    s.tap({{0, 0}, {10, 5}});
    EXPECT_EQ(geometries(s.entities()), (std::vector{line({-10, -5}, {10, -5}), line({10, -5}, {10, 5}),
                                                     line({10, 5}, {-10, 5}), line({-10, 5}, {-10, -5})}));
}

TEST(EditorDrafting, TangentArcStartsOnlyOnACurveEnd) {
    SketchEditor s;
    s.editor->tool = SketchTool::tangentArc;
    s.tap({{3, 3}});
    EXPECT_EQ(s.editor->message.get(), "Start a tangent arc on the end of a line, arc or curve.");
    EXPECT_TRUE(s.editor->draft->empty());

    s.editor->tool = SketchTool::line;
    s.tap({{-10, 0}, {0, 0}});
    // The line chain is still open here, with two points in the draft. After the switch through
    // selectTool, two taps are enough for the arc.
    s.editor->selectTool(SketchTool::tangentArc);
    s.tap({{0, 0}, {10, 10}});
    ASSERT_EQ(s.entities().size(), 2u);
    const auto& arc = s.entities().back().geometry.get<Geometry::Arc>();
    // The line arrives along +x, so the centre is (0, r). Equal distance to (10, 10) gives 100 +
    // (10 - r) * (10 - r) = r * r, hence r = 10.
    EXPECT_NEAR(arc.center.x, 0, 1e-12);
    EXPECT_NEAR(arc.center.y, 10, 1e-12);
}

TEST(EditorDrafting, TextIsPlacedSelectedAndLeavesTheTool) {
    SketchEditor s;
    s.editor->tool = SketchTool::text;
    s.tap({{4, 5}});
    ASSERT_EQ(s.entities().size(), 1u);
    const auto& text = s.entities()[0].geometry.get<TolvaCore::SketchText>();
    EXPECT_EQ(text, TolvaCore::SketchText::make("Text", {4, 5}, 10, 0, "Helvetica-Bold"));
    EXPECT_EQ(s.editor->tool.get(), SketchTool::select);
    EXPECT_EQ(s.editor->selection.get(), Selection{Pick::sketchEntity(s.entities()[0].id)});
}

TEST(EditorDrafting, TextOnPathFollowsTheCurveUnderTheTap) {
    TolvaCore::Sketch start;
    start.entities = {SketchEntity::make(Geometry{Geometry::Circle{{0, 0}, 20}}),
                      SketchEntity::make(Geometry{Geometry::Point{{40, 0}}})};
    SketchEditor s(start);
    s.editor->tool = SketchTool::textOnPath;
    s.tap({{40, 0}});
    EXPECT_EQ(s.editor->message.get(), "Tap a line, arc or curve for the text to follow.");
    EXPECT_EQ(s.entities().size(), 2u);

    // Half a unit outside the circle of radius 20: the curve is found by nearness, not by an exact
    // hit.
    s.tap({{0, 20.5}});
    ASSERT_EQ(s.entities().size(), 3u);
    const auto& text = s.entities()[2].geometry.get<TolvaCore::SketchText>();
    ASSERT_TRUE(text.path);
    EXPECT_EQ(text.path->size(), 145u);
    EXPECT_EQ(text.origin, text.path->front());
}

TEST(EditorDrafting, PreviewFollowsTheCursor) {
    SketchEditor s;
    s.editor->tool = SketchTool::curve;
    s.tap({{0, 0}, {1, 2}});
    EXPECT_TRUE(s.editor->draftPreview().empty()); // no cursor yet
    s.editor->cursor = Vec2{5, 5};
    // Control points not yet tapped stand at the cursor, so (5, 5) appears twice.
    EXPECT_EQ(geometries(s.editor->draftPreview()),
              (std::vector{Geometry{Geometry::Bezier{{0, 0}, {1, 2}, {5, 5}, {5, 5}}}}));

    s.editor->selectTool(SketchTool::line);
    s.tap({{0, 0}, {10, 0}});
    // The tapped segment is already an entity, so the preview holds only the open one from the
    // latest point to the cursor.
    EXPECT_EQ(geometries(s.editor->draftPreview()), (std::vector{line({10, 0}, {5, 5})}));
}

TEST(EditorDrafting, TapsOutsideSketchModeAddNothing) {
    SketchEditor s;
    s.editor->mode = EditorMode::model();
    s.editor->tool = SketchTool::rectangle;
    s.tap({{0, 0}, {4, 3}});
    EXPECT_TRUE(s.entities().empty());
    EXPECT_EQ(s.edits, 0);
}
