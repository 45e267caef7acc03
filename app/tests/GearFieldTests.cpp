// The rows of a gear system on a real editor with the gear commands: what a typed or chosen value
// stores, which edits keep a hand-edited layout, the output rows' speeds, the selected shaft's
// fields and the spin.
#include <gtest/gtest.h>

#include "app/features/FeatureHooks.h"
#include "app/features/GearCommand.h"
#include "app/features/GearSpin.h"
#include "app/fieldviews/FieldViews.h"
#include "app/fieldviews/FormulaDraft.h"
#include "app/fieldviews/GearSystemFields.h"
#include "app/tests/CommandFixtures.h"
#include "app/tests/FieldViewFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// Input 12 t, an idler of 24 t, then a 36 t gear carrying output 1, all on layer 1; a 30 t gear
// on layer 2 of the input shaft drives nothing.
GearLayout idlerTrain() {
    // Gears are given as shaft, layer and teeth, and meshes as pairs of gear indices. The 30 t
    // gear on layer 2 comes first on purpose-built terms: index order and layer order differ on
    // the input shaft, so a mix-up of the two shows. The distances fit module 2: 12 t and 24 t
    // need 2 × (12 + 24) / 2 = 36, and 24 t and 36 t need 60, which puts the last shaft at 96.
    GearLayout layout;
    layout.shafts = {{{0, 0}, true, {}}, {{36, 0}, false, {}}, {{96, 0}, false, {0}}};
    layout.gears = {{0, 2, 30}, {0, 1, 12}, {1, 1, 24, 0, true}, {2, 1, 36}};
    layout.meshes = {{1, 2}, {2, 3}};
    return layout;
}

// A gear-system command on a fresh editor, its first train solved unless asked not to.
struct GearFields {
    // Declared before editor, whose initialiser calls h.open.
    CommandHarness h;
    std::shared_ptr<Editor> editor;
    explicit GearFields(bool solved = true) : editor(h.open()) {
        installFeatureHooks(commandHooks());
        startGearSystem(*editor);
        if (solved) h.finishRegeneration();
    }
    const GearSystem& record() const { return draftRecord<GearSystem>(editor); }
    // Builds the rows anew from the editor's present state on each call, so a row fetched before
    // an edit still shows the old value. Both dereferences need an open command.
    std::vector<PanelRow> rows() const { return *fieldViewRows(*editor, *editor->command.get()); }
    template <class Row>
    Row row(const std::string& key) const {
        return rowOf<Row>(rows(), key);
    }
    // Hands the number straight to the row's setter, so rounding and clamping are tested without
    // any text being parsed.
    void type(const std::string& key, double typed) const { row<ValueRow>(key).set(typed); }
    /// The selected option's text.
    std::string chosen(const std::string& key) const {
        const auto picker = row<PickerRow>(key);
        return picker.options[size_t(picker.selected)];
    }
    void choose(const std::string& key, const std::string& option) const {
        // Fetches the picker once, so that the index is looked up in the same option list it is
        // then used on. The option has to exist: for an unknown text find returns the end, and the
        // index would be one past the last option.
        const auto picker = row<PickerRow>(key);
        picker.choose(int(std::ranges::find(picker.options, option) - picker.options.begin()));
    }
};

