// The edits the tool field views call, on a real editor: the value each control delivers is
// bounded and written into one field of the open draft's record, and nothing else moves.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "app/panels/ShapeFieldEdits.h"
#include "app/panels/SplitFieldEdits.h"
#include "app/panels/SurfaceFieldEdits.h"
#include "app/scripts/PlaceCopiesCommand.h"
#include "app/tests/CommandFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;
using PrimitiveKind = Primitive::Kind;
using Mode = SurfaceBodyMode;

// A typed value that is not finite must leave the record as it was, and the nan and inf cases
// below check that. nan is unequal even to itself, so a row that stored it would fail its
// EXPECT_EQ instead of slipping through.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// An editor with a command of `kind` open on a draft of `operation`.
struct OpenDraft {
    // Declared before the editor because members are built in the order of their declaration and
    // the editor comes from h.open(). Swapping the two would call open() on a harness that is not
    // built yet.
    CommandHarness h;
    std::shared_ptr<Editor> editor;
    OpenDraft(Command::Kind kind, FeatureOperation operation) : editor(h.open()) {
        begin(*editor, commandOf(kind, std::move(operation)));
        // Finishes the regeneration that opening the draft calls for, so a test's edit starts on a
        // settled editor.
        h.finishRegeneration();
    }
    template <class Record>
    const Record& record() const {
        // Returns a reference, not a copy, so the tests ask for the record after the edit and keep
        // a separate copy of whatever they want to compare it with.
        return draftRecord<Record>(editor);
    }
};

// Fills in the name and the value alone; the other members of the parameter keep their defaults.
ScriptParameter numberValue(std::string name, double value) {
    ScriptParameter p;
    p.name = std::move(name);
    p.value = value;
    return p;
}

// Leaves everything but the kind at its default, so a test that cares about the position has to
// set it itself.
Primitive primitiveOf(PrimitiveKind kind) {
    Primitive p;
    p.kind = std::move(kind);
    return p;
}

TEST(PrimitiveEdits, DiametersAreHalvedBeforeTheirBound) {
    struct Case {
        const char* what;
        PrimitiveKind before;
        PrimitiveRow row;
        double typed;
        PrimitiveKind after;
    };
    const PrimitiveKind cylinder{PrimitiveKind::Cylinder{5, 10}};
    // As the cases show, the four numbers are radius, pitch, turns and section radius. Turns have
    // their own lower bound of 0.25, while a pitch may be negative: -2 is stored as typed.
    const PrimitiveKind coil{PrimitiveKind::Coil{10, 4, 3, 1}};
    const PrimitiveKind torus{PrimitiveKind::Torus{20, 3}};
    // The last three cases must change nothing: a cylinder row applied to a sphere leaves its
    // radius at 5 rather than halving the typed 8 into it, and nan or inf leaves the cylinder as
    // it was.
    const Case cases[] = {
        {"cylinder diameter 0", cylinder, PrimitiveRow::cylinderDiameter, 0, {PrimitiveKind::Cylinder{0.01, 10}}},
        {"cylinder diameter 0.01", cylinder, PrimitiveRow::cylinderDiameter, 0.01, {PrimitiveKind::Cylinder{0.01, 10}}},
        {"cylinder diameter 30", cylinder, PrimitiveRow::cylinderDiameter, 30, {PrimitiveKind::Cylinder{15, 10}}},
        {"cylinder height 0", cylinder, PrimitiveRow::cylinderHeight, 0, {PrimitiveKind::Cylinder{5, 0.01}}},
        {"sphere diameter", {PrimitiveKind::Sphere{5}}, PrimitiveRow::sphereDiameter, 8, {PrimitiveKind::Sphere{4}}},
        {"ring", torus, PrimitiveRow::ringDiameter, 50, {PrimitiveKind::Torus{25, 3}}},
        {"tube", torus, PrimitiveRow::tubeDiameter, -4, {PrimitiveKind::Torus{20, 0.01}}},
        {"coil diameter", coil, PrimitiveRow::coilDiameter, 12, {PrimitiveKind::Coil{6, 4, 3, 1}}},
        {"coil turns 0.1", coil, PrimitiveRow::coilTurns, 0.1, {PrimitiveKind::Coil{10, 4, 0.25, 1}}},
        {"coil pitch negative", coil, PrimitiveRow::coilPitch, -2, {PrimitiveKind::Coil{10, -2, 3, 1}}},
        {"coil section", coil, PrimitiveRow::coilSection, 3, {PrimitiveKind::Coil{10, 4, 3, 1.5}}},
        {"a cylinder row on a sphere",
         {PrimitiveKind::Sphere{5}},
         PrimitiveRow::cylinderDiameter,
         8,
         {PrimitiveKind::Sphere{5}}},
        {"not a number", cylinder, PrimitiveRow::cylinderDiameter, nan, cylinder},
        {"infinite", cylinder, PrimitiveRow::cylinderHeight, inf, cylinder},
    };
    for (const Case& c : cases) {
        // Each case gets an editor of its own, so a value written by one case cannot hide a
        // mistake in the next.
        OpenDraft open(Kind::primitive, primitiveOf(c.before));
        setPrimitiveValue(*open.editor, c.row, c.typed);
        // Compares the whole kind, so a row that also touched a neighbouring size, or switched to
        // another solid, fails as well.
        EXPECT_EQ(open.record<Primitive>().kind, c.after) << c.what;
    }
}

