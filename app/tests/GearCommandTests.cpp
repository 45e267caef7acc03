/*
 * Drives the gear-system command through its setter functions and reads back the draft record, the
 * layout and the selected shaft. A layout exists in two forms: the one solved by regeneration, and
 * the one stored in the record once a gear has been edited by hand. Many tests therefore call
 * setGearTeeth first, to get a stored layout, and then check whether a later change keeps, moves
 * or drops it. Regeneration has to finish before the layout is read. The last tests follow the
 * spin and the bodies past OK or Cancel.
 */
#include <gtest/gtest.h>

#include "app/commands/GeneratedCommands.h"
#include "app/commands/TypedValues.h"
#include "app/features/FeatureHooks.h"
#include "app/features/GearCommand.h"
#include "app/features/GearSpin.h"
#include "app/tests/CommandFixtures.h"
#include "core/gears/GearTrain.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// A gear-system command on a fresh editor, its first train solved.
struct GearDraft {
    // Must stay declared before editor: members are initialised in declaration order, and editor
    // is made by calling h.open.
    CommandHarness h;
    std::shared_ptr<Editor> editor;
    explicit GearDraft(Project project = {}) : editor(h.open(std::move(project))) {
        installFeatureHooks(commandHooks());
        startGearSystem(*editor);
        // layout() dereferences what gearLayout returns, so the first train has to be solved
        // before a test asks for it.
        h.finishRegeneration();
    }
    const GearSystem& record() const { return draftRecord<GearSystem>(editor); }
    GearLayout layout() const { return *gearLayout(*editor); }
    /// The first shaft a gear on another shaft drives.
    int drivenShaft() const {
        // Takes one copy of the layout for the whole search; the result is -1 when no shaft has an
        // entry gear.
        const GearLayout l = layout();
        for (size_t s = 0; s < l.shafts.size(); ++s)
            if (l.entryGear(int(s))) return int(s);
        return -1;
    }
};

TEST(GearCommand, StartsOnASelectedFaceWithTheInputInItsMiddle) {
    const Block block = Block::make({2, 4}, {42, 30});
    CommandHarness h;
    auto editor = h.open(block.project);
    const int top = upwardFace(*editor, block.body);
    editor->selection = Selection{Pick::face(block.body, top)};
    // A leftover selection from earlier work, which starting the command has to clear.
    editor->selectedShaft = 3;
    startGearSystem(*editor);
    const Command& open = *editor->command.get();
    EXPECT_EQ(open.kind, Kind::gearSystem);
    EXPECT_EQ(open.draft->name, "Gear System 1");
    EXPECT_TRUE(open.modeLocked);
    EXPECT_EQ(open.activeField, Field::center);
    EXPECT_FALSE(open.photo);
    EXPECT_EQ(editor->selectedShaft.get(), std::nullopt);
    const GearSystem& system = draftRecord<GearSystem>(editor);
    EXPECT_EQ(system.plane, PlaneRef::face(block.body, top));
    EXPECT_EQ(system.input.position, faceRect(*editor, block.body, top)->centre);
    EXPECT_EQ(system.layout, std::nullopt);
}

TEST(GearCommand, TheFirstTeethEditStoresTheSolvedLayout) {
    GearDraft d;
    // The solved layout can be read through gearLayout while the record itself still stores none;
    // the first edit by hand copies it in.
    ASSERT_FALSE(d.record().layout);
    const GearLayout solved = d.layout();
    EXPECT_TRUE(gearProblems(*d.editor).empty());
    setGearTeeth(*d.editor, 0, 30);
    ASSERT_TRUE(d.record().layout);
    EXPECT_EQ(d.record().layout->gears[0].teeth, 30);
    EXPECT_EQ(d.record().layout->gears.size(), solved.gears.size());
}

TEST(GearCommand, TeethAndLayersKeepToTheirRanges) {
    GearDraft d;
    // Teeth are held to 4 to 400, so 3 becomes 4 and 500 becomes 400.
    for (const auto& [typed, kept] : {std::pair{3, 4}, {500, 400}}) {
        setGearTeeth(*d.editor, 0, typed);
        EXPECT_EQ(d.layout().gears[0].teeth, kept) << typed;
    }
    // Layers count from 1, and 9 comes down to 2, the highest layer this draft allows.
    for (const auto& [typed, kept] : {std::pair{0, 1}, {9, 2}}) {
        setGearLayer(*d.editor, 0, typed);
        EXPECT_EQ(d.layout().gears[0].layer, kept) << typed;
    }
    const GearLayout before = d.layout();
    // The index equals the number of gears, one past the last, so the call must change nothing.
    setGearTeeth(*d.editor, int(before.gears.size()), 20);
    EXPECT_EQ(d.layout(), before);
}