TEST(GearSystemFields, TypedSizesAndCountsAreKeptInRange) {
    struct Case {
        const char* key;
        double typed;
        double stored;
        std::function<double(const GearSystem&)> read;
    };
    const auto layers = [](const GearSystem& g) { return double(g.layers); };
    const auto pin = [](const GearSystem& g) { return g.axle.rodDiameter(); };
    // std::get throws if the frame is not a plate, so these readers depend on the draft starting
    // with a plate.
    const auto plate = [](const GearSystem& g) { return std::get<GearSystem::Frame::Plate>(g.frame.value).thickness; };
    const auto margin = [](const GearSystem& g) { return std::get<GearSystem::Frame::Plate>(g.frame.value).margin; };
    // Values are rounded where they are counts, then clamped: 7.6 layers end at the limit of 6,
    // and 2.5 layers round up to 3. The two limits of the pin are 1 and 20.
    const Case cases[] = {
        {"value:Layers", 0, 1, layers},
        {"value:Layers", 7.6, 6, layers},
        {"value:Layers", 2.5, 3, layers},
        {"value:Module", 0.1, 0.5, [](const GearSystem& g) { return g.module; }},
        {"value:Width", 50, 40, [](const GearSystem& g) { return g.width; }},
        {"value:Pin Ø", 0.5, 1, pin},
        {"value:Pin Ø", 25, 20, pin},
        {"value:Plate", 40, 30, plate},
        {"value:Margin", -4, 0, margin},
    };
    // One editor serves all cases, so their results add up: the frame compared at the end has the
    // 30 from the plate case and the 0 from the margin case.
    GearFields f;
    for (const Case& c : cases) {
        f.type(c.key, c.typed);
        EXPECT_EQ(c.read(f.record()), c.stored) << c.key << " " << c.typed;
    }
    // Both plate values are written, the other one as shown.
    EXPECT_EQ(f.record().frame, (GearSystem::Frame{GearSystem::Frame::Plate{30, 0}}));
}

TEST(GearSystemFields, InputTeethAreSetFromTheLayoutShownAndKeptToTheToothRange) {
    // With no solved layout there is no first gear to copy the teeth from, and choosing Set falls
    // back to 20.
    GearFields unsolved(false);
    unsolved.choose("picker:Teeth", "Set");
    EXPECT_EQ(unsolved.record().input.teeth, 20);
    unsolved.type("value:Input teeth", 3);
    EXPECT_EQ(unsolved.record().input.teeth, 12); // the default range starts at 12
    unsolved.choose("picker:Teeth", "Auto");
    EXPECT_EQ(unsolved.record().input.teeth, std::nullopt);
    EXPECT_FALSE(hasRow(unsolved.rows(), "value:Input teeth"));

    GearFields solved;
    // Once a train is solved, Set starts from the teeth of its first gear, so switching from Auto
    // does not alter the number shown.
    const int first = gearLayout(*solved.editor)->gears.front().teeth;
    solved.choose("picker:Teeth", "Set");
    EXPECT_EQ(solved.record().input.teeth, first);
}

TEST(GearSystemFields, SizeEditsKeepAHandEditedLayoutAndTrainEditsDropIt) {
    struct Case {
        std::function<void(const GearFields&)> edit;
        bool kept;
        const char* what;
    };
    // Module, fit and axle position change sizes and places but leave the same gears in mesh, so
    // the layout survives. Layers and outputs ask for another train, and Recreate drops the layout
    // by request.
    const Case cases[] = {
        {[](const GearFields& f) { f.type("value:Module", 3); }, true, "module"},
        {[](const GearFields& f) { f.choose("picker:Fit", "Tight"); }, true, "fit"},
        {[](const GearFields& f) { f.type("value:Axle X", 15); }, true, "input axle"},
        {[](const GearFields& f) { f.type("value:Layers", 3); }, false, "layers"},
        {[](const GearFields& f) { f.row<ButtonRow>("button:Add").press(); }, false, "new output"},
        {[](const GearFields& f) { f.row<ButtonRow>("button:Recreate").press(); }, false, "recreate"},
    };
    for (const Case& c : cases) {
        // Needs a fresh draft for each case, because half of the edits drop the layout the next
        // case would start from.
        GearFields f;
        setGearTeeth(*f.editor, 0, 20);
        f.editor->selectedShaft = 0;
        ASSERT_TRUE(hasRow(f.rows(), "button:Recreate"));
        EXPECT_EQ(f.row<ButtonRow>("button:Recreate").label, "Edited by hand");
        c.edit(f);
        EXPECT_EQ(f.record().layout.has_value(), c.kept) << c.what;
        EXPECT_EQ(hasRow(f.rows(), "button:Recreate"), c.kept) << c.what;
        // The selected shaft is an index into the layout, so it has to go when the layout goes.
        EXPECT_EQ(f.editor->selectedShaft.get().has_value(), c.kept) << c.what;
    }
    GearFields moved;
    setGearTeeth(*moved.editor, 0, 20);
    moved.type("value:Axle X", 15);
    // The stored layout follows the typed axle: its input shaft moves from x = 0 to x = 15.
    EXPECT_EQ(moved.record().layout->shafts[0].position, (TolvaKernel::Vec2{15, 0}));
}

