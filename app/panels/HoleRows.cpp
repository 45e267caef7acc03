// Rows of the commands that drill holes and move the faces of one body: hole, shell and offset
// faces.
#include <algorithm>
#include <ranges>

#include "app/commands/DraftSetters.h"
#include "app/commands/NumberText.h"
#include "app/commands/TypedValues.h"
#include "app/panels/PanelKindsInternal.h"
#include "core/document/Hole.h"

namespace Quarvel {

using namespace TolvaCore;
using Field = Command::Field;

namespace {

// Least depth of a bore or nut pocket, mm; smaller typed values are raised to it.
constexpr double minCounterDepth = 0.1;
// Degrees. A typed angle outside the range is moved to the nearer end, so 170 becomes 150.
constexpr double minSinkAngle = 30, maxSinkAngle = 150;
// Range of the bridge layer's thickness, mm.
constexpr double minLayer = 0.05, maxLayer = 1.0;
// Drill point on and off, degrees; a tip this flat or flatter is a flat bottom.
constexpr double drillPoint = 118, flatBottom = 180, flatTip = 179.9;
// The thickness the layer gets when its toggle is switched on; it has to lie between minLayer and
// maxLayer, since the toggle writes it without clamping.
constexpr double startBridgeLayer = 0.2;
constexpr auto bridgeHelp = "Leaves one layer over the bore, so the printer can bridge the pocket when it faces the "
                            "bed. Drill it out after printing.";
// The order must match the values of Hole::Kind: the Type picker selects by int(hole.kind) but
// reads the choice back from this list. A new kind in the wrong place would show one type and set
// another.
constexpr std::array holeKinds{Hole::Kind::simple, Hole::Kind::counterbore, Hole::Kind::countersink,
                               Hole::Kind::nutTrap};
// Bound to the values of Hole::Roof in the same way, by the Top picker.
constexpr std::array roofs{Hole::Roof::round, Hole::Roof::teardrop, Hole::Roof::flat};

// The kinds that have a flat-bottomed recess with a depth. The answer decides both the depth row
// in mouthRows and the bridge layer rows in holeRows; a countersink has an angle instead.
bool hasPocket(Hole::Kind kind) { return kind == Hole::Kind::counterbore || kind == Hole::Kind::nutTrap; }

// The edit receives the record at the time of the call, not the one the rows were built from, so
// it should change just its own fields.
void editHole(Editor& editor, const std::function<void(Hole&)>& edit) { editRecord<Hole>(editor, edit); }

// The gap the fit leaves and the sizes drilled, e.g. "0.25 mm a side (printer offset 0.05
// included): drilled Ø 3.9, top Ø 6.5."
std::string holeDescription(const Hole& hole, Fit fit, const FitSettings& settings) {
    // The drilled sizes come from a fitted copy; the hole itself keeps the sizes as typed, which
    // the value rows go on showing.
    const Hole fitted = hole.fitted(settings);
    std::string text = formatNumber(settings.gap(fit)) + " mm a side";
    if (settings.offset != 0) text += " (printer offset " + formatNumber(settings.offset) + " included)";
    text += ": drilled Ø " + formatNumber(fitted.diameter);
    // A simple hole has no second diameter to report, so the sentence ends after the drilled one.
    if (hole.kind != Hole::Kind::simple)
        text += std::string(", ") + (hole.kind == Hole::Kind::nutTrap ? "nut pocket" : "top") + " Ø " +
                formatNumber(fitted.counterDiameter);
    return text + ".";
}

std::string topNote(const Editor& editor, const Hole& hole) {
    const auto plane = holePlane(editor);
    // The plane is tested first because its normal can be read only when there is one. A missing
    // plane and a normal without a roof direction share this note.
    if (!plane || !Hole::roofDirection(plane->normal))
        return "Top shapes holes going into a side face; this hole stands upright and stays round.";
    if (hole.roof == Hole::Roof::round)
        return "Lying on its side, a round hole sags at the top. Teardrop prints without support.";
    return "The pointed top prints without support.";
}

// The first picker chooses what the hole is for, and the second, shown only with a fastener, its
// size. Entry 0 stands for no fastener, so the kinds are shifted by one: the kind with value 1 is
// entry 2.
std::vector<PanelRow> hardwareRows(Editor& editor, const Hole& hole) {
    std::vector<std::string> kinds{"Anything (sizes as typed)"};
    for (Fastener::Kind kind : allFastenerKinds) kinds.emplace_back(title(kind));
    std::vector<PanelRow> rows{picker(
        {"For", std::move(kinds), hole.fastener ? int(hole.fastener->kind) + 1 : 0, false, [&editor](int chosen) {
             if (chosen == 0) return setFastener(editor, std::nullopt);
             // Only the kind is passed on, so the size picked for the previous kind is not carried
             // over.
             setFastener(editor, Fastener::make(allFastenerKinds[size_t(chosen - 1)]));
         }})};
    if (!hole.fastener) return rows;
    const Fastener::Kind kind = hole.fastener->kind;
    std::vector<std::string> names = sizes(kind);
    const auto at = std::ranges::find(names, hole.fastener->size);
    // A size that is not in the list of its kind selects nothing (-1) instead of pointing at a
    // wrong entry.
    const int selected = at == names.end() ? -1 : int(at - names.begin());
    // The callback keeps copies of the kind and the names, so the index is looked up in the very
    // list the user saw.
    rows.push_back(picker({"Size", names, selected, false, [&editor, kind, names](int chosen) {
                               setFastener(editor, Fastener::make(kind, names[size_t(chosen)]));
                           }}));
    return rows;
}

// The bore, sink or nut pocket of a hole that is not simple.
std::vector<PanelRow> mouthRows(Editor& editor, const Hole& hole) {
    std::vector<PanelRow> rows;
    if (hole.kind == Hole::Kind::simple) return rows;
    const char* diameterTitle = hole.kind == Hole::Kind::counterbore   ? "Bore Ø"
                                : hole.kind == Hole::Kind::countersink ? "Sink Ø"
                                                                       : "Nut flats";
    // One field, counterDiameter, serves all three kinds; only the title changes.
    rows.push_back(value({diameterTitle, hole.counterDiameter, "mm", true, [&editor](double v) {
                              editHole(editor, [&](Hole& h) {
                                  // The mouth can't be narrower than the hole: typing 4 over a 5
                                  // mm hole stores 5. The limit uses the diameter at the moment of
                                  // the edit.
                                  h.counterDiameter = std::max(v, h.diameter);
                                  // A size typed by hand need no longer be the fastener's, so the
                                  // link is dropped and the For picker goes back to its first
                                  // entry.
                                  h.fastener = std::nullopt;
                              });
                          }}));
    if (hole.kind == Hole::Kind::countersink)
        rows.push_back(value({"Sink angle", hole.sinkAngle, "°", true, [&editor](double v) {
                                  editHole(editor,
                                           [&](Hole& h) { h.sinkAngle = std::clamp(v, minSinkAngle, maxSinkAngle); });
                              }}));
    if (hasPocket(hole.kind))
        rows.push_back(value({hole.kind == Hole::Kind::counterbore ? "Bore depth" : "Pocket depth", hole.counterDepth,
                              "mm", true, [&editor](double v) {
                                  // Counterbore and nut trap share counterDepth. As with the
                                  // diameter, typing a depth gives up the fastener.
                                  editHole(editor, [&](Hole& h) {
                                      h.counterDepth = std::max(v, minCounterDepth);
                                      h.fastener = std::nullopt;
                                  });
                              }}));
    return rows;
}

} // namespace

// The rows follow the draft: fit note, depth, drill point, mouth and bridge layer appear only when
// the hole has them, so the list must be rebuilt after each edit. The callbacks capture the editor
// and never the hole, which belongs to the command.
std::vector<PanelRow> holeRows(Editor& editor, const Command& command) {
    const auto* found = draftRecord<Hole>(command);
    if (!found) return {};
    const Hole& hole = *found;
    // The hole takes two picks, the face and the points; the command's active field tells which
    // row is lit, and each row can make its own field active.
    std::vector<PanelRow> rows{
        selection({"Face", planeLabel(editor, hole.plane), !hole.plane, command.activeField == Field::plane,
                   activator(editor, Field::plane), [&editor] { clearPick(editor, PickSlot::plane); }}),
        selection({"Holes", countLabel(hole.points.size(), "hole"), hole.points.empty(),
                   command.activeField == Field::points, activator(editor, Field::points),
                   [&editor] { clearPick(editor, PickSlot::points); }}),
    };
    // Takes the list by value, so that its rows can be moved out of it.
    const auto append = [&rows](std::vector<PanelRow> more) {
        for (PanelRow& row : more) rows.push_back(std::move(row));
    };
    append(hardwareRows(editor, hole));
    rows.push_back(picker({"Type", titles(holeKinds), int(hole.kind), false,
                           [&editor](int chosen) { setHoleKind(editor, holeKinds[size_t(chosen)]); }}));
    rows.push_back(value(
        {"Diameter", hole.diameter, "mm", true, [&editor](double v) { setValue(editor, v, ValueKey::holeDiameter); }}));
    std::vector<std::string> fits{"None (drill as typed)"};
    for (Fit fit : allFits) fits.emplace_back(title(fit));
    // Shifted by one for the "None" entry, which also makes the picker depend on allFits being in
    // the order of the enum's values.
    rows.push_back(picker({"Fit", std::move(fits), hole.fit ? int(*hole.fit) + 1 : 0, false, [&editor](int chosen) {
                               editHole(editor, [&](Hole& h) {
                                   h.fit = chosen == 0 ? std::nullopt : std::optional(allFits[size_t(chosen - 1)]);
                               });
                           }}));
    if (hole.fit) rows.push_back(note("fit", {holeDescription(hole, *hole.fit, editor.project->fitSettings())}));
    rows.push_back(toggle({"Through all", hole.throughAll, "",
                           [&editor](bool on) { editHole(editor, [&](Hole& h) { h.throughAll = on; }); }}));
    // A through hole has no bottom, so depth and drill point are offered for blind holes only.
    // Their values stay in the record while hidden.
    if (!hole.throughAll) {
        rows.push_back(value(
            {"Depth", hole.depth, "mm", true, [&editor](double v) { setValue(editor, v, ValueKey::holeDepth); }}));
        // The toggle knows just two angles to write, but reads any tip below 179.9° as on. A 140°
        // tip therefore shows as on, and switching off and on again leaves 118°.
        rows.push_back(toggle({"Drill point", hole.tipAngle < flatTip, "", [&editor](bool on) {
                                   editHole(editor, [&](Hole& h) { h.tipAngle = on ? drillPoint : flatBottom; });
                               }}));
    }
    append(mouthRows(editor, hole));
    rows.push_back(picker({"Top", titles(roofs), int(hole.roof), false, [&editor](int chosen) {
                               editHole(editor, [&](Hole& h) { h.roof = roofs[size_t(chosen)]; });
                           }}));
    rows.push_back(note("top", {topNote(editor, hole)}));
    if (hasPocket(hole.kind)) {
        rows.push_back(toggle({"Bridge layer", hole.bridgeLayer.has_value(), bridgeHelp, [&editor](bool on) {
                                   // Switching off removes the layer along with its thickness;
                                   // switching on again starts from 0.2 mm, not from the value
                                   // typed before.
                                   editHole(editor, [&](Hole& h) {
                                       h.bridgeLayer = on ? std::optional(startBridgeLayer) : std::nullopt;
                                   });
                               }}));
        // The thickness is read out of the optional, so the row may exist only while a layer is
        // set.
        if (hole.bridgeLayer)
            rows.push_back(value({"Layer", *hole.bridgeLayer, "mm", true, [&editor](double v) {
                                      editHole(editor,
                                               [&](Hole& h) { h.bridgeLayer = std::clamp(v, minLayer, maxLayer); });
                                  }}));
    }
    return rows;
}

// A shell whose body is picked but has no open face shows a count of zero; "None" is kept for a
// shell without a body.
std::vector<PanelRow> shellRows(Editor& editor, const Command& command) {
    const auto* shell = draftRecord<Shell>(command);
    if (!shell) return {};
    // Cleared only before a body is picked: with a body and no open face the clear button stays.
    return {
        selection({"Open faces",
                   shell->body ? countLabel(shell->openFaces.size(), "face") : "None",
                   !shell->body,
                   false,
                   {},
                   [&editor] { clearPick(editor, PickSlot::faces); }}),
        value({"Wall", shell->thickness, "mm", true,
               [&editor](double v) { setValue(editor, v, ValueKey::shellThickness); }}),
    };
}

std::vector<PanelRow> offsetFaceRows(Editor& editor, const Command& command) {
    const auto* offset = draftRecord<OffsetFaces>(command);
    if (!offset) return {};
    // Copied out so that the Flip callback does not hold on to the draft.
    const double distance = offset->distance;
    // Flip negates the distance shown when the rows were built: 2 becomes -2. Pressing it again
    // turns back only after the rows have been rebuilt with the new value. Clearing depends on the
    // faces here, not on the body as in shellRows.
    return {
        selection({"Faces",
                   offset->body ? countLabel(offset->faces.size(), "face") : "None",
                   offset->faces.empty(),
                   false,
                   {},
                   [&editor] { clearPick(editor, PickSlot::faces); }}),
        value({"Distance", distance, "mm", true, [&editor](double v) { setValue(editor, v, ValueKey::faceOffset); }}),
        button({"Flip", "arrow.up.arrow.down", "", true, false,
                [&editor, distance] { setValue(editor, -distance, ValueKey::faceOffset); }}),
        note("offset", {"Out makes a wall thicker or a hole narrower; in (negative) the other way. The faces around "
                        "follow."}),
    };
}

} // namespace Quarvel