TEST(GearCommand, SizeChangesKeepAHandEditedLayoutAndTrainChangesDropIt) {
    struct Case {
        const char* what;
        bool keepLayout;
        std::function<void(GearSystem&)> change;
        bool kept;
    };
    const Case cases[] = {
        {"module", true, [](GearSystem& g) { g.module = 3; }, true},
        {"layers", false, [](GearSystem& g) { g.layers = 3; }, false},
        {"output ratio", false,
         [](GearSystem& g) {
             g.outputs[0].ratio = GearRatio{1, 3};
         },
         false},
    };
    for (const Case& c : cases) {
        GearDraft d;
        // Puts a layout into the record, so that there is something for the change to keep or
        // drop.
        setGearTeeth(*d.editor, 0, 20);
        const GearLayout edited = *d.record().layout;
        changeGearSystem(*d.editor, c.keepLayout, c.change);
        EXPECT_EQ(d.record().layout.has_value(), c.kept) << c.what;
        if (c.kept) {
            // A kept layout is not left untouched: with module 3 the same gears need other
            // distances, so it has to equal the edited layout after respacing.
            EXPECT_EQ(*d.record().layout, GearTrain::respaced(edited, d.record())) << c.what;
        }
    }
}

TEST(GearCommand, RemovingAnIdlerAlwaysDeselectsTheShaft) {
    GearDraft d;
    const int shaft = d.drivenShaft();
    ASSERT_GE(shaft, 0);
    d.editor->selectedShaft = shaft;
    // The shaft carries an ordinary driven gear. Nothing is removed and no layout gets stored, yet
    // the selection is still cleared.
    removeGearIdler(*d.editor, shaft); // no idler there
    EXPECT_EQ(d.editor->selectedShaft.get(), std::nullopt);
    EXPECT_FALSE(d.record().layout);

    const size_t gears = d.layout().gears.size();
    addGearIdler(*d.editor, shaft);
    ASSERT_EQ(d.layout().gears.size(), gears + 1);
    int idlerShaft = -1;
    // The solved train is expected to have no idler of its own, so the one found here is the one
    // just added.
    for (const auto& gear : d.layout().gears)
        if (gear.idler) idlerShaft = gear.shaft;
    d.editor->selectedShaft = idlerShaft;
    removeGearIdler(*d.editor, idlerShaft);
    EXPECT_EQ(d.layout().gears.size(), gears);
    EXPECT_EQ(d.editor->selectedShaft.get(), std::nullopt);
}

TEST(GearCommand, ADShaftFlatIsNineTenthsOfTheAxle) {
    GearDraft d;
    setGearBore(*d.editor, 1);
    // Nine tenths of an axle of 15 gives a flat of 13.5. After the change to an M3 screw, the same
    // choice gives 0.9 × 3 = 2.7.
    EXPECT_EQ(d.record().bore, (GearSystem::Bore{GearSystem::Bore::DShaft{13.5}}));
    updateGearSystem(*d.editor, [](GearSystem& g) { g.axle = {GearSystem::Axle::ScrewM3{}}; });
    setGearBore(*d.editor, 1);
    EXPECT_DOUBLE_EQ(std::get<GearSystem::Bore::DShaft>(d.record().bore.value).flat, 2.7);
    setGearBore(*d.editor, 7);
    EXPECT_TRUE(d.record().bore.is<GearSystem::Bore::Hex>());
}

TEST(GearCommand, SettersIgnoreNumbersThatAreNotFinite) {
    GearDraft d;
    const GearSystem before = d.record();
    setGearInputX(*d.editor, NAN);
    // One bad number rejects the whole pair: the valid 1 here, and the 6 and 3 passed further
    // down, must not be stored either.
    setGearInputPosition(*d.editor, {1, INFINITY});
    setGearBoreFlat(*d.editor, NAN);
    setGearPlateThickness(*d.editor, INFINITY, 6);
    setGearPlateMargin(*d.editor, NAN, 3);
    EXPECT_EQ(d.record(), before);
    // A finite number that is too large is clamped instead of ignored: 50 becomes 30, and the
    // margin of 6 is stored beside it.
    setGearPlateThickness(*d.editor, 50, 6);
    EXPECT_EQ(d.record().frame, (GearSystem::Frame{GearSystem::Frame::Plate{30, 6}}));
}

TEST(GearCommand, TheInputCarriesAStoredLayoutAlong) {
    GearDraft d;
    setGearTeeth(*d.editor, 0, 20);
    const Vec2 before = d.record().layout->shafts[0].position;
    setGearInputX(*d.editor, 15);
    EXPECT_EQ(d.record().input.position, Vec2(15, 0));
    // The stored shaft is shifted by the same step as the input, from 0 to 15 in x, so the train
    // stays in place relative to its input.
    EXPECT_EQ(d.record().layout->shafts[0].position, before + Vec2(15, 0));
}

