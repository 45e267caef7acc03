// The field views of the larger tools on a real editor: what each row shows and what a typed,
// dragged or chosen value stores in the draft.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/commands/GeneratedCommands.h"
#include "app/features/FlowLinesCommand.h"
#include "app/fieldviews/FieldViews.h"
#include "app/fieldviews/FormulaDraft.h"
#include "app/fieldviews/FunctionFields.h"
#include "app/fieldviews/MeasureResults.h"
#include "app/fieldviews/PrimitiveFields.h"
#include "app/panels/ShapeFieldEdits.h"
#include "app/panels/PanelModel.h"
#include "app/tests/CommandPickFixtures.h"
#include "app/tests/FieldViewFixtures.h"

namespace Quarvel {
namespace {

using namespace CommandTests;

// Builds the rows anew on each call and returns a copy. Rows fetched earlier keep the values they
// had, so the tests call this again after an edit to see its effect. A command must be open, since
// the pointer is dereferenced unchecked.
std::vector<PanelRow> rowsOf(Editor& editor) {
    auto rows = fieldViewRows(editor, *editor.command.get());
    if (!rows) throw std::runtime_error("The open command has no field view.");
    return *rows;
}

// Types `typed` into the value row `title` of the open command's field view.
void type(Editor& editor, const std::string& title, double typed) {
    // Goes through the row's own set callback, as the control would, so the wiring of the row is
    // tested along with the edit. A misspelt title throws in rowOf instead of doing nothing.
    rowOf<ValueRow>(rowsOf(editor), "value:" + title).set(typed);
}

// ---- Primitive -----------------------------------------------------------------------------

Primitive primitiveOf(Primitive::Kind kind) {
    // Stands at (3, 4) and not at the origin so that a size edit which reset the position would be
    // seen.
    return Primitive{std::move(kind), PlaneRef::standard(StandardPlane::xy), {3, 4}};
}

// The row is given by its title alone, since type() adds the "value:" prefix. The typed number is
// what the user sees, often a diameter, while the stored kind holds radii.
struct SizeCase {
    Primitive::Kind kind;
    std::string row;
    double typed;
    Primitive::Kind stored;
};

// Box sizes are stored as typed, with 0.01 as the least, but diameters are halved before that
// bound: a typed 0.01 halves to 0.005 and is stored as a radius of 0.01. Turns stop at 0.25, and a
// pitch of -6 is kept because its sign is allowed.
TEST(PrimitiveFields, TypedSizesAreDiametersKeptAboveTheSmallestSize) {
    using K = Primitive::Kind;
    const SizeCase cases[] = {
        {{K::Box{{10, 20, 30}}}, "Width", 0, {K::Box{{0.01, 20, 30}}}},
        {{K::Box{{10, 20, 30}}}, "Height", -4, {K::Box{{10, 20, 0.01}}}},
        {{K::Cylinder{5, 10}}, "Diameter", 0.01, {K::Cylinder{0.01, 10}}},
        {{K::Cylinder{5, 10}}, "Diameter", 30, {K::Cylinder{15, 10}}},
        {{K::Sphere{5}}, "Diameter", 0, {K::Sphere{0.01}}},
        {{K::Torus{20, 3}}, "Tube Ø", 4, {K::Torus{20, 2}}},
        {{K::Coil{10, 5, 3, 1}}, "Turns", 0.1, {K::Coil{10, 5, 0.25, 1}}},
        {{K::Coil{10, 5, 3, 1}}, "Pitch", -6, {K::Coil{10, -6, 3, 1}}},
        {{K::Coil{10, 5, 3, 1}}, "Section Ø", 3, {K::Coil{10, 5, 3, 1.5}}},
    };
    CommandHarness h;
    auto editor = h.open();
    for (const SizeCase& c : cases) {
        // One editor serves all the cases; putting in a new command with a new draft gives each of
        // them a clean start.
        editor->command = commandOf(Kind::primitive, primitiveOf(c.kind));
        type(*editor, c.row, c.typed);
        const Primitive& stored = draftRecord<Primitive>(editor);
        EXPECT_EQ(stored.kind, c.stored) << c.row << " " << c.typed;
        EXPECT_EQ(stored.position, (Vec2{3, 4})) << c.row;
    }
}

TEST(PrimitiveFields, RowsFollowTheKindAndAPositionKeepsTheKind) {
    CommandHarness h;
    auto editor = h.open();
    editor->command = commandOf(Kind::primitive, primitiveOf({Primitive::Kind::Coil{10, 5, 3, 1}}));
    // Compares the full list, so a missing row, an extra one or a change of order fails.
    EXPECT_EQ(keys(rowsOf(*editor)),
              (std::vector<std::string>{"value:Diameter", "value:Turns", "value:Pitch", "value:Section Ø",
                                        "value:Position X", "value:Position Y"}));
    // The coil's section radius of 1 is shown as a diameter of 2, the reverse of the halving done
    // when a value is typed.
    EXPECT_EQ(rowOf<ValueRow>(rowsOf(*editor), "value:Section Ø").value, 2);
    type(*editor, "Position X", -7);
    // Typing X must take Y from the draft: the 4 stays while the 3 becomes -7.
    EXPECT_EQ(draftRecord<Primitive>(editor).position, (Vec2{-7, 4}));
    EXPECT_EQ(draftRecord<Primitive>(editor).kind, (Primitive::Kind{Primitive::Kind::Coil{10, 5, 3, 1}}));
}

// Tries the two states in which there is nothing to edit: first no command at all, then a
// primitive command that has no draft yet. Neither edit may create a draft or start a
// regeneration.
TEST(PrimitiveFields, WithoutADraftNothingChangesOrRegenerates) {
    CommandHarness h;
    auto editor = h.open();
    const int before = h.regen.evaluations;
    setPrimitive(*editor, {Primitive::Kind::Sphere{3}});
    editor->command = commandOf(Kind::primitive);
    setPosition(*editor, {1, 1});
    // Without this a regeneration still waiting to run would not be counted yet, and the
    // comparison with the earlier count would prove little.
    h.finishRegeneration();
    EXPECT_EQ(h.regen.evaluations, before);
    EXPECT_FALSE(editor->command.get()->draft);
}

// The panel puts its own rows around those of the field view, so the exact order of the whole list
// is what is being tested.
TEST(PrimitiveFields, ThePanelShowsThemBetweenThePlaneAndTheOperation) {
    CommandHarness h;
    auto editor = h.open();
    editor->command = commandOf(Kind::primitive, primitiveOf({Primitive::Kind::Sphere{5}}));
    const auto model = PanelModel::make(*editor, h.layer, fieldViewRows);
    // ASSERT rather than EXPECT, because the model is dereferenced next.
    ASSERT_TRUE(model);
    EXPECT_EQ(keys(model->rows), (std::vector<std::string>{"selection:Plane", "value:Diameter", "value:Position X",
                                                           "value:Position Y", "picker:Operation"}));
}

// ---- Measure -------------------------------------------------------------------------------

// The face of the box whose outward normal is `normal`.
int boxFace(const Editor& editor, const UUID& box, Vec3 normal) {
    // Searches by direction so that the tests need not know how the faces of a shape are numbered.
    // A face without a plane is skipped, and normals are compared with a tolerance of 1e-9 because
    // they are computed numbers. The first match wins, which is enough for a box, where each
    // outward normal occurs once.
    const auto& shape = *editor.result->body(box)->shape;
    for (int f = 0; f < shape.faceCount(); ++f)
        if (const auto plane = shape.plane(f); plane && length(plane->normal - normal) < 1e-9) return f;
    throw std::runtime_error("No such face");
}

// Distance is measured between the picked points, and the gap between the faces along their
// normal. From (2, 3, 20) to (5, 3, 0) the steps are 3, 0 and -20, shown without signs; the root
// of 9 + 400 is 20.22, while the faces are 20 apart.
TEST(MeasureResults, TwoOppositeFacesOfACubeAreTwentyApartAndSideFacesHaveNoGap) {
    BoxView view;
    Editor& editor = *view.editor;
    const UUID box = editor.result->bodies.front().id;
    Command measure = commandOf(Kind::measure);
    const MeasurePick top{{2, 3, 20}, box, boxFace(editor, box, {0, 0, 1})};
    measure.measured = {top, {{5, 3, 0}, box, boxFace(editor, box, {0, 0, -1})}};
    editor.command = measure;
    auto rows = rowsOf(editor);
    EXPECT_EQ(rowOf<ResultRow>(rows, "result:Distance").value, "20.22 mm");
    EXPECT_TRUE(rowOf<ResultRow>(rows, "result:Distance").strong);
    EXPECT_EQ(rowOf<ResultRow>(rows, "result:ΔX, ΔY, ΔZ").value, "3, 0, 20 mm");
    EXPECT_EQ(rowOf<ResultRow>(rows, "result:Between the faces").value, "20 mm");
    EXPECT_EQ(rowOf<ResultRow>(rows, "result:Face area").value, "400 mm²");

    // The top and a side face are not parallel, so there is no gap to show. The points still have
    // a distance: steps of 18, 0 and 10 give the root of 424, which is 20.59.
    measure.measured = {top, {{20, 3, 10}, box, boxFace(editor, box, {1, 0, 0})}};
    editor.command = measure;
    rows = rowsOf(editor);
    EXPECT_EQ(rowOf<ResultRow>(rows, "result:Distance").value, "20.59 mm");
    EXPECT_EQ(std::ranges::count(keys(rows), "result:Between the faces"), 0);
}

TEST(MeasureResults, ABodysVolumeWeightAndMaterial) {
    // A 10 mm cube holds 1 cm³.
    BoxView view({Primitive{{Primitive::Kind::Box{{10, 10, 10}}}, PlaneRef::standard(StandardPlane::xy), {40, 0}}});
    Editor& editor = *view.editor;
    // The added cube is taken from the end of the list of bodies.
    const UUID cube = editor.result->bodies.back().id;
    Command measure = commandOf(Kind::measure);
    // A single pick: with no second point there can be no Distance row, but the rows of the body
    // are shown.
    measure.measured = {{{40, 0, 10}, cube, boxFace(editor, cube, {0, 0, 1})}};
    editor.command = measure;
    auto rows = rowsOf(editor);
    EXPECT_EQ(std::ranges::count(keys(rows), "result:Distance"), 0);
    EXPECT_EQ(rowOf<ResultRow>(rows, "result:" + editor.bodyName(cube)).value, "10 × 10 × 10 mm");
    EXPECT_EQ(rowOf<ResultRow>(rows, "result:Volume").value, "1 cm³");
    // The cube's 1 cm³ at 1.24 g/cm³ weighs 1.24 g. A 1.75 mm strand has a cross-section of about
    // 2.405 mm², so 1000 mm³ make about 416 mm of it, shown as 0.42 m.
    EXPECT_EQ(rowOf<ResultRow>(rows, "result:Solid weight").value, "1.24 g · 0.42 m of 1.75 mm");
    EXPECT_EQ(rowOf<ResultRow>(rows, "result:Overhangs").value, "None past 45°");
    // Choosing works by position in the list of options, and position 4 is TPU, as the last line
    // of the test confirms.
    rowOf<PickerRow>(rows, "picker:Material").choose(4);
    EXPECT_EQ(editor.command.get()->material, PrintMaterial::tpu);
    // Only the weight may change with the material; the volume is the same, so the length stays
    // 0.42 m.
    EXPECT_EQ(rowOf<ResultRow>(rowsOf(editor), "result:Solid weight").value, "1.21 g · 0.42 m of 1.75 mm");
    EXPECT_EQ(rowOf<PickerRow>(rowsOf(editor), "picker:Material").options[4], "TPU");
}

TEST(MeasureResults, OverhangsUnderOneSquareMillimetreReadNone) {
    EXPECT_EQ(overhangText(0, 45), "None past 45°");
    EXPECT_EQ(overhangText(0.5, 45), "None past 45°");
    EXPECT_EQ(overhangText(1.5, 45), "1.5 mm² past 45°");
    EXPECT_EQ(overhangText(1.5, 52.9), "1.5 mm² past 52°");
}

// A pick can outlive its body. The random id matches no body in the result, and the view must then
// give no rows instead of looking up a shape that is not there; no picks at all gives the same
// empty list.
TEST(MeasureResults, APickOfABodyNoLongerBuiltShowsNoBodyRows) {
    BoxView view;
    Command measure = commandOf(Kind::measure);
    measure.measured = {{{0, 0, 0}, UUID::random(), 0}};
    view.editor->command = measure;
    EXPECT_TRUE(rowsOf(*view.editor).empty());
    view.editor->command = commandOf(Kind::measure);
    EXPECT_TRUE(rowsOf(*view.editor).empty());
}

// ---- Formula rows --------------------------------------------------------------------------

const TextReader graphVariables = formulaReader({"x", "y", "r"});

// Follows one draft through a sequence in which each step depends on the one before. The draft
// hands text on through the return values of returnPressed and focusOut, and an empty optional
// means that there is nothing to apply.
TEST(FormulaDraft, OnlyAFormulaThatReadsIsHandedOn) {
    FormulaDraft draft;
    draft.show("x * y");
    draft.focusIn();
    // Return applies a good formula even unchanged; leaving applies only a change.
    EXPECT_EQ(draft.returnPressed(graphVariables), "x * y");
    // The text has not changed since it was shown, so leaving the field has nothing to hand on.
    EXPECT_EQ(draft.focusOut(graphVariables), std::nullopt);
    draft.focusIn();
    // The open bracket makes the formula unreadable. From here both ways of applying must return
    // nothing, yet the text has to stay so that the user can mend it.
    draft.edit("x * (y");
    ASSERT_TRUE(draft.message(graphVariables));
    EXPECT_EQ(draft.returnPressed(graphVariables), std::nullopt);
    EXPECT_EQ(draft.focusOut(graphVariables), std::nullopt);
    EXPECT_EQ(draft.draft(), "x * (y"); // kept with its message
    // An empty formula shows no message and is never applied.
    draft.edit("");
    EXPECT_EQ(draft.message(graphVariables), std::nullopt);
    EXPECT_EQ(draft.returnPressed(graphVariables), std::nullopt);
    EXPECT_EQ(draft.focusOut(graphVariables), std::nullopt);
    draft.edit("r / 2");
    // Readable again and different from what was shown, so leaving the field is enough to apply
    // it.
    EXPECT_EQ(draft.focusOut(graphVariables), "r / 2");
    // r is a graph's: a parametric surface does not read it.
    EXPECT_TRUE(draft.message(formulaReader({"u", "v"})));
    // The reader is passed in with each call, so the same text can be good for one set of
    // variables and refused for another.
    EXPECT_EQ(draft.returnPressed(formulaReader({"u", "v"})), std::nullopt);
}

// While the field has the focus, show() must not overwrite what the user is typing, so "sin(x)" is
// passed over. Once focusOut has been called, the next show() takes effect again.
TEST(FormulaDraft, AnOutsideChangeLeavesAFocusedDraftAlone) {
    FormulaDraft draft;
    draft.show("x");
    draft.focusIn();
    draft.edit("x + 1");
    draft.show("sin(x)");
    EXPECT_EQ(draft.draft(), "x + 1");
    draft.focusOut(graphVariables);
    draft.show("cos(x)");
    EXPECT_EQ(draft.draft(), "cos(x)");
}

// ---- Function ------------------------------------------------------------------------------

FunctionBody presetOf(FunctionBody::Kind kind) {
    // Returns a copy of the first preset of the kind, so a test can alter it freely.
    for (const FunctionBody& preset : FunctionBody::presets())
        if (preset.kind == kind) return preset;
    throw std::runtime_error("No preset of the kind");
}

// An editor with a function body open. The harness comes first because the editor's initialiser
// calls h.open(), and members are built in the order they are declared.
struct FunctionEditor {
    CommandHarness h;
    std::shared_ptr<Editor> editor = h.open();