TEST(PrimitiveEdits, AnotherSolidReplacesTheKindOnly) {
    Primitive before = primitiveOf({PrimitiveKind::Cylinder{5, 10}});
    // Moved to a place of its own so that an edit which rebuilt the primitive from defaults, and
    // lost the position, would show in the comparison below.
    before.position = {3, 4};
    OpenDraft open(Kind::primitive, before);
    setPrimitive(*open.editor, {PrimitiveKind::Sphere{7}});
    // Starts from the record as it was and changes the kind alone; comparing whole records then
    // proves that nothing else moved.
    Primitive expected = before;
    expected.kind = {PrimitiveKind::Sphere{7}};
    EXPECT_EQ(open.record<Primitive>(), expected);
}

// Makes one gear for each tooth count, in the order given; the count is the third member and the
// others are the same for every gear. The order matters because setGearTeethSet reads the first
// gear. An empty list gives a layout without gears.
GearLayout layoutOfTeeth(std::vector<int> teeth) {
    GearLayout layout;
    for (int t : teeth) layout.gears.push_back({0, 1, t, 0, false});
    return layout;
}

// Changing a size leaves the stored layout and the selected shaft in place, whereas choosing Set
// or Auto drops both. That is why one flag, layoutKept, serves two expectations below.
TEST(GearEdits, SizesKeepTheLayoutTeethChoicesDropIt) {
    struct Case {
        const char* what;
        std::function<void(Editor&)> edit;
        std::function<bool(const GearSystem&)> check;
        bool layoutKept;
    };
    // The bounds seen here are 0.5 to 5 for the module, at least 2 for the width, at most 20 for a
    // pin and at least 1 for a rod. The pin and rod rows also decide which case the axle holds:
    // the first stores a Pin, the second a Hole. Auto empties the tooth count, and a module that
    // is not a number leaves the default of 2.
    const Case cases[] = {
        {"module 7", [](Editor& e) { setGearValue(e, GearRow::module, 7); },
         [](const GearSystem& g) { return g.module == 5; }, true},
        {"module 0.1", [](Editor& e) { setGearValue(e, GearRow::module, 0.1); },
         [](const GearSystem& g) { return g.module == 0.5; }, true},
        {"width 1", [](Editor& e) { setGearValue(e, GearRow::width, 1); },
         [](const GearSystem& g) { return g.width == 2; }, true},
        {"pin 25", [](Editor& e) { setGearValue(e, GearRow::pinDiameter, 25); },
         [](const GearSystem& g) { return g.axle == GearSystem::Axle{GearSystem::Axle::Pin{20}}; }, true},
        {"rod 0.5", [](Editor& e) { setGearValue(e, GearRow::rodDiameter, 0.5); },
         [](const GearSystem& g) { return g.axle == GearSystem::Axle{GearSystem::Axle::Hole{1}}; }, true},
        {"fit", [](Editor& e) { setGearFit(e, Fit::press); }, [](const GearSystem& g) { return g.fit == Fit::press; },
         true},
        {"Set", [](Editor& e) { setGearTeethSet(e, true); }, [](const GearSystem& g) { return g.input.teeth == 17; },
         false},
        {"Auto", [](Editor& e) { setGearTeethSet(e, false); }, [](const GearSystem& g) { return !g.input.teeth; },
         false},
        {"module not a number", [](Editor& e) { setGearValue(e, GearRow::module, nan); },
         [](const GearSystem& g) { return g.module == 2; }, true},
    };
    for (const Case& c : cases) {
        GearSystem gears;
        // Differs from both tooth counts in the layout, so the 17 expected after Set can only have
        // come from the layout's first gear and not from the old input.
        gears.input.teeth = 30;
        gears.layout = layoutOfTeeth({17, 40});
        OpenDraft open(Kind::gearSystem, gears);
        // A shaft has to be selected before the edit, or the expectation that Set and Auto let go
        // of it would hold without their doing anything.
        open.editor->selectedShaft = 1;
        c.edit(*open.editor);
        const GearSystem& after = open.record<GearSystem>();
        EXPECT_TRUE(c.check(after)) << c.what;
        EXPECT_EQ(after.layout.has_value(), c.layoutKept) << c.what;
        // Choosing how the teeth are set also lets go of the shaft.
        EXPECT_EQ(open.editor->selectedShaft.get().has_value(), c.layoutKept) << c.what;
    }
}

