/*
 * Makes the command panel's rows and the short texts in them. The small builders wrap a row's
 * content with a key made of its kind and its title or name, and the larger ones put together the
 * operation picker and the target group from them. Closures keep a reference to the editor and act
 * on it only when used, so the editor must outlive the rows. Pickers hand back an index, which
 * ties their options to the order of allResultModes.
 */
#include "app/panels/PanelRows.h"

#include "app/commands/DraftSetters.h"
#include "app/commands/GeneratedCommands.h"
#include "app/editor/Editor.h"
#include "app/scripts/SmartObjectCommands.h"

namespace Quarvel {

using namespace TolvaCore;

std::string countLabel(size_t count, const std::string& noun) {
    if (count == 0) return "None";
    std::string text = std::to_string(count) + " " + noun;
    // A count of one returns before any plural ending is added.
    if (count == 1) return text;
    // A consonant before a final y: "body" takes "bodies".
    if (noun.size() > 1 && noun.back() == 'y' &&
        std::string_view("aeiou").find(noun[noun.size() - 2]) == std::string_view::npos) {
        // "3 body" loses its y and becomes "3 bodies", while "3 key" has a vowel before the y and
        // takes a plain s below. The length test above keeps the look at the second last letter
        // within the noun.
        text.pop_back();
        return text + "ies";
    }
    return text + "s";
}

std::string planeLabel(const Editor& editor, const std::optional<PlaneRef>& plane) {
    return plane ? describePlacement(editor, *plane) : "None";
}

PanelRow operationRow(Editor& editor, ResultMode mode) {
    std::vector<std::string> titles;
    for (ResultMode each : allResultModes) titles.emplace_back(title(each));
    // The mode's number serves as the selected index and the chosen index is looked up in
    // allResultModes, so the array must list the modes in the order of their enum values, starting
    // at 0.
    return picker({"Operation", std::move(titles), int(mode), false,
                   [&editor](int chosen) { setResultMode(editor, allResultModes[size_t(chosen)]); }});
}

std::vector<PanelRow> targetRows(Editor& editor, ResultMode mode, const std::optional<UUID>& target) {
    const std::optional<Command>& open = editor.command.get();
    // Without an open command the target counts as chosen, so the row reads "New body" rather than
    // asking for a click.
    const bool chosen = !open || open->targetChosen;
    // A named target wins. Without one, a mode that combines falls to the last body, and only the
    // new body mode depends on whether the user has chosen yet.
    std::string shown = target                        ? editor.bodyName(*target)
                        : mode != ResultMode::newBody ? "Last body"
                        : chosen                      ? "New body"
                                                      : "Click a body";
    std::vector<PanelRow> rows{selection(
        {"Target", std::move(shown), !chosen, open && open->activeField == Command::Field::target,
         [&editor] {
             // Checked at the click, since the command may have closed after the row was made.
             if (editor.command.get())
                 editor.command.modify([](std::optional<Command>& c) { c->activeField = Command::Field::target; });
         },
         [&editor] { clearPick(editor, PickSlot::target); }})};
    if (mode != ResultMode::newBody) {
        // Adding to a body: how, but not a new body, which the button below makes.
        std::vector<std::string> titles;
        // Starting at 1 leaves out new body, which must therefore stay first in allResultModes.
        // Each index is then one lower than the mode's number: mode 2 shows as option 1, and
        // choosing option 1 adds the 1 back. Change both shifts together or the wrong mode is set.
        for (size_t i = 1; i < allResultModes.size(); ++i) titles.emplace_back(title(allResultModes[i]));
        rows.push_back(picker({"Operation", std::move(titles), int(mode) - 1, false,
                               [&editor](int chosen) { setResultMode(editor, allResultModes[size_t(chosen) + 1]); }}));
    }
    // Disabled only once a new body has been chosen. While the target is still open the button
    // stays enabled, so the user can settle on a new body without clicking one.
    rows.push_back(button({"New Body", "plus.square.on.square", "Make it a body of its own instead of adding it to one",
                           !(chosen && mode == ResultMode::newBody), true,
                           [&editor] { setGeneratedTarget(editor, std::nullopt); }}));
    return rows;
}

// The key is built before the row is moved, because a braced list is evaluated from left to right.
// The kind in front lets a value and a picker share a title; two rows of one kind with the same
// title would share a key.
PanelRow selection(SelectionRow row) { return {"selection:" + row.title, std::move(row)}; }
PanelRow value(ValueRow row) { return {"value:" + row.title, std::move(row)}; }
PanelRow picker(PickerRow row) { return {"picker:" + row.title, std::move(row)}; }
PanelRow toggle(ToggleRow row) { return {"toggle:" + row.title, std::move(row)}; }
PanelRow button(ButtonRow row) { return {"button:" + row.title, std::move(row)}; }
// The name goes only into the key and is never shown, so it must differ between notes of one panel
// even when their texts are alike.
PanelRow note(const std::string& name, NoteRow row) { return {"note:" + name, std::move(row)}; }
std::vector<MenuEntry> pickerMenu(const PickerRow& row) {
    std::vector<MenuEntry> entries;
    // Walks the sections alongside the options, so they must be sorted by first index with no
    // index twice; a section that is out of order would never match and would hold back those
    // after it.
    auto section = row.sections.begin();
    for (size_t i = 0; i < row.options.size(); ++i) {
        // A header has no action, which is what marks it as one. Sections at 0 and 3 over five
        // options give seven entries, with headers at positions 0 and 4.
        if (section != row.sections.end() && section->first == i) entries.push_back({(section++)->second});
        // The index handed on is the option's own, not the entry's place in the menu, so headers
        // don't shift it. The callback is copied, letting the entries outlive the row. A selected
        // value of -1 checks nothing.
        entries.push_back({row.options[i], MenuEntry::Role::plain, int(i) == row.selected ? "checkmark" : "",
                           [choose = row.choose, i] {
                               if (choose) choose(int(i));
                           }});
    }
    return entries;
}

PanelRow formula(FormulaRow row) { return {"formula:" + row.title, std::move(row)}; }
PanelRow entry(EntryRow row) { return {"entry:" + row.title, std::move(row)}; }
PanelRow range(const std::string& name, RangeRow row) { return {"range:" + name, std::move(row)}; }
PanelRow slider(SliderRow row) { return {"slider:" + row.title, std::move(row)}; }
PanelRow result(ResultRow row) { return {"result:" + row.title, std::move(row)}; }
PanelRow group(GroupRow row) { return {"group:" + row.title, std::move(row)}; }
PanelRow menu(MenuRow row) { return {"menu:" + row.title, std::move(row)}; }
// A divider has no content to tell it from another, so the name alone keeps its key unique within
// the panel.
PanelRow divider(const std::string& name) { return {"divider:" + name, DividerRow{}}; }
PanelRow busy(const std::string& name) { return {"busy:" + name, BusyRow{}}; }
PanelRow values(const std::string& name, ValuesRow row) { return {"values:" + name, std::move(row)}; }
PanelRow binding(const std::string& name, BindingRow row) { return {"binding:" + name, std::move(row)}; }

} // namespace Quarvel