    explicit FunctionEditor(FunctionBody function) {
        beginFunctionBody(*editor, function);
        h.finishRegeneration();
    }
    std::vector<PanelRow> rows() { return rowsOf(*editor); }
    // Looks the draft up on each call, so it can be used directly after an edit to see the new
    // state.
    const FunctionBody& function() { return draftRecord<FunctionBody>(editor); }
};

// Counts single keys instead of comparing full lists, which also catches a row that appears twice.
// Clip to face is missing here because the graph does not stand on a face.
TEST(FunctionFields, RowsFollowTheKind) {
    FunctionEditor graph(presetOf(FunctionBody::Kind::graph));
    const auto graphKeys = keys(graph.rows());
    for (const std::string key :
         {"formula:z =", "range:x", "range:y", "toggle:Log scale (for steep functions)", "value:Width", "value:Height",
          "value:Grid", "picker:Body", "selection:On", "selection:Target"})
        EXPECT_EQ(std::ranges::count(graphKeys, key), 1) << key;
    EXPECT_EQ(std::ranges::count(graphKeys, "toggle:Clip to face"), 0);
    EXPECT_EQ(graphKeys.front(), "menu:Presets");

    FunctionEditor parametric(presetOf(FunctionBody::Kind::parametric));
    const auto parametricKeys = keys(parametric.rows());
    for (const std::string key :
         {"formula:x =", "formula:y =", "formula:z =", "range:u", "range:v", "value:Size", "value:Grid"})
        EXPECT_EQ(std::ranges::count(parametricKeys, key), 1) << key;
    // A parametric surface has one Size in place of Width and Height, and no log scale.
    for (const std::string key : {"value:Height", "toggle:Log scale (for steep functions)"})
        EXPECT_EQ(std::ranges::count(parametricKeys, key), 0) << key;

    FunctionEditor implicit(presetOf(FunctionBody::Kind::implicit));
    auto rows = implicit.rows();
    EXPECT_EQ(rowOf<FormulaRow>(rows, "formula:F =").variables.front(), "x");
    EXPECT_EQ(std::ranges::count(keys(rows), "value:Cells"), 1);
    EXPECT_EQ(std::ranges::count(keys(rows), "range:z"), 1);
    const auto body = rowOf<PickerRow>(rows, "picker:Body");
    EXPECT_EQ(body.options, (std::vector<std::string>{"Solid inside", "Thickness"}));
    // An implicit body offers two choices where a graph has three, so index 1 means Thickness in
    // both but the values that follow differ: here 1.2, with the side fixed at both and therefore
    // no Side picker.
    body.choose(1);
    rows = implicit.rows();
    // The thickness row is titled Wall for an implicit body, so looking for "value:Thickness"
    // would find nothing.
    EXPECT_EQ(std::ranges::count(keys(rows), "value:Wall"), 1);
    EXPECT_EQ(std::ranges::count(keys(rows), "picker:Side"), 0);
    EXPECT_EQ(implicit.function().body, (SurfaceBodyMode{SurfaceBodyMode::Thickness{1.2, ThicknessSide::both}}));
}

// Choosing a body does not carry old values over but starts from those of the kind: 1.6 below for
// a graph, 1.6 on both sides for a parametric surface. Edits after that change one value and keep
// the other, so typing 0.05 stores 0.1 with the side still below.
TEST(FunctionFields, ABodyChosenAnewStartsFromTheKindsValues) {
    FunctionEditor graph(presetOf(FunctionBody::Kind::graph));
    rowOf<PickerRow>(graph.rows(), "picker:Body").choose(1);
    EXPECT_EQ(graph.function().body, (SurfaceBodyMode{SurfaceBodyMode::Thickness{1.6, ThicknessSide::below}}));
    type(*graph.editor, "Thickness", 0.05);
    EXPECT_EQ(graph.function().body, (SurfaceBodyMode{SurfaceBodyMode::Thickness{0.1, ThicknessSide::below}}));
    rowOf<PickerRow>(graph.rows(), "picker:Side").choose(2);
    EXPECT_EQ(graph.function().body, (SurfaceBodyMode{SurfaceBodyMode::Thickness{0.1, ThicknessSide::both}}));
    // Index 2 is the bare surface, which has no size to edit and shows a note in its place.
    rowOf<PickerRow>(graph.rows(), "picker:Body").choose(2);
    EXPECT_EQ(rowOf<NoteRow>(graph.rows(), "note:surface").text,
              "A surface has no volume: give it a thickness to print it.");
    rowOf<PickerRow>(graph.rows(), "picker:Body").choose(0);
    // The Base row exists only once the solid has been chosen, so the choice above has to come
    // first. The typed -1 is raised to 0.
    type(*graph.editor, "Base", -1);
    EXPECT_EQ(graph.function().body, (SurfaceBodyMode{SurfaceBodyMode::Solid{0}}));

    FunctionEditor parametric(presetOf(FunctionBody::Kind::parametric));
    rowOf<PickerRow>(parametric.rows(), "picker:Body").choose(1);
    EXPECT_EQ(parametric.function().body, (SurfaceBodyMode{SurfaceBodyMode::Thickness{1.6, ThicknessSide::both}}));
}

struct FunctionValueCase {
    std::string row;
    double typed;
    // A pointer to the member lets one loop check different fields. It fits doubles alone, which
    // is why the integer grid resolution has a loop of its own.
    double FunctionBody::*field;
    double stored;
};

TEST(FunctionFields, TypedSizesAndGridsAreKeptInRange) {
    FunctionEditor graph(presetOf(FunctionBody::Kind::graph));
    const FunctionValueCase cases[] = {
        {"Width", 2000, &FunctionBody::width, 1000},
        {"Height", 0.01, &FunctionBody::height, 0.1},
    };
    for (const auto& c : cases) {
        type(*graph.editor, c.row, c.typed);
        EXPECT_EQ(graph.function().*c.field, c.stored) << c.row;
    }
    // Typed numbers are rounded to a whole number and held between 0 and 1000: 12.5 becomes 13,
    // 10000 becomes 1000 and -3 becomes 0.
    const std::pair<double, int> grids[] = {{12.5, 13}, {10000, 1000}, {-3, 0}};
    for (const auto& [typed, stored] : grids) {
        type(*graph.editor, "Grid", typed);
        EXPECT_EQ(graph.function().resolution, stored) << typed;
    }
}

TEST(FunctionFields, FormulasRangesAndParametersWriteTheirOwnEntry) {
    FunctionBody function = presetOf(FunctionBody::Kind::graph);
    // Name, value, low end and high end. The second parameter has equal ends, which would give a
    // slider no travel.
    function.parameters = {{"k", 1, 0, 2}, {"flat", 3, 3, 3}};
    FunctionEditor graph(function);
    auto rows = graph.rows();
    const auto formula = rowOf<FormulaRow>(rows, "formula:z =");
    // The parameters' names follow the graph's own variables, so a formula may use them, as "k *
    // x" does next.
    EXPECT_EQ(formula.variables, (std::vector<std::string>{"x", "y", "r", "k", "flat"}));
    formula.set("k * x");
    EXPECT_EQ(graph.function().formulas[0], "k * x");
    rowOf<RangeRow>(rows, "range:y").setHigh(-50);
    EXPECT_EQ(graph.function().ranges[1].y, -50); // written as typed, even below the low end
    rowOf<SliderRow>(rows, "slider:k").set(0.45678);
    // The slider rounds to three decimals, so 0.45678 is stored as 0.457.
    EXPECT_EQ(graph.function().parameters[0].value, 0.457);
    // A parameter without a range still gets a slider.
    const auto flat = rowOf<SliderRow>(rows, "slider:flat");
    EXPECT_GT(flat.max, flat.min);
}

TEST(FunctionFields, APresetKeepsSizePlacementOperationAndTarget) {
    BoxView view;
    Editor& editor = *view.editor;
    const UUID box = editor.result->bodies.front().id;
    beginFunctionBody(editor, presetOf(FunctionBody::Kind::graph));
    // Placing the body on a face of the box also makes the box its target, which the ASSERT below
    // relies on.
    placeGeneratedBody(editor, PlaneRef::face(box, topFace));
    updateFunction(editor, [](FunctionBody& f) {
        f.width = 33;
        f.position = {1, 2};
        f.mode = ResultMode::cut;
    });
    // Copied because the preset is about to rewrite the draft, and the old height and plane are
    // needed for comparison afterwards.
    const FunctionBody before = draftRecord<FunctionBody>(view.editor);
    ASSERT_EQ(before.target, box);
    // The counterpart of the graph without a face: standing on one makes this row appear.
    EXPECT_EQ(std::ranges::count(keys(rowsOf(editor)), "toggle:Clip to face"), 1);
    const FunctionBody preset = presetOf(FunctionBody::Kind::implicit);
    chooseFunctionPreset(editor, preset);
    const FunctionBody& after = draftRecord<FunctionBody>(view.editor);
    EXPECT_EQ(after.kind, FunctionBody::Kind::implicit);
    // Kind, formulas and body come from the preset, while width, height, plane, position, mode and
    // target must still be those set above.
    EXPECT_EQ(after.formulas, preset.formulas);
    EXPECT_EQ(after.body, preset.body);
    EXPECT_EQ(after.width, 33);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(after.plane, before.plane);
    EXPECT_EQ(after.position, (Vec2{1, 2}));
    EXPECT_EQ(after.mode, ResultMode::cut);
    EXPECT_EQ(after.target, box);
    // The draft is renamed after the preset too, with the name the project gives next for it.
    EXPECT_EQ(editor.command.get()->draft->name, editor.project->nextName(preset.name));
}

TEST(FunctionFields, ClearingThePlaneStandsTheBodyOnXY) {
    BoxView view;
    Editor& editor = *view.editor;
    beginFunctionBody(editor, presetOf(FunctionBody::Kind::graph));
    placeGeneratedBody(editor, PlaneRef::face(editor.result->bodies.front().id, topFace));
    auto on = rowOf<SelectionRow>(rowsOf(editor), "selection:On");
    // Read while the body stands on the face; the row counts as cleared only when there is no such
    // choice to undo.
    EXPECT_FALSE(on.cleared);
    on.activate();
    // The rows are fetched again because the row held in `on` is a snapshot and does not see its
    // own activation.
    EXPECT_TRUE(rowOf<SelectionRow>(rowsOf(editor), "selection:On").active);
    on.clear();
    EXPECT_EQ(draftRecord<FunctionBody>(view.editor).plane, originPlane());
}

// ---- Flow lines ----------------------------------------------------------------------------

struct FlowEditor {
    BoxView view;
    explicit FlowEditor(FlowLines lines) { view.open(commandOf(Kind::flowLines, std::move(lines))); }
    Editor& editor() { return *view.editor; }
    std::vector<PanelRow> rows() { return rowsOf(editor()); }
    const FlowLines& lines() { return draftRecord<FlowLines>(view.editor); }
};

// The second parameter has its high end below its low end, a harder case for the slider than equal
// ends. The preset supplies everything else.
FlowLines withParameter() {
    FlowLines lines = FlowLines::presets().front();
    lines.parameters = {{"k", 2, 0, 5}, {"flat", 1, 1, 0}};
    return lines;
}

// The warning for narrow lines starts just below 0.8: 0.79 is stored and warned about, 0.8 is not.
// A typed 0.1 is first raised to 0.4 and still warns, and 80 is lowered to 50.
TEST(FlowLinesFields, WidthsAreClampedAndNarrowLinesWarned) {
    FlowEditor f(withParameter());
    const std::tuple<double, double, bool> widths[] = {
        {0.1, 0.4, true}, {0.79, 0.79, true}, {0.8, 0.8, false}, {80, 50, false}};
    for (const auto& [typed, stored, warned] : widths) {
        type(f.editor(), "Line width", typed);
        EXPECT_EQ(f.lines().lineWidth, stored) << typed;
        EXPECT_EQ(hasRow(f.rows(), "note:narrow"), warned) << typed;
    }
    type(f.editor(), "Detail", 10);
    EXPECT_EQ(f.lines().detail, 5);
    type(f.editor(), "Lines", 200);
    // Compared with the constant itself, so the test holds if the limit is changed to another
    // value below 200.
    EXPECT_EQ(f.lines().count, FlowLines::maxCount);
    // Sides read inside, both, outside.
    const auto side = rowOf<PickerRow>(f.rows(), "picker:Side");
    EXPECT_EQ(side.options, (std::vector<std::string>{"Inside", "Both", "Outside"}));
    side.choose(2);
    // The third option, Outside, is stored as above; the next line checks that the picker maps the
    // stored side back to the same option.
    EXPECT_EQ(f.lines().side, ThicknessSide::above);
    EXPECT_EQ(rowOf<PickerRow>(f.rows(), "picker:Side").selected, 2);
}

TEST(FlowLinesFields, APresetKeepsThePlaceAndDropsTheParameters) {
    FlowEditor f(withParameter());
    const UUID box = f.editor().result->bodies.front().id;
    // Gives each part of the placement a value of its own, so that a preset which replaced the
    // whole record would be noticed in every one of them.
    changeFlowLines(f.editor(), [&](FlowLines& l) {
        l.plane = PlaneRef::face(box, topFace);
        l.position = {4, 5};
        l.mode = ResultMode::join;
        l.target = box;
    });
    auto rows = f.rows();
    EXPECT_EQ(rowOf<FormulaRow>(rows, "formula:r =").variables, (std::vector<std::string>{"z", "t", "k", "flat"}));
    // The two formulas know different variables: the turn also reads i, n and p. In both, the
    // names of the parameters come last.
    EXPECT_EQ(rowOf<FormulaRow>(rows, "formula:Turn =").variables,
              (std::vector<std::string>{"t", "z", "i", "n", "p", "k", "flat"}));
    const auto flat = rowOf<SliderRow>(rows, "slider:flat");
    // Checks that the slider has a usable range even though the parameter's own ends are reversed.
    EXPECT_GT(flat.max, flat.min);
    const auto menu = rowOf<MenuRow>(rows, "menu:Presets");
    // Runs the entry found by its title, as a click would. The iterator is not checked, so the
    // preset has to be in the menu.
    std::ranges::find(menu.entries, "Braid", &MenuEntry::title)->act();
    const FlowLines braid = *FlowLines::preset("Braid");
    EXPECT_EQ(f.lines().profile, braid.profile);
    EXPECT_TRUE(f.lines().parameters.empty());
    EXPECT_EQ(f.lines().plane, PlaneRef::face(box, topFace));
    EXPECT_EQ(f.lines().position, (Vec2{4, 5}));
    EXPECT_EQ(f.lines().mode, ResultMode::join);
    EXPECT_EQ(f.lines().target, box);
    EXPECT_EQ(f.editor().command.get()->draft->name, f.editor().project->nextName("Braid"));
    // k is gone with the parameters: a formula using it no longer reads.
    FormulaDraft draft;
    draft.show("k * 2");
    EXPECT_TRUE(draft.message(formulaReader(rowOf<FormulaRow>(f.rows(), "formula:r =").variables)));
}

TEST(FlowLinesFields, StandOnIsPickedInTheViewAndClearsToXY) {
    FlowEditor f(FlowLines::presets().front());
    // Starts as a face of a random body, so it can equal the origin plane only if the hook was
    // really called with it.
    PlaneRef cleared = PlaneRef::face(UUID::random(), 0);
    // Clearing the row goes through this hook and not straight to the draft, so the test reads the
    // plane the hook was given.
    commandHooks().pickForFlowLines = [&](Editor&, const PlaneRef& plane) { cleared = plane; };
    auto stand = rowOf<SelectionRow>(f.rows(), "selection:Stand on");
    stand.activate();
    EXPECT_TRUE(rowOf<SelectionRow>(f.rows(), "selection:Stand on").active);
    stand.clear();
    EXPECT_EQ(cleared, originPlane());
}

} // namespace
} // namespace Quarvel
