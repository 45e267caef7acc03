/*
 * Drives the library browser, the run-script sheet, the smart object sheet and the thumbnail
 * camera. The browser is a plain value whose rows and messages are read back after its fields are
 * set. The sheet tests open an editor from a CommandHarness and then call finishRegeneration,
 * because a script is still running when the sheet's run returns. They compare the project's
 * features and objects before and after, so a refused action is shown to leave them alone.
 */
#include <gtest/gtest.h>

#include "app/scripts/ScriptSheets.h"
#include "app/scripts/SmartObjectCommands.h"
#include "app/scripts/ThumbnailFraming.h"
#include "app/tests/CommandFixtures.h"
#include "core/script/ScriptRunner.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

LibraryPart userPart(const std::string& name) { return PartLibrary::userPart(name, "box 1, 1, 1 on xy at (0, 0)\n"); }

TEST(LibraryWindow, GroupsListOnlyWhatHasPartsAndCountAllOfThem) {
    LibraryBrowser browser;
    // The size is read from the library rather than written as a number, so adding a built-in part
    // does not break the counts.
    const auto builtIn = PartLibrary::builtIn().size();
    auto rows = browser.groupRows();
    EXPECT_EQ(rows[0].title, "All Parts");
    EXPECT_EQ(rows[0].count, int(builtIn));
    EXPECT_TRUE(rows[0].selected);
    // The group is absent while mine is empty; adding one part below brings it in as the last row.
    EXPECT_TRUE(std::ranges::none_of(rows, [](const auto& r) { return r.title == "My Parts"; }));

    browser.mine = {userPart("Shelf pin")};
    browser.group = LibraryPart::Group::mine;
    browser.query = "zzz";
    rows = browser.groupRows();
    EXPECT_EQ(rows[0].count, int(builtIn + 1)) << "counts ignore the search";
    EXPECT_EQ(rows.back().title, "My Parts");
    EXPECT_EQ(rows.back().symbol, "person.crop.square");
    EXPECT_TRUE(rows.back().selected);
    EXPECT_TRUE(browser.shownParts().empty());
    EXPECT_EQ(browser.emptyMessage(), "No parts match \u201Czzz\u201D.");

    browser.query = "  ";
    EXPECT_EQ(browser.shownParts().size(), 1u) << "spaces match every part";
    // The group stays on mine, so the list is empty with no user parts left, although the query of
    // spaces would match them.
    browser.mine.clear();
    EXPECT_TRUE(browser.shownParts().empty());
    EXPECT_EQ(browser.emptyMessage(), "No parts match \u201C  \u201D.");
    // An empty list has two messages: one quotes the query, spaces included, and the other is for
    // an empty query.
    browser.query.clear();
    EXPECT_EQ(browser.emptyMessage(), "No parts here yet.");
}

// Runs the sheet's script to its end; whether the sheet closes.
bool runToEnd(CommandHarness& h, Editor& editor, RunSheet& sheet) {
    // Stays empty until the run's end arrives, so a callback that does not come reads as false at
    // the return.
    std::optional<bool> closes;
    // runEnded consumes the end and answers whether the sheet closes. The callback captures locals
    // by reference, so the run has to end before this function returns, which finishRegeneration
    // sees to.
    sheet.run(editor, [&](ScriptRunEnd end) { closes = sheet.runEnded(std::move(end)); });
    EXPECT_TRUE(sheet.running);
    h.finishRegeneration();
    EXPECT_FALSE(sheet.running);
    return closes.value_or(false);
}

TEST(RunScriptSheet, ValuesRewriteTheScriptAndAnErrorStaysUntilOneChanges) {
    CommandHarness h;
    auto editor = h.open();
    RunSheet sheet{"Peg", "w = 2  # Width\nbox w, 1, 1 on xy at (0, 0)\nwobble\n"};
    EXPECT_FALSE(RunSheet::offersAdding(*editor)) << "an empty project hides Add and Replace";
    EXPECT_FALSE(runToEnd(h, *editor, sheet));
    ASSERT_TRUE(sheet.error);
    EXPECT_EQ(sheet.error->line, 3);
    EXPECT_TRUE(editor->project->features.empty());
    sheet.source = "w = 2  # Width\nbox w, 1, 1 on xy at (0, 0)\n";
    EXPECT_TRUE(sheet.error) << "only a value change clears it";
    // Rewrites the first line of source from w = 2 to w = 5; the next run uses that text.
    sheet.setValue("w", 5);
    EXPECT_FALSE(sheet.error);
    EXPECT_TRUE(sheet.source.starts_with("w = 5"));
    EXPECT_TRUE(runToEnd(h, *editor, sheet));
    EXPECT_EQ(editor->project->features.size(), 1u);

    // With steps the script goes at the end, or replaces them.
    EXPECT_TRUE(RunSheet::offersAdding(*editor));
    // adding is on unless changed, so the second box is appended and 1 feature becomes 2.
    EXPECT_TRUE(runToEnd(h, *editor, sheet));
    EXPECT_EQ(editor->project->features.size(), 2u);
    sheet.adding = false;
    EXPECT_EQ(sheet.addingNote(), "The timeline becomes the script's steps. Ctrl+Z brings the project back.");
    // With adding off, the two features give way to the script's single box.
    EXPECT_TRUE(runToEnd(h, *editor, sheet));
    EXPECT_EQ(editor->project->features.size(), 1u);
}

