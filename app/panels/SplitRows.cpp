// Rows of the commands that act on whole bodies: combine and split.
#include <algorithm>
#include <array>

#include "app/commands/DraftSetters.h"
#include "app/features/SplitCommand.h"
#include "app/panels/FitRow.h"
#include "app/panels/PanelKindsInternal.h"

namespace Quarvel {

using namespace TolvaCore;
using Field = Command::Field;

namespace {

// A combine applies one of these to its target; it never makes a body of its own.
constexpr std::array combineOperations{ResultMode::join, ResultMode::cut, ResultMode::intersect};
// splitRows uses the number of the mode as the selected index and this list to turn a choice back
// into a mode, so the order here must match the values of the enum.
constexpr std::array splitModes{Split::Mode::plane, Split::Mode::curves, Split::Mode::wholeSketch, Split::Mode::bed};
// The lug picker lists each count from the least to the most, and its index is the count less
// minLugs.
constexpr int minLugs = 2, maxLugs = 4;
// The range in degrees that a typed turn is clamped to.
constexpr double minTurn = 20, maxTurn = 120;
// A boss sized by hand starts here and is never smaller than the least.
constexpr double startBossSize = 16, minBossSize = 5;
// The upper bound of a clearance typed by hand, mm; the lower one is 0.
constexpr double maxTwistClearance = 1;
constexpr auto twistHelp =
    "Joins the parts with a lock you push in and turn: a boss with lugs on one part, a socket on the other.";
constexpr auto twistCaption =
    "Push the parts together, then turn the part in front of the plane clockwise (seen from its side) to lock.";

// An empty pick reads "None"; otherwise the editor supplies the body's name.
std::string bodyLabel(const Editor& editor, const std::optional<UUID>& body) {
    return body ? editor.bodyName(*body) : "None";
}

// A pick row that a click makes the active input.
SelectionRow activePick(Editor& editor, const Command& command, std::string title, std::string value, bool cleared,
                        Field field, PickSlot slot) {
    // The row is marked active when its field is the command's active one. The clear callback
    // keeps a reference to the editor and a copy of the slot, so the editor must outlive the row.
    return {std::move(title),
            std::move(value),
            cleared,
            command.activeField == field,
            activator(editor, field),
            [&editor, slot] { clearPick(editor, slot); }};
}

// The single way the twist rows write, so each of them changes one field and leaves the storing to
// changeSplitTwist.
void editTwist(Editor& editor, const std::function<void(TwistLock&)>& edit) { changeSplitTwist(editor, edit); }

// The rows of a twist lock that is switched on. Some depend on the values shown: the boss size
// appears only when it is set by hand, and the clearance only when no fit is chosen.
std::vector<PanelRow> twistRows(Editor& editor, const TwistLock& twist) {
    std::vector<std::string> lugs;
    // The labels run from "2" to "4", so a lock with 3 lugs selects index 1, and choosing index 2
    // stores 4 lugs.
    for (int n = minLugs; n <= maxLugs; ++n) lugs.push_back(std::to_string(n));
    std::vector<PanelRow> rows{
        picker({"Lugs", std::move(lugs), twist.lugs - minLugs, false,
                [&editor](int chosen) { editTwist(editor, [&](TwistLock& t) { t.lugs = minLugs + chosen; }); }}),
        value({"Turn", twist.turn, "°", true,
               [&editor](double v) {
                   // A typed 10 is stored as 20 and a typed 200 as 120.
                   editTwist(editor, [&](TwistLock& t) { t.turn = std::clamp(v, minTurn, maxTurn); });
               }}),
        toggle({"Size from the cut", !twist.size, "",
                [&editor](bool on) {
                    // On clears the size, which means it follows from the cut. Off starts again
                    // from startBossSize, so a size typed before the switch was turned on does not
                    // come back.
                    editTwist(editor, [&](TwistLock& t) { t.size = on ? std::nullopt : std::optional(startBossSize); });
                }}),
    };
    // twist.size is dereferenced for this row, so the row may be built only when a size is set.
    if (twist.size)
        rows.push_back(value({"Boss Ø", *twist.size, "mm", true, [&editor](double v) {
                                  // Writing the number also sets the optional, so the boss stays
                                  // sized by hand.
                                  editTwist(editor, [&](TwistLock& t) { t.size = std::max(v, minBossSize); });
                              }}));
    // The fit control can give more than one row, so its rows are moved over one by one to keep
    // their place in the panel.
    for (PanelRow& row : fitRow(editor, twist.fit, "Custom", "all round", [&editor](std::optional<Fit> fit) {
                             editTwist(editor, [&](TwistLock& t) { t.fit = fit; });
                         }).rows())
        rows.push_back(std::move(row));
    // An empty fit is the "Custom" choice, and only then is the typed clearance offered.
    if (!twist.fit)
        rows.push_back(value({"Clearance", twist.clearance, "mm", true, [&editor](double v) {
                                  editTwist(editor,
                                            [&](TwistLock& t) { t.clearance = std::clamp(v, 0.0, maxTwistClearance); });
                              }}));
    rows.push_back(toggle({"Clicks when locked", twist.detent, "",
                           [&editor](bool on) { editTwist(editor, [&](TwistLock& t) { t.detent = on; }); }}));
    rows.push_back(toggle({"Fits one way round", twist.keyed, "",
                           [&editor](bool on) { editTwist(editor, [&](TwistLock& t) { t.keyed = on; }); }}));
    rows.push_back(note("twist", {twistCaption}));
    return rows;
}

// The rows of a split along a plane: the plane pick, the twist switch, and then either the rows of
// the lock or those of the field view. fieldRows is a function so that it is called only when its
// rows are wanted.
std::vector<PanelRow> planeRows(Editor& editor, const Command& command, const Split& split,
                                const std::function<std::vector<PanelRow>()>& fieldRows) {
    std::vector<PanelRow> rows{
        selection(activePick(editor, command, "Plane", planeLabel(editor, split.plane), !split.plane, Field::plane,
                             PickSlot::plane)),
        toggle({"Twist lock", split.twist.has_value(), twistHelp, [&editor](bool on) { setSplitTwist(editor, on); }}),
    };
    // Without a twist lock the field view sets the connector.
    if (!split.twist) {
        // The rows are moved, since the vector fieldRows returns is a temporary that ends with the
        // loop.
        for (PanelRow& row : fieldRows()) rows.push_back(std::move(row));
        return rows;
    }
    for (PanelRow& row : twistRows(editor, *split.twist)) rows.push_back(std::move(row));
    return rows;
}

} // namespace

// Gives no rows when the command's draft is not a combine, so a caller need not check the kind
// first.
std::vector<PanelRow> combineRows(Editor& editor, const Command& command) {
    const auto* combine = draftRecord<Combine>(command);
    if (!combine) return {};
    // An operation outside the three is not found, and the picker then shows no selection through
    // the index -1.
    const auto chosen = std::ranges::find(combineOperations, combine->operation);
    return {
        selection(activePick(editor, command, "Target", bodyLabel(editor, combine->target), !combine->target,
                             Field::target, PickSlot::target)),
        selection(activePick(editor, command, "Tools", countLabel(combine->tools.size(), "body"),
                             combine->tools.empty(), Field::tools, PickSlot::tools)),
        // Unlike the shared operation row, the choice does not lock the result mode.
        picker({"Operation", titles(combineOperations),
                chosen == combineOperations.end() ? -1 : int(chosen - combineOperations.begin()), false,
                [&editor](int index) {
                    // The index comes from a picker filled from this same array, so it maps
                    // straight back to the operation.
                    editRecord<Combine>(editor, [&](Combine& c) { c.operation = combineOperations[size_t(index)]; });
                }}),
        toggle({"Keep tools", combine->keepTools, "",
                [&editor](bool on) { editRecord<Combine>(editor, [&](Combine& c) { c.keepTools = on; }); }}),
    };
}

// The mode and the body come first for every kind of split; the rest depends on the mode. Like
// combineRows, it gives nothing for a draft of another kind.
std::vector<PanelRow> splitRows(Editor& editor, const Command& command,
                                const std::function<std::vector<PanelRow>()>& fieldRows) {
    const auto* split = draftRecord<Split>(command);
    if (!split) return {};
    std::vector<PanelRow> rows{
        picker({"Split with",
                titles(splitModes),
                int(split->mode),
                true,
                [&editor](int chosen) { setSplitMode(editor, splitModes[size_t(chosen)]); },
                {},
                true}),
        selection(activePick(editor, command, "Body", bodyLabel(editor, split->body), !split->body, Field::bodies,
                             PickSlot::bodies)),
    };
    // Along curves and on the bed the split's field view holds the rest.
    for (PanelRow& row :
         split->mode == Split::Mode::plane ? planeRows(editor, command, *split, fieldRows) : fieldRows())
        rows.push_back(std::move(row));
    return rows;
}

} // namespace Quarvel