// Set looks for a starting count in the stored layout first, then in the layout the gearLayout
// hook gives, and falls back to 20. In both layouts it is the first gear that counts.
TEST(GearEdits, SetTakesTheLayoutShownElseTwenty) {
    {
        OpenDraft open(Kind::gearSystem, GearSystem{});
        setGearTeethSet(*open.editor, true);
        EXPECT_EQ(open.record<GearSystem>().input.teeth, 20);
    }
    {
        // Nothing stored: the layout last solved, as the gear commands give it.
        OpenDraft open(Kind::gearSystem, GearSystem{});
        // The hook is installed once the draft is open and offers gears of 24 and 12 teeth; Set
        // must store 24, the first of them.
        commandHooks().gearLayout = [](const Editor&) { return std::optional(layoutOfTeeth({24, 12})); };
        setGearTeethSet(*open.editor, true);
        EXPECT_EQ(open.record<GearSystem>().input.teeth, 24);
    }
    {
        GearSystem gears;
        // A stored layout that is present but empty has no first gear to read, so Set must test
        // for that before reading and end at 20.
        gears.layout = GearLayout{};
        OpenDraft open(Kind::gearSystem, gears);
        setGearTeethSet(*open.editor, true);
        EXPECT_EQ(open.record<GearSystem>().input.teeth, 20) << "a layout without gears";
    }
}

// The line width is held between 0.4 and 50 and the detail between 0.2 and 5; the thickness starts
// at 0.2, and the rims are tested at their ends, 0 for the bottom and 1000 for the top. The phase
// and the axis position accept negative numbers as typed.
TEST(FlowLinesEdits, EachRowWritesItsFieldWithinItsRange) {
    struct Case {
        FlowLinesRow row;
        double typed;
        std::function<double(const FlowLines&)> read;
        double stored;
    };
    // The nan case expects 0 because the draft starts from a default FlowLines, whose position has
    // not been touched.
    const Case cases[] = {
        {FlowLinesRow::phase, -400, [](const FlowLines& l) { return l.phase; }, -400},
        {FlowLinesRow::lineWidth, 0.1, [](const FlowLines& l) { return l.lineWidth; }, 0.4},
        {FlowLinesRow::lineWidth, 80, [](const FlowLines& l) { return l.lineWidth; }, 50},
        {FlowLinesRow::thickness, 0, [](const FlowLines& l) { return l.thickness; }, 0.2},
        {FlowLinesRow::rimBottom, -1, [](const FlowLines& l) { return l.rimBottom; }, 0},
        {FlowLinesRow::rimTop, 2000, [](const FlowLines& l) { return l.rimTop; }, 1000},
        {FlowLinesRow::detail, 10, [](const FlowLines& l) { return l.detail; }, 5},
        {FlowLinesRow::detail, 0.1, [](const FlowLines& l) { return l.detail; }, 0.2},
        {FlowLinesRow::axisX, -12.5, [](const FlowLines& l) { return l.position.x; }, -12.5},
        {FlowLinesRow::axisY, 7, [](const FlowLines& l) { return l.position.y; }, 7},
        {FlowLinesRow::axisY, nan, [](const FlowLines& l) { return l.position.y; }, 0},
    };
    for (const Case& c : cases) {
        OpenDraft open(Kind::flowLines, FlowLines{});
        setFlowLinesValue(*open.editor, c.row, c.typed);
        // These cases carry no label, so a failure is told apart by the number of the row and the
        // typed value.
        EXPECT_EQ(c.read(open.record<FlowLines>()), c.stored) << int(c.row) << " " << c.typed;
    }
    // The four setters run on one draft and are read together at the end, so a setter that undid
    // the work of an earlier one would be caught.
    OpenDraft open(Kind::flowLines, FlowLines{});
    setFlowLinesProfile(*open.editor, "10 + 2 * t");
    setFlowLinesPath(*open.editor, "90 * t");
    setFlowLinesCrossing(*open.editor, false);
    setFlowLinesSide(*open.editor, ThicknessSide::above);
    const FlowLines& lines = open.record<FlowLines>();
    EXPECT_EQ(lines.profile, "10 + 2 * t");
    EXPECT_EQ(lines.path, "90 * t");
    EXPECT_FALSE(lines.crossing);
    EXPECT_EQ(lines.side, ThicknessSide::above);
}

