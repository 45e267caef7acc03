/*
 * Follows smart objects from their creation to the Place Copies command that puts them in a
 * project. Most tests open an editor on a project with named objects, call placeCopies to start a
 * draft, change that draft through setters or clicks, and read it back through draftCopies. The
 * draft belongs to the open command, so placeCopies has to come before the setters. The last tests
 * check how planes are described and how objects are edited directly in a project.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "app/commands/CommandClick.h"
#include "app/commands/CommandHooks.h"
#include "app/scripts/PlaceCopiesCommand.h"
#include "app/scripts/ScriptHooks.h"
#include "app/scripts/SmartObjectCommands.h"
#include "app/tests/ViewSetup.h"
#include "core/script/ScriptRunner.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// One parameter, w, and a box sized by it. The tests compare names, ids and placements, so the
// same script serves for each object.
const char* objectScript = "w = 4  # Width\nbox w, w, w on xy at (0, 0)\n";

// Keeps the given order and gives each object a fresh id. Names are stored as they are, so a test
// can set up taken names without the renaming that addSmartObject does.
Project withObjects(const std::vector<std::string>& names) {
    Project p;
    std::vector<SmartObject> objects;
    for (const auto& name : names) objects.push_back({UUID::random(), name, objectScript});
    p.setObjects(objects);
    return p;
}

// Needs an open command whose draft is a PlaceCopies step. The result is a reference, so take a
// copy to compare the draft before and after an edit.
const PlaceCopies& draftCopies(const Editor& editor) {
    return editor.command.get()->draft->operation.get<PlaceCopies>();
}

TEST(SmartObjects, NewNamesAreMadeUnique) {
    struct Case {
        std::vector<std::string> existing;
        std::string name, made;
    };
    // With Hook and Hook 2 taken, the next free number gives Hook 3. When just Hook 2 exists,
    // plain Hook is free and stays as it is.
    const Case cases[] = {
        {{"Hook", "Hook 2"}, "Hook", "Hook 3"}, {{"Hook 2"}, "Hook", "Hook"}, {{}, "Object", "Object"}};
    for (const Case& c : cases) {
        CommandHarness h;
        auto editor = h.open(withObjects(c.existing));
        const UUID id = addSmartObject(*editor, c.name, objectScript);
        ASSERT_TRUE(editor->project->object(id));
        EXPECT_EQ(editor->project->object(id)->name, c.made);
        // A new object goes to the end, which is also where placeCopies looks when it is given no
        // id.
        EXPECT_EQ(editor->project->objects().back().id, id);
    }
}

TEST(SmartObjects, PlaceCopiesStartsOnTheLastObjectOrSaysHowToMakeOne) {
    CommandHarness h;
    auto none = h.open();
    placeCopies(*none, std::nullopt);
    EXPECT_FALSE(none->command.get());
    EXPECT_EQ(none->message.get(),
              "Make a smart object first: from a Library part (Make Smart Object) or from the script panel.");

    auto two = h.open(withObjects({"A", "B"}));
    // No object is named, so the last one, B at index 1, is taken. With nothing selected the draft
    // starts as points that make new bodies, and it has no target.
    placeCopies(*two, std::nullopt);
    ASSERT_TRUE(two->command.get());
    EXPECT_EQ(two->command.get()->kind, Kind::placeCopies);
    EXPECT_EQ(two->command.get()->draft->name, "Place Copies 1");
    const PlaceCopies& copies = draftCopies(*two);
    EXPECT_EQ(copies.object, two->project->objects()[1].id);
    EXPECT_TRUE(copies.placement.is<PlaceCopies::Placement::Points>());
    EXPECT_EQ(copies.mode, ResultMode::newBody);
    EXPECT_FALSE(copies.target);
}

TEST(SmartObjects, SelectedFacesOfOneBodyBecomeASurfacePlacement) {
    CommandHarness h;
    Project project = withObjects({"Peg"});
    const UUID b = UUID::random(), other = UUID::random();
    auto editor = h.open(project);
    // The faces of b make the placement. The edge and the face of the other body are left out, and
    // the faces keep the order of picking, 2, 5, 0, instead of being sorted.
    editor->selection =
        Selection{Pick::face(b, 2), Pick::edge(b, 1), Pick::face(other, 0), Pick::face(b, 5), Pick::face(b, 0)};
    placeCopies(*editor, editor->project->objects()[0].id);
    const PlaceCopies& copies = draftCopies(*editor);
    ASSERT_TRUE(copies.placement.is<PlaceCopies::Placement::Surface>());
    EXPECT_EQ(copies.placement.get<PlaceCopies::Placement::Surface>(),
              (PlaceCopies::Placement::Surface{b, {2, 5, 0}, 10, 3}));
    // Copies placed on a body's faces start out joined to it, so that body becomes the target too.
    EXPECT_EQ(copies.mode, ResultMode::join);
    EXPECT_EQ(copies.target, b);
}

TEST(SmartObjects, DraftSettersChangeOnlyWhatTheyName) {
    CommandHarness h;
    auto editor = h.open(withObjects({"Peg"}));
    placeCopies(*editor, std::nullopt);
    // The first formula is built from the parameter's own value: 20 becomes 20 + d / 10, so d = 50
    // would give 25.
    addBinding(*editor, ScriptParameters::parse("height = 20  # Height\n"));
    EXPECT_EQ(draftCopies(*editor).bindings, (std::vector<PlaceCopies::Binding>{{"height", "20 + d / 10"}}));

    // auto makes a copy here. A reference could change along with the draft, and the comparison
    // below would then pass whatever the setters did.
    const auto before = draftCopies(*editor);
    // The one binding has index 0, so 1 is just past the end, -1 lies before the start and 3 is
    // further out.
    setBindingValue(*editor, 1, "w");
    setBindingFormula(*editor, -1, "1");
    removeBinding(*editor, 3);
    EXPECT_EQ(draftCopies(*editor), before) << "an index that names no binding changes nothing";
    setBindingFormula(*editor, 0, "d");
    EXPECT_EQ(draftCopies(*editor).bindings[0].formula, "d");
    removeBinding(*editor, 0);
    EXPECT_TRUE(draftCopies(*editor).bindings.empty());

    // Kind 1 gives a grid, 0 points and 7 a surface. A switch starts the new placement from its
    // defaults: 3 by 3 copies for the grid, and empty lists for points and faces.
    setPlaceCopiesKind(*editor, 1);
    EXPECT_EQ(draftCopies(*editor).placement.get<PlaceCopies::Placement::Grid>(),
              (PlaceCopies::Placement::Grid{PlaneRef::standard(StandardPlane::xy), 3, 3, {10, 10}}));
    setPlaceCopiesKind(*editor, 0);
    EXPECT_TRUE(draftCopies(*editor).placement.get<PlaceCopies::Placement::Points>().points.empty());
    setPlaceCopiesKind(*editor, 7);
    const auto surface = draftCopies(*editor).placement.get<PlaceCopies::Placement::Surface>();
    EXPECT_TRUE(surface.faces.empty());
    EXPECT_EQ(prompt(*editor->command.get()), "Click the faces to spread the copies over.");
}

TEST(SmartObjects, PointClicksLandOnTheFloorAndTakePointsAway) {
    TopView view(withObjects({"Peg"}));
    Editor& editor = *view.editor;
    placeCopies(editor, std::nullopt);
    view.h.finishRegeneration();
    // One view point covers 0.2102 mm, so 10 mm is 10 / 0.2102, about 47.6 view points to the
    // right of 400.
    pickForPlaceCopies(editor, {400 + 10 / 0.2102, 300}); // 10 mm along +X on the floor
    auto points = draftCopies(editor).placement.get<PlaceCopies::Placement::Points>().points;
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].x, 10, 0.01);
    EXPECT_NEAR(points[0].z, 0, 1e-9);
    // The offset (6, 3) is about 6.7 view points long, under the limit of 10, so the click removes
    // the point instead of adding a second one.
    pickForPlaceCopies(editor, {400 + 10 / 0.2102 + 6, 303}); // within 10 view points of it
    EXPECT_TRUE(draftCopies(editor).placement.get<PlaceCopies::Placement::Points>().points.empty());
}

TEST(SmartObjects, PlanesAreDescribedForThePanel) {
    CommandHarness h;
    auto editor = h.open(ScriptRunner::run("box 1, 1, 1 on xy at (0, 0)\n"));
    // The body made by a feature goes by that feature's id, so the id serves for PlaneRef::face
    // and bodyName.
    const UUID body = editor->project->features[0].id;
    EXPECT_EQ(describePlacement(*editor, PlaneRef::standard(StandardPlane::yz)), "YZ plane");
    EXPECT_EQ(describePlacement(*editor, PlaneRef::standard(StandardPlane::yz, 2.25)), "YZ plane + 2.25 mm");
    EXPECT_EQ(describePlacement(*editor, PlaneRef::standard(StandardPlane::xy, -3)), "XY plane + -3 mm");
    // Face indices start at 0 but are shown from 1, so index 2 reads as face 3.
    EXPECT_EQ(describePlacement(*editor, PlaneRef::face(body, 2)), editor->bodyName(body) + ", face 3");
    // setlocale returns null and leaves the locale unchanged when it is not installed, so skipping
    // needs no reset. The checks above expect a decimal point and have to come before this switch.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "The locale de_DE.UTF-8 is not installed.";
    EXPECT_EQ(describePlacement(*editor, PlaneRef::standard(StandardPlane::yz, 2.25)), "YZ plane + 2,25 mm");
    // The locale belongs to the whole process; without this reset, later tests would run with
    // decimal commas.
    std::setlocale(LC_ALL, "C");
}

TEST(SmartObjects, ProjectEditsKeepTheOthersInOrder) {
    Project p = withObjects({"A", "B", "C"});
    // Kept from before the edits: the id survives the new name, while index 1 holds C once B is
    // removed.
    const UUID b = p.objects()[1].id;
    updateSmartObject(p, b, "Bee", "x");
    EXPECT_EQ(p.objects()[1].name, "Bee");
    // An id that matches no object adds none, as the count of two after the removal shows.
    updateSmartObject(p, UUID::random(), "Nobody", "");
    removeSmartObject(p, b);
    ASSERT_EQ(p.objects().size(), 2u);
    EXPECT_EQ(p.objects()[0].name, "A");
    EXPECT_EQ(p.objects()[1].name, "C");
}

} // namespace
} // namespace Quarvel
