// The fit panel's table, offset and Fit test, and the fit row of the commands that take a fit.
#include <gtest/gtest.h>

#include "app/commands/CommandHooks.h"
#include "app/panels/FitPanelModel.h"
#include "app/panels/FitRow.h"
#include "app/tests/EditorFixtures.h"
#include "core/print/PrinterProfile.h"

namespace Quarvel {
namespace {

using TolvaCore::Fit;

// `editor` is made by `harness`, so the harness must stay declared first. Googletest builds a new
// fixture for each test, so an offset set in one doesn't reach another.
struct FitPanelTest : ::testing::Test {
    Fixtures::Harness harness;
    std::shared_ptr<Editor> editor = harness.make();

    // Builds the model anew on each call, so the texts reflect the offset at that moment.
    std::vector<std::string> gaps() const {
        std::vector<std::string> shown;
        for (const FitGapRow& row : fitPanelModel(*editor).gaps) shown.push_back(row.gap);
        return shown;
    }
};

TEST_F(FitPanelTest, GapsFollowTheOffsetAndNeverGoBelowZero) {
    EXPECT_EQ(gaps(), (std::vector<std::string>{"0 mm", "0.1 mm", "0.15 mm", "0.2 mm", "0.3 mm", "0.4 mm"}));
    EXPECT_EQ(fitPanelModel(*editor).offset, 0);
    EXPECT_EQ(fitPanelModel(*editor).gaps[5], (FitGapRow{"Print-in-place", "0.4 mm", "Printed together, still moves"}));
    // The offset is added to each gap and the sum stops at zero: 0.15 - 0.2 shows 0 mm, while 0.3
    // - 0.2 shows 0.1 mm. The offset itself keeps its sign.
    editor->setFitOffset(-0.2);
    EXPECT_EQ(gaps(), (std::vector<std::string>{"0 mm", "0 mm", "0 mm", "0 mm", "0.1 mm", "0.2 mm"}));
    EXPECT_EQ(fitPanelModel(*editor).offset, -0.2);
}

TEST_F(FitPanelTest, TheNoteNamesThePrinterOfThePrintSettings) {
    // The name is looked up from the current settings, so the test doesn't depend on which printer
    // is the default.
    const std::string name = TolvaCore::PrinterProfile::named(editor->printSettings()->printer).name;
    EXPECT_EQ(fitPanelModel(*editor).note, "How much holes come out too small on " + name +
                                               ", on each side. It is added to every fit in this project; new "
                                               "projects start with it.");
}

TEST(FitTest, TheFirstHoleAPegSlidesIntoGivesTheOffset) {
    struct Case {
        FitTest test;
        double gap, offset;
        std::string result;
    };
    // The fields are hole number, first gap and step, and the gap is first + (number - 1) × step.
    // By default hole 5 has 0.1 + 4 × 0.1 = 0.5. The offset is that gap less the 0.2 of a slide
    // fit, hence 0.3.
    const Case cases[] = {
        {{}, 0.2, 0, "Hole 2 has 0.2 mm a side: offset 0 mm"},
        {{1}, 0.1, -0.1, "Hole 1 has 0.1 mm a side: offset -0.1 mm"},
        {{5}, 0.5, 0.3, "Hole 5 has 0.5 mm a side: offset 0.3 mm"},
        {{1, 0, 0.05}, 0, -0.2, "Hole 1 has 0 mm a side: offset -0.2 mm"},
        // Not limited here: only storing it is.
        {{1, -0.5, 0.1}, -0.5, -0.7, "Hole 1 has -0.5 mm a side: offset -0.7 mm"},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.test.measuredGap(), c.gap, 1e-12) << c.result;
        EXPECT_DOUBLE_EQ(c.test.suggestedOffset(), c.offset) << c.result;
        EXPECT_EQ(c.test.result(), c.result);
    }
}

TEST_F(FitPanelTest, SettingASuggestedOffsetBelowTheRangeStoresItsLowerEnd) {
    // The suggestion is -0.5 - 0.2 = -0.7, which storing raises to the lower limit of -0.5.
    editor->setFitOffset(FitTest{1, -0.5, 0.1}.suggestedOffset());
    EXPECT_EQ(editor->project->fitSettings().offset, -0.5);
}

TEST_F(FitPanelTest, CloseClearsTheFlagAndRedrawsTheScene) {
    editor->fitPanelOpen = true;
    // Compared with the earlier revision, so exactly one redraw is expected whatever the count was
    // before.
    const int64_t revision = editor->sceneRevision.get();
    closeFitPanel(*editor);
    EXPECT_FALSE(editor->fitPanelOpen.get());
    EXPECT_EQ(editor->sceneRevision.get(), revision + 1);
}

TEST_F(FitPanelTest, InsertingTheFitTestPlacesTheLibraryPart) {
    // The hooks are shared beyond this test, and the replacement captures the local `placed` by
    // reference. The saved hook must go back before the test ends, or a later call would write to
    // a dead variable.
    const auto saved = commandHooks().placeLibraryPart;
    std::string placed;
    commandHooks().placeLibraryPart = [&](Editor&, const TolvaCore::LibraryPart& part) { placed = part.id; };
    insertFitTest(*editor);
    commandHooks().placeLibraryPart = saved;
    EXPECT_EQ(placed, fitTestPartId);
}

TEST_F(FitPanelTest, TheFitRowOffersNoFitThenTheSixAndCaptionsTheChosenGap) {
    std::vector<std::optional<Fit>> chosen;
    const auto set = [&](std::optional<Fit> fit) { chosen.push_back(fit); };
    const FitRow custom = fitRow(*editor, std::nullopt, "Custom", "between the parts", set);
    EXPECT_EQ(custom.picker.options,
              (std::vector<std::string>{"Custom", "Exact", "Press", "Tight", "Slide", "Loose", "Print-in-place"}));
    EXPECT_EQ(custom.picker.selected, 0);
    EXPECT_EQ(custom.caption, std::nullopt);
    EXPECT_EQ(custom.rows().size(), 1u);
    // Option 0 stands for no fit and the fits follow it, so choosing 4 reports `Fit::slide` and
    // choosing 0 reports an empty value.
    custom.picker.choose(4);
    custom.picker.choose(0);
    EXPECT_EQ(chosen, (std::vector<std::optional<Fit>>{Fit::slide, std::nullopt}));

    const FitRow slide = fitRow(*editor, Fit::slide, "Custom", "between the parts", set);
    EXPECT_EQ(slide.picker.selected, 4);
    EXPECT_EQ(slide.caption, "0.2 mm between the parts. Slides and turns by hand.");
    // The caption shows the gap with the offset included, 0.2 + 0.1 = 0.3 mm, and mentions the
    // offset now that it isn't zero.
    editor->setFitOffset(0.1);
    EXPECT_EQ(fitRow(*editor, Fit::slide, "Custom", "between the parts", set).caption,
              "0.3 mm between the parts, printer offset 0.1 included. Slides and turns by hand.");
    // A chosen fit adds its caption as a note below the picker, giving two rows where no fit gave
    // one. Exact has no gap of its own, so the 0.1 mm is all offset.
    const std::vector<PanelRow> rows = fitRow(*editor, Fit::exact, "Custom", "all round", set).rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].key, "picker:Fit");
    EXPECT_EQ(std::get<NoteRow>(rows[1].content).text,
              "0.1 mm all round, printer offset 0.1 included. Comes out at the size typed.");
}

} // namespace
} // namespace Quarvel
