/*
 * Checks laying a body on a face and arranging bodies on the printer's bed by the editor state
 * that these calls leave behind. A test opens a small project in a CommandHarness, calls
 * startLayOnFace, layOnFace or arrangeOnBed, and then reads the project's steps, the open command,
 * the message or showBed. Most of the arranging tests use ThreeBoxes, whose ids tell which bodies
 * got a Move. Where a call must leave the model alone, the whole project is compared with the one
 * before the call.
 */
#include <gtest/gtest.h>

#include "app/features/BedTools.h"
#include "app/tests/ViewSetup.h"
#include "core/print/PrintTools.h"
#include "core/print/PrinterProfile.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// The selected face is all the command needs, so the Move is appended straight away and no command
// stays open. The pick is used up, and the new step becomes the selected feature.
TEST(LayOnFace, ASelectedFaceIsLaidDownAtOnce) {
    auto r = ExtrudedRectangle::make();
    CommandHarness h;
    auto editor = h.open(r.project);
    editor->selection = Selection{Pick::face(r.extrude, 1)};
    startLayOnFace(*editor);
    const Feature& step = editor->project->features.back();
    EXPECT_EQ(step.name, "Lay on Face 1");
    EXPECT_TRUE(step.operation.is<Move>());
    EXPECT_EQ(editor->selectedFeature.get(), step.id);
    EXPECT_TRUE(editor->selection->empty());
    EXPECT_FALSE(editor->command.get());
}

// A selected edge does not count as a face, so the command opens and waits.
TEST(LayOnFace, WithoutAFaceTheCommandWaitsForOne) {
    auto r = ExtrudedRectangle::make();
    CommandHarness h;
    auto editor = h.open(r.project);
    editor->selection = Selection{Pick::edge(r.extrude, 0)};
    startLayOnFace(*editor);
    ASSERT_TRUE(editor->command.get());
    EXPECT_EQ(editor->command.get()->kind, Kind::layOnFace);

    // A face index the body does not have is refused with a message: the command stays open for
    // another pick and the project is untouched. The valid index 0 below then commits and closes
    // it.
    layOnFace(*editor, r.extrude, 99);
    EXPECT_EQ(editor->message.get(), "That face is gone.");
    EXPECT_TRUE(editor->command.get());
    EXPECT_EQ(editor->project.get(), r.project);

    layOnFace(*editor, r.extrude, 0);
    EXPECT_FALSE(editor->command.get());
    EXPECT_EQ(editor->project->features.back().name, "Lay on Face 1");
}

// Three boxes standing apart; the first can be put where the arrangement places it.
struct ThreeBoxes {
    Project project;
    UUID a, b, c;
    ThreeBoxes(Vec2 firstAt = {}) {
        a = project.append(primitiveOf({Primitive::Kind::Box{{20, 20, 10}}}, firstAt));
        b = project.append(primitiveOf({Primitive::Kind::Box{{30, 10, 5}}}, {100, 0}));
        c = project.append(primitiveOf({Primitive::Kind::Box{{10, 10, 10}}}, {-100, 50}));
    }
};

std::vector<std::string> names(const Project& project) {
    std::vector<std::string> out;
    for (const Feature& f : project.features) out.push_back(f.name);
    return out;
}

