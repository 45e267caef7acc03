/*
 * Checks what the print panel shows and what its settings entries store. The panel tests put a
 * hand-made report, print settings or a list of fixes in place, build a fresh model from the
 * editor and compare its texts, flags and rows. A model is a snapshot, so each change to the
 * editor is followed by another call. The last test goes the other way: it calls the setters and
 * reads the stored settings back, each case starting from what the one before it left.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/features/FeatureHooks.h"
#include "app/panels/PrintCheckModel.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace Fixtures;
using TolvaCore::PrintIssue;
using TolvaCore::PrintReport;
using TolvaCore::PrintSettings;
using TolvaCore::PrintSpot;
using K = PrintIssue::Kind;

// Builds a spot without running a check, so that kind, value and direction can be combined freely.
// The id is left alone here; reportOf numbers its spots itself.
PrintSpot spotOn(const UUID& body, K kind, double value, bool vertical = false) {
    PrintSpot s;
    s.kind = kind;
    s.body = body;
    // On the top face of the extruded rectangle.
    s.centre = {2, 1, 10};
    s.normal = {0, 0, 1};
    s.value = value;
    s.vertical = vertical;
    return s;
}

// Puts the severe spots first: reportOf(3, 1) holds three gapCloses and then one longBridge. The
// ids count from 0 in that order, which lets a test tell which spots a shortened list has kept.
PrintReport reportOf(int severe, int borderline) {
    PrintReport report;
    for (int i = 0; i < severe + borderline; ++i) {
        report.spots.push_back(spotOn(UUID::random(), i < severe ? K::gapCloses : K::longBridge, 12));
        report.spots.back().id = i;
    }
    return report;
}

// Noun and verb follow each count separately, and a part whose count is zero is left out, so two
// borderline spots alone read "2 are borderline."
TEST(PrintCheckModel, TheSummaryCountsEverySpotInTheSingularForOne) {
    struct Case {
        int severe, borderline;
        const char* summary;
    };
    for (const auto& [severe, borderline, summary] : {
             Case{1, 0, "1 place will not print."},
             Case{3, 1, "3 places will not print, 1 is borderline."},
             Case{0, 2, "2 are borderline."},
             Case{1, 1, "1 place will not print, 1 is borderline."},
         })
        EXPECT_EQ(printSummary(reportOf(severe, borderline)), summary);
}

// The report block has three states: absent before a check, an all clear text for a report without
// spots, and a list otherwise. The list scrolls from 7 spots on and stops at 40 rows, while the
// summary still counts them all: 45 spots give 40 rows under "45 places will not print."
TEST(PrintCheckModel, ShowsNoReportBeforeTheFirstCheckThenAllClearOrTheFirstFortySpots) {
    CommandHarness h;
    auto editor = h.open();
    EXPECT_EQ(printCheckModel(*editor).report, std::nullopt);

    // An empty report differs from none: it stands for a check that found nothing.
    editor->printReport = PrintReport{};
    ASSERT_TRUE(printCheckModel(*editor).report);
    EXPECT_EQ(printCheckModel(*editor).report->allClear, "Everything is thick and wide enough for a 0.4 mm nozzle.");
    setNozzle(*editor, 0.25);
    // Set again after the nozzle change, so the test does not depend on whether that change keeps
    // the earlier report.
    editor->printReport = PrintReport{};
    EXPECT_EQ(printCheckModel(*editor).report->allClear, "Everything is thick and wide enough for a 0.25 mm nozzle.");

    struct Case {
        int spots;
        size_t rows;
        bool scrolled;
        const char* summary;
    };
    for (const auto& [spots, rows, scrolled, summary] : {
             Case{6, 6, false, "6 places will not print."},
             Case{7, 7, true, "7 places will not print."},
             Case{45, 40, true, "45 places will not print."},
         }) {
        editor->printReport = reportOf(spots, 0);
        const auto block = printCheckModel(*editor).report;
        ASSERT_TRUE(block);
        EXPECT_FALSE(block->allClear);
        EXPECT_EQ(block->spots.size(), rows);
        EXPECT_EQ(block->scrolled, scrolled) << spots;
        EXPECT_EQ(block->summary, summary);
        // For 45 spots the last row must be id 39, which shows that the end of the report is what
        // gets cut.
        EXPECT_EQ(block->spots.back().spot.id, int(rows) - 1); // report order
    }
}

// Direction changes both the words and the fixes. A wall that is too thin can be thickened, but
// not when the spot is vertical, where the text speaks of layers. Gaps can be widened in either
// direction, and bridges and steps offer neither fix.
TEST(PrintCheckModel, SpotRowsNameTheProblemAndOfferTheFixesThatExist) {
    CommandHarness h;
    installFeatureHooks(commandHooks());
    // A real extrusion, whose top face at height 10 is where spotOn places its spots. Its name
    // closes the text of each row.
    auto r = ExtrudedRectangle::make();
    r.project.bodies[r.extrude].name = "Body 2";
    auto editor = h.open(r.project);
    struct Case {
        K kind;
        bool vertical;
        const char* text;
        bool severe, thicken, widen;
    };
    // The value is 0.25 throughout, so differences in text and flags come from kind and direction
    // alone.
    const Case cases[] = {
        {K::tooThin, false, "Wall too thin: 0.25 mm · Body 2", true, true, false},
        {K::tooThin, true, "Thinner than a layer: 0.25 mm · Body 2", true, false, false},
        {K::thin, false, "One line thick: 0.25 mm · Body 2", false, true, false},
        {K::thin, true, "Two layers or less: 0.25 mm · Body 2", false, false, false},
        {K::gapCloses, true, "Gap closes: 0.25 mm · Body 2", true, false, true},
        {K::gapTight, false, "Gap may fuse: 0.25 mm · Body 2", false, false, true},
        {K::longBridge, false, "Bridge sags: 0.25 mm · Body 2", false, false, false},
        {K::shallowStep, true, "Step under one layer: 0.25 mm · Body 2", false, false, false},
    };
    for (const Case& c : cases) {
        PrintReport report;
        report.spots = {spotOn(r.extrude, c.kind, 0.25, c.vertical)};
        editor->printReport = report;
        const SpotRow row = printCheckModel(*editor).report->spots.at(0);
        EXPECT_EQ(row.text, c.text);
        EXPECT_EQ(row.severe, c.severe) << c.text;
        EXPECT_EQ(row.thicken, c.thicken) << c.text;
        EXPECT_EQ(row.widen, c.widen) << c.text;
    }
}

// The model asks commandHooks for these fixes, so the test supplies its own lists and needs no
// modelled hole or fillet. The lean is rounded to the nearest degree, 52.5 to 53 and 52.4 to 52,
// and the rows keep the order of the list.
TEST(PrintCheckModel, HoleAndFilletRowsRoundTheLeanToAWholeDegree) {
    CommandHarness h;
    auto editor = h.open();
    const auto step = [](const char* name) {
        return TolvaCore::Feature{UUID::random(), name, false, TolvaCore::FeatureOperation{}, std::nullopt};
    };
    const auto hole = step("Hole 1"), steep = step("Fillet 2"), gentle = step("Fillet 3");
    commandHooks().sidewaysHoleFixes = [&](const Editor&) { return std::vector<SidewaysHoleFix>{{hole, 6}}; };
    commandHooks().bedFilletFixes = [&](const Editor&) {
        return std::vector<BedFilletFix>{{steep, {}, 52.5}, {gentle, {}, 52.4}};
    };
    const PrintCheckModel model = printCheckModel(*editor);
    EXPECT_EQ(model.holes, (std::vector<PrintFixRow>{{hole.id, "Hole 1 on its side: the top needs support"}}));
    EXPECT_EQ(model.fillets, (std::vector<PrintFixRow>{{steep.id, "Fillet 2 on the bed leans 53°: it droops"},
                                                       {gentle.id, "Fillet 3 on the bed leans 52°: it droops"}}));
}

// Nozzle and layer are fixed here because the wall and gap limits in the text depend on the
// settings. The bridge length is left as make sets it, 10 mm.
TEST(PrintCheckModel, TheFootnoteStatesTheThresholdsOfTheNozzle) {
    Harness h;
    auto editor = h.make();
    editor->setPrintSettings(PrintSettings::make(0.4, 0.2));
    EXPECT_EQ(printCheckModel(*editor).footnote,
              "Walls under 0.3 mm and gaps under 0.2 mm across, or under one layer up and down, will not print. "
              "Bridges over 10 mm sag; steps under one layer barely show.");
}

// The cases form one sequence on a single editor, so their order matters. The upper bound of the
// layer follows the nozzle: 0.3 is cut to 0.2 at a nozzle of 0.25 but stored as typed at 1.0. The
// bridge stays within 1 to 200.
TEST(PrintCheckModel, SettingsEntriesTakeTheNearestBoundAndKeepTheOtherFields) {
    Harness h;
    auto editor = h.make();
    PrintSettings start = PrintSettings::make(0.25, 0.2);
    // Every expected value is a copy of start, so a setter that rebuilt the settings and lost the
    // printer would fail the comparison.
    start.printer = "prusa-mini";
    editor->setPrintSettings(start);
    struct Case {
        void (*set)(Editor&, double);
        double entered;
        PrintSettings stored;
    };
    const auto with = [&](double nozzle, double layer, double bridge) {
        PrintSettings s = start;
        s.nozzle = nozzle;
        s.layer = layer;
        s.bridge = bridge;
        return s;
    };
    for (const auto& [set, entered, stored] : {
             Case{setLayerHeight, 0.3, with(0.25, 0.2, 10)},
             Case{setLayerHeight, 0.01, with(0.25, 0.04, 10)},
             Case{setLongestBridge, 0, with(0.25, 0.04, 1)},
             Case{setLongestBridge, 500, with(0.25, 0.04, 200)},
             Case{setNozzle, 1.0, with(1.0, 0.04, 200)},
             Case{setLayerHeight, 0.3, with(1.0, 0.3, 200)},
             // A smaller nozzle leaves a layer too tall for it until the layer is next edited.
             Case{setNozzle, 0.2, with(0.2, 0.3, 200)},
         }) {
        set(*editor, entered);
        EXPECT_EQ(editor->printSettings().get(), stored) << entered;
    }
    const int64_t before = editor->sceneRevision;
    // Values that are not finite are ignored and not moved to a bound: infinity does not become
    // the largest nozzle, and NaN, which compares false with any bound, is not stored. The
    // unchanged sceneRevision shows that no edit was recorded.
    for (const double bad : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        setNozzle(*editor, bad);
        setLayerHeight(*editor, bad);
        setLongestBridge(*editor, bad);
    }
    EXPECT_EQ(editor->printSettings().get(), with(0.2, 0.3, 200));
    EXPECT_EQ(editor->sceneRevision, before);
}

} // namespace
} // namespace Quarvel
