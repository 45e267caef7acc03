// Rows of the commands that build a body from sketch curves: sweep, pipe, loft, rib and emboss.
#include <algorithm>
#include <array>

#include "app/commands/CommandHooks.h"
#include "app/commands/DraftSetters.h"
#include "app/commands/TypedValues.h"
#include "app/panels/PanelKindsInternal.h"

namespace Quarvel {

using namespace TolvaCore;
using Field = Command::Field;

namespace {

// A hollow pipe's first wall: an eighth of its diameter, and never thinner than the least.
constexpr double startWallShare = 0.125, startWallLeast = 0.4;
// A typed wall is at least this thick and keeps the bore this far open.
constexpr double minWall = 0.1, openBore = 0.01;
// The order is a contract: embossEffect returns positions in this list and the Effect picker's
// callback reads them back, 1 as deboss and 2 as inlay. Moving an entry means changing both.
constexpr std::array<const char*, 3> embossEffects{"Emboss (raise)", "Deboss (sink)", "Inlay (flush, second colour)"};
constexpr auto inlayCaption = "The letters become their own body, flush with the face: give it another filament in "
                              "the body list (it starts on filament 2).";

// A path that was never set and one that refers to no curves count as the same thing, so the row
// reads "None" for both.
bool hasCurves(const std::optional<CurveRef>& path) { return path && !path->curves.empty(); }

// "Path": a pick that only the sweep, which also picks profiles, lets the user activate.
SelectionRow pathRow(Editor& editor, const Command& command, const std::optional<CurveRef>& path, bool activatable) {
    SelectionRow row{"Path",
                     hasCurves(path) ? countLabel(path->curves.size(), "curve") : "None",
                     !hasCurves(path),
                     true,
                     {},
                     [&editor] { clearPick(editor, PickSlot::path); }};
    // Without this block the row keeps the defaults for its active mark and its activate action;
    // pipe and rib pass false and rely on that.
    if (activatable) {
        row.active = command.activeField == Field::path;
        row.activate = activator(editor, Field::path);
    }
    return row;
}

// "Profiles" of a loft or emboss: shown, never the active input.
SelectionRow profilesRow(Editor& editor, size_t profiles) {
    // The active mark and the activate action are left at their defaults here; sweepRows fills
    // them in for the one command that lets the user switch between inputs.
    return {"Profiles", countLabel(profiles, "profile"), profiles == 0, false, {}, [&editor] {
                clearPick(editor, PickSlot::profiles);
            }};
}

// Inlay is tested first, so it wins over a deboss flag that is also set, and the result indexes
// embossEffects: 2 for inlay, 1 for deboss, 0 for raise.
int embossEffect(const Emboss& emboss) { return emboss.isInlay() ? 2 : emboss.deboss ? 1 : 0; }

} // namespace

// Like the other row builders here, this returns no rows when the open draft is of another kind,
// so a caller may ask without checking first.
std::vector<PanelRow> sweepRows(Editor& editor, const Command& command) {
    const auto* sweep = draftRecord<Sweep>(command);
    if (!sweep) return {};
    SelectionRow profiles = profilesRow(editor, sweep->profiles.size());
    // Any field other than the path counts as the profiles being picked, so exactly one of the two
    // rows is marked active.
    profiles.active = command.activeField != Field::path;
    profiles.activate = activator(editor, Field::profiles);
    return {
        selection(std::move(profiles)),
        selection(pathRow(editor, command, sweep->path, true)),
        operationRow(editor, sweep->mode),
    };
}

// A wall of 0 stands for a solid pipe. That one number drives the Hollow switch, and the Wall row
// exists only while it is above 0.
std::vector<PanelRow> pipeRows(Editor& editor, const Command& command) {
    const auto* pipe = draftRecord<Pipe>(command);
    if (!pipe) return {};
    std::vector<PanelRow> rows{
        selection(pathRow(editor, command, pipe->path, false)),
        value({"Diameter", pipe->diameter, "mm", true,
               [&editor](double v) { setValue(editor, v, ValueKey::pipeDiameter); }}),
        toggle({"Hollow", pipe->wall > 0, "",
                [&editor](bool on) {
                    editRecord<Pipe>(editor, [&](Pipe& p) {
                        // A diameter of 8 mm starts with a wall of 1 mm; a diameter of 2 mm would
                        // give 0.25 mm and is raised to 0.4 mm. Switching off writes 0, so the
                        // earlier wall is not remembered.
                        p.wall = on ? std::max(p.diameter * startWallShare, startWallLeast) : 0;
                    });
                }}),
    };
    if (pipe->wall > 0)
        rows.push_back(value({"Wall", pipe->wall, "mm", true, [&editor](double v) {
                                  // The bound of the bore last: a thin pipe's wall stays under its radius.
                                  editRecord<Pipe>(editor, [&](Pipe& p) {
                                      // For a 10 mm pipe a typed 7 becomes 4.99 and a typed 0
                                      // becomes 0.1. At a diameter of 0.2 mm the two bounds cross,
                                      // and the outer min lets the bore win with 0.09.
                                      p.wall = std::min(std::max(v, minWall), p.diameter / 2 - openBore);
                                  });
                              }}));
    // Appended after the optional Wall row so that the operation row closes the list in both
    // cases.
    rows.push_back(operationRow(editor, pipe->mode));
    return rows;
}

std::vector<PanelRow> loftRows(Editor& editor, const Command& command) {
    const auto* loft = draftRecord<Loft>(command);
    if (!loft) return {};
    return {
        selection(profilesRow(editor, loft->profiles.size())),
        toggle({"Straight sides", loft->ruled, "",
                [&editor](bool on) { editRecord<Loft>(editor, [&](Loft& l) { l.ruled = on; }); }}),
        operationRow(editor, loft->mode),
    };
}

// Unlike the other builders here, a rib gets no operation row. The sign of its depth carries the
// direction, which is what Flip changes.
std::vector<PanelRow> ribRows(Editor& editor, const Command& command) {
    const auto* rib = draftRecord<Rib>(command);
    if (!rib) return {};
    // Copied out so that the Flip action holds a number and not a pointer into the draft. It
    // negates the depth these rows were built with: 5 writes -5, and only rows rebuilt from the
    // new draft turn it back to 5.
    const double depth = rib->depth;
    return {
        selection(pathRow(editor, command, rib->path, false)),
        value({"Thickness", rib->thickness, "mm", true,
               [&editor](double v) { setValue(editor, v, ValueKey::ribThickness); }}),
        value({"Depth", depth, "mm", true, [&editor](double v) { setValue(editor, v, ValueKey::ribDepth); }}),
        button({"Flip", "arrow.up.arrow.down", "", true, false,
                [&editor, depth] { setValue(editor, -depth, ValueKey::ribDepth); }}),
    };
}

// Builds the fixed rows first, then the notes that depend on the draft: the inlay caption, and one
// warning for each message of the stroke check.
std::vector<PanelRow> embossRows(Editor& editor, const Command& command) {
    const auto* emboss = draftRecord<Emboss>(command);
    if (!emboss) return {};
    std::vector<PanelRow> rows{
        selection(profilesRow(editor, emboss->profiles.size())),
        picker({"Effect",
                {embossEffects.begin(), embossEffects.end()},
                embossEffect(*emboss),
                false,
                [&editor](int chosen) {
                    // Both fields are written on each choice so that no earlier effect survives.
                    // Raise, for example, clears deboss and empties inlay, which is left unset and
                    // not stored as false.
                    editRecord<Emboss>(editor, [&](Emboss& e) {
                        e.deboss = chosen == 1;
                        e.inlay = chosen == 2 ? std::optional(true) : std::nullopt;
                    });
                }}),
        value(
            {"Depth", emboss->depth, "mm", true, [&editor](double v) { setValue(editor, v, ValueKey::embossDepth); }}),
    };
    if (emboss->isInlay()) rows.push_back(note("inlay", {inlayCaption}));
    const auto warnings = commandHooks().embossStrokeCheck(editor, *emboss);
    // The index goes into each note's name, stroke0, stroke1 and so on, so that several warnings
    // stay distinct.
    for (size_t i = 0; i < warnings.size(); ++i)
        rows.push_back(
            note("stroke" + std::to_string(i), {warnings[i], NoteRow::Style::warning, "exclamationmark.triangle"}));
    return rows;
}

} // namespace Quarvel
