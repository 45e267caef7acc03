/*
 * Builds the rows of a formula body and holds the row helpers that the flow lines fields share.
 * functionFields reads one snapshot of the draft and adds or leaves out rows by the kind, the body
 * mode and the plane; edits go back through updateFunction or a setter of their own. Callbacks
 * that address a formula, range or parameter by index test that index again when they run, because
 * the draft may have changed shape since the rows were built.
 */
#include "app/fieldviews/FunctionFields.h"

#include <cmath>

#include "app/commands/GeneratedCommands.h"
#include "app/commands/NumberText.h"
#include "app/commands/TypedValues.h"
#include "app/editor/Editor.h"
#include "app/fieldviews/FieldValues.h"
#include "app/panels/SurfaceFieldEdits.h"

namespace Quarvel {

using namespace TolvaCore;
using Kind = FunctionBody::Kind;

namespace {

// The grid the builder is asked for, in cells along the longer side.
constexpr int64_t finestGrid = 1000;
// The narrowest range a slider gets.
constexpr double smallestSpan = 1e-9;
// Steps per unit, not per slider: stored values are multiples of 0.001 however wide the slider's
// range is.
constexpr double sliderSteps = 1000;

std::vector<std::string> strings(const std::vector<std::string_view>& views) { return {views.begin(), views.end()}; }

// Lists the presets under one title entry per kind, in the order of allFunctionKinds; a kind
// without presets still shows its title. Each entry captures its own copy of the preset, so it
// does not depend on the list read here.
PanelRow presetsMenu(Editor& editor, const FunctionBody& function) {
    std::vector<MenuEntry> entries;
    for (Kind kind : allFunctionKinds) {
        entries.push_back({std::string(title(kind))});
        for (const FunctionBody& preset : FunctionBody::presets())
            if (preset.kind == kind)
                entries.push_back({preset.name, MenuEntry::Role::plain, "",
                                   [&editor, preset] { chooseFunctionPreset(editor, preset); }});
    }
    return {"menu:Presets", MenuRow{function.name, ToolGlyph::function, std::move(entries)}};
}

std::vector<PanelRow> bodyRows(Editor& editor, const FunctionBody& function) {
    const std::vector<SurfaceBodyMode> modes = bodyModes(function.kind);
    std::vector<std::string> titles;
    int selected = -1;
    for (const SurfaceBodyMode& mode : modes) {
        // The size before the append is this mode's index. Titles are compared, not the modes
        // themselves, and without a match the selection stays at -1.
        if (title(mode) == title(function.body)) selected = int(titles.size());
        titles.emplace_back(title(mode));
    }
    // The callback keeps a copy of `modes`, so the chosen index refers to the same list the titles
    // came from. The offered mode is put in whole, so its own base or thickness replaces the one
    // typed before.
    std::vector<PanelRow> rows{picker({"Body", std::move(titles), selected, false, [&editor, modes](int chosen) {
                                           updateFunction(editor,
                                                          [&](FunctionBody& f) { f.body = modes[size_t(chosen)]; });
                                       }})};
    const SurfaceBodyMode& body = function.body;
    if (body.is<SurfaceBodyMode::Solid>())
        rows.push_back(value({"Base", body.get<SurfaceBodyMode::Solid>().base, "mm", true,
                              [&editor](double v) { setFunctionBodyValue(editor, BodyModeRow::base, v); }}));
    if (body.is<SurfaceBodyMode::Thickness>()) {
        const auto wall = body.get<SurfaceBodyMode::Thickness>();
        const bool implicit = function.kind == Kind::implicit;
        rows.push_back(value({implicit ? "Wall" : "Thickness", wall.thickness, "mm", true,
                              [&editor](double v) { setFunctionBodyValue(editor, BodyModeRow::thickness, v); }}));
        if (!implicit)
            rows.push_back(sidePicker(wall.side, [&editor](ThicknessSide side) { setFunctionSide(editor, side); }));
    }
    if (body.is<SurfaceBodyMode::Surface>())
        rows.push_back(note("surface", {"A surface has no volume: give it a thickness to print it."}));
    return rows;
}

} // namespace

// A parameter from 2 to 2 gets the range 2 to 2.000000001, and a maximum below the minimum is
// replaced in the same way, so the slider's ends differ.
double ParameterSlider::max(double min, double max) { return std::max(max, min + smallestSpan); }

// 0.12345 becomes round(123.45) / 1000 = 0.123, which keeps the noise of a drag out of the draft.
// std::round takes halves away from zero.
double ParameterSlider::stored(double dragged) { return std::round(dragged * sliderSteps) / sliderSteps; }

// The side's enum number serves as the picker's index and the choice is looked up in
// allThicknessSides, so that array must keep the enum's order.
PanelRow sidePicker(ThicknessSide side, std::function<void(ThicknessSide)> choose) {
    std::vector<std::string> sides;
    for (ThicknessSide each : allThicknessSides) sides.emplace_back(title(each));
    return picker({"Side", std::move(sides), int(side), true,
                   [choose = std::move(choose)](int chosen) { choose(allThicknessSides[size_t(chosen)]); }});
}

PlaneRef originPlane() { return PlaneRef::standard(StandardPlane::xy, 0); }

// Clicking the row picks nothing by itself: it makes the plane the active field, which is also
// what marks the row as active when the rows are built again. What clearing means is left to the
// caller.
PanelRow planeRow(Editor& editor, const Command& command, const std::string& title, const std::string& plane,
                  std::function<void()> clear) {
    return selection({title, plane, false, command.activeField == Command::Field::plane,
                      [&editor] {
                          // The command may have closed since the row was built, and the lambda
                          // dereferences the optional unchecked.
                          if (editor.command.get())
                              editor.command.modify(
                                  [](std::optional<Command>& c) { c->activeField = Command::Field::plane; });
                      },
                      std::move(clear)});
}

void chooseFunctionPreset(Editor& editor, const FunctionBody& preset) {
    updateFunction(editor, [&](FunctionBody& f) {
        // Whatever is not copied back below comes from the preset. Formulas, ranges and parameters
        // thus change together, and new formulas are not left with the old parameters.
        FunctionBody next = preset;
        next.width = f.width;
        next.height = f.height;
        next.plane = f.plane;
        next.position = f.position;
        next.mode = f.mode;
        next.target = f.target;
        f = std::move(next);
    });
    // Without a command and a draft there is nothing to rename, and the edit below relies on both.
    if (!editor.command.get() || !editor.command.get()->draft) return;
    const std::string name = editor.project->nextName(preset.name);
    editor.command.modify([&](std::optional<Command>& c) { c->draft->name = name; });
}

std::vector<PanelRow> functionFields(Editor& editor, const Command& command, const FunctionBody& function) {
    const Kind kind = function.kind;
    const bool graph = kind == Kind::graph;
    std::vector<PanelRow> rows{presetsMenu(editor, function)};

    std::vector<std::string> variables = strings(TolvaCore::variables(kind));
    // Formulas may use the parameters by name, so the names join the kind's own variables before
    // the formula rows are made.
    for (const FunctionBody::Parameter& p : function.parameters) variables.push_back(p.name);
    const auto formulaNames = TolvaCore::formulaNames(kind);
    // Stops at the shorter of the two lists, so a draft with fewer formulas than its kind has
    // names shows fewer rows and is not read past its end.
    for (size_t i = 0; i < formulaNames.size() && i < function.formulas.size(); ++i)
        rows.push_back(formula(
            {std::string(formulaNames[i]) + " =", function.formulas[i], variables, [&editor, i](std::string text) {
                 updateFunction(editor, [&](FunctionBody& f) {
                     if (i < f.formulas.size()) f.formulas[i] = std::move(text);
                 });
             }}));
    const auto rangeNames = TolvaCore::rangeNames(kind);
    for (size_t i = 0; i < rangeNames.size() && i < function.ranges.size(); ++i) {
        // Makes the callback for one end of the range: false writes x, the lower end, and true
        // writes y. Each writes its own end and leaves the other as it is.
        const auto setEnd = [&editor, i](bool upper) {
            return [&editor, i, upper](double v) {
                updateFunction(editor, [&](FunctionBody& f) {
                    if (i < f.ranges.size()) (upper ? f.ranges[i].y : f.ranges[i].x) = v;
                });
            };
        };
        const std::string name(rangeNames[i]);
        rows.push_back(
            range(name, {name, function.ranges[i].x, function.ranges[i].y, "", setEnd(false), setEnd(true)}));
    }
    for (size_t i = 0; i < function.parameters.size(); ++i) {
        const FunctionBody::Parameter& p = function.parameters[i];
        rows.push_back(slider(
            {p.name, p.value, p.min, ParameterSlider::max(p.min, p.max), formatNumber(p.value), [&editor, i](double v) {
                 updateFunction(editor, [&](FunctionBody& f) {
                     if (i < f.parameters.size()) f.parameters[i].value = ParameterSlider::stored(v);
                 });
             }}));
    }
    if (graph)
        rows.push_back(toggle({"Log scale (for steep functions)", function.logScale, "",
                               [&editor](bool on) { setFunctionLogScale(editor, on); }}));
    // Only a graph gets a height row of its own, so for the other kinds the single measure is
    // called "Size".
    rows.push_back(value({graph ? "Width" : "Size", function.width, "mm", true,
                          [&editor](double v) { setValue(editor, v, ValueKey::functionWidth); }}));
    if (graph)
        rows.push_back(value({"Height", function.height, "mm", true,
                              [&editor](double v) { setValue(editor, v, ValueKey::functionHeight); }}));
    rows.push_back(
        value({kind == Kind::implicit ? "Cells" : "Grid", double(function.resolution), "", true, [&editor](double v) {
                   // 99.5 becomes 100 and 5000 is held to 1000; a negative entry gives 0. The
                   // rounding comes before the cast, so the int never receives a value outside 0
                   // to 1000.
                   updateFunction(editor, [&](FunctionBody& f) { f.resolution = int(roundedCount(v, 0, finestGrid)); });
               }}));
    std::ranges::move(bodyRows(editor, function), std::back_inserter(rows));
    rows.push_back(planeRow(editor, command, "On", planeLabel(editor, function.plane),
                            [&editor] { placeGeneratedBody(editor, originPlane()); }));
    // Clipping needs a face to clip to, so the toggle shows only for a graph that stands on one.
    if (graph && function.plane.is<PlaneRef::Face>())
        rows.push_back(toggle(
            {"Clip to face", function.clipToFace, "", [&editor](bool on) { setFunctionClipToFace(editor, on); }}));
    std::ranges::move(targetRows(editor, function.mode, function.target), std::back_inserter(rows));
    return rows;
}

} // namespace Quarvel
