/*
 * Drives the sketch tools of an editor that starts inside a sketch with the line tool chosen. Taps
 * add points to a draft, typed values lock a length, angle or width, and the constrained cursor is
 * where the next point goes under those locks. Accepting that point or changing tools can turn the
 * draft into an entity. Escape unwinds the same state step by step: command, draft with its locks,
 * tool, selection.
 */
#include "app/tests/EditorSketchFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Quarvel;
using Fixtures::SketchEditor;
using TolvaKernel::Vec2;

// Until a tool of a family has been chosen, lastTool() answers with the family's default.
// Selecting one replaces that answer for its own family.
TEST(EditorTools, LastToolOfAFamily) {
    SketchEditor s;
    const std::pair<SketchToolFamily, SketchTool> defaults[] = {{SketchToolFamily::rectangle, SketchTool::rectangle},
                                                                {SketchToolFamily::circle, SketchTool::circle},
                                                                {SketchToolFamily::arc, SketchTool::arc3},
                                                                {SketchToolFamily::spline, SketchTool::spline},
                                                                {SketchToolFamily::text, SketchTool::text},
                                                                {SketchToolFamily::edit, SketchTool::trim}};
    for (const auto& [f, t] : defaults) EXPECT_EQ(s.editor->lastTool(f), t) << rawValue(f);
    // The corner fillet belongs to the edit family, so it takes the place of trim there and
    // becomes the current tool as well.
    s.editor->selectTool(SketchTool::cornerFillet);
    EXPECT_EQ(s.editor->lastTool(SketchToolFamily::edit), SketchTool::cornerFillet);
    EXPECT_EQ(s.editor->tool.get(), SketchTool::cornerFillet);
}

// What happens to the draft depends on the tool selected next: the same tool discards it, another
// one finishes it.
TEST(EditorTools, LeavingTheSplineToolFinishesTheSpline) {
    SketchEditor s;
    s.editor->selectTool(SketchTool::spline);
    s.tap({{0, 0}, {5, 5}});
    s.editor->selectTool(SketchTool::spline); // staying on the tool only drops the draft
    EXPECT_TRUE(s.editor->draft->empty());
    EXPECT_TRUE(s.entities().empty());

    // The earlier draft is gone, so these three points are the whole spline. The count of 3 below
    // would show any leftover.
    s.tap({{0, 0}, {5, 5}, {10, 0}});
    s.editor->selectTool(SketchTool::curve);
    ASSERT_EQ(s.entities().size(), 1u);
    EXPECT_EQ(s.entities()[0].geometry.get<TolvaCore::SketchEntity::Geometry::Spline>().points.size(), 3u);
    EXPECT_TRUE(s.editor->draft->empty());
}

// Three conditions must hold together: a sketch is being edited, a point has been tapped and no
// command is running.
TEST(EditorTools, FieldsAreOfferedOnlyWhileDrawingInASketch) {
    SketchEditor s;
    EXPECT_TRUE(s.editor->hudFields().empty()); // nothing tapped yet
    s.tap({{0, 0}});
    EXPECT_EQ(s.editor->hudFields(), (std::vector{HUDField::length, HUDField::angle}));
    // The tapped point is still in the draft; the running command alone hides the fields.
    s.editor->command = Command{};
    EXPECT_TRUE(s.editor->hudFields().empty());
    // Cleared again so that the change of mode is the only reason left for an empty list.
    s.editor->command = std::nullopt;
    s.editor->mode = EditorMode::model();
    EXPECT_TRUE(s.editor->hudFields().empty());
}

TEST(EditorTools, TypedLengthAndAngleThenReturn) {
    SketchEditor s;
    s.tap({{0, 0}});
    // Lies up and to the left of the first point, so both its distance and its direction have to
    // give way to the typed values.
    s.editor->cursor = Vec2{-8, 3};
    const auto revision = s.editor->sceneRevision.get();
    s.editor->setHUDLock(HUDField::length, 20);
    s.editor->setHUDLock(HUDField::angle, 90);
    // Each lock advances the scene revision once.
    EXPECT_EQ(s.editor->sceneRevision.get(), revision + 2);
    const auto c = s.editor->constrainedCursor();
    ASSERT_TRUE(c);
    // A length of 20 at 90° from the origin ends at (0, 20). The cosine of 90° is not exactly zero
    // in floating point, hence the tolerance.
    EXPECT_NEAR(c->x, 0, 1e-12);
    EXPECT_NEAR(c->y, 20, 1e-12);
    // Compared exactly: a locked field shows the typed number, not one measured back from the
    // cursor.
    EXPECT_EQ(s.editor->hudValue(HUDField::length), 20);

    // Takes the constrained cursor as the line's second point, which completes the line. The locks
    // belonged to that point and are cleared with it.
    s.editor->acceptTypedPoint();
    ASSERT_EQ(s.entities().size(), 1u);
    EXPECT_NEAR(s.entities()[0].geometry.get<TolvaCore::SketchEntity::Geometry::Line>().b.y, 20, 1e-12);
    EXPECT_TRUE(s.editor->hudLocks->empty());
}