TEST(GearCommand, TheSelectedShaftShowsTheTeethOfItsTwoLowestGears) {
    GearDraft d;
    const int shaft = d.drivenShaft();
    d.editor->selectedShaft = shaft;
    const std::vector<CanvasField> fields = gearCanvasFields(*d.editor);
    const GearLayout layout = d.layout();
    // A shaft with a single gear gives one field, and a shaft with more than two gears still gives
    // two.
    ASSERT_EQ(fields.size(), std::min<size_t>(2, layout.gearsOn(shaft).size()));
    const Vec2 offsets[] = {{0, 40}, {0, 74}};
    for (size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i].key, i == 0 ? K::gearTeeth : K::gearTeeth2);
        EXPECT_EQ(fields[i].title, "Teeth");
        EXPECT_EQ(fields[i].offset, offsets[i]);
    }
    // The first field belongs to the gear on the lowest layer, and 19.5 rounds up to 20. The loop
    // below looks for that gear by layer because the order of gearsOn is not relied on.
    setValue(*d.editor, 19.5, K::gearTeeth);
    const auto gears = d.layout().gearsOn(shaft);
    int lowest = gears.front();
    for (int g : gears)
        if (d.layout().gears[size_t(g)].layer < d.layout().gears[size_t(lowest)].layer) lowest = g;
    EXPECT_EQ(d.layout().gears[size_t(lowest)].teeth, 20);

    d.editor->selectedShaft = std::nullopt;
    EXPECT_TRUE(gearCanvasFields(*d.editor).empty());
}

TEST(GearCommand, CancelStopsTheDraftsSpinAndOKKeepsIt) {
    for (const bool ok : {false, true}) {
        GearDraft d;
        toggleGearSpin(*d.editor);
        ASSERT_TRUE(d.editor->gearSpin.get());
        if (ok)
            d.editor->commitCommand();
        else
            d.editor->cancelCommand();
        d.h.finishRegeneration();
        // Moves the clock on before looking, so the spin is judged after the loop has had time to
        // run.
        d.h.loop.advance(std::chrono::milliseconds(100));
        EXPECT_EQ(d.editor->gearSpin->has_value(), ok) << ok;
    }
}

TEST(GearCommand, AddingAnOutputDropsTheStoredLayout) {
    GearDraft d;
    setGearTeeth(*d.editor, 0, 20);
    // The new output changes the train, so the layout edited by hand no longer fits it. It starts
    // at 1/2, turning the opposite way.
    addGearOutput(*d.editor);
    EXPECT_FALSE(d.record().layout);
    ASSERT_EQ(d.record().outputs.size(), 2u);
    EXPECT_EQ(d.record().outputs[1].ratio, (GearRatio{1, 2}));
    EXPECT_EQ(d.record().outputs[1].direction, GearSystem::Direction::opposite);
    selectAxleOutput(*d.editor, 1);
    EXPECT_EQ(d.editor->gearAxleOutput.get(), 1);
    EXPECT_EQ(d.editor->command.get()->activeField, Field::points);
}

TEST(GearCommand, AfterOKTheGearBodiesKeepTheNamesAndColoursOfTheDraft) {
    GearDraft d;
    const UUID id = d.editor->command.get()->draft->id;
    // Collects the name and colour of the first three parts by their part IDs, leaving out a part
    // that has no body. The IDs derive from the feature's ID, so the same lookup works before and
    // after OK.
    const auto shown = [&] {
        std::vector<std::pair<std::string, TolvaKernel::Vec3f>> out;
        for (int n = 0; n < 3; ++n) {
            const auto info = d.editor->projectWithDraft().bodies.find(GearSystem::partID(n, id));
            if (info != d.editor->projectWithDraft().bodies.end())
                out.push_back({info->second.name, info->second.color});
        }
        return out;
    };
    const auto drafted = shown();
    ASSERT_EQ(drafted.size(), 3u);
    EXPECT_EQ(drafted[0].first, "Gear 1 \u2013 input, 13 t");
    d.editor->commitCommand();
    d.h.finishRegeneration();
    // With the command closed there is no draft left, so the second lookup reads the committed
    // bodies.
    ASSERT_FALSE(d.editor->command.get());
    EXPECT_EQ(shown(), drafted);
    EXPECT_EQ(d.editor->bodyName(GearSystem::partID(1, id)), drafted[1].first);
}

} // namespace
} // namespace Quarvel