TEST(GearSystemFields, AxleBoreAndFrameStartFromTheirOwnSizes) {
    GearFields f;
    f.choose("picker:Axle", "M3 screw");
    EXPECT_FALSE(hasRow(f.rows(), "value:Pin Ø"));
    f.choose("picker:Axle", "Printed pin");
    EXPECT_EQ(f.record().axle, (GearSystem::Axle{GearSystem::Axle::Pin{5}}));
    f.choose("picker:Bore", "D shaft");
    // The flat starts at nine tenths of the axle: 0.9 × 5 = 4.5.
    EXPECT_EQ(f.row<ValueRow>("value:Flat to far side").value, 4.5);
    f.type("value:Flat to far side", -3); // taken as typed
    EXPECT_EQ(f.record().bore, (GearSystem::Bore{GearSystem::Bore::DShaft{-3}}));
    f.choose("picker:Axle", "Hole for a rod");
    EXPECT_EQ(f.row<ValueRow>("value:Rod Ø").value, 5);
    f.choose("picker:Frame", "None");
    EXPECT_FALSE(hasRow(f.rows(), "value:Plate"));
    // Choosing None removed the plate and its sizes, so the plate comes back with its starting
    // values, 3 and 6.
    f.choose("picker:Frame", "Base plate");
    EXPECT_EQ(f.row<ValueRow>("value:Plate").value, 3);
    EXPECT_EQ(f.row<ValueRow>("value:Margin").value, 6);
}

TEST(GearSystemFields, StandOnIsPickedInTheViewClearsToXYAndTheLayoutsProblemsAndWarningsShow) {
    GearFields f;
    f.row<SelectionRow>("selection:Stand on").activate();
    EXPECT_EQ(f.editor->command.get()->activeField, Field::plane);
    EXPECT_TRUE(f.row<SelectionRow>("selection:Stand on").active);
    setGearPlane(*f.editor, PlaneRef::standard(StandardPlane::xy, 5));
    // Moves the input off the origin, so that the reset of the position by clear() can be seen as
    // well as that of the plane.
    f.type("value:Axle X", 12);
    f.row<SelectionRow>("selection:Stand on").clear();
    EXPECT_EQ(f.record().plane, PlaneRef::standard(StandardPlane::xy));
    EXPECT_EQ(f.record().input.position, (TolvaKernel::Vec2{0, 0}));

    // The output's gear pulled in too close to the idler's.
    GearLayout crowded = idlerTrain();
    // The 24 t and 36 t gears sit 60 apart in the fitting train; here the distance is only 70 − 36
    // = 34.
    crowded.shafts[2].position = {70, 0};
    setGearLayout(*f.editor, crowded);
    const std::vector<std::string> problems = gearProblems(*f.editor);
    ASSERT_FALSE(problems.empty());
    const auto first = f.row<NoteRow>("note:problem 1");
    EXPECT_EQ(first.text, problems.front());
    EXPECT_EQ(first.style, NoteRow::Style::warning);

    // The result is copied, changed and assigned back as a whole. The status is stored under the
    // draft's ID, which is where the panel's warning row finds it.
    RegenResult result = f.editor->result;
    result.status[f.editor->command.get()->draft->id] = FeatureStatus::warning("Two gears overlap.");
    f.editor->result = result;
    EXPECT_EQ(f.row<NoteRow>("note:warning").text, "Two gears overlap.");
    result.status[f.editor->command.get()->draft->id] = FeatureStatus::failed("No train.");
    f.editor->result = result;
    EXPECT_FALSE(hasRow(f.rows(), "note:warning")) << "the panel shows a failure itself";
}

