/*
 * Builds the rows of a flow lines draft from one snapshot and wires each edit back to the editor.
 * The values shown are read from `lines` while the rows are built; the callbacks keep no reference
 * to it, only the editor, a row name, an index or a copied preset, and change the draft through
 * changeFlowLines or the set functions. The editor is held by reference and must outlive the rows.
 */
#include "app/fieldviews/FlowLinesFields.h"

#include "app/commands/CommandHooks.h"
#include "app/commands/NumberText.h"
#include "app/commands/TypedValues.h"
#include "app/editor/Editor.h"
#include "app/features/FlowLinesCommand.h"
#include "app/fieldviews/FunctionFields.h"
#include "app/panels/ShapeFieldEdits.h"

namespace Quarvel {

using namespace TolvaCore;

namespace {

// Lines narrower than two widths of a 0.4 mm nozzle print badly.
constexpr double narrowestGoodLine = 0.8;

// The formula variables followed by the parameters' names.
std::vector<std::string> variablesWith(std::vector<std::string> variables, const FlowLines& lines) {
    // The list came in by value, so the names are added to a copy of the built-in variables and
    // not to a shared list.
    for (const FunctionBody::Parameter& p : lines.parameters) variables.push_back(p.name);
    return variables;
}

std::function<void(double)> flowValue(Editor& editor, FlowLinesRow row) {
    return [&editor, row](double v) { setFlowLinesValue(editor, row, v); };
}

} // namespace

void chooseFlowLinesPreset(Editor& editor, const FlowLines& preset) {
    changeFlowLines(editor, [&](FlowLines& lines) {
        // The preset is copied first and the kept fields are laid over it, so a field added to
        // FlowLines later follows the preset unless it is listed here too.
        FlowLines next = preset;
        next.plane = lines.plane;
        next.position = lines.position;
        next.mode = lines.mode;
        next.target = lines.target;
        lines = std::move(next);
    });
    // The rename below dereferences the command and its draft unchecked, so it is skipped when
    // either is absent.
    if (!editor.command.get() || !editor.command.get()->draft) return;
    const std::string name = editor.project->nextName(preset.name);
    editor.command.modify([&](std::optional<Command>& c) { c->draft->name = name; });
}

std::vector<PanelRow> flowLinesFields(Editor& editor, const Command& command, const FlowLines& lines) {
    std::vector<MenuEntry> presets;
    for (const FlowLines& preset : FlowLines::presets())
        presets.push_back(
            {preset.name, MenuEntry::Role::plain, "", [&editor, preset] { chooseFlowLinesPreset(editor, preset); }});
    std::vector<PanelRow> rows{
        {"menu:Presets", MenuRow{lines.name, ToolGlyph::flowLines, std::move(presets)}},
        formula({"r =", lines.profile, variablesWith(FlowLines::profileVariables(), lines),
                 [&editor](std::string text) { setFlowLinesProfile(editor, std::move(text)); }}),
        value({"Height", lines.height, "mm", true, [&editor](double v) { setValue(editor, v, ValueKey::flowHeight); }}),
        value({"Lines", double(lines.count), "", true,
               [&editor](double v) { setValue(editor, v, ValueKey::flowCount); }}),
        value({"First at", lines.phase, "°", true, flowValue(editor, FlowLinesRow::phase)}),
        formula({"Turn =", lines.path, variablesWith(FlowLines::pathVariables(), lines),
                 [&editor](std::string text) { setFlowLinesPath(editor, std::move(text)); }}),
        toggle(
            {"Both ways (lines cross)", lines.crossing, "", [&editor](bool on) { setFlowLinesCrossing(editor, on); }}),
        note("variables", {"r: mm from the axis. Turn: degrees round the axis. t goes from 0 at the bottom to 1 at the "
                           "top, z in mm; i is the line's number (0 to n − 1), n the number of lines, p the degrees "
                           "between their starts."}),
    };
    for (size_t i = 0; i < lines.parameters.size(); ++i) {
        const FunctionBody::Parameter& p = lines.parameters[i];
        rows.push_back(slider(
            {p.name, p.value, p.min, ParameterSlider::max(p.min, p.max), formatNumber(p.value), [&editor, i](double v) {
                 changeFlowLines(editor, [&](FlowLines& l) {
                     // The index is tested again when the slider moves, because a preset chosen
                     // since the rows were built may have fewer parameters.
                     if (i < l.parameters.size()) l.parameters[i].value = ParameterSlider::stored(v);
                 });
             }}));
    }
    rows.push_back(value({"Line width", lines.lineWidth, "mm", true, flowValue(editor, FlowLinesRow::lineWidth)}));
    rows.push_back(value({"Thickness", lines.thickness, "mm", true, flowValue(editor, FlowLinesRow::thickness)}));
    // The shared picker supplies the row's key and title; its options, selection and callback are
    // then replaced together, since all three must follow one order.
    PanelRow side = sidePicker(lines.side, [&editor](ThicknessSide chosen) { setFlowLinesSide(editor, chosen); });
    // Inside, both, outside: the sides in the order a turned surface reads them.
    auto& picker = std::get<PickerRow>(side.content);
    picker.options = {"Inside", "Both", "Outside"};
    const ThicknessSide order[] = {ThicknessSide::below, ThicknessSide::both, ThicknessSide::above};
    // The position in `order` is the option's index: below is found at 0 and selects "Inside",
    // both at 1 selects "Both".
    picker.selected = int(std::ranges::find(order, lines.side) - std::begin(order));
    // `order` is captured as a copy of the whole array, so the callback still has it after this
    // function has returned.
    picker.choose = [&editor, order](int chosen) { setFlowLinesSide(editor, order[chosen]); };
    rows.push_back(std::move(side));
    rows.push_back(value({"Bottom rim", lines.rimBottom, "mm", true, flowValue(editor, FlowLinesRow::rimBottom)}));
    rows.push_back(value({"Top rim", lines.rimTop, "mm", true, flowValue(editor, FlowLinesRow::rimTop)}));
    rows.push_back(value({"Detail", lines.detail, "mm", true, flowValue(editor, FlowLinesRow::detail)}));
    // A width of exactly 0.8 brings no warning, 0.79 does. The note only informs; the width stays
    // as it is.
    if (lines.lineWidth < narrowestGoodLine)
        rows.push_back(note("narrow", {"Lines narrower than two nozzle widths (0.8 mm for 0.4) do not print well.",
                                       NoteRow::Style::warning}));
    // Clearing does not leave the draft without a plane: the hook is handed the XY plane at offset
    // 0 instead.
    rows.push_back(planeRow(editor, command, "Stand on", planeLabel(editor, lines.plane),
                            [&editor] { commandHooks().pickForFlowLines(editor, originPlane()); }));
    rows.push_back(value({"Axis at X", lines.position.x, "mm", true, flowValue(editor, FlowLinesRow::axisX)}));
    rows.push_back(value({"Axis at Y", lines.position.y, "mm", true, flowValue(editor, FlowLinesRow::axisY)}));
    rows.push_back(operationRow(editor, lines.mode));
    return rows;
}

} // namespace Quarvel
