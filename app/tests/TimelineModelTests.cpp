// The timeline bar's chips, marker and chip menus, on an editor with a hand-made result.
#include <gtest/gtest.h>

#include "app/panels/TimelineModel.h"
#include "app/tests/EditorFixtures.h"

namespace Quarvel {
namespace {

using TolvaCore::FeatureStatus;

// Three features in timeline order: a is a sketch, b its extrude and c an empty sketch on the xz
// plane, so their chips have the indices 0, 1 and 2.
struct TimelineTest : ::testing::Test {
    Fixtures::Harness harness;
    std::shared_ptr<Editor> editor;
    UUID a, b, c;

    void SetUp() override {
        auto r = Fixtures::ExtrudedRectangle::make();
        a = r.sketch;
        b = r.extrude;
        c = r.project.append(TolvaCore::Sketch{TolvaCore::PlaneRef::standard(TolvaCore::StandardPlane::xz), {}});
        editor = harness.make(r.project);
    }
    // Separators are entries too and appear as empty titles, so they count in the indices the
    // tests use.
    std::vector<std::string> titles(const UUID& feature) {
        std::vector<std::string> out;
        for (const MenuEntry& entry : chipMenu(*editor, feature)) out.push_back(entry.title);
        return out;
    }
    // Builds the menu afresh and runs the entry with this title. It returns nothing because FAIL
    // can only be used in a void function.
    void choose(const UUID& feature, const std::string& title) {
        for (const MenuEntry& entry : chipMenu(*editor, feature))
            if (entry.title == title) return entry.act();
        FAIL() << "no entry " << title;
    }
    std::vector<bool> faded() {
        std::vector<bool> out;
        for (const TimelineChip& chip : timelineBar(*editor).chips) out.push_back(chip.rolledBack);
        return out;
    }
};

TEST_F(TimelineTest, AnEmptyTimelineShowsTheMarkerOnly) {
    const auto empty = harness.make();
    const TimelineBarModel bar = timelineBar(*empty);
    EXPECT_TRUE(bar.chips.empty());
    EXPECT_EQ(bar.marker, 0u);
}

TEST_F(TimelineTest, ALongNameIsShownCutShortAndStoredWhole) {
    const std::string name = "Long" + std::string(1 << 20, 'a');
    editor->updateProject([&](Project& p) { p.update(b, [&](auto& f) { f.name = name; }); });
    const TimelineChip chip = timelineBar(*editor).chips.at(1);
    // The name is cut after 23 characters, 4 from "Long" and 19 more, and then gets the ellipsis.
    // The help text is cut the same way.
    EXPECT_EQ(chip.name, "Long" + std::string(19, 'a') + "\u2026");
    EXPECT_EQ(chip.help, chip.name);
    EXPECT_EQ(editor->project->features.at(1).name, name);
}

TEST_F(TimelineTest, RollingBackFadesTheLaterChipsAndMovesTheMarker) {
    // The marker is the number of chips before it, so 3 puts it after the last one.
    EXPECT_EQ(timelineBar(*editor).marker, 3u);
    EXPECT_EQ(titles(a), (std::vector<std::string>{"Edit Sketch", "Suppress", "Roll Back to Here", "", "Delete"}));
    choose(a, "Roll Back to Here");
    // The rollback is the number of features kept, so rolling back to the first stores 1 and fades
    // the other two.
    EXPECT_EQ(editor->project->rollback, 1);
    EXPECT_EQ(timelineBar(*editor).marker, 1u);
    EXPECT_EQ(faded(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(titles(b).at(0), "Edit Feature");
    EXPECT_EQ(titles(b).at(3), "Roll Forward to End");
    choose(c, "Roll Back to Here");
    // Rolling back to the last feature keeps everything, which is stored as no rollback rather
    // than as 3.
    EXPECT_EQ(editor->project->rollback, std::nullopt);
    EXPECT_EQ(faded(), (std::vector<bool>{false, false, false}));
}

TEST_F(TimelineTest, ARollbackAtOrPastTheEndDrawsTheMarkerAtTheEnd) {
    // 3 is just past the last index, 7 is far beyond it and -1 is below the range; each is drawn
    // as if nothing were rolled back.
    for (const int rollback : {3, 7, -1}) {
        editor->updateProject([&](Project& p) { p.rollback = rollback; });
        EXPECT_EQ(timelineBar(*editor).marker, 3u) << rollback;
        EXPECT_EQ(faded(), (std::vector<bool>{false, false, false})) << rollback;
    }
}

TEST_F(TimelineTest, ChipsTakeTheirColourFromTheStatusBeforeTheSelection) {
    TolvaCore::RegenResult result;
    result.status[a] = FeatureStatus{FeatureStatus::Failed{"The profile is open."}};
    result.status[c] = FeatureStatus{FeatureStatus::Warning{"Nothing to show."}};
    editor->result = result;
    // The failed feature is also the selected one, so the failure colour has to win over the
    // selection's.
    editor->selectedFeature = a;
    auto chips = timelineBar(*editor).chips;
    EXPECT_EQ(chips[0].tone, TimelineChip::Tone::failure);
    EXPECT_EQ(chips[0].help, "The profile is open.");
    EXPECT_TRUE(chips[0].selected);
    EXPECT_EQ(chips[1].tone, TimelineChip::Tone::secondary);
    // Without a status message the help text falls back to the name.
    EXPECT_EQ(chips[1].help, chips[1].name);
    EXPECT_EQ(chips[2].tone, TimelineChip::Tone::warning);
    selectChip(*editor, b);
    // The accent appears here because b is selected and has no status of its own.
    EXPECT_EQ(timelineBar(*editor).chips[1].tone, TimelineChip::Tone::accent);
}

TEST_F(TimelineTest, SuppressingStrikesTheChipThroughAndOffersUnsuppress) {
    choose(b, "Suppress");
    EXPECT_TRUE(timelineBar(*editor).chips[1].suppressed);
    // The same entry changes its title with the state, so the way back is offered in the same
    // place.
    EXPECT_EQ(titles(b).at(1), "Unsuppress");
    choose(b, "Unsuppress");
    EXPECT_FALSE((*editor->project)[b]->suppressed);
}

} // namespace
} // namespace Quarvel