// Covers both ways an edit can find no record of its own: a draft that holds another kind of
// record, here a rib, and an editor with no command at all. Each edit must check for this before
// it writes, since a view may deliver a value when neither condition is met.
TEST(FieldEdits, WithoutADraftOfTheirRecordNothingChanges) {
    // Kept as a separate copy so that the whole rib can be compared after all the foreign edits
    // have run, one after another, on the same draft.
    const Rib rib{};
    OpenDraft open(Kind::rib, rib);
    Editor& e = *open.editor;
    setPrimitiveValue(e, PrimitiveRow::cylinderDiameter, 4);
    setPrimitive(e, {PrimitiveKind::Sphere{3}});
    setGearValue(e, GearRow::module, 3);
    setGearTeethSet(e, true);
    setFlowLinesValue(e, FlowLinesRow::detail, 1);
    setFunctionBodyValue(e, BodyModeRow::base, 3);
    setMapValue(e, MapRow::grid, 1);
    setSplitValue(e, SplitRow::clearance, 0.5);
    setPlacementValue(e, PlacementRow::columns, 4);
    addBinding(e, {numberValue("width", 20)});
    EXPECT_EQ(open.record<Rib>(), rib);

    // No command is begun on this second editor. The edits must return quietly and must not open a
    // command in order to have something to write to.
    CommandHarness h;
    auto idle = h.open();
    setSplitValue(*idle, SplitRow::clearance, 0.5);
    setMapBodyValue(*idle, BodyModeRow::thickness, 2);
    EXPECT_FALSE(idle->command.get());
}

// A size row decides the case of the body as well as its value: typing a base turns a wall into a
// Solid. Where the case stays the same, the partner value is kept, so a new thickness keeps its
// side and a new globe wall keeps its radius.
TEST(BodyModeEdits, EachSizeMakesItsCaseKeepingTheOtherValue) {
    struct Case {
        const char* what;
        Mode before;
        BodyModeRow row;
        double typed;
        Mode after;
    };
    const Mode wall{Mode::Thickness{2, ThicknessSide::both}};
    // Radius 20 and wall 3. The wall may reach the radius less 0.5, so typing 30 stores 19.5, and
    // a typed -1 stores 0. The radius itself is at least 1.
    const Mode globe{Mode::Globe{20, 3}};
    const Case cases[] = {
        {"thickness 0.05", wall, BodyModeRow::thickness, 0.05, {Mode::Thickness{0.1, ThicknessSide::both}}},
        {"base -3", wall, BodyModeRow::base, -3, {Mode::Solid{0}}},
        {"wall 30 on radius 20", globe, BodyModeRow::globeWall, 30, {Mode::Globe{20, 19.5}}},
        {"wall -1", globe, BodyModeRow::globeWall, -1, {Mode::Globe{20, 0}}},
        {"radius 0.5", globe, BodyModeRow::globeRadius, 0.5, {Mode::Globe{1, 3}}},
        // A radius from a file under half a millimetre: the wall stays at 0, never below.
        {"wall on radius 0.3", {Mode::Globe{0.3, 0}}, BodyModeRow::globeWall, 5, {Mode::Globe{0.3, 0}}},
    };
    // withBodyValue takes a mode and returns the new one without an editor, so the function and
    // map edits can be tested here without opening a draft.
    for (const Case& c : cases) EXPECT_EQ(withBodyValue(c.before, c.row, c.typed), c.after) << c.what;
}

