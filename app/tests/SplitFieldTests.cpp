// The rows of a split along curves on a real editor with the split tool's hooks: locks, gaps,
// placement, the curves' text and the summary of the locks the last build placed.
#include <gtest/gtest.h>

#include "app/features/SplitCommand.h"
#include "app/fieldviews/FieldViews.h"
#include "app/fieldviews/SplitFields.h"
#include "app/tests/CommandFixtures.h"
#include "app/tests/FieldViewFixtures.h"
#include "app/tests/SplitFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
using Lock = Split::Lock;

// Builds the rows from the command as it is now. Rows taken earlier keep their old titles and
// values, so a test asks again after a change.
std::vector<PanelRow> rowsOf(SplitView& s) { return *fieldViewRows(s.editor(), *s.editor().command.get()); }
// Goes through the row's own setter, as typing in the panel would, so its limits apply.
void type(SplitView& s, const std::string& title, double typed) {
    rowOf<ValueRow>(rowsOf(s), "value:" + title).set(typed);
}

TEST(SplitFields, TypedGapsAndSpacingsAreKeptInRange) {
    SplitView s;
    type(s, "Clearance", -0.2);
    // The clearance is held between 0 and 1: -0.2 is stored as 0 and 1.5 as 1.
    EXPECT_EQ(s.split().clearance, 0);
    type(s, "Clearance", 1.5);
    EXPECT_EQ(s.split().clearance, 1);
    type(s, "Size", 10);
    type(s, "Every", 5);
    // With a size of 10, the typed spacing of 5 is raised to 20.
    EXPECT_EQ(s.split().placement, Split::Placement::spacing(20));
    rowOf<PickerRow>(rowsOf(s), "picker:Placement").choose(1);
    EXPECT_EQ(s.split().placement, Split::Placement::count(1));
    // Counts are rounded to whole numbers and held between 0 and 20, so 2.5 becomes 3, -3 becomes
    // 0 and 40 becomes 20.
    const std::pair<double, int> counts[] = {{2.5, 3}, {-3, 0}, {40, 20}};
    for (const auto& [typed, stored] : counts) {
        type(s, "Per edge", typed);
        EXPECT_EQ(s.split().placement, Split::Placement::count(stored)) << typed;
    }
    rowOf<PickerRow>(rowsOf(s), "picker:Placement").choose(0);
    // Going back to spacing starts at 40; the 20 stored before the switch to a count is not
    // remembered.
    EXPECT_EQ(s.split().placement, Split::Placement::spacing(40));
    const auto rows = rowsOf(s);
    EXPECT_EQ(std::ranges::find(rows, "value:Min. wall", &PanelRow::key)->group, "group:More");
}

TEST(SplitFields, WithoutLocksOnlyTheGapRemains) {
    SplitView s(Lock::none);
    const auto rows = rowsOf(s);
    for (const std::string key : {"value:Size", "picker:Placement", "group:More", "note:locks"})
        EXPECT_FALSE(hasRow(rows, key)) << key;
    // The row's key stays the same while its title follows the lock, so it is looked up by key.
    EXPECT_EQ(rowOf<ToggleRow>(rows, "toggle:Whole cut").title, "Gap along the whole cut");
    rowOf<ToggleRow>(rows, "toggle:Whole cut").set(true);
    // The toggle shows the opposite of the stored flag: on for the whole cut means not on the
    // locks only.
    EXPECT_FALSE(s.split().clearanceOnLocksOnly);
    // These rows were built before the toggle was set, yet their setters still act on the current
    // draft.
    rowOf<PickerRow>(rows, "picker:Lock").choose(2);
    EXPECT_EQ(s.split().lock, Lock::dovetail);
    EXPECT_EQ(rowOf<ToggleRow>(rowsOf(s), "toggle:Whole cut").title, "Clearance on the whole cut");
}

