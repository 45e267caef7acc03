// Rows of the commands that start a body or round its edges: sketch, extrude, revolve, fillet,
// chamfer and primitive.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/commands/DraftSetters.h"
#include "app/commands/NumberText.h"
#include "app/commands/TypedValues.h"
#include "app/features/PrintFixes.h"
#include "app/panels/PanelKindsInternal.h"
#include "core/print/PrintAware.h"

namespace Quarvel {

using namespace TolvaCore;
using Field = Command::Field;

namespace {

constexpr auto flipSymbol = "arrow.up.arrow.down";

// "2 profiles, 1 face", or none when nothing is picked.
SelectionRow profilesRow(Editor& editor, size_t profiles, size_t faces) {
    // Faces alone give "1 face" with no comma. With neither count the text stays empty, and that
    // alone decides the cleared state and the "None" label.
    std::string text;
    if (profiles > 0) text = countLabel(profiles, "profile");
    if (faces > 0) text += (text.empty() ? "" : ", ") + countLabel(faces, "face");
    const bool cleared = text.empty();
    return {
        "Profiles", cleared ? "None" : text, cleared, false, {}, [&editor] { clearPick(editor, PickSlot::profiles); }};
}

// The warning under a fillet whose first layers on the bed lean past the overhang limit.
std::vector<PanelRow> bedFilletWarning(Editor& editor, const Feature& draft) {
    // The result lists bed fillets by step id, so a draft without an entry there gets no warning.
    const auto found = editor.result->bedFillets.find(draft.id);
    if (found == editor.result->bedFillets.end()) return {};
    const PrintAware::BedFillet& bed = found->second;
    // The lean is worked out for the current layer height, so a change of print settings can bring
    // or remove the warning.
    const double angle = bed.overhang(editor.printSettings()->layer);
    const double limit = editor.overhangLimit;
    // An angle equal to the limit gives no warning, nor does one that is not a number, because the
    // comparison is negated.
    if (!(angle > limit)) return {};
    const std::string where = bed.all ? "On the bed" : std::to_string(bed.edges.size()) + " of the edges on the bed";
    std::vector<PanelRow> rows{
        note("bedFillet", {where + ": the round's underside leans " + std::to_string(std::lround(angle)) +
                               "° one layer up (supports past " + std::to_string(int(limit)) +
                               "°), so it droops. A chamfer prints clean.",
                           NoteRow::Style::warning, "exclamationmark.triangle"})};
    // The swap is offered only when the whole fillet is on the bed; a partial one gets just the
    // note.
    if (bed.all)
        rows.push_back(button({"Use a Chamfer Instead", "", "", true, true, [&editor] { useChamferInstead(editor); }}));
    return rows;
}

} // namespace

std::vector<PanelRow> sketchRows(Editor& editor, const Command& command) {
    const bool picked = command.plane.has_value();
    // Copied for the flip button, which writes the negated value the rows were built with: 5
    // becomes -5. A second flip needs rows built after the first, or it would write -5 again.
    const double offset = command.offset;
    std::vector<PanelRow> rows{
        selection({"Plane",
                   planeLabel(editor, command.plane),
                   !picked,
                   false,
                   {},
                   [&editor] { clearPick(editor, PickSlot::sketchPlane); }}),
        value({"Offset", offset, "mm", picked, [&editor](double v) { setSketchOffset(editor, v); }}),
    };
    // Without a plane there is nothing to offset from, so the flip button is left out. At zero a
    // flip would change nothing, hence the offset != 0 flag.
    if (picked)
        rows.push_back(button({"Flip Offset", flipSymbol, "", offset != 0, false,
                               [&editor, offset] { setSketchOffset(editor, -offset); }}));
    return rows;
}

std::vector<PanelRow> extrudeRows(Editor& editor, const Command& command) {
    // Null means that the draft holds no Extrude, and the panel gets no rows. The pointer is used
    // only while the rows are built: the handlers capture the editor and plain numbers, because
    // the draft may have changed by the time they run.
    const auto* extrude = draftRecord<Extrude>(command);
    if (!extrude) return {};
    const double distance = extrude->distance;
    return {
        selection(profilesRow(editor, extrude->profiles.size(), extrude->faces.size())),
        picker(
            {"Direction",
             {"One side", "Symmetric"},
             extrude->symmetric ? 1 : 0,
             false,
             [&editor](int chosen) { editRecord<Extrude>(editor, [&](Extrude& e) { e.symmetric = chosen == 1; }); }}),
        value({"Distance", distance, "mm", true,
               [&editor](double v) { setValue(editor, v, ValueKey::extrudeDistance); }}),
        button({"Flip", flipSymbol, "", true, false,
                [&editor, distance] { setValue(editor, -distance, ValueKey::extrudeDistance); }}),
        operationRow(editor, extrude->mode),
    };
}

std::vector<PanelRow> revolveRows(Editor& editor, const Command& command) {
    const auto* revolve = draftRecord<Revolve>(command);
    if (!revolve) return {};
    // The shared row comes back inactive. A revolve has two things to pick, so this row and the
    // axis row each show whether theirs is the active field and carry a way to activate it.
    SelectionRow profiles = profilesRow(editor, revolve->profiles.size(), revolve->faces.size());
    profiles.active = command.activeField == Field::profiles;
    profiles.activate = activator(editor, Field::profiles);
    // The flag decides, not the record's axis: until it is set the row reads "None" whatever axis
    // the record holds.
    const bool axisPicked = command.axisPicked;
    return {
        selection(std::move(profiles)),
        selection({"Axis", axisPicked ? axisTitle(revolve->axis) : "None", !axisPicked,
                   command.activeField == Field::axis, activator(editor, Field::axis),
                   [&editor] { clearPick(editor, PickSlot::axis); }}),
        // Written as typed: a revolve may turn more than once round.
        value({"Angle", revolve->angle, "°", true,
               [&editor](double v) { editRecord<Revolve>(editor, [&](Revolve& r) { r.angle = v; }); }}),
        operationRow(editor, revolve->mode),
    };
}

std::vector<PanelRow> edgeRows(Editor& editor, const Command& command) {
    if (!command.draft) return {};
    const FeatureOperation& operation = command.draft->operation;
    // Fillet and chamfer are both handled as an EdgeTreatment, with edges and a value; another
    // operation leaves the pointer null and yields no rows.
    const EdgeTreatment* treatment = nullptr;
    if (operation.is<Fillet>()) treatment = &operation.get<Fillet>();
    if (operation.is<Chamfer>()) treatment = &operation.get<Chamfer>();
    if (!treatment) return {};
    const bool chamfer = command.kind == Command::Kind::chamfer;
    std::vector<PanelRow> rows{selection(
        {"Edges", countLabel(treatment->edges.size(), "edge"), treatment->edges.empty(), false, {}, [&editor] {
             clearPick(editor, PickSlot::edges);
         }})};
    if (chamfer)
        rows.push_back(button({"Edges on the Bed", "",
                               "Every edge touching the print bed. A small chamfer there stops the first layer's "
                               "squeeze-out (elephant's foot).",
                               true, true, [&editor] { pickBedEdges(editor); }}));
    // At least 0.01 mm, no upper end.
    rows.push_back(value({chamfer ? "Distance" : "Radius", treatment->value, "mm", true,
                          [&editor](double v) { setValue(editor, v, ValueKey::edgeValue); }}));
    // Only a fillet is checked; its warning rows, if there are any, come after the radius.
    if (!chamfer) {
        auto warning = bedFilletWarning(editor, *command.draft);
        rows.insert(rows.end(), warning.begin(), warning.end());
    }
    return rows;
}

std::vector<PanelRow> primitiveRows(Editor& editor, const Command& command,
                                    const std::function<std::vector<PanelRow>()>& fieldRows) {
    const auto* primitive = draftRecord<Primitive>(command);
    if (!primitive) return {};
    // A primitive always keeps its plane: the row has no clear button.
    std::vector<PanelRow> rows{selection({"Plane", planeLabel(editor, primitive->plane), false, false, {}, {}})};
    // The primitive's own rows come from the caller and sit between plane and operation. The
    // returned vector lives to the end of this statement, so its rows can be moved out instead of
    // copied.
    std::ranges::move(fieldRows(), std::back_inserter(rows));
    rows.push_back(operationRow(editor, primitive->mode));
    return rows;
}

} // namespace Quarvel