// Sets the body alone, which leaves the formulas, sizes and switches at their defaults.
FunctionBody functionWith(Mode body) {
    FunctionBody f;
    f.body = body;
    return f;
}

// The steps build on each other in one draft, so their order counts. The side changes from below
// to both with the thickness still 2; then 0.05 is raised to 0.1 with the side still both; then a
// base of -3 replaces the thickness with a solid of base 0.
TEST(FunctionEdits, ASideKeepsTheThicknessAndAThicknessTheSide) {
    OpenDraft open(Kind::function, functionWith({Mode::Thickness{2, ThicknessSide::below}}));
    setFunctionSide(*open.editor, ThicknessSide::both);
    // The extra parentheses are needed because the preprocessor does not group by braces: without
    // them the comma between the thickness and the side would split the macro's argument.
    EXPECT_EQ(open.record<FunctionBody>().body, (Mode{Mode::Thickness{2, ThicknessSide::both}}));
    setFunctionBodyValue(*open.editor, BodyModeRow::thickness, 0.05);
    EXPECT_EQ(open.record<FunctionBody>().body, (Mode{Mode::Thickness{0.1, ThicknessSide::both}}));
    setFunctionBodyValue(*open.editor, BodyModeRow::base, -3);
    EXPECT_EQ(open.record<FunctionBody>().body, (Mode{Mode::Solid{0}}));
    setFunctionLogScale(*open.editor, true);
    setFunctionClipToFace(*open.editor, true);
    EXPECT_TRUE(open.record<FunctionBody>().logScale);
    EXPECT_TRUE(open.record<FunctionBody>().clipToFace);
}

// Tolerance, low, high and stepped live in the colour scale, so a map has to hold the Scale case
// before their rows have anything to write to. A default map does not.
MapImport colourScaleMap() {
    MapImport map;
    map.values.value = MapImport::Values::Scale{MapImport::ColourScale{}};
    return map;
}

// std::get throws std::bad_variant_access when the map holds another case, so a wrong edit ends
// the test instead of being read as a scale. The reference points into the map passed in, which
// must outlive it.
const MapImport::ColourScale& scaleOf(const MapImport& map) {
    return std::get<MapImport::Values::Scale>(map.values.value).scale;
}

// The tolerance is held between 1 and 60 and the smoothing reaches at most 5. The contour
// interval, grid, depth and exaggeration have lower bounds of 0.001, 0.05, 1 and 0.01, so a typed
// 0 is raised to each of these. Low and high are stored as typed, negative numbers included.
TEST(MapEdits, EachRowWritesItsFieldWithinItsRange) {
    struct Case {
        MapRow row;
        double typed;
        std::function<double(const MapImport&)> read;
        double stored;
    };
    const auto tolerance = [](const MapImport& m) { return scaleOf(m).tolerance; };
    // Two of the readers also check the shape of the record: the depth is optional and must hold a
    // value after its row is typed, and the exaggeration row must leave the height in its
    // Exaggeration case, or std::get throws.
    const Case cases[] = {
        {MapRow::tolerance, 100, tolerance, 60},
        {MapRow::tolerance, 0, tolerance, 1},
        {MapRow::low, -30, [](const MapImport& m) { return scaleOf(m).low; }, -30},
        {MapRow::high, 4000, [](const MapImport& m) { return scaleOf(m).high; }, 4000},
        {MapRow::smoothing, 10, [](const MapImport& m) { return m.smoothing; }, 5},
        {MapRow::contourInterval, 0, [](const MapImport& m) { return m.contourInterval; }, 0.001},
        {MapRow::grid, 0, [](const MapImport& m) { return m.spacing; }, 0.05},
        {MapRow::depth, 0, [](const MapImport& m) { return *m.depth; }, 1},
        {MapRow::exaggeration, 0,
         [](const MapImport& m) { return std::get<MapImport::Height::Exaggeration>(m.height.value).factor; }, 0.01},
        {MapRow::smoothing, inf, [](const MapImport& m) { return m.smoothing; }, 0},
    };
    for (const Case& c : cases) {
        OpenDraft open(Kind::map, colourScaleMap());
        setMapValue(*open.editor, c.row, c.typed);
        EXPECT_EQ(c.read(open.record<MapImport>()), c.stored) << int(c.row) << " " << c.typed;
    }
}

