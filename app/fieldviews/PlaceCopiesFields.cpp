/*
 * Builds the rows for placing copies of a smart object, from the choice of object down to the
 * result operation. The rows are a picture of the draft passed in; their callbacks change the
 * draft through the editor and leave the rows alone, so the positions and names they captured fit
 * only the draft they were built from. The kind of placement decides which numbers are shown. The
 * values and formulas appear only when the object's script offers a number or a switch.
 */
#include "app/fieldviews/PlaceCopiesFields.h"

#include <algorithm>

#include "app/editor/Editor.h"
#include "app/editor/ShownName.h"
#include "app/panels/SplitFieldEdits.h"
#include "app/scripts/PlaceCopiesCommand.h"
#include "app/scripts/SmartObjectCommands.h"

namespace Quarvel {

using namespace TolvaCore;
using Placement = PlaceCopies::Placement;

namespace {

constexpr auto formulaHelp =
    "In a formula: x, y, z (where the copy is), d (its distance from the middle), i (its number from 0), n (how many).";

PanelRow objectRow(Editor& editor, const PlaceCopies& copies) {
    // This copy is also captured by the picker's callback, so a chosen index refers to the same
    // list the names came from even if the project has changed since.
    const std::vector<SmartObject> objects = editor.project->objects();
    std::vector<std::string> names;
    for (const SmartObject& object : objects) names.push_back(shownName(object.name));
    // An object no longer in the project gives -1, which matches no entry.
    const auto shown = std::ranges::find(objects, copies.object, &SmartObject::id);
    PickerRow row{"Object", std::move(names), shown == objects.end() ? -1 : int(shown - objects.begin()), false,
                  [&editor, objects](int chosen) { chooseSmartObject(editor, objects[size_t(chosen)].id); }};
    row.buttonTitle = "Edit\u2026";
    row.press = [&editor, object = copies.object] { editor.objectToEdit = object; };
    return picker(std::move(row));
}

std::vector<PanelRow> placementRows(Editor& editor, const Placement& placement) {
    // Makes the callback for one number. It keeps the editor and the row's identity, so the grid
    // and the surface share it.
    const auto typed = [&editor](PlacementRow row) {
        return [&editor, row](double v) { setPlacementValue(editor, row, v); };
    };
    if (placement.is<Placement::Points>()) {
        const size_t count = placement.get<Placement::Points>().points.size();
        return {selection({"Points", countLabel(count, "point"), count == 0, false, {}, [&editor] {
                               clearPlaceCopiesPoints(editor);
                           }})};
    }
    if (placement.is<Placement::Grid>()) {
        const auto& grid = placement.get<Placement::Grid>();
        return {
            result({"Plane", describePlacement(editor, grid.plane)}),
            value({"Columns", double(grid.columns), "", true, typed(PlacementRow::columns)}),
            value({"Rows", double(grid.rows), "", true, typed(PlacementRow::rows)}),
            value({"Spacing X", grid.spacing.x, "mm", true, typed(PlacementRow::spacingX)}),
            value({"Spacing Y", grid.spacing.y, "mm", true, typed(PlacementRow::spacingY)}),
        };
    }
    // Reached only when the placement is neither points nor a grid, which is what makes this
    // unchecked access valid. A further kind of placement would need its own branch above.
    const auto& surface = placement.get<Placement::Surface>();
    return {
        selection({"Faces",
                   countLabel(surface.faces.size(), "face"),
                   surface.faces.empty(),
                   false,
                   {},
                   [&editor] { setPlacementFaces(editor, {}); }}),
        value({"Spacing", surface.spacing, "mm", true, typed(PlacementRow::surfaceSpacing)}),
        value({"From edges", surface.inset, "mm", true, typed(PlacementRow::edgeMargin)}),
    };
}

std::vector<PanelRow> valueRows(Editor& editor, const PlaceCopies& copies, std::vector<ScriptParameter> listed) {
    // The names are taken out first because `listed` is moved away at the end. The binding rows
    // below turn a picked index back into a name with them.
    std::vector<std::string> names;
    for (const ScriptParameter& p : listed) names.push_back(p.name);
    // The second callback of the values row does nothing: listedValues has already dropped all
    // parameters but numbers and switches.
    std::vector<PanelRow> rows{
        divider("values"),
        note("values", {"Values", NoteRow::Style::heading}),
        values("object",
               {listed, [&editor](const std::string& name, double v) { setPlaceCopiesValue(editor, v, name); },
                [](const std::string&, const std::string&) {}}),
    };
    // A binding is known by its position, both in the row's key and in its callbacks.
    for (size_t i = 0; i < copies.bindings.size(); ++i) {
        const PlaceCopies::Binding& b = copies.bindings[i];
        // A binding to a value the script no longer lists shows -1, no choice, but keeps its row
        // so that it can be changed or removed.
        const auto named = std::ranges::find(names, b.value);
        const int index = int(i);
        rows.push_back(
            binding(std::to_string(i),
                    {names, named == names.end() ? -1 : int(named - names.begin()), b.formula,
                     [&editor, names, index](int chosen) { setBindingValue(editor, index, names[size_t(chosen)]); },
                     [&editor, index](std::string formula) { setBindingFormula(editor, index, formula); },
                     [&editor, index] { removeBinding(editor, index); }}));
    }
    rows.push_back(button({"Value from Position", "plus", "", true, true,
                           [&editor, listed = std::move(listed)] { addBinding(editor, listed); }}));
    rows.push_back(note("formula", {formulaHelp}));
    return rows;
}

} // namespace

std::vector<ScriptParameter> listedValues(const Editor& editor, const PlaceCopies& copies) {
    const auto object = editor.project->object(copies.object);
    if (!object) return {};
    // The draft's values are written into the script's text before it is parsed, so the parameters
    // come out already holding them and need no merging afterwards.
    std::vector<ScriptParameter> listed =
        ScriptParameters::parse(ScriptParameters::apply(copies.values, object->source));
    // Erasing in place keeps the script's order for those that remain.
    std::erase_if(listed, [](const ScriptParameter& p) {
        return !p.kind.is<ScriptParameter::Kind::Number>() && !p.kind.is<ScriptParameter::Kind::Toggle>();
    });
    return listed;
}

void chooseSmartObject(Editor& editor, const UUID& object) {
    changePlaceCopies(editor, [&](PlaceCopies& copies) {
        // Without this, picking the same object again would wipe the values and formulas already
        // set.
        if (copies.object == object) return;
        copies.object = object;
        // Values and bindings refer to parameters by name, so leftovers could hit a parameter of
        // the new script that happens to share a name.
        copies.values.clear();
        copies.bindings.clear();
    });
}

std::vector<PanelRow> placeCopiesFields(Editor& editor, const PlaceCopies& copies) {
    std::vector<PanelRow> rows{objectRow(editor, copies)};
    // The numbers are positions in the title list below, and setPlaceCopiesKind receives the same
    // ones.
    const int kind = copies.placement.is<Placement::Points>() ? 0 : copies.placement.is<Placement::Grid>() ? 1 : 2;
    PickerRow placement{"Placement", {"Points", "Grid", "Surface"}, kind, true, [&editor](int chosen) {
                            setPlaceCopiesKind(editor, chosen);
                        }};
    placement.titleHidden = true;
    rows.push_back(picker(std::move(placement)));
    std::ranges::move(placementRows(editor, copies.placement), std::back_inserter(rows));
    // With nothing listed the whole block is left out, including the button that adds a formula,
    // as there would be no value to drive.
    if (auto listed = listedValues(editor, copies); !listed.empty())
        std::ranges::move(valueRows(editor, copies, std::move(listed)), std::back_inserter(rows));
    rows.push_back(value({"Turn", copies.turn, "°", true, [&editor](double v) { setPlaceCopiesTurn(editor, v); }}));
    rows.push_back(operationRow(editor, copies.mode));
    return rows;
}

} // namespace Quarvel
