/*
 * Builds the rows for cutting a body along sketch curves, with optional locks joining the parts.
 * The kind of lock steers much of the list: without one, the size and placement rows are gone and
 * the gap row is worded differently. A selected lock brings its own rows, which take the place of
 * the summary of the previewed locks. Edits go to the draft through the split edit functions,
 * while what is active, selected or shown apart is kept on the command. Callbacks that touch the
 * command first check that one is still open.
 */
#include "app/fieldviews/SplitFields.h"

#include "app/commands/CommandHooks.h"
#include "app/commands/TypedValues.h"
#include "app/editor/Editor.h"
#include "app/editor/ShownName.h"
#include "app/features/SplitCommand.h"
#include "app/fieldviews/FieldValues.h"
#include "app/panels/FitRow.h"
#include "app/panels/SplitFieldEdits.h"

namespace Quarvel {

using namespace TolvaCore;
using Lock = Split::Lock;
using Placement = Split::Placement;

namespace {

constexpr int64_t mostLocksPerEdge = 20;
// A preset button is lit within this of the clearance, mm.
constexpr double presetMatch = 1e-9;
// Starts with a full stop because it is appended directly to the count in locksSummary.
constexpr auto locksHint = ". Click a head to flip it, drag a lock along the cut, click the cut to add one.";

std::string titled(std::string_view raw) {
    std::string text(raw);
    // The cast matters: toupper is undefined for a negative char, which a byte outside ASCII can
    // be.
    if (!text.empty()) text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

// Makes the curve field the active one; with no command open there is nothing to change.
void activatePath(Editor& editor) {
    if (editor.command.get())
        editor.command.modify([](std::optional<Command>& c) { c->activeField = Command::Field::path; });
}

std::vector<PanelRow> lockRows(Editor& editor, const Split& split) {
    std::vector<PanelRow> rows;
    const bool count = split.placement.is<Placement::Count>();
    // The title is empty, so the row's key is given by hand.
    rows.push_back({"picker:Placement", PickerRow{"", {"Spacing", "Count"}, count ? 1 : 0, true, [&editor](int chosen) {
                                                      setSplitPlacementCount(editor, chosen == 1);
                                                  }}});
    // The branch must agree with the kind of placement held, since each side reads its own
    // alternative without a further check.
    if (count)
        rows.push_back(value({"Per edge", double(split.placement.get<Placement::Count>().count), "", true,
                              [&editor](double v) { changeSplit(editor, [&](Split& s) { setLocksPerEdge(s, v); }); }}));
    else
        rows.push_back(value({"Every", split.placement.get<Placement::Spacing>().distance, "mm", true,
                              [&editor](double v) { setSplitValue(editor, SplitRow::every, v); }}));
    PanelRow more = group({"More"});
    std::vector<PanelRow> inMore;
    std::vector<std::string> sides;
    // The current side is shown by its enum value and a choice is read back by position, so this
    // table must list the sides in the order of the enum.
    for (const auto& [side, word] : Split::tabSideWords) sides.push_back(titled(word));
    inMore.push_back(picker({"Tabs", std::move(sides), int(split.tabSide), false,
                             [&editor](int chosen) { setSplitTabSide(editor, Split::tabSideWords[chosen].first); }}));
    inMore.push_back(value({"Min. wall", split.minWall, "mm", true,
                            [&editor](double v) { setSplitValue(editor, SplitRow::minWall, v); }}));
    inMore.push_back(value({"Corner round", split.cornerRound, "mm", true,
                            [&editor](double v) { setSplitValue(editor, SplitRow::cornerRound, v); }}));
    inMore.push_back(toggle(
        {"Extend open ends", split.extendOpenEnds, "", [&editor](bool on) { setSplitExtendOpenEnds(editor, on); }}));
    // The members take the group's key before the group row is moved into the list.
    for (PanelRow& row : inMore) row.group = more.key;
    rows.push_back(std::move(more));
    std::ranges::move(inMore, std::back_inserter(rows));
    return rows;
}

// Both buttons keep a copy of the lock as it was when the rows were built. The flag they pass
// tells the two edits apart: false flips the lock, true removes it.
std::vector<PanelRow> selectedLockRows(Editor& editor, const SplitLock& lock) {
    std::vector<PanelRow> rows{
        note("lock", {"Lock " + std::to_string(lock.number), NoteRow::Style::heading}),
        button({"Flip", "", "", true, true, [&editor, lock] { addSplitLockOverride(editor, lock, false); }}),
        button({"Remove", "", "", true, true,
                [&editor, lock] {
                    addSplitLockOverride(editor, lock, true);
                    // The selection is cleared after the removal, or the command would go on
                    // pointing at the lock just taken out.
                    if (editor.command.get())
                        editor.command.modify([](std::optional<Command>& c) { c->selectedLock = std::nullopt; });
                }}),
    };
    if (lock.problem) rows.push_back(note("problem", {*lock.problem, NoteRow::Style::failure}));
    return rows;
}

} // namespace

std::string curvesText(const Editor& editor, const Split& split) {
    // This name stays when no curves are picked or their sketch is not found.
    std::string name = "Sketch";
    if (split.curves)
        for (const Feature& feature : editor.projectWithDraft().features)
            if (feature.id == split.curves->sketch) name = shownName(feature.name);
    // A whole sketch has no curve count to report, so its name is enough.
    if (split.mode == Split::Mode::wholeSketch) return name;
    // One curve reads "1 curve of Sketch", none reads "0 curves of Sketch".
    const size_t n = split.curves ? split.curves->curves.size() : 0;
    return std::to_string(n) + " curve" + (n == 1 ? "" : "s") + " of " + name;
}

void setLocksPerEdge(Split& split, double typed) {
    // The number is rounded and held to 0 to 20, so 0 locks per edge is a valid choice.
    split.placement = Placement::count(int(roundedCount(typed, 0, mostLocksPerEdge)));
}

std::string locksSummary(const SplitLayout& preview) {
    const auto total = preview.locks.size();
    if (total == 0) return "No room for locks on this cut.";
    // With five locks of which two are not valid, the text begins "3 locks, 2 left out (red)". If
    // none are valid it still counts them, as "0 locks", and does not claim there was no room.
    const auto left = size_t(std::ranges::count_if(preview.locks, [](const SplitLock& l) { return !l.valid(); }));
    const size_t kept = total - left;
    std::string text = std::to_string(kept) + " lock" + (kept == 1 ? "" : "s");
    if (left > 0) text += ", " + std::to_string(left) + " left out (red)";
    return text + locksHint;
}

PanelRow showApartRow(Editor& editor, const Command& command) {
    return toggle({"Show apart", command.showApart, "", [&editor](bool on) {
                       if (!editor.command.get()) return;
                       editor.command.modify([&](std::optional<Command>& c) { c->showApart = on; });
                       // Runs after the flag is stored, so that the rebuild sees the new value.
                       editor.regenerate();
                   }});
}

std::vector<PanelRow> splitFields(Editor& editor, const Command& command, const Split& split) {
    const bool whole = split.mode == Split::Mode::wholeSketch;
    const bool picked = split.curves.has_value();
    std::vector<PanelRow> rows{
        selection({whole ? "Sketch" : "Curves", picked ? curvesText(editor, split) : "None", !picked,
                   command.activeField == Command::Field::path, [&editor] { activatePath(editor); },
                   [&editor] {
                       // Clearing also makes the field active, so the user can pick new curves
                       // straight away.
                       clearSplitCurves(editor);
                       activatePath(editor);
                   }})};
    std::vector<std::string> locks;
    // As with the tab sides, the enum value selects the entry and the position is read back, so
    // the table has to follow the order of the enum.
    for (const auto& [lock, word] : Split::lockWords) locks.push_back(titled(word));
    rows.push_back(picker({"Lock", std::move(locks), int(split.lock), true,
                           [&editor](int chosen) { setSplitLock(editor, Split::lockWords[chosen].first); }}));
    const bool locked = split.lock != Lock::none;
    if (locked)
        rows.push_back(
            value({"Size", split.size, "mm", true, [&editor](double v) { setValue(editor, v, ValueKey::lockSize); }}));
    std::ranges::move(fitRow(editor, split.fit, "Custom", "between the parts",
                             [&editor](std::optional<Fit> fit) { setSplitFit(editor, fit); })
                          .rows(),
                      std::back_inserter(rows));
    // A chosen fit replaces the typed clearance, so the number and its presets appear only when
    // none is set.
    if (!split.fit) {
        rows.push_back(value({"Clearance", split.clearance, "mm", true,
                              [&editor](double v) { setSplitValue(editor, SplitRow::clearance, v); }}));
        for (const auto& [name, gap] : Split::clearancePresets) {
            // Compared with a tolerance, since a clearance that went through floating-point steps
            // may miss the preset by a last digit. More than one button could light up only if
            // presets lay that close together.
            const bool lit = std::abs(split.clearance - gap) <= presetMatch;
            rows.push_back(button({std::string(name), lit ? "checkmark" : "", "", true, true,
                                   [&editor, gap] { setSplitValue(editor, SplitRow::clearance, gap); }}));
        }
    }
    // The label changes with the lock, so the key is fixed by hand and the row stays the same one.
    // The switch shows the opposite of the stored flag: it is on when the clearance is not limited
    // to the locks.
    rows.push_back({"toggle:Whole cut", ToggleRow{locked ? "Clearance on the whole cut" : "Gap along the whole cut",
                                                  !split.clearanceOnLocksOnly, "",
                                                  [&editor](bool on) { setSplitGapAlongWholeCut(editor, on); }}});
    if (locked) std::ranges::move(lockRows(editor, split), std::back_inserter(rows));
    rows.push_back(showApartRow(editor, command));
    // The preview is asked for only when no lock is selected, and its summary is shown only if the
    // cut has locks at all.
    if (const auto lock = selectedSplitLock(editor))
        std::ranges::move(selectedLockRows(editor, *lock), std::back_inserter(rows));
    else if (const auto preview = commandHooks().splitPreview(editor); preview && locked)
        rows.push_back(note("locks", {locksSummary(*preview)}));
    // The status is looked up by the draft's id, so a draft must exist. Without picked curves the
    // row at the top already reads "None", and no warning is added.
    if (command.draft && picked) {
        const FeatureStatus status = editor.status(command.draft->id);
        if (status.is<FeatureStatus::Warning>())
            rows.push_back(note("warning", {status.message().value_or(""), NoteRow::Style::warning}));
    }
    return rows;
}

} // namespace Quarvel