// A default map has no colour scale, so these rows have no field of theirs to write. They must
// leave the map whole rather than turn its values into a scale.
TEST(MapEdits, TheColourScaleRowsLeaveAGreyMapAlone) {
    const MapImport grey;
    OpenDraft open(Kind::map, grey);
    setMapValue(*open.editor, MapRow::tolerance, 100);
    setMapValue(*open.editor, MapRow::low, 3);
    setMapStepped(*open.editor, true);
    EXPECT_EQ(open.record<MapImport>(), grey);
}

TEST(MapEdits, PickersAndSwitchesWriteWhatTheyShow) {
    MapImport start = colourScaleMap();
    // The thickness of 3 is there to be kept: setMapSide below changes above to both and must
    // carry the 3 over.
    start.body = {Mode::Thickness{3, ThicknessSide::above}};
    OpenDraft open(Kind::map, start);
    Editor& e = *open.editor;
    setMapExaggerated(e, true);
    // Switching to exaggeration starts from a factor of 10, and switching back starts from a range
    // of 10.
    EXPECT_EQ(open.record<MapImport>().height, (MapImport::Height{MapImport::Height::Exaggeration{10}}));
    // Typed before switching back so that the two cannot be confused: had the factor been carried
    // over, the range would be 3 and not 10.
    setMapValue(e, MapRow::exaggeration, 3);
    setMapExaggerated(e, false);
    EXPECT_EQ(open.record<MapImport>().height, (MapImport::Height{MapImport::Height::Range{10}}));
    setMapSide(e, ThicknessSide::both);
    EXPECT_EQ(open.record<MapImport>().body, (Mode{Mode::Thickness{3, ThicknessSide::both}}));
    setMapFloor(e, 2);
    setMapTop(e, 40);
    // Follows a finite top on purpose: inf must leave the 40 in place, neither storing itself nor
    // clearing the limit.
    setMapTop(e, inf);
    EXPECT_EQ(open.record<MapImport>().floor, 2);
    EXPECT_EQ(open.record<MapImport>().clampTop, 40);
    // An empty value is a valid choice here and removes the floor, unlike inf, which is ignored.
    setMapFloor(e, std::nullopt);
    EXPECT_FALSE(open.record<MapImport>().floor);
    setMapStepped(e, true);
    setMapTerraces(e, true);
    setMapLongitudeCorrection(e, false);
    EXPECT_TRUE(scaleOf(open.record<MapImport>()).stepped);
    EXPECT_TRUE(open.record<MapImport>().terraces);
    EXPECT_FALSE(open.record<MapImport>().longitudeCorrection);
}

// withNoiseValue leaves its input alone and returns new settings, or nothing when the typed value
// is not finite. Lacunarity is held between 1.5 and 3, the falloff reaches at most 1 and the
// feature size is at least 0.5.
TEST(NoiseEdits, NewSettingsWithOneValueBounded) {
    // In the Craters case the second number is the smallest radius and the third the largest, 2
    // and 8 here, as the cases for the two radius rows show.
    NoiseSettings craters = NoiseSettings::make({NoiseSettings::Generator::Craters{12, 2, 8}}, 7, 20);
    struct Case {
        const char* what;
        NoiseRow row;
        double typed;
        std::function<void(NoiseSettings&)> expected;
    };
    using Craters = NoiseSettings::Generator::Craters;
    const Case cases[] = {
        {"lacunarity 1", NoiseRow::lacunarity, 1, [](NoiseSettings& n) { n.lacunarity = 1.5; }},
        {"lacunarity 4", NoiseRow::lacunarity, 4, [](NoiseSettings& n) { n.lacunarity = 3; }},
        {"falloff 2", NoiseRow::edgeFalloff, 2, [](NoiseSettings& n) { n.edgeFalloff = 1; }},
        {"feature size 0", NoiseRow::featureSize, 0, [](NoiseSettings& n) { n.featureSize = 0.5; }},
        {"largest under smallest", NoiseRow::craterMaxRadius, 1,
         [](NoiseSettings& n) {
             // The largest radius is bounded from below by the smallest: a typed 1 is raised to 2.
             n.generator.value = Craters{12, 2, 2};
         }},
        {"smallest past largest stays", NoiseRow::craterMinRadius, 10,
         [](NoiseSettings& n) {
             n.generator.value = Craters{12, 10, 8};
         }},
        {"smallest 0", NoiseRow::craterMinRadius, 0,
         [](NoiseSettings& n) {
             // The smallest radius has a fixed lower bound, so a typed 0 becomes 0.1 and the
             // largest stays 8.
             n.generator.value = Craters{12, 0.1, 8};
         }},
    };
    for (const Case& c : cases) {
        NoiseSettings expected = craters;
        c.expected(expected);
        // An optional equals a plain value only when it holds one, so this also fails if the edit
        // returned nothing.
        EXPECT_EQ(withNoiseValue(craters, c.row, c.typed), expected) << c.what;
    }
    EXPECT_FALSE(withNoiseValue(craters, NoiseRow::lacunarity, nan));
    const NoiseSettings clouds = NoiseSettings::make({NoiseSettings::Generator::Clouds{}}, 7, 20);
    // A row the generator does not have is not an error: the same settings come back, whereas nan
    // above gives an empty result.
    EXPECT_EQ(withNoiseValue(clouds, NoiseRow::craterMaxRadius, 5), clouds);
}

