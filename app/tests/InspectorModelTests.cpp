// What the inspector shows for the open command, the selected step and the picks.
#include <gtest/gtest.h>

#include "app/commands/CommandHooks.h"
#include "app/panels/InspectorModel.h"
#include "app/tests/EditorFixtures.h"

namespace Quarvel {
namespace {

using TolvaCore::StandardPlane;

// Each test sets the editor's state directly and then asks for a new model; a model taken earlier
// does not follow later changes.
struct InspectorTest : ::testing::Test {
    Fixtures::Harness harness;
    Fixtures::ExtrudedRectangle r = Fixtures::ExtrudedRectangle::make();
    std::shared_ptr<Editor> editor = harness.make(r.project);
};

TEST_F(InspectorTest, WithNothingChosenItInvitesToStartAndInSketchModeShowsNothing) {
    EXPECT_EQ(inspectorModel(*editor).notice, (InspectorNotice{std::string(startInvitation), ""}));
    editor->selectedFeature = UUID::random();
    // The random id names no step, so it counts as no selection and the invitation stays.
    EXPECT_EQ(inspectorModel(*editor).feature, std::nullopt);
    EXPECT_TRUE(inspectorModel(*editor).notice);
    editor->mode = EditorMode::sketch(r.sketch);
    editor->selection = Selection{Pick::originPlane(StandardPlane::xy)};
    const InspectorModel sketching = inspectorModel(*editor);
    EXPECT_FALSE(sketching.notice);
    // The origin plane is still picked in the editor, but sketch mode keeps it out of the model.
    EXPECT_TRUE(sketching.selection.empty());
}

TEST_F(InspectorTest, AnOpenCommandReplacesTheStepButNotTheSelection) {
    editor->selectedFeature = r.extrude;
    EXPECT_EQ(inspectorModel(*editor).feature, r.extrude);
    editor->selection = Selection{Pick::face(r.extrude, 0)};
    Command command;
    command.kind = Command::Kind::extrude;
    editor->command = command;
    const InspectorModel open = inspectorModel(*editor);
    // selectedFeature is still set; the open command alone hides the step.
    EXPECT_EQ(open.feature, std::nullopt);
    EXPECT_EQ(open.notice->symbol, "cube");
    EXPECT_NE(open.notice->text.find(" is open. Finish it with OK or Cancel."), std::string::npos);
    // Faces are counted from 0 in the pick and from 1 in the text, so face 0 reads "face 1".
    EXPECT_EQ(open.selection, (std::vector<std::string>{"Body 1 \u00b7 face 1"}));
    command.kind = Command::Kind::sketch;
    // The editor holds its own copy of the command, so the changed kind has to be assigned again.
    editor->command = command;
    EXPECT_EQ(inspectorModel(*editor).notice->symbol, "pencil.and.outline");
}

TEST_F(InspectorTest, OnlyAPlanePickedFirstOffersASketch) {
    editor->selection = Selection{Pick::originPlane(StandardPlane::xy)};
    EXPECT_EQ(inspectorModel(*editor).selection, (std::vector<std::string>{"XY plane"}));
    EXPECT_TRUE(inspectorModel(*editor).offersSketch);
    editor->selection = Selection{Pick::edge(r.extrude, 4), Pick::originPlane(StandardPlane::yz)};
    EXPECT_EQ(inspectorModel(*editor).selection, (std::vector<std::string>{"Body 1 \u00b7 edge 5", "YZ plane"}));
    // A plane is among the picks, but the edge comes first, so no sketch is offered.
    EXPECT_FALSE(inspectorModel(*editor).offersSketch);
}

TEST_F(InspectorTest, ThePartLibrarySectionFollowsTheSelectionButNotAnOpenCommand) {
    // The hooks are shared beyond this test, and the replacement below captures a local by
    // reference, so the saved hook must be put back before the test ends.
    const auto saved = commandHooks().libraryInstanceForSelection;
    TolvaCore::LibraryInstance instance;
    instance.title = "Hinge";
    commandHooks().libraryInstanceForSelection = [&](const Editor&) { return std::optional(instance); };
    EXPECT_EQ(inspectorModel(*editor).library, instance);
    editor->command = Command{};
    // The hook would still return the instance; even a default command is enough to hide it.
    EXPECT_EQ(inspectorModel(*editor).library, std::nullopt);
    commandHooks().libraryInstanceForSelection = saved;
}

} // namespace
} // namespace Quarvel
