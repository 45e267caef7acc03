/*
 * Checks the two kinds of warning for embossed text: a depth too small for the layer height, and
 * strokes too narrow for the nozzle. The stroke measurement is kept in the editor's labelChecks
 * under a key made from the stroke width and the region areas, among others. Tests read and alter
 * those entries to see whether a check measured or reused a result.
 */
#include <gtest/gtest.h>

#include "app/features/EmbossCheck.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// Without profiles there are no strokes to measure, so the depth cases see only the depth warning.
Emboss embossOf(double depth, bool deboss = false, std::optional<bool> inlay = std::nullopt,
                std::vector<ProfileRef> profiles = {}) {
    Emboss e;
    e.profiles = std::move(profiles);
    e.depth = depth;
    e.deboss = deboss;
    e.inlay = inlay;
    return e;
}

TEST(EmbossCheck, TextTooShallowForTheLayersIsWarnedAbout) {
    struct Case {
        double layer;
        Emboss emboss;
        std::vector<std::string> warnings;
    };
    // Raised text needs two layers: 0.4 mm at 0.2, 0.6 mm at 0.3. Sunk text needs 0.5 mm at 0.2,
    // and an inlay counts as sunk even without deboss. Exactly the minimum passes. The wording
    // changes once the depth is below a single layer, as with 0.25 at 0.3.
    const Case cases[] = {
        {0.2, embossOf(0.35), {"0.35 mm is only a layer or two: raised text needs 0.4 mm or more to show."}},
        {0.2, embossOf(0.4), {}},
        {0.2, embossOf(0.45, true), {"0.45 mm is only a layer or two: sunk text needs 0.5 mm or more to show."}},
        {0.2, embossOf(0.45, false, true), {"0.45 mm is only a layer or two: sunk text needs 0.5 mm or more to show."}},
        {0.2, embossOf(0.5, false, false), {}},
        {0.3, embossOf(0.25), {"0.25 mm is under one layer: raised text needs 0.6 mm or more to show."}},
    };
    for (const Case& c : cases) {
        CommandHarness h;
        auto editor = h.open();
        editor->setPrintSettings(PrintSettings::make(0.4, c.layer));
        EXPECT_EQ(embossStrokeCheck(*editor, c.emboss), c.warnings) << c.emboss.depth;
    }
}

// A 20 mm square on xy, measured once, with an emboss of it.
struct SquareText {
    CommandHarness h;
    UUID sketch;
    std::shared_ptr<Editor> editor;
    SquareText() {
        Project project;
        sketch = project.append(Sketch{PlaneRef::standard(StandardPlane::xy), Sketch::rectangle({0, 0}, {20, 20})});
        editor = h.open(project);
        editor->setPrintSettings(PrintSettings::make(0.4, 0.2));
    }
    // The point chooses the region of the sketch: (10, 10) is inside the square, while a point
    // beyond 20 hits nothing.
    Emboss text(Vec2 point = {10, 10}) { return embossOf(1, false, std::nullopt, {ProfileRef{sketch, point}}); }
};

const std::string strokeWarning = "Some strokes are narrower than 0.8 mm (two 0.4 mm nozzle lines): they print blobby "
                                  "or not at all. Make the text bigger or bolder.";

TEST(EmbossCheck, AMeasurementIsKeptAndReadAgain) {
    SquareText s;
    EXPECT_TRUE(embossStrokeCheck(*s.editor, s.text()).empty());
    ASSERT_EQ(s.editor->labelChecks.size(), 1u);
    const LabelCheckKey key = s.editor->labelChecks.begin()->first;
    // The limit is two nozzle lines, 2 × 0.4 mm.
    EXPECT_EQ(key.width, 0.8);
    // The square covers 20 × 20 = 400 mm², which appears in the key multiplied by 10000.
    EXPECT_EQ(key.areas, std::vector{4000000.0});
    // A repeated check reads what is kept instead of measuring again.
    s.editor->labelChecks[key].count = 2;
    // A plain square has no narrow strokes, so this warning can only come from the count planted
    // above.
    EXPECT_EQ(embossStrokeCheck(*s.editor, s.text()), std::vector{strokeWarning});
    EXPECT_EQ(s.editor->labelChecks.size(), 1u);
}

TEST(EmbossCheck, AProfileOutsideEveryRegionIsLeftOut) {
    SquareText s;
    // The result is still kept, under a key without areas.
    embossStrokeCheck(*s.editor, s.text({30, 30}));
    ASSERT_EQ(s.editor->labelChecks.size(), 1u);
    EXPECT_TRUE(s.editor->labelChecks.begin()->first.areas.empty());
}

TEST(EmbossCheck, AFullCacheIsEmptiedBeforeTheNextMeasurement) {
    // The size is tested before the new entry is added: 64 entries grow to 65, while 65 are
    // dropped and leave only the new one.
    for (const auto& [kept, after] : {std::pair{64, 65}, std::pair{65, 1}}) {
        SquareText s;
        // Every key has a different number and no areas, so none can match the square and spare
        // the measurement.
        for (int i = 0; i < kept; ++i) s.editor->labelChecks[LabelCheckKey{{}, double(i), {}}] = {};
        embossStrokeCheck(*s.editor, s.text());
        EXPECT_EQ(int(s.editor->labelChecks.size()), after) << kept;
    }
}

} // namespace
} // namespace Quarvel