// The clearance is held between 0 and 1, the minimum wall is at least 1 and the corner round at
// most 2. The spacing depends on another field: it is at least twice the size, so 10 typed at size
// 12 becomes 24.
TEST(SplitEdits, EachRowWritesItsFieldWithinItsRange) {
    struct Case {
        const char* what;
        std::function<void(Editor&)> edit;
        std::function<void(Split&)> expected;
    };
    const Case cases[] = {
        {"clearance 1.5", [](Editor& e) { setSplitValue(e, SplitRow::clearance, 1.5); },
         [](Split& s) { s.clearance = 1; }},
        {"clearance -0.2", [](Editor& e) { setSplitValue(e, SplitRow::clearance, -0.2); },
         [](Split& s) { s.clearance = 0; }},
        {"every 10 at size 12", [](Editor& e) { setSplitValue(e, SplitRow::every, 10); },
         [](Split& s) { s.placement = Split::Placement::spacing(24); }},
        {"min wall 0", [](Editor& e) { setSplitValue(e, SplitRow::minWall, 0); }, [](Split& s) { s.minWall = 1; }},
        {"corner round 3", [](Editor& e) { setSplitValue(e, SplitRow::cornerRound, 3); },
         [](Split& s) { s.cornerRound = 2; }},
        {"gap along the whole cut on", [](Editor& e) { setSplitGapAlongWholeCut(e, true); },
         [](Split& s) { s.clearanceOnLocksOnly = false; }},
        {"count", [](Editor& e) { setSplitPlacementCount(e, true); },
         [](Split& s) { s.placement = Split::Placement::count(1); }},
        {"spacing again", [](Editor& e) { setSplitPlacementCount(e, false); },
         [](Split& s) { s.placement = Split::Placement::spacing(40); }},
        {"lock", [](Editor& e) { setSplitLock(e, Split::Lock::dovetail); },
         [](Split& s) { s.lock = Split::Lock::dovetail; }},
        {"fit", [](Editor& e) { setSplitFit(e, Fit::slide); }, [](Split& s) { s.fit = Fit::slide; }},
        {"tabs", [](Editor& e) { setSplitTabSide(e, Split::TabSide::left); },
         [](Split& s) { s.tabSide = Split::TabSide::left; }},
        {"open ends", [](Editor& e) { setSplitExtendOpenEnds(e, false); }, [](Split& s) { s.extendOpenEnds = false; }},
        {"not a number", [](Editor& e) { setSplitValue(e, SplitRow::minWall, nan); }, [](Split&) {}},
    };
    for (const Case& c : cases) {
        Split split = Split::make(std::nullopt, std::nullopt);
        split.mode = Split::Mode::curves;
        split.size = 12;
        // Not the 40 that setSplitPlacementCount writes when spacing is chosen, so that case shows
        // a fresh start value and not the spacing that was already there. Choosing a count
        // likewise starts at 1.
        split.placement = Split::Placement::spacing(55);
        OpenDraft open(Kind::split, split);
        c.edit(*open.editor);
        // Starts as a copy of the split before the edit; a case then names its one change, and the
        // empty function of the nan case demands no change at all.
        Split expected = split;
        c.expected(expected);
        EXPECT_EQ(open.record<Split>(), expected) << c.what;
    }
}