TEST(EditorTools, CentreRectangleWidthShowsWhatWasTyped) {
    SketchEditor s;
    s.editor->tool = SketchTool::centerRectangle;
    s.tap({{0, 0}});
    s.editor->cursor = Vec2{-3, 2};
    s.editor->setHUDLock(HUDField::width, 40);
    // The width spans both sides of the centre, so 40 puts the corner 20 away, on the cursor's
    // side: x goes from -3 to -20. The height is not locked, so y stays 2.
    EXPECT_EQ(s.editor->constrainedCursor(), (Vec2{-20, 2}));
    EXPECT_EQ(s.editor->hudValue(HUDField::width), 40);
    // An empty value removes the lock.
    s.editor->setHUDLock(HUDField::width, std::nullopt);
    EXPECT_EQ(s.editor->hudValue(HUDField::width), 6); // measured again: twice the cursor's offset
}

TEST(EditorTools, ValuesThatAreNotFiniteAreNotStored) {
    SketchEditor s;
    s.tap({{0, 0}});
    // A usable lock comes first, to show that a refused value leaves it at 5 instead of
    // overwriting or clearing it. The angle, never locked, must not gain an entry.
    s.editor->setHUDLock(HUDField::length, 5);
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        s.editor->setHUDLock(HUDField::length, bad);
        s.editor->setHUDLock(HUDField::angle, bad);
        EXPECT_EQ(s.editor->hudLocks.get(), (SketchHUD::Locks{{HUDField::length, 5}}));
    }
}

// No point was tapped and no cursor set, so there is nothing to accept and the scene must not be
// marked as changed.
TEST(EditorTools, ReturnWithoutAPointDoesNothing) {
    SketchEditor s;
    const auto revision = s.editor->sceneRevision.get();
    s.editor->acceptTypedPoint();
    EXPECT_EQ(s.editor->sceneRevision.get(), revision);
    EXPECT_TRUE(s.editor->draft->empty());
}

TEST(EditorTools, EscapeBacksOutOneLevelAtATime) {
    SketchEditor s;
    // The id need not name an entity of the sketch, because the test only follows whether the
    // selection survives.
    const Selection picked{Pick::sketchEntity(UUID::random())};
    s.editor->selection = picked;
    s.tap({{0, 0}});
    s.editor->setHUDLock(HUDField::length, 3);

    s.editor->escape(); // the shape being drawn
    EXPECT_TRUE(s.editor->draft->empty());
    EXPECT_TRUE(s.editor->hudLocks->empty());
    EXPECT_EQ(s.editor->tool.get(), SketchTool::line);
    s.editor->escape(); // back to Select, the remembered tools untouched
    EXPECT_EQ(s.editor->tool.get(), SketchTool::select);
    EXPECT_TRUE(s.editor->lastTools->empty());
    EXPECT_EQ(s.editor->selection.get(), picked);
    s.editor->escape(); // the selection
    EXPECT_TRUE(s.editor->selection->empty());
    EXPECT_TRUE(s.editor->mode->is<EditorMode::Sketch>()); // Esc never leaves the sketch
}

// Only the command is cancelled. The harness counts that call, and the draft keeps its one point
// for the next press.
TEST(EditorTools, EscapeCancelsACommandBeforeAnythingElse) {
    SketchEditor s;
    s.tap({{0, 0}});
    s.editor->command = Command{};
    s.editor->escape();
    EXPECT_EQ(s.harness.commands.cancels, 1);
    EXPECT_EQ(s.editor->draft->size(), 1u);
    EXPECT_EQ(s.editor->tool.get(), SketchTool::line);
}

// Picking a face is a level of its own: the first press returns to the model and keeps the
// selection, the second clears it.
TEST(EditorTools, EscapeOutsideASketch) {
    SketchEditor s;
    s.editor->mode = EditorMode::pickSketchFace();
    s.editor->selection = Selection{Pick::originPlane(TolvaCore::StandardPlane::xy)};
    s.editor->escape();
    EXPECT_TRUE(s.editor->mode->is<EditorMode::Model>());
    EXPECT_FALSE(s.editor->selection->empty());
    s.editor->escape();
    EXPECT_TRUE(s.editor->selection->empty());
}

// Entering a sketch resets the current tool but not the tool remembered for each family.
TEST(EditorTools, EnteringASketchStartsWithTheLineTool) {
    SketchEditor s;
    s.editor->selectTool(SketchTool::circle);
    s.editor->enterSketch(s.sketch);
    EXPECT_EQ(s.editor->tool.get(), SketchTool::line);
    EXPECT_EQ(s.editor->lastTool(SketchToolFamily::circle), SketchTool::circle);
}