// Cancel drops the sheet's run: the project stays as it was and the sheet is told, without an error.
TEST(RunScriptSheet, AStoppedRunChangesNothing) {
    CommandHarness h;
    auto editor = h.open();
    RunSheet sheet{"Peg", "box 1, 1, 1 on xy at (0, 0)\n"};
    std::optional<bool> closes;
    sheet.run(*editor, [&](ScriptRunEnd end) { closes = sheet.runEnded(std::move(end)); });
    // Stopping calls the end callback at once, before regeneration. Comparing the optional with
    // false also proves that the call came, since an empty optional does not equal false.
    editor->stopScriptRun();
    EXPECT_EQ(closes, false);
    EXPECT_FALSE(sheet.running);
    EXPECT_FALSE(sheet.error);
    h.finishRegeneration();
    EXPECT_TRUE(editor->project->features.empty());
}

TEST(SmartObjectEditor, SavesCheckedScriptsAndRefusesToDeletePlacedObjects) {
    CommandHarness h;
    auto editor = h.open();
    const UUID id = addSmartObject(*editor, "Peg", "box 1, 1, 1 on xy at (0, 0)\n");
    SmartObjectSheet sheet = SmartObjectSheet::load(*editor, id);
    EXPECT_EQ(sheet.name, "Peg");
    EXPECT_EQ(sheet.placementsText(*editor), "0 placements");

    sheet.name.clear();
    sheet.source = "box 1, 1, 1 on xy at (0, 0)\n\nwobble\n";
    EXPECT_FALSE(sheet.save(*editor));
    ASSERT_TRUE(sheet.error);
    EXPECT_TRUE(sheet.error->starts_with("Line 3: ")) << *sheet.error;
    EXPECT_EQ(editor->project->object(id)->name, "Peg");
    // With a valid script the save goes through, and the name left empty is stored as Object.
    sheet.source = "box 2, 2, 2 on xy at (0, 0)\n";
    EXPECT_TRUE(sheet.save(*editor));
    EXPECT_EQ(editor->project->object(id)->name, "Object");

    // One Points placement is enough to block removal; the object can go once that step is
    // deleted.
    editor->updateProject([&](Project& p) {
        p.append(PlaceCopies::make(id, {PlaceCopies::Placement::Points{{{0, 0, 0}}}}));
    });
    EXPECT_EQ(sheet.placementsText(*editor), "1 placement");
    EXPECT_FALSE(sheet.remove(*editor));
    EXPECT_EQ(sheet.error, "Its copies are still placed. Delete their Place Copies steps first.");
    EXPECT_EQ(editor->message.get(), sheet.error);
    editor->deleteFeature(editor->project->features[0].id);
    EXPECT_TRUE(sheet.remove(*editor));
    EXPECT_FALSE(editor->project->object(id));
}

TEST(LibraryThumbnails, TheCameraFramesTheBoxFromTheDefaultDirection) {
    const Camera camera = thumbnailCamera({0, 0, 0}, {20, 20, 10}, 1.6);
    EXPECT_EQ(camera.target, (Vec3{10, 10, 5}));
    // The box's diagonal is 30, from 400 + 400 + 100 = 900. Scaled in proportion, the speck below
    // would put the camera about 0.02 away, so a lower limit on the distance has to step in.
    EXPECT_NEAR(camera.distance, 47.8424, 1e-4);
    EXPECT_EQ(camera.rotation, Camera::defaultRotation());
    EXPECT_FALSE(camera.orthographic);
    // A flat speck is still seen from a distance.
    EXPECT_GT(thumbnailCamera({0, 0, 0}, {0.01, 0.01, 0}, 1.6).distance, 3.29);
}

} // namespace
} // namespace Quarvel