// The id is random, so two calls give records that differ. The tests therefore compare the
// placement or the bindings and not the whole record.
PlaceCopies copiesOn(PlaceCopies::Placement placement) { return PlaceCopies::make(UUID::random(), placement); }

TEST(PlacementEdits, EachRowMakesItsCaseFromTheKeptValues) {
    using Grid = PlaceCopies::Placement::Grid;
    using Surface = PlaceCopies::Placement::Surface;
    // Four columns, five rows and two different spacings on a shifted plane: with no two values
    // alike, a row that wrote into its neighbour's place would be noticed.
    const PlaceCopies::Placement grid{Grid{PlaneRef::standard(StandardPlane::xz, 2), 4, 5, {10, 20}}};
    // Drawn once and shared by the placements before and after; a second random id in the expected
    // value could not match.
    const UUID body = UUID::random();
    const PlaceCopies::Placement surface{Surface{body, {1, 2}, 10, 3}};
    struct Case {
        const char* what;
        PlaceCopies::Placement before;
        PlacementRow row;
        double typed;
        PlaceCopies::Placement after;
    };
    const Case cases[] = {
        {"columns 2.5",
         grid,
         PlacementRow::columns,
         2.5,
         {Grid{PlaneRef::standard(StandardPlane::xz, 2), 3, 5, {10, 20}}}},
        {"columns 0", grid, PlacementRow::columns, 0, {Grid{PlaneRef::standard(StandardPlane::xz, 2), 1, 5, {10, 20}}}},
        {"columns 5000",
         grid,
         PlacementRow::columns,
         5000,
         {Grid{PlaneRef::standard(StandardPlane::xz, 2), 2000, 5, {10, 20}}}},
        {"rows -2.5", grid, PlacementRow::rows, -2.5, {Grid{PlaneRef::standard(StandardPlane::xz, 2), 4, 1, {10, 20}}}},
        {"spacing x 0.05",
         grid,
         PlacementRow::spacingX,
         0.05,
         {Grid{PlaneRef::standard(StandardPlane::xz, 2), 4, 5, {0.1, 20}}}},
        {"spacing y 7",
         grid,
         PlacementRow::spacingY,
         7,
         {Grid{PlaneRef::standard(StandardPlane::xz, 2), 4, 5, {10, 7}}}},
        {"surface spacing 0.2", surface, PlacementRow::surfaceSpacing, 0.2, {Surface{body, {1, 2}, 0.5, 3}}},
        {"from edges -1", surface, PlacementRow::edgeMargin, -1, {Surface{body, {1, 2}, 10, 0}}},
        {"columns not a number", grid, PlacementRow::columns, nan, grid},
    };
    for (const Case& c : cases) {
        OpenDraft open(Kind::placeCopies, copiesOn(c.before));
        setPlacementValue(*open.editor, c.row, c.typed);
        EXPECT_EQ(open.record<PlaceCopies>().placement, c.after) << c.what;
    }
    OpenDraft open(Kind::placeCopies, copiesOn(surface));
    // An empty list of faces is stored as such; the body, the spacing of 10 and the margin of 3
    // must survive it.
    setPlacementFaces(*open.editor, {});
    EXPECT_EQ(open.record<PlaceCopies>().placement, (PlaceCopies::Placement{Surface{body, {}, 10, 3}}));
}

// The new binding names the first value and builds its formula from that value's number, so a
// width of 20 gives "20 + d / 10". The second value, depth, plays no part.
TEST(PlacementEdits, AFirstValueBindingGrowsWithTheDistance) {
    OpenDraft open(Kind::placeCopies, copiesOn({PlaceCopies::Placement::Points{}}));
    const std::vector<ScriptParameter> values{numberValue("width", 20), numberValue("depth", 7.5)};
    addBinding(*open.editor, values);
    // The same call again adds a second, equal binding: duplicates are kept, not merged.
    addBinding(*open.editor, values);
    // With no values there is nothing to bind, so the list must still have two entries afterwards.
    addBinding(*open.editor, {});
    EXPECT_EQ(open.record<PlaceCopies>().bindings,
              (std::vector<PlaceCopies::Binding>{{"width", "20 + d / 10"}, {"width", "20 + d / 10"}}));
}

} // namespace
} // namespace Quarvel
