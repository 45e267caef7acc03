/*
 * Checks when the panel of view aids appears, what its notice about the print bed says, and how
 * its entries change the editor. The functions under test keep no state of their own here: they
 * read and write the editor's observables, and ask for a redraw by raising sceneRevision, which
 * the tests compare before and after a call. Entries out of range move to the nearest bound, while
 * infinite and NaN ones leave the stored value alone. The bed notice depends on regenerated
 * bodies, so a changed document has to finish regenerating before it is asked for.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/commands/Measure.h"
#include "app/panels/ViewOptions.h"
#include "app/tests/CommandFixtures.h"
#include "core/document/Primitive.h"

namespace Quarvel {
namespace {

using namespace Fixtures;
using TolvaCore::PlaneRef;
using TolvaCore::Primitive;
using TolvaCore::Project;
using TolvaCore::StandardPlane;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Appends a box on the XY plane and names its body afterwards, under the id that append returned;
// the notice quotes that name.
UUID addBox(Project& project, TolvaKernel::Vec3 size, TolvaKernel::Vec2 at, const std::string& name) {
    const UUID id = project.append(Primitive{{Primitive::Kind::Box{size}}, PlaneRef::standard(StandardPlane::xy), at});
    project.bodies[id].name = name;
    return id;
}

TEST(ViewOptions, AbsentUntilSomethingIsOnAndTheNoticeNamesTheLastBodyTooBig) {
    CommandHarness h;
    Project project;
    addBox(project, {10, 10, 10}, {0, 0}, "Small");
    auto editor = h.open(project);
    EXPECT_FALSE(ViewOptions::shown(*editor));
    editor->showBed = true; // every body fits
    EXPECT_FALSE(ViewOptions::overBedNotice(*editor));
    EXPECT_FALSE(ViewOptions::shown(*editor));
    // Each aid is switched on alone and off again, so every one of the four has to be enough by
    // itself to show the panel.
    for (Observable<bool>* aid :
         {&editor->showOverhangs, &editor->showLayers, &editor->printCheck, &editor->fitPanelOpen}) {
        *aid = true;
        EXPECT_TRUE(ViewOptions::shown(*editor));
        *aid = false;
    }
    editor->section = SectionView{};
    EXPECT_TRUE(ViewOptions::shown(*editor));
    editor->section = std::nullopt;

    // Both new boxes are too big, Rail by its length and Bracket by its height, so the expected
    // notice shows that the later one is named and that height counts as well.
    addBox(project, {300, 10, 10}, {0, 50}, "Rail");
    const UUID bracket = addBox(project, {10, 10, 300}, {0, 100}, "Bracket");
    // The added boxes are handed over here, and the notice can judge them once their regeneration
    // is done.
    editor->documentChanged(project);
    h.finishRegeneration();
    // The settings are replaced as a whole: copy them, change the printer, and set the copy.
    auto mk4 = editor->printSettings().get();
    mk4.printer = "prusa-mk4";
    editor->setPrintSettings(mk4);
    EXPECT_EQ(ViewOptions::overBedNotice(*editor), (OverBedNotice{bracket, "Bracket is too big for the Prusa MK4"}));
    EXPECT_TRUE(ViewOptions::shown(*editor));
    // The bodies are still too big; without the bed shown there is no notice, and so nothing left
    // to show the panel for.
    editor->showBed = false;
    EXPECT_FALSE(ViewOptions::shown(*editor));
    editor->showBed = true;
    // Measuring hides the notice although the bed is still on.
    beginMeasure(*editor);
    EXPECT_FALSE(ViewOptions::overBedNotice(*editor));
    EXPECT_FALSE(ViewOptions::shown(*editor));
}

TEST(ViewOptions, OverhangAndLayerEntriesTakeTheNearestBound) {
    Harness h;
    auto editor = h.make();
    // The layer bounds in the table, 0.04 and 0.32, are the ones expected with this nozzle;
    // another default would make those rows meaningless, so the test stops here.
    ASSERT_DOUBLE_EQ(editor->printSettings()->nozzle, 0.4);
    // These lambdas capture nothing and so convert to the plain function pointers in Case.
    const auto overhang = [](const Editor& e) { return e.overhangLimit.get(); };
    const auto layer = [](const Editor& e) { return e.printSettings()->layer; };
    struct Case {
        void (*set)(Editor&, double);
        double (*read)(const Editor&);
        double entered, stored;
        int revisions;
    };
    // The rows share one editor and run in order. The last ones leave an overhang limit of 45.5
    // and a layer height of 0.04, which the checks after the loop rely on.
    for (const auto& [set, read, entered, stored, revisions] : {
             Case{ViewOptions::setOverhangLimit, overhang, 5, 10, 1},
             Case{ViewOptions::setOverhangLimit, overhang, 95, 89, 1},
             Case{ViewOptions::setOverhangLimit, overhang, 45.5, 45.5, 1},
             Case{ViewOptions::setOverhangLimit, overhang, 45.5, 45.5, 1}, // unchanged, still redrawn
             Case{ViewOptions::setLayerHeight, layer, 0.5, 0.32, 2},
             Case{ViewOptions::setLayerHeight, layer, 0.01, 0.04, 2},
         }) {
        const int64_t before = editor->sceneRevision;
        set(*editor, entered);
        EXPECT_DOUBLE_EQ(read(*editor), stored) << entered;
        // Setting the overhang limit redraws once, while a new layer height raises the revision
        // twice.
        EXPECT_EQ(editor->sceneRevision - before, revisions) << entered;
    }
    // Text the locale reads as a number is not one to store.
    for (const double bad : {inf, -inf, nan}) {
        // Infinity is not treated as a very large entry: it would otherwise end up at the upper
        // bound, 89 or 0.32. Nothing is stored and nothing is redrawn.
        const int64_t before = editor->sceneRevision;
        ViewOptions::setOverhangLimit(*editor, bad);
        ViewOptions::setLayerHeight(*editor, bad);
        EXPECT_DOUBLE_EQ(editor->overhangLimit, 45.5);
        EXPECT_DOUBLE_EQ(editor->printSettings()->layer, 0.04);
        EXPECT_EQ(editor->sceneRevision, before);
    }
    // The layer height is kept where the print check and the next window read it.
    EXPECT_EQ(h.settings.values.at(std::string(Editor::layerKey)), Settings::Value(0.04));
}

TEST(ViewOptions, SectionEditsKeepWhatTheyDoNotChange) {
    Harness h;
    auto editor = h.make();
    editor->section = SectionView{StandardPlane::xz, 0, false};
    // A negative offset is kept as entered. Each edit below replaces one part of the section, and
    // the comparison of the whole value shows that the other two survive.
    ViewOptions::setSectionOffset(*editor, -12.5);
    EXPECT_EQ(editor->section.get(), (SectionView{StandardPlane::xz, -12.5, false}));
    ViewOptions::flipSection(*editor);
    EXPECT_EQ(editor->section.get(), (SectionView{StandardPlane::xz, -12.5, true}));
    ViewOptions::setSectionPlane(*editor, StandardPlane::yz);
    EXPECT_EQ(editor->section.get(), (SectionView{StandardPlane::yz, -12.5, true}));
    ViewOptions::flipSection(*editor);
    EXPECT_EQ(editor->section.get(), (SectionView{StandardPlane::yz, -12.5, false}));
    for (const double bad : {inf, -inf, nan}) ViewOptions::setSectionOffset(*editor, bad);
    EXPECT_EQ(editor->section->value().offset, -12.5);

    // Read before the section is hidden, so the difference of 4 is that call plus the three edits
    // after it: they redraw even with no section to change.
    const int64_t before = editor->sceneRevision;
    ViewOptions::hideSection(*editor);
    EXPECT_EQ(editor->section.get(), std::nullopt);
    // Switched off meanwhile: the edits bring back no section.
    ViewOptions::flipSection(*editor);
    ViewOptions::setSectionOffset(*editor, 3);
    ViewOptions::setSectionPlane(*editor, StandardPlane::xy);
    EXPECT_EQ(editor->section.get(), std::nullopt);
    EXPECT_EQ(editor->sceneRevision - before, 4);

    EXPECT_EQ(ViewOptions::planeLabel(StandardPlane::xy), "XY");
    EXPECT_EQ(ViewOptions::planeLabel(StandardPlane::xz), "XZ");
    EXPECT_EQ(ViewOptions::planeLabel(StandardPlane::yz), "YZ");
}

TEST(ViewOptions, HideSwitchesTheAidOffAndRedraws) {
    Harness h;
    auto editor = h.make();
    editor->showOverhangs = true;
    editor->showLayers = true;
    // Read after the aids were switched on directly, so the difference of 2 counts one redraw for
    // each hide call.
    const int64_t before = editor->sceneRevision;
    ViewOptions::hideOverhangs(*editor);
    ViewOptions::hideLayers(*editor);
    EXPECT_FALSE(editor->showOverhangs.get());
    EXPECT_FALSE(editor->showLayers.get());
    EXPECT_EQ(editor->sceneRevision - before, 2);
}

} // namespace
} // namespace Quarvel
