/*
 * Checks how clicks, presses and drags in the view act on a gear-system draft: which shaft becomes
 * selected, which axle or shaft a press takes hold of, and where a dragged one comes to rest. Test
 * points are mostly given in millimetres on the sketch plane and projected through the camera to
 * the view points that the editor's functions take. A press sets gearDrag, dragGear then writes
 * the draft's record, and the tests read that record or the layout solved from it. Some tests set
 * gearDrag themselves to reach a drag without a press.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/features/FeatureHooks.h"
#include "app/features/GearCommand.h"
#include "app/features/GearPicking.h"
#include "app/features/GearSpin.h"
#include "app/tests/ViewSetup.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// A gear-system draft on xy, its train solved, seen straight from above.
struct GearView {
    // Declared before editor because members are initialised in this order and the constructor
    // gets the editor from it.
    CommandHarness h;
    std::shared_ptr<Editor> editor;
    GearView() : editor(h.open()) {
        installFeatureHooks(commandHooks());
        lookStraightDown(*editor);
        startGearSystem(*editor);
        h.finishRegeneration();
    }
    const GearSystem& record() const { return draftRecord<GearSystem>(editor); }
    // Dereferences the solved layout unchecked, so it needs the regeneration that the constructor
    // waits for.
    GearLayout layout() const { return *gearLayout(*editor); }
    // z is the height above the plane; under a perspective camera a gear's raised top projects to
    // another view point than its foot.
    Vec2 view(Vec2 plane, double z = 0) const {
        return *editor->camera->project({plane.x, plane.y, z}, editor->viewSize);
    }
    int inputShaft() const {
        const GearLayout l = layout();
        for (size_t s = 0; s < l.shafts.size(); ++s)
            if (l.shafts[s].isInput) return int(s);
        return -1;
    }
    // A point on the input gear's top between its bore and its teeth.
    Vec2 onInputGear() const {
        const GearLayout l = layout();
        const GearLayout::Gear& gear = l.gears[size_t(*l.inputGear())];
        // Half the teeth times the module is the pitch radius, and 1.25 modules less is the root
        // circle: 20 teeth at module 1 give 8.75 mm. Halfway from there to the bore lies solid
        // gear.
        const double root = record().module * (gear.teeth / 2.0 - 1.25);
        const Vec2 at = l.shafts[size_t(gear.shaft)].position + Vec2(0, (record().boreRadius() + root) / 2);
        return view(at, record().layerBottom(gear.layer) + record().width);
    }
};

TEST(GearPicking, AnIdleClickOnEmptySpaceDeselectsTheShaft) {
    GearView v;
    v.editor->selectedShaft = 0;
    const int64_t revision = v.editor->sceneRevision.get();
    v.editor->click({5, 5}, false);
    EXPECT_EQ(v.editor->selectedShaft.get(), std::nullopt);
    EXPECT_GT(v.editor->sceneRevision.get(), revision);
    EXPECT_TRUE(v.editor->selection->empty());
}

TEST(GearPicking, TwoClicksOnAGearSelectAndDeselectItsShaft) {
    GearView v;
    const Vec2 at = v.onInputGear();
    EXPECT_FALSE(beginGearDrag(*v.editor, at)); // the input shaft cannot swing
    v.editor->click(at, false);
    EXPECT_EQ(v.editor->selectedShaft.get(), v.inputShaft());
    // The same point again: a click on a gear of the selected shaft clears the selection instead
    // of setting it anew.
    v.editor->click(at, false);
    EXPECT_EQ(v.editor->selectedShaft.get(), std::nullopt);
}

TEST(GearPicking, APressNearTheInputAndAnOutputTakesTheInput) {
    GearView v;
    // One millimetre apart, both axles are within reach of a press at x = 0.5 and equally far from
    // it, so the order of preference decides.
    changeGearSystem(*v.editor, false, [](GearSystem& g) { g.outputs[0].position = Vec2(1, 0); });
    ASSERT_EQ(gearCenters(*v.editor).size(), 2u);
    ASSERT_TRUE(beginGearDrag(*v.editor, v.view({0.5, 0})));
    EXPECT_EQ(v.editor->gearDrag.get(), GearDrag{GearDrag::Input{}});
    // Cleared so that the last expectation can be met by the second press alone.
    v.editor->gearDrag = std::nullopt;
    ASSERT_TRUE(beginGearDrag(*v.editor, v.view({3.2, 0}))); // 10 points from the output, 15 from the input
    EXPECT_EQ(v.editor->gearDrag.get(), GearDrag{GearDrag::Output{0}});
}

TEST(GearPicking, DraggedAxlesKeepToTenthsOfAMillimetre) {
    GearView v;
    // With a tooth count set, the record holds a layout. Moving the input keeps it, while moving
    // an output further down drops it together with the shaft selection.
    setGearTeeth(*v.editor, 0, 20);
    v.editor->gearDrag = GearDrag{GearDrag::Input{}};
    // Rounded to the nearest tenth: 10.04 becomes 10.0 and -3.06 becomes -3.1.
    dragGear(*v.editor, v.view({10.04, -3.06}));
    EXPECT_EQ(v.record().input.position, Vec2(10.0, -3.1));
    EXPECT_TRUE(v.record().layout);

    v.editor->selectedShaft = 1;
    v.editor->gearDrag = GearDrag{GearDrag::Output{0}};
    dragGear(*v.editor, v.view({10.04, -3.06}));
    EXPECT_EQ(v.record().outputs[0].position, Vec2(10.0, -3.1));
    EXPECT_FALSE(v.record().layout);
    EXPECT_EQ(v.editor->selectedShaft.get(), std::nullopt);
}

TEST(GearPicking, ASwungShaftKeepsToHalfDegreesFromItsDriver) {
    GearView v;
    const GearLayout layout = v.layout();
    int shaft = -1;
    // Takes the first shaft with an entry gear, the one through which another shaft drives it; a
    // shaft without one has no driver to swing about.
    for (size_t s = 0; s < layout.shafts.size() && shaft < 0; ++s)
        if (layout.entryGear(int(s))) shaft = int(s);
    ASSERT_GE(shaft, 0);
    const Vec2 driver =
        layout.shafts[size_t(layout.gears[size_t(*layout.driver(*layout.entryGear(shaft)))].shaft)].position;
    v.editor->gearDrag = GearDrag{GearDrag::Shaft{shaft}};
    // Rounding goes to the nearest half degree: 30.2 doubled is 60.4, which rounds to 60 and gives
    // 30.0, while 30.3 gives 60.6, then 61 and 30.5.
    for (const auto& [pointer, angle] : {std::pair{30.2, 30.0}, {30.3, 30.5}}) {
        const double a = pointer * M_PI / 180;
        dragGear(*v.editor, v.view(driver + Vec2(std::cos(a), std::sin(a)) * 25));
        ASSERT_TRUE(gearInputAngle(*v.editor, shaft)) << pointer;
        EXPECT_NEAR(*gearInputAngle(*v.editor, shaft), angle, 1e-9) << pointer;
    }
    EXPECT_TRUE(v.record().layout);
}

TEST(GearPicking, APressOnADrivenGearSwingsItsShaftAndPausesTheSpin) {
    GearView v;
    // Started first, so that the press has a running spin to pause.
    toggleGearSpin(*v.editor);
    const GearLayout layout = v.layout();
    for (size_t s = 0; s < layout.shafts.size(); ++s) {
        const auto entry = layout.entryGear(int(s));
        if (!entry) continue;
        // Any point of the driven gear's top that lies under no other gear.
        const GearLayout::Gear& gear = layout.gears[size_t(*entry)];
        // One millimetre inside the root circle, clear of the teeth.
        const double r = v.record().module * (gear.teeth / 2.0 - 1.25) - 1;
        const double top = v.record().layerBottom(gear.layer) + v.record().width;
        for (int k = 0; k < 12; ++k) {
            const double a = k * M_PI / 6;
            const Vec2 at = v.view(layout.shafts[s].position + Vec2(std::cos(a), std::sin(a)) * r, top);
            // A refused press moves on to the next of twelve points 30 degrees apart, since
            // another gear may cover this one; the first accepted press ends the test.
            if (!beginGearDrag(*v.editor, at)) continue;
            EXPECT_EQ(v.editor->gearDrag.get(), GearDrag{GearDrag::Shaft{int(s)}});
            EXPECT_EQ(v.editor->selectedShaft.get(), int(s));
            EXPECT_TRUE(v.editor->gearSpin.get()->paused);
            return;
        }
    }
    FAIL() << "no press took a driven gear";
}

TEST(GearPicking, WhileAPlaneIsPickedTheGearsTakeNoClickOrPress) {
    GearView v;
    // While the plane field is active the gears must refuse points they would otherwise take: the
    // top of the input gear for a click, and the input's axle at the origin for a press.
    v.editor->command.modify([](std::optional<Command>& c) { c->activeField = Field::plane; });
    EXPECT_FALSE(pickForGearSystem(*v.editor, v.onInputGear()));
    EXPECT_FALSE(beginGearDrag(*v.editor, v.view({0, 0})));
}

TEST(GearPicking, AnAxleClickPlacesTheChosenOutput) {
    GearView v;
    selectAxleOutput(*v.editor, 0);
    v.editor->selectedShaft = 1;
    // 20.04 and 7.96 land on 20.0 and 8.0, the same tenths a drag keeps to. Placing also ends the
    // choice of an axle, makes center the active field and clears the shaft selection.
    v.editor->click(v.view({20.04, 7.96}), false);
    EXPECT_EQ(v.record().outputs[0].position, Vec2(20.0, 8.0));
    EXPECT_EQ(v.editor->command.get()->activeField, Field::center);
    EXPECT_EQ(v.editor->gearAxleOutput.get(), std::nullopt);
    EXPECT_EQ(v.editor->selectedShaft.get(), std::nullopt);
}

} // namespace
} // namespace Quarvel