// ---- Outputs --------------------------------------------------------------------------------

TEST(GearOutputRows, TypedSpeedsAreStoredAsFractionsOrExplained) {
    struct Case {
        const char* typed;
        std::optional<GearRatio> stored;
        const char* caption;
    };
    // A fraction or a decimal gives output speed over input speed, while a colon is read the other
    // way round: 4:1 is 1/4 and 2:3 is 3/2. A comma works as a decimal point, and 3.14159 is
    // stored as the nearby simple fraction 22/7. Spaces are allowed around the slash but not after
    // the x; zero denominators, negative speeds and huge numbers are refused.
    const Case cases[] = {
        {" 1 / 4 ", GearRatio{1, 4}, "4:1"},
        {"4:1", GearRatio{1, 4}, "4:1"},
        {"X3", GearRatio{3, 1}, "×3"},
        {"×3", GearRatio{3, 1}, "×3"},
        {"0,5", GearRatio{1, 2}, "2:1"},
        {"2:3", GearRatio{3, 2}, "×3/2"},
        {"3.14159", GearRatio{22, 7}, "×22/7"},
        {"x 3", std::nullopt, ""},
        {"1/0", std::nullopt, ""},
        {"-2", std::nullopt, ""},
        {"1e19", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        GearFields f;
        // 1/3 is not the result of any case below, so a refused entry can be told from one that
        // was stored.
        changeGearSystem(*f.editor, false, [](GearSystem& g) { g.outputs[0].ratio = GearRatio{1, 3}; });
        const EntryRow speed = f.row<EntryRow>("Output 1 entry:Speed");
        EXPECT_EQ(speed.text, "1/3");
        FormulaDraft draft;
        draft.show(speed.text);
        draft.focusIn();
        draft.edit(c.typed);
        // Return yields a value only if the text can be read, so a refused entry never reaches the
        // setter.
        if (const auto read = draft.returnPressed(speed.read)) speed.set(*read);
        if (!c.stored) {
            EXPECT_EQ(draft.message(speed.read), "Type a speed like 1/4, 0.25, 4:1 or x3.") << c.typed;
            EXPECT_EQ(f.record().outputs[0].ratio, (GearRatio{1, 3})) << c.typed;
            continue;
        }
        EXPECT_EQ(draft.message(speed.read), std::nullopt) << c.typed;
        EXPECT_EQ(f.record().outputs[0].ratio, *c.stored) << c.typed;
        // Compares just the start of the note, because a mark telling whether the layout reaches
        // the speed may follow the ratio.
        EXPECT_EQ(f.row<NoteRow>("Output 1 note:ratio").text.substr(0, std::string(c.caption).size()), c.caption)
            << c.typed;
    }
    FormulaDraft empty;
    // An emptied field is not scolded while the user is still about to type.
    empty.edit("");
    EXPECT_EQ(empty.message(readGearSpeed), std::nullopt);
}

TEST(GearOutputRows, LeavingWithTheStoredSpeedKeepsTheLayoutAndReturnDropsIt) {
    GearFields f;
    setGearTeeth(*f.editor, 0, 20);
    const EntryRow speed = f.row<EntryRow>("Output 1 entry:Speed");
    FormulaDraft draft;
    draft.show(speed.text);
    draft.focusIn();
    draft.edit("0.25"); // the stored 1/4 written otherwise
    // 0.25 reads as the same fraction as the stored 1/4, so leaving the field yields nothing to
    // set and the layout stays.
    EXPECT_EQ(draft.focusOut(speed.read), std::nullopt);
    EXPECT_TRUE(f.record().layout);
    // Return yields the value even though it is unchanged, and setting a speed drops the layout.
    // Return can thus be used to ask for a new train.
    speed.set(*draft.returnPressed(speed.read));
    EXPECT_FALSE(f.record().layout);
}

TEST(GearOutputRows, TheCaptionTellsWhetherTheLayoutGivesTheSpeedAndDirection) {
    GearFields f;
    const GearSystem gears = f.record(); // 1/4, the other way
    struct Case {
        std::optional<GearLayout::Motion> motion;
        std::string caption;
        NoteRow::Style style;
    };
    // Without a motion the caption shows the bare ratio. The tick needs both the speed and the
    // direction: 0.25 with −1 matches 1/4 the opposite way, while a direction of 1 or a speed of
    // 0.3 gives the warning.
    const Case cases[] = {
        {std::nullopt, "4:1", NoteRow::Style::caption},
        {GearLayout::Motion{0.25, -1, 1}, "4:1 ✓", NoteRow::Style::caption},
        {GearLayout::Motion{0.25, 1, 2}, "4:1 — not now", NoteRow::Style::warning},
        {GearLayout::Motion{0.3, -1, 1}, "4:1 — not now", NoteRow::Style::warning},
    };
    for (const Case& c : cases) {
        // Calls the row builder directly with a made-up motion, so no layout has to be found that
        // really turns this way.
        const auto note = rowOf<NoteRow>(gearOutputRows(*f.editor, gears, 0, false, c.motion), "Output 1 note:ratio");
        EXPECT_EQ(note.text, c.caption);
        EXPECT_EQ(note.style, c.style) << c.caption;
    }
}

TEST(GearOutputRows, AnAxleIsPlacedByAClickInTheView) {
    GearFields f;
    f.choose("Output 1 picker:Axle", "Axle here");
    // Choosing the option only starts the pick. No position is stored yet, so the picker goes on
    // showing the old choice until a click supplies one.
    EXPECT_EQ(f.chosen("Output 1 picker:Axle"), "Axle anywhere");
    EXPECT_EQ(f.row<NoteRow>("Output 1 note:axle").text, "Click in the view where the axle goes.");
    EXPECT_EQ(f.row<NoteRow>("Output 1 note:axle").style, NoteRow::Style::accent);
    changeGearSystem(*f.editor, false, [](GearSystem& g) { g.outputs[0].position = TolvaKernel::Vec2{30, 5}; });
    // Ends the wait for a click, so that the rows show the stored position instead of the prompt.
    f.editor->command.modify([](std::optional<Command>& c) { c->activeField = Field::center; });
    EXPECT_EQ(f.chosen("Output 1 picker:Axle"), "Axle here");
    f.type("Output 1 value:Axle Y", -8);
    // Typing Y keeps the stored X of 30.
    EXPECT_EQ(f.record().outputs[0].position, (TolvaKernel::Vec2{30, -8}));
    EXPECT_TRUE(hasRow(f.rows(), "Output 1 button:Click where it goes"));
    f.choose("Output 1 picker:Axle", "Axle anywhere");
    EXPECT_EQ(f.record().outputs[0].position, std::nullopt);
}

TEST(GearOutputRows, LayersDirectionAndRemoval) {
    GearFields f;
    f.type("value:Layers", 3);
    // The options follow the system's layer count, with Any in front of the layer numbers.
    EXPECT_EQ(f.row<PickerRow>("Output 1 picker:Layer").options, (std::vector<std::string>{"Any", "1", "2", "3"}));
    f.choose("Output 1 picker:Layer", "2");
    EXPECT_EQ(f.record().outputs[0].layer, 2);
    f.choose("Output 1 picker:Layer", "Any");
    EXPECT_EQ(f.record().outputs[0].layer, std::nullopt);
    f.choose("Output 1 picker:Direction", "Same way");
    EXPECT_EQ(f.record().outputs[0].direction, GearSystem::Direction::same);

    // A changed copy is passed to the row builder, since the Layers row would not let 0 through.
    GearSystem none = f.record();
    none.layers = 0;
    EXPECT_EQ(
        rowOf<PickerRow>(gearOutputRows(*f.editor, none, 0, false, std::nullopt), "Output 1 picker:Layer").options,
        (std::vector<std::string>{"Any"}));

    // A field left after its output went changes nothing, not even the stored layout.
    const EntryRow speed = f.row<EntryRow>("Output 1 entry:Speed");
    f.row<ButtonRow>("Output 1 button:Remove").press();
    EXPECT_TRUE(f.record().outputs.empty());
    // Stores a layout after the removal, so that a late write from the old row would show by
    // dropping it.
    setGearTeeth(*f.editor, 0, 20);
    speed.set("1/2");
    EXPECT_TRUE(f.record().outputs.empty());
    EXPECT_TRUE(f.record().layout);
}

// ---- Gears and shafts -----------------------------------------------------------------------

TEST(GearShaftFields, TheSummaryAndEachShaftsRoleTeethAndIdlers) {
    GearLayout plain;
    plain.shafts = {{{0, 0}, true, {}}, {{36, 0}, false, {}}, {{96, 0}, false, {0}}};
    plain.gears = {{0, 1, 12}, {1, 1, 24, 0, true}, {2, 1, 36}};
    // Shafts are numbered from 1 in the text and from 0 in the layout, and so are outputs: the {0}
    // on the third shaft reads as output 1.
    EXPECT_EQ(gearsSummary(plain), "3 gears on 3 shafts — 1: 12 t (input) · 2: 24 t (idler) · 3: 36 t (output 1)");
    // The gears of one shaft are listed by layer, not by index: 12/30 although the 30 t gear comes
    // first in the layout.
    EXPECT_EQ(gearsSummary(idlerTrain()),
              "4 gears on 3 shafts — 1: 12/30 t (input) · 2: 24 t (idler) · 3: 36 t (output 1)");

    GearFields f;
    setGearLayout(*f.editor, idlerTrain());
    f.editor->selectedShaft = 0;
    auto rows = f.rows();
    EXPECT_EQ(rowOf<NoteRow>(rows, "shaft note:shaft").text, "Shaft 1 — input");
    EXPECT_EQ(rowOf<ValueRow>(rows, "shaft value:Teeth (layer 1)").value, 12);
    EXPECT_EQ(rowOf<ValueRow>(rows, "shaft value:Teeth (layer 2)").value, 30);
    const auto teethRow = std::ranges::find(rows, "shaft value:Teeth (layer 1)", &PanelRow::key);
    // The lower layer's row comes first. A missing first row would fail here too, since find would
    // then return the end.
    EXPECT_LT(teethRow, std::ranges::find(rows, "shaft value:Teeth (layer 2)", &PanelRow::key));
    // The input shaft is not driven by another gear, so it has no angle, no place for an idler
    // before it and no idler to remove.
    for (const char* absent : {"shaft note:angle", "shaft button:Add Idler Before It", "shaft button:Remove Idler"})
        EXPECT_FALSE(hasRow(rows, absent)) << absent;
    f.type("shaft value:Teeth (layer 1)", 19.5);
    // The row for layer 1 writes to gear index 1, the 12 t gear, and not to index 0. 19.5 rounds
    // up to 20, and below, 2 is raised to 4.
    EXPECT_EQ(f.record().layout->gears[1].teeth, 20);
    f.type("shaft value:Teeth (layer 1)", 2);
    EXPECT_EQ(f.record().layout->gears[1].teeth, 4);

    f.editor->selectedShaft = 1;
    // Has to be fetched again, because the earlier rows describe shaft 0.
    rows = f.rows();
    EXPECT_EQ(rowOf<NoteRow>(rows, "shaft note:shaft").text, "Shaft 2 — idler");
    // Both shafts lie on the x axis, the idler to the right of the input, hence 0°.
    EXPECT_EQ(rowOf<NoteRow>(rows, "shaft note:angle").text, "0° from the gear that drives it; drag it round.");
    EXPECT_TRUE(hasRow(rows, "shaft button:Add Idler Before It"));
    rowOf<ButtonRow>(rows, "shaft button:Remove Idler").press();
    EXPECT_EQ(f.editor->selectedShaft.get(), std::nullopt);
    EXPECT_TRUE(hasRow(f.rows(), "note:shaft hint"));
}

TEST(GearShaftFields, AGearAboveTheLayerCountKeepsItsLayerAndAShaftPastTheLayoutShowsTheHint) {
    GearFields f;
    GearLayout layout = idlerTrain();
    layout.gears[3].layer = 3;
    setGearLayout(*f.editor, layout);
    f.editor->selectedShaft = 2;
    // The list reaches up to layer 3 because the gear itself sits there; otherwise the picker
    // could not show its present layer. Gear 4 in the key is index 3.
    EXPECT_EQ(f.row<PickerRow>("shaft gear 4 picker:Layer").options, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(f.row<NoteRow>("shaft note:shaft").text, "Shaft 3 — output 1");
    f.choose("shaft gear 4 picker:Layer", "1");
    EXPECT_EQ(f.record().layout->gears[3].layer, 1);
    // The layout has shafts 0 to 2, so 3 is one past the end and is treated like no selection.
    f.editor->selectedShaft = 3;
    EXPECT_FALSE(hasRow(f.rows(), "shaft note:shaft"));
    EXPECT_TRUE(hasRow(f.rows(), "note:shaft hint"));
}

// ---- Spin -----------------------------------------------------------------------------------

TEST(GearSystemFields, ATypedSpeedMakesAPausedSpinAndAnotherSystemsSpinOnlyLendsItsSpeed) {
    GearFields f;
    // Before any spin exists the row shows a starting speed of 10.
    EXPECT_EQ(f.row<ValueRow>("value:Input speed").value, 10);
    EXPECT_FALSE(hasRow(f.rows(), "slider:Turn"));
    f.type("value:Input speed", 30);
    ASSERT_TRUE(f.editor->gearSpin.get());
    EXPECT_EQ(f.editor->gearSpin.get()->rpm, 30);
    // Typing a speed must not set the gears moving by itself, so the new spin waits for Play.
    EXPECT_TRUE(f.editor->gearSpin.get()->paused);
    EXPECT_EQ(f.row<ButtonRow>("button:Play").symbol, "play.fill");
    f.row<SliderRow>("slider:Turn").set(0.25);
    // The slider counts in turns, so 0.25 is a quarter turn. The comparison allows for rounding,
    // as the turn is worked out and not just read back.
    EXPECT_NEAR(gearSpinTurns(*f.editor), 0.25, 1e-9);
    f.row<ButtonRow>("button:Play").press();
    EXPECT_FALSE(f.editor->gearSpin.get()->paused);
    EXPECT_TRUE(hasRow(f.rows(), "button:Pause"));
    // The Turn slider belongs to a paused spin and goes away once the gears run.
    EXPECT_FALSE(hasRow(f.rows(), "slider:Turn"));

    GearSpin other = *f.editor->gearSpin.get();
    // Gives the spin to a feature other than the open draft. The speed row still takes its 30, but
    // the draft counts as not spinning: it offers Play and has no Turn slider.
    other.feature = UUID::random();
    other.paused = 0;
    f.editor->gearSpin = other;
    EXPECT_EQ(f.row<ValueRow>("value:Input speed").value, 30);
    EXPECT_TRUE(hasRow(f.rows(), "button:Play"));
    EXPECT_FALSE(hasRow(f.rows(), "slider:Turn"));
}

} // namespace
} // namespace Quarvel