// One box has to stand in its final place beforehand. So the offsets are worked out first with
// that box at the origin, and the boxes are then built again with the first one at its own offset.
TEST(ArrangeOnBed, MovesEveryBodyNotInPlaceInOneUndoStep) {
    // Where the arrangement puts the first box.
    Vec3 firstOffset;
    {
        const ThreeBoxes boxes;
        CommandHarness h;
        auto editor = h.open(boxes.project);
        std::vector<PrintTools::BodyBox> items;
        for (const BodyResult& body : editor->result->bodies)
            items.push_back({body.id, body.shape->bounds().min, body.shape->bounds().max});
        const auto offsets = PrintTools::arrange(items, PrinterProfile::all().front().bed, 5);
        ASSERT_TRUE(offsets);
        firstOffset = offsets->at(boxes.a);
        // ThreeBoxes takes a position in x and y only, so an offset in z would be lost when the
        // boxes are built again.
        ASSERT_EQ(firstOffset.z, 0);
    }
    const ThreeBoxes boxes({firstOffset.x, firstOffset.y});
    CommandHarness h;
    auto editor = h.open(boxes.project);
    int changes = 0;
    // Two Move steps are appended, but they must reach onChange as a single change, so that one
    // undo takes both back.
    editor->onChange = [&](const Project&, MergeKey) { ++changes; };
    arrangeOnBed(*editor, 5);
    EXPECT_EQ(names(editor->project), (std::vector<std::string>{"Box 1", "Box 2", "Box 3", "Arrange 1", "Arrange 2"}));
    EXPECT_EQ(editor->project->features[3].operation.get<Move>().bodies, std::vector{boxes.b});
    EXPECT_EQ(editor->project->features[4].operation.get<Move>().bodies, std::vector{boxes.c});
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(editor->showBed.get());
}

// A body without an entry in the project's bodies counts as visible, so b is moved although its
// entry was erased.
TEST(ArrangeOnBed, HiddenBodiesStayOutAndBodiesWithoutInformationTakePart) {
    ThreeBoxes boxes;
    boxes.project.bodies.at(boxes.a).hidden = true;
    boxes.project.bodies.erase(boxes.b);
    CommandHarness h;
    auto editor = h.open(boxes.project);
    arrangeOnBed(*editor, 5);
    std::vector<UUID> moved;
    for (const Feature& f : editor->project->features)
        if (f.operation.is<Move>()) moved.push_back(f.operation.get<Move>().bodies.at(0));
    EXPECT_EQ(moved, (std::vector{boxes.b, boxes.c}));
}

TEST(ArrangeOnBed, OnlyHiddenBodiesDoNothing) {
    ThreeBoxes boxes;
    for (auto& [id, info] : boxes.project.bodies) info.hidden = true;
    CommandHarness h;
    auto editor = h.open(boxes.project);
    arrangeOnBed(*editor, 5);
    EXPECT_EQ(editor->project.get(), boxes.project);
    EXPECT_FALSE(editor->showBed.get());
    EXPECT_EQ(editor->message.get(), std::nullopt);
}

// Two boxes 150 mm wide need at least 300 mm side by side in either direction, and the bed has
// 180.
TEST(ArrangeOnBed, BodiesThatDoNotFitOnlySaySo) {
    Project project;
    project.append(primitiveOf({Primitive::Kind::Box{{150, 150, 10}}}));
    project.append(primitiveOf({Primitive::Kind::Box{{150, 150, 10}}}, {200, 0}));
    CommandHarness h;
    auto editor = h.open(project);
    editor->setPrintSettings(PrintSettings{0.4, 0.2, "prusa-mini", 10});
    arrangeOnBed(*editor, 5);
    EXPECT_EQ(editor->message.get(), "These bodies do not fit on the Prusa MINI's bed together (180 × 180 mm).");
    EXPECT_EQ(editor->project.get(), project);
    EXPECT_FALSE(editor->showBed.get());
}

TEST(ArrangeOnBed, TheBedShowsAlsoWhenNothingMoves) {
    ThreeBoxes boxes;
    CommandHarness h;
    auto editor = h.open(boxes.project);
    arrangeOnBed(*editor, 5);
    // The second call has to start from the moved bodies, so their regeneration is finished first.
    h.finishRegeneration();
    // Switched off by hand, so that the check at the end can only pass through the second call.
    editor->showBed = false;
    const Project arranged = editor->project;
    arrangeOnBed(*editor, 5);
    EXPECT_EQ(editor->project.get(), arranged);
    EXPECT_TRUE(editor->showBed.get());
}

} // namespace
} // namespace Quarvel