TEST(SplitFields, AFitHidesTheClearanceAndItsPresetsLightTheMatchingOne) {
    SplitView s;
    EXPECT_EQ(rowOf<ButtonRow>(rowsOf(s), "button:Normal").symbol, "checkmark"); // 0.15
    rowOf<ButtonRow>(rowsOf(s), "button:Loose").press();
    EXPECT_EQ(s.split().clearance, 0.25);
    // 0.2 lies between Normal at 0.15 and Loose at 0.25. A preset is marked only when it matches
    // the clearance, so none is.
    type(s, "Clearance", 0.2);
    for (const std::string key : {"button:Tight", "button:Normal", "button:Loose"})
        EXPECT_EQ(rowOf<ButtonRow>(rowsOf(s), key).symbol, "") << key;
    const auto fit = rowOf<PickerRow>(rowsOf(s), "picker:Fit");
    fit.choose(4);
    EXPECT_TRUE(s.split().fit);
    EXPECT_FALSE(hasRow(rowsOf(s), "value:Clearance"));
    EXPECT_FALSE(hasRow(rowsOf(s), "button:Tight"));
    rowOf<PickerRow>(rowsOf(s), "picker:Fit").choose(0);
    EXPECT_EQ(s.split().fit, std::nullopt);
    // The fit only hid the clearance: the 0.2 typed before is still there once the fit is gone.
    EXPECT_EQ(rowOf<ValueRow>(rowsOf(s), "value:Clearance").value, 0.2);
}

TEST(SplitFields, TheCurvesReadWithTheSketchsNameAndClearingKeepsThemActive) {
    SplitView s;
    // The name is read from the project, so the test does not depend on how sketches are named.
    std::string sketch;
    for (const Feature& f : s.editor().project->features)
        if (f.id == s.sketch) sketch = f.name;
    auto curves = rowOf<SelectionRow>(rowsOf(s), "selection:Curves");
    EXPECT_EQ(curves.value, "2 curves of " + sketch);
    EXPECT_TRUE(curves.active);
    // Leaves an override on the cut, so that clearing the curves can be seen to drop it too. It
    // names its lock by edge and place, which mean nothing without the curves.
    addSplitLock(s.editor(), 0, 0.5);
    ASSERT_FALSE(s.split().overrides.empty());
    curves.clear();
    EXPECT_EQ(s.split().curves, std::nullopt);
    EXPECT_TRUE(s.split().overrides.empty());
    curves = rowOf<SelectionRow>(rowsOf(s), "selection:Curves");
    EXPECT_EQ(curves.value, "None");
    EXPECT_TRUE(curves.cleared);
    // The field stays active, so the next pick fills the curves again.
    EXPECT_TRUE(curves.active);
}

TEST(SplitFields, TheSummaryCountsTheLocksPlacedAndThoseLeftOut) {
    SplitView s;
    // A lock with a problem text counts as left out, one without as placed.
    const auto lock = [](int n, bool problem) {
        SplitLock l = lockAt(n, 0, 0.5, {}, {});
        if (problem) l.problem = "Too close to the edge.";
        return l;
    };
    const std::string hint = ". Click a head to flip it, drag a lock along the cut, click the cut to add one.";
    SplitLayout layout;
    EXPECT_EQ(locksSummary(layout), "No room for locks on this cut.");
    // Locks that were all left out still get a summary; the text about missing room is for a
    // layout with no locks at all.
    layout.locks = {lock(1, true), lock(2, true), lock(3, true)};
    EXPECT_EQ(locksSummary(layout), "0 locks, 3 left out (red)" + hint);
    layout.locks = {lock(1, false)};
    // One lock takes the singular, and the part about locks left out is dropped when there are
    // none.
    EXPECT_EQ(locksSummary(layout), "1 lock" + hint);
    layout.locks = {lock(1, false), lock(2, true)};
    s.show(layout);
    EXPECT_EQ(rowOf<NoteRow>(rowsOf(s), "note:locks").text, "1 lock, 1 left out (red)" + hint);

    // A selected lock shows itself instead, with its problem; removing it brings the summary back.
    s.editor().command.modify([](std::optional<Command>& c) { c->selectedLock = 2; });
    // Lock 2 is the one with a problem, so both its own note and the failure note appear.
    auto rows = rowsOf(s);
    EXPECT_EQ(rowOf<NoteRow>(rows, "note:lock").text, "Lock 2");
    EXPECT_EQ(rowOf<NoteRow>(rows, "note:problem").style, NoteRow::Style::failure);
    EXPECT_FALSE(hasRow(rows, "note:locks"));
    rowOf<ButtonRow>(rows, "button:Remove").press();
    EXPECT_EQ(s.editor().command.get()->selectedLock, std::nullopt);
    // Removing is stored as an override. The layout set by hand still holds both locks, so the
    // summary returns because the selection was cleared.
    EXPECT_EQ(s.split().overrides.size(), 1u);
    EXPECT_TRUE(hasRow(rowsOf(s), "note:locks"));
}

} // namespace
} // namespace Quarvel
