// The read-only summaries of the steps the inspector does not edit in place.
#include <gtest/gtest.h>

#include "app/commands/CommandHooks.h"
#include "app/panels/FeatureSummary.h"
#include "app/tests/EditorFixtures.h"

namespace Quarvel {
namespace {

using namespace TolvaCore;

// Keeps the project and the editor after a summary is made, because its buttons act on that editor
// when pressed and tests look up the step's id in the project.
struct SummaryTest : ::testing::Test {
    Fixtures::Harness harness;
    Project project;
    std::shared_ptr<Editor> editor;

    // Starts over with a project of just this step, so the step is afterwards project.features[0].
    // The operation must be one that has a summary, since the result is dereferenced without a
    // check. An offset of zero leaves the project without a fit.
    FeatureSummary summary(FeatureOperation operation, double fitOffset = 0) {
        project = {};
        if (fitOffset != 0) project.fit = FitSettings{fitOffset};
        const UUID id = project.append(std::move(operation));
        editor = harness.make(project);
        return *featureSummary(*editor, id);
    }
    std::string value(FeatureOperation operation, const std::string& label, double fitOffset = 0) {
        // Looping over a member of the returned summary keeps the whole temporary alive until the
        // loop ends.
        for (const SummaryRow& row : summary(std::move(operation), fitOffset).rows)
            if (row.label == label) return row.value;
        // A text of its own, so that a case can expect a row to be missing.
        return "(no row)";
    }
    // Buttons also carry an action, so tests compare their titles and press them separately.
    static std::vector<std::string> titles(const std::vector<ButtonRow>& buttons) {
        std::vector<std::string> shown;
        for (const ButtonRow& b : buttons) shown.push_back(b.title);
        return shown;
    }
};

// Only the kind is set; the 6 instances over 360° expected below come from the defaults.
FeatureOperation circularPattern() {
    BodyPattern p;
    p.kind = BodyPattern::Kind::circular;
    return p;
}

FeatureOperation jigsawSplit() {
    Split s;
    s.mode = Split::Mode::wholeSketch;
    s.lock = Split::Lock::jigsaw;
    s.size = 10;
    s.fit = Fit::slide;
    // Makes the clearance apply to the whole cut, which the summary puts into words.
    s.clearanceOnLocksOnly = false;
    return s;
}

FeatureOperation slideHole() {
    Hole h;
    h.diameter = 3.4;
    h.fit = Fit::slide;
    return h;
}

FeatureOperation threadWithFit() {
    ScrewThread t;
    t.fit = Fit::slide;
    return t;
}

// Holds an exaggeration in place of a height, so the summary shows one row or the other, not both.
FeatureOperation mapWithExaggeration() {
    MapImport m;
    m.height.value = MapImport::Height::Exaggeration{2};
    return m;
}

TEST_F(SummaryTest, ValuesReadAsTheUserReadsThem) {
    struct Case {
        FeatureOperation operation;
        std::string label, value;
        double offset = 0;
    };
    // Slide stands for 0.2 mm a side: the 3.4 mm hole is drilled at 3.4 + 2 × 0.2 = 3.8, and the
    // split with a fit offset of 0.05 shows 0.25. Three equal scale factors shrink to one. The
    // mesh counts 36 bytes a triangle, so 3601 bytes make 100 and the odd byte is ignored.
    const Case cases[] = {
        {Scale{{}, {2, 2, 2}, {}}, "Factor", "2×"},
        {Scale{{}, {1, 1, 2}, {}}, "Factor", "1, 1, 2"},
        {circularPattern(), "Instances", "6 over 360°"},
        {circularPattern(), "Axis", "Z axis"},
        {BodyPattern{}, "Instances", "3 × 1"},
        {BodyPattern{}, "Spacing", "20, 20 mm"},
        {Combine{}, "Target", "None"},
        {Combine{}, "Keep tools", "No"},
        {jigsawSplit(), "Lock", "Jigsaw, 10 mm"},
        {jigsawSplit(), "Clearance", "Slide, 0.25 mm, whole cut", 0.05},
        {slideHole(), "Fit", "Slide: drilled Ø 3.8 mm"},
        {Hole{}, "For", "(no row)"},
        {threadWithFit(), "Clearance", "Slide, 0.2 mm a flank"},
        {Pipe{}, "Wall", "Solid"},
        {Sweep{{}, CurveRef{UUID::random(), {UUID::random()}}}, "Path", "1 curve"},
        {Sweep{}, "Path", "None"},
        {MeshImport{"m", std::vector<uint8_t>(3601)}, "Triangles", "100"},
        {mapWithExaggeration(), "Exaggeration", "×2"},
        {mapWithExaggeration(), "Height", "(no row)"},
        {FlowLines{}, "Lines", "0 × 2, crossing"},
        {BrimEars{}, "Ears", "10 mm × 0.4 mm"},
        {PlaceCopies{}, "Object", "–"},
    };
    for (const Case& c : cases) EXPECT_EQ(value(c.operation, c.label, c.offset), c.value) << c.label;
}

TEST_F(SummaryTest, ImportsHaveNoEditButtonAndOtherStepsOneThatReopensThem) {
    EXPECT_TRUE(summary(MeshImport{}).buttons.empty());
    EXPECT_TRUE(summary(StepImport{"part", "part.step"}).buttons.empty());
    EXPECT_EQ(summary(StepImport{"part", "part.step"}).rows, (std::vector<SummaryRow>{{"File", "part.step"}}));
    // Raised and sunk text share one operation; the flag alone changes the button's title.
    Emboss deboss;
    deboss.deboss = true;
    EXPECT_EQ(titles(summary(deboss).buttons), std::vector<std::string>{"Edit Deboss"});
    const FeatureSummary pipe = summary(Pipe{});
    ASSERT_EQ(titles(pipe.buttons), std::vector<std::string>{"Edit Pipe"});
    pipe.buttons[0].press();
    ASSERT_TRUE(editor->command.get());
    // The draft carries the step's own id, so the command edits that step instead of adding
    // another.
    EXPECT_EQ(editor->command.get()->draft->id, project.features[0].id);
}

TEST_F(SummaryTest, PlacedCopiesOpenTheirObjectEvenWhenItIsGone) {
    const UUID object = UUID::random();
    PlaceCopies copies;
    copies.object = object;
    // The project has no objects yet, so the id leads nowhere. The button must still pass it on to
    // the editor.
    const FeatureSummary gone = summary(copies);
    EXPECT_EQ(titles(gone.buttons), (std::vector<std::string>{"Edit Object…", "Edit Placement"}));
    gone.buttons[0].press();
    EXPECT_EQ(editor->objectToEdit.get(), object);
    project.setObjects({SmartObject{object, "Hook", ""}});
    // The editor has to be told of the changed project. The summary is then asked for again, as
    // the earlier one keeps its old rows.
    editor->documentChanged(project);
    EXPECT_EQ(featureSummary(*editor, project.features[0].id)->rows[0].value, "Hook");
}

TEST_F(SummaryTest, TheSpinControlsFollowTheGearsOfThisStep) {
    GearSystem gears;
    // A ratio below one is shown as a reduction, 1/4 as 4:1, and one above as a factor, 3/2 as
    // ×3/2. The first output leaves the direction at its default, which reads as opposite.
    gears.outputs = {{GearRatio{1, 4}}, {GearRatio{3, 2}, GearSystem::Direction::same}};
    const FeatureSummary idle = summary(gears);
    EXPECT_EQ(idle.rows[2], (SummaryRow{"Output 1", "4:1, opposite"}));
    EXPECT_EQ(idle.rows[3], (SummaryRow{"Output 2", "×3/2, same way"}));
    EXPECT_EQ(titles(idle.spin), std::vector<std::string>{"Play"});
    const UUID id = project.features[0].id;
    const auto spun = [&] { return titles(featureSummary(*editor, id)->spin); };
    // Without a last value the gears are turning and can be paused. With one, such as 1.5 below,
    // they are paused and can be played. Both offer Stop.
    editor->gearSpin = GearSpin{id, 10, {}, std::nullopt};
    EXPECT_EQ(spun(), (std::vector<std::string>{"Pause", "Stop"}));
    editor->gearSpin = GearSpin{id, 10, {}, 1.5};
    EXPECT_EQ(spun(), (std::vector<std::string>{"Play", "Stop"}));
    // A spin of another gear system leaves this step idle, so only Play remains.
    editor->gearSpin = GearSpin{UUID::random(), 10, {}, std::nullopt};
    EXPECT_EQ(spun(), std::vector<std::string>{"Play"});

    // The hooks are shared by the whole program, and the replacement refers to a local variable.
    // It must be put back before the test ends, or a later call would reach a variable that is
    // gone.
    const auto saved = commandHooks().toggleGearSpin;
    std::optional<UUID> toggled;
    commandHooks().toggleGearSpin = [&](Editor&, const UUID& gearSystem) { toggled = gearSystem; };
    featureSummary(*editor, id)->spin[0].press();
    commandHooks().toggleGearSpin = saved;
    // The button names its own step, although the spin in force belongs to another system.
    EXPECT_EQ(toggled, id);
}

TEST_F(SummaryTest, StepsEditedInPlaceHaveNoSummary) {
    // Appended directly because summary() would dereference the empty result. An id that names no
    // step is answered the same way.
    const UUID sketch = project.append(Sketch{PlaneRef::standard(StandardPlane::xy), {}});
    editor = harness.make(project);
    EXPECT_FALSE(featureSummary(*editor, sketch));
    EXPECT_FALSE(featureSummary(*editor, UUID::random()));
}

} // namespace
} // namespace Quarvel
