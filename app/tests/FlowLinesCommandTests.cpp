/*
 * Checks the command that lays flow lines on a plane or on a body's face: how it starts, how it
 * moves to another plane and how typed numbers are clamped. The tests open an editor from a
 * harness, act on it, and mostly read the draft record back to see what changed. Plane, position,
 * mode and target are checked together because they depend on each other: standing on a face joins
 * the lines to its body, and leaving that face takes the join back. The command's active field
 * decides whether a click moves the lines.
 */
#include <gtest/gtest.h>

#include "app/commands/CommandHooks.h"
#include "app/commands/GeneratedCommands.h"
#include "app/commands/TypedValues.h"
#include "app/features/FeatureHooks.h"
#include "app/features/FlowLinesCommand.h"
#include "app/tests/CommandPickFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

const FlowLines& firstDesign() { return FlowLines::presets().front(); }

TEST(FlowLinesCommand, StartsOnTheOriginAsANewBodyWithNothingSelected) {
    CommandHarness h;
    Project project;
    // This record already holds number 1, so the draft has to come up as number 2.
    project.append(firstDesign(), "Lattice Shade 1");
    auto editor = h.open(project);
    beginFlowLines(*editor, firstDesign());
    const Command& open = *editor->command.get();
    EXPECT_EQ(open.kind, Kind::flowLines);
    EXPECT_EQ(open.draft->name, "Lattice Shade 2");
    EXPECT_TRUE(open.modeLocked);
    EXPECT_EQ(open.activeField, Field::center);
    const FlowLines& lines = draftRecord<FlowLines>(editor);
    EXPECT_EQ(lines.plane, PlaneRef::standard(StandardPlane::xy));
    EXPECT_EQ(lines.position, Vec2(0, 0));
    EXPECT_EQ(lines.mode, ResultMode::newBody);
    EXPECT_EQ(lines.target, std::nullopt);
}

TEST(FlowLinesCommand, StartsOnASelectedFaceAtItsMiddleJoinedToItsBody) {
    const Block block = Block::make({2, 4}, {12, 10});
    CommandHarness h;
    auto editor = h.open(block.project);
    const int top = upwardFace(*editor, block.body);
    editor->selection = Selection{Pick::face(block.body, top)};
    beginFlowLines(*editor, firstDesign());
    const FlowLines& lines = draftRecord<FlowLines>(editor);
    EXPECT_EQ(lines.plane, PlaneRef::face(block.body, top));
    EXPECT_EQ(lines.position, faceRect(*editor, block.body, top)->centre);
    EXPECT_EQ(lines.mode, ResultMode::join);
    EXPECT_EQ(lines.target, block.body);
}

TEST(FlowLinesCommand, StartingInASketchLeavesIt) {
    CommandHarness h;
    Project project;
    const UUID sketch = project.append(Sketch{PlaneRef::standard(StandardPlane::xy), {}});
    auto editor = h.open(project);
    editor->enterSketch(sketch);
    // Without this the test would also pass on an editor that had never entered the sketch.
    ASSERT_TRUE(editor->mode->sketchID());
    beginFlowLines(*editor, firstDesign());
    EXPECT_FALSE(editor->mode->sketchID());
    EXPECT_TRUE(editor->command.get());
}

TEST(FlowLinesCommand, LeavingAFaceUndoesOnlyTheJoinMadeByStandingOnIt) {
    const UUID b = UUID::random(), c = UUID::random();
    struct Case {
        const char* what;
        ResultMode mode;
        std::optional<UUID> target;
        ResultMode expectedMode;
        std::optional<UUID> expectedTarget;
    };
    // The lines stand on a face of b in each case. Only a join whose target is b counts as made by
    // standing there, so it falls back to a new body without a target; a join to c, or a cut from
    // b, stays as it was.
    const Case cases[] = {
        {"joined to the face's body", ResultMode::join, b, ResultMode::newBody, std::nullopt},
        {"joined to another body", ResultMode::join, c, ResultMode::join, c},
        {"cut from the face's body", ResultMode::cut, b, ResultMode::cut, b},
    };
    CommandHarness h;
    auto editor = h.open();
    for (const Case& k : cases) {
        FlowLines lines = firstDesign();
        lines.plane = PlaneRef::face(b, 3);
        lines.position = {4, 5};
        lines.mode = k.mode;
        lines.target = k.target;
        const FlowLines placed = placeFlowLines(*editor, lines, PlaneRef::standard(StandardPlane::yz));
        EXPECT_EQ(placed.plane, PlaneRef::standard(StandardPlane::yz)) << k.what;
        // The old position (4, 5) was measured on the face, so it is not carried over to the new
        // plane.
        EXPECT_EQ(placed.position, Vec2(0, 0)) << k.what;
        EXPECT_EQ(placed.mode, k.expectedMode) << k.what;
        EXPECT_EQ(placed.target, k.expectedTarget) << k.what;
    }
}

TEST(FlowLinesCommand, ClicksPlaceTheLinesOnlyWhileStandOnWaits) {
    BoxView f;
    installFeatureHooks(commandHooks());
    beginFlowLines(*f.editor, firstDesign());
    f.harness.finishRegeneration();
    const Vec2 topCentre = f.view({0, 0, 20});
    // The command opens with the center field active, so this first click has to leave the whole
    // record alone.
    const FlowLines before = draftRecord<FlowLines>(f.editor);
    f.editor->click(topCentre, false);
    EXPECT_EQ(draftRecord<FlowLines>(f.editor), before);

    f.editor->command.modify([](std::optional<Command>& c) { c->activeField = Field::plane; });
    f.editor->click(topCentre, false);
    EXPECT_EQ(draftRecord<FlowLines>(f.editor).plane, PlaneRef::face(f.box, topFace));
    EXPECT_EQ(draftRecord<FlowLines>(f.editor).target, f.box);
    // One pick ends the wait: the active field returns to center, and further clicks no longer
    // move the lines.
    EXPECT_EQ(f.editor->command.get()->activeField, Field::center);

    // The clear button of the row.
    pickForFlowLines(*f.editor, PlaneRef::standard(StandardPlane::xy));
    EXPECT_EQ(draftRecord<FlowLines>(f.editor).plane, PlaneRef::standard(StandardPlane::xy));
    EXPECT_EQ(draftRecord<FlowLines>(f.editor).mode, ResultMode::newBody);
}

TEST(FlowLinesCommand, TypedCountsAndHeightsKeepToTheirRanges) {
    CommandHarness h;
    auto editor = h.open();
    beginFlowLines(*editor, firstDesign());
    // A count is rounded, then held to 1 to 180: 2.5 becomes 3, 0 becomes 1 and 500 becomes 180.
    for (const auto& [typed, count] : {std::pair{2.5, 3}, {0.0, 1}, {500.0, 180}}) {
        setValue(*editor, typed, K::flowCount);
        EXPECT_EQ(draftRecord<FlowLines>(editor).count, count) << typed;
    }
    // Heights are held to 1 to 1000.
    for (const auto& [typed, height] : {std::pair{0.5, 1.0}, {5000.0, 1000.0}}) {
        setValue(*editor, typed, K::flowHeight);
        EXPECT_EQ(draftRecord<FlowLines>(editor).height, height) << typed;
    }
}

} // namespace
} // namespace Quarvel
