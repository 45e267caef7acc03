// The browser's rows and the edits behind them, on an editor with a hand-made result.
#include <gtest/gtest.h>

#include "app/panels/BrowserModel.h"
#include "app/tests/EditorFixtures.h"
#include "core/model/PlaceCopies.h"

namespace Quarvel {
namespace {

using TolvaCore::StandardPlane;

// The result is set by hand and not regenerated: it holds one body with nothing but an id, which
// is all these rows need. The members depend on their order, since `editor` is made from `harness`
// and `r`. Removing the body entries lets the tests see which edit creates one.
struct BrowserTest : ::testing::Test {
    Fixtures::Harness harness;
    Fixtures::ExtrudedRectangle r = Fixtures::ExtrudedRectangle::make();
    std::shared_ptr<Editor> editor = harness.make(unlisted(r.project));

    // The project without body entries: its body reads as "Body".
    static Project unlisted(Project project) {
        project.bodies.clear();
        return project;
    }

    void SetUp() override {
        TolvaCore::RegenResult result;
        result.bodies.push_back({r.extrude});
        editor->result = result;
    }
    // Builds the model anew on each call, so it shows the edits made so far. It throws when the
    // result has no body.
    const BodyRowModel body() { return browserModel(*editor).bodies.at(0); }
    // Runs the first entry with this title and returns; FAIL is reached only when none matches.
    // FAIL leaves this helper but not the test that called it.
    static void choose(const std::vector<MenuEntry>& menu, const std::string& title) {
        for (const MenuEntry& entry : menu)
            if (entry.title == title) return entry.act();
        FAIL() << "no entry " << title;
    }
};

// The sketch is listed although the extrude uses it, and the three planes do not depend on the
// result at all.
TEST_F(BrowserTest, WithoutBodiesOnlyTheOtherSectionsShow) {
    editor->result = TolvaCore::RegenResult{};
    const BrowserModel model = browserModel(*editor);
    EXPECT_TRUE(model.bodies.empty());
    EXPECT_EQ(model.sketches.size(), 1u);
    EXPECT_EQ(model.origins.size(), 3u);
    EXPECT_EQ(model.origins[2].title, "YZ Plane");
    EXPECT_EQ(model.origins[0].help, "Click to select, double-click to sketch on the XY plane");
}

// Without an entry the row shows default values. The first edit writes those same values into a
// new entry along with the change, so the body looks no different apart from being hidden.
// Filament 1 is shown, but is stored as nothing.
TEST_F(BrowserTest, AnUnlistedBodyReadsAsBodyAndHidingListsIt) {
    EXPECT_EQ(body(), (BodyRowModel{r.extrude, "Body", {0.7f, 0.7f, 0.7f}, false, 1}));
    EXPECT_EQ(filamentMenu(*editor, r.extrude).at(0).symbol, "checkmark");
    toggleBodyHidden(*editor, r.extrude);
    const TolvaCore::BodyInfo& info = editor->project->bodies.at(r.extrude);
    EXPECT_EQ(info, (TolvaCore::BodyInfo{"Body", {0.7f, 0.7f, 0.7f}, true, std::nullopt}));
    EXPECT_EQ(bodyMenu(*editor, r.extrude, {}).at(4).title, "Show");
}

// Slot 1 is what a body has when none is stored, so choosing it clears the value again. The menu
// counts from 0, which puts "Filament 3" at index 2.
TEST_F(BrowserTest, FilamentSlotOneIsStoredAsNone) {
    choose(filamentMenu(*editor, r.extrude), "Filament 3");
    EXPECT_EQ(editor->project->bodies.at(r.extrude).filament, 3);
    EXPECT_EQ(body().filament, 3);
    EXPECT_EQ(filamentMenu(*editor, r.extrude).at(2).symbol, "checkmark");
    choose(filamentMenu(*editor, r.extrude), "Filament 1");
    EXPECT_EQ(editor->project->bodies.at(r.extrude).filament, std::nullopt);
}

// renameBody returns the text the field should show afterwards. Spaces around a name are kept, but
// a name of nothing but spaces and tabs is turned down and the old one comes back. Of the three
// calls only the first changes the project, so onChange runs once.
TEST_F(BrowserTest, NamesAreStoredAsTypedAndBlankNamesRestore) {
    int edits = 0;
    editor->onChange = [&](const Project&, MergeKey) { ++edits; };
    EXPECT_EQ(renameBody(*editor, r.extrude, " Lid "), " Lid ");
    EXPECT_EQ(editor->project->bodies.at(r.extrude).name, " Lid ");
    EXPECT_EQ(renameBody(*editor, r.extrude, "  \t"), " Lid ");
    EXPECT_EQ(renameBody(*editor, r.extrude, " Lid "), " Lid ");
    EXPECT_EQ(edits, 1);
    const auto menu = bodyMenu(*editor, r.extrude, {});
    EXPECT_EQ(menu.at(0).title, "Export \u201c Lid \u201d\u2026");
    menu.at(0).act();
    EXPECT_EQ(editor->exportRequest.get(), TolvaCore::Exporter::Preset::one(r.extrude));
}

// A name is cut after 23 characters and an ellipsis is added: "Long" and 19 of the letters remain.
// The million letters here show that the cut applies to what is shown and returned, while the
// project keeps the full text.
TEST_F(BrowserTest, LongNamesAreShownCutShortAndStoredWhole) {
    const std::string name = "Long" + std::string(1 << 20, 'a'), shown = "Long" + std::string(19, 'a') + "\u2026";
    editor->updateProject([&](Project& p) { p.update(r.sketch, [&](auto& f) { f.name = name; }); });
    EXPECT_EQ(renameBody(*editor, r.extrude, name), shown);
    const BrowserModel model = browserModel(*editor);
    EXPECT_EQ(model.bodies.at(0).name, shown);
    EXPECT_EQ(model.sketches.at(0).name, shown);
    EXPECT_EQ(editor->project->bodies.at(r.extrude).name, name);
    EXPECT_EQ(editor->project->features.at(0).name, name);
}

TEST_F(BrowserTest, HideAllHidesEverySketchAndTurnsIntoShowAll) {
    const UUID second = UUID::random();
    editor->updateProject([&](Project& p) {
        p.features.push_back(
            {second, "Sketch 2", false, TolvaCore::Sketch{TolvaCore::PlaneRef::standard(StandardPlane::xz), {}}});
    });
    // The extrude uses the first sketch, so only the second shows.
    EXPECT_EQ(browserModel(*editor).sketchesButton, "Hide All");
    // Hiding writes an entry for each sketch, also for the first, which was already out of sight
    // because the extrude uses it.
    toggleAllSketches(*editor);
    EXPECT_EQ(editor->project->sketchVisibility, (std::map<UUID, bool>{{r.sketch, false}, {second, false}}));
    EXPECT_EQ(browserModel(*editor).sketchesButton, "Show All");
    // With no sketches left the button has no title, whatever visibility entries remain.
    editor->updateProject([&](Project& p) { p.features.clear(); });
    EXPECT_EQ(browserModel(*editor).sketchesButton, "");
}

// Deleting is refused with a message as long as steps refer to the object.
TEST_F(BrowserTest, APlacedSmartObjectIsNotDeleted) {
    const UUID object = UUID::random();
    editor->updateProject([&](Project& p) {
        p.smartObjects = std::vector<TolvaCore::SmartObject>{{object, "Peg", "box(1, 1, 1)"}};
        TolvaCore::PlaceCopies copies;
        copies.object = object;
        p.append(copies);
        p.append(copies);
    });
    EXPECT_EQ(browserModel(*editor).smartObjects.at(0).placements, 2u);
    choose(smartObjectMenu(*editor, object), "Delete");
    EXPECT_EQ(editor->message.get(), "Its copies are still placed. Delete their Place Copies steps first.");
    EXPECT_EQ(editor->project->smartObjects->size(), 1u);
    // Drops the two Place Copies steps at the end and leaves the sketch and the extrude, so
    // nothing refers to the object now.
    editor->updateProject([&](Project& p) { p.features.resize(2); });
    choose(smartObjectMenu(*editor, object), "Delete");
    EXPECT_TRUE(editor->project->smartObjects->empty());
}

// The face goes too, although only the plane was clicked. A click on a plane that is not selected
// then selects it.
TEST_F(BrowserTest, ClickingASelectedPlaneEmptiesTheWholeSelection) {
    editor->selection = Selection{Pick::face(r.extrude, 0), Pick::originPlane(StandardPlane::xy)};
    EXPECT_TRUE(browserModel(*editor).origins[0].selected);
    clickOrigin(*editor, StandardPlane::xy);
    EXPECT_TRUE(editor->selection->empty());
    clickOrigin(*editor, StandardPlane::xz);
    EXPECT_EQ(editor->selection.get(), Selection{Pick::originPlane(StandardPlane::xz)});
}

// Leaving a row clears the hover only if it still belongs to that row's plane. So it does not
// matter if the pointer enters one row before the other hears that it has left.
TEST_F(BrowserTest, HoverLeavesAnotherPlanesHoverAlone) {
    hoverOrigin(*editor, StandardPlane::yz, true);
    EXPECT_EQ(editor->hover.get(), Pick::originPlane(StandardPlane::yz));
    hoverOrigin(*editor, StandardPlane::xy, false);
    EXPECT_EQ(editor->hover.get(), Pick::originPlane(StandardPlane::yz));
    hoverOrigin(*editor, StandardPlane::yz, false);
    EXPECT_EQ(editor->hover.get(), std::nullopt);
}

} // namespace
} // namespace Quarvel
