/*
 * Holds what the library window and the two script sheets show, and carries out their actions. The
 * browser builds its lists afresh on each call from the built-in parts and the user's. A run sheet
 * works on its own copy of the script, and its run has two halves: one call starts it through the
 * editor, and its end must be passed to runEnded, which clears the running flag. The smart object
 * sheet also edits a copy and changes the project only on saving or removing.
 */
#include "app/scripts/ScriptSheets.h"

#include <algorithm>

#include "app/editor/Editor.h"
#include "app/scripts/SmartObjectCommands.h"
#include "core/script/ScriptRunner.h"

namespace Quarvel {

using TolvaCore::LibraryPart;
using TolvaCore::ScriptError;
namespace ScriptParameters = TolvaCore::ScriptParameters;

namespace {

using Group = LibraryPart::Group;

constexpr std::pair<Group, std::string_view> groupSymbols[] = {
    {Group::storage, "archivebox"},     {Group::containers, "cylinder"},     {Group::electronics, "cpu"},
    {Group::mechanisms, "gearshape.2"}, {Group::mounting, "hanger"},         {Group::home, "house"},
    {Group::calibration, "ruler"},      {Group::mine, "person.crop.square"},
};

std::string_view symbolOf(Group group) {
    for (const auto& [g, symbol] : groupSymbols)
        if (g == group) return symbol;
    // A group missing from the table gets an empty symbol, not a failure.
    return {};
}

constexpr std::string_view untitledObject = "Object";

} // namespace

std::vector<LibraryPart> LibraryBrowser::allParts() const {
    std::vector<LibraryPart> all = TolvaCore::PartLibrary::builtIn();
    all.insert(all.end(), mine.begin(), mine.end());
    return all;
}

std::vector<LibraryPart> LibraryBrowser::shownParts() const {
    std::vector<LibraryPart> shown;
    // The list returned by allParts is a temporary that lives until the loop ends, so its parts
    // can be moved out instead of copied.
    for (LibraryPart& part : allParts())
        if ((!group || part.group == *group) && part.matches(query)) shown.push_back(std::move(part));
    return shown;
}

std::vector<LibraryBrowser::GroupRow> LibraryBrowser::groupRows() const {
    const auto all = allParts();
    std::vector<GroupRow> rows{{std::nullopt, "All Parts", "square.grid.2x2", int(all.size()), !group}};
    for (const auto& [g, title] : LibraryPart::groups) {
        // Counted over all parts, so typing a search neither changes the numbers nor makes rows
        // vanish. With no group chosen the comparison below is false for each group, and only the
        // first row is selected.
        const int count = int(std::ranges::count(all, g, &LibraryPart::group));
        if (count > 0) rows.push_back({g, std::string(title), std::string(symbolOf(g)), count, group == g});
    }
    return rows;
}

std::string LibraryBrowser::emptyMessage() const {
    if (query.empty()) return "No parts here yet.";
    return "No parts match \u201C" + query + "\u201D.";
}

void RunSheet::setValue(const std::string& value, double number) {
    // An error found in the previous text need not hold for the rewritten one.
    source = ScriptParameters::apply({{value, number}}, source);
    error = std::nullopt;
}

void RunSheet::setText(const std::string& value, const std::string& text) {
    source = ScriptParameters::applyTexts({{value, text}}, source);
    error = std::nullopt;
}

void RunSheet::run(Editor& editor, std::function<void(ScriptRunEnd)> ended) {
    error = std::nullopt;
    // Starting may end an earlier run of this sheet, and that end sets the running flag to false.
    // Raising the flag before this call would leave it down while the new run is under way.
    editor.runScriptFile(source, adding && offersAdding(editor), std::move(ended));
    // After the run it replaced was told its end.
    running = true;
}

bool RunSheet::runEnded(ScriptRunEnd end) {
    running = false;
    error = std::move(end.error);
    // Tests the member, since the error has been moved out of the argument. A dropped run gives
    // false with no error to show.
    return !error && !end.dropped;
}

bool RunSheet::offersAdding(const Editor& editor) { return !editor.project->features.empty(); }

std::string RunSheet::addingNote() const {
    return adding ? "The script's steps go at the end of the timeline. It can use the project's steps and bodies by "
                    "name."
                  : "The timeline becomes the script's steps. Ctrl+Z brings the project back.";
}

SmartObjectSheet SmartObjectSheet::load(const Editor& editor, const TolvaCore::UUID& id) {
    // The id is kept even when the object is gone; only the name and script stay empty.
    SmartObjectSheet sheet{id, {}, {}, {}};
    if (const auto object = editor.project->object(id)) {
        sheet.name = object->name;
        sheet.source = object->source;
    }
    return sheet;
}

std::string SmartObjectSheet::placementsText(const Editor& editor) const {
    const size_t n = isSmartObjectPlaced(editor, id).size();
    return std::to_string(n) + (n == 1 ? " placement" : " placements");
}

bool SmartObjectSheet::save(Editor& editor) {
    try {
        // A trial run given the source alone, with its result discarded. If it throws, the project
        // is untouched and the sheet stays open with the reason.
        TolvaCore::ScriptRunner::run(source);
    } catch (const std::exception& e) {
        error = e.what(); // a script error's text carries its line
        return false;
    }
    const std::string stored = name.empty() ? std::string(untitledObject) : name;
    editor.updateProject([&](TolvaCore::Project& p) { updateSmartObject(p, id, stored, source); });
    return true;
}

bool SmartObjectSheet::remove(Editor& editor) {
    if (!isSmartObjectPlaced(editor, id).empty()) {
        editor.message = "Its copies are still placed. Delete their Place Copies steps first.";
    } else {
        editor.updateProject([&](TolvaCore::Project& p) { removeSmartObject(p, id); });
    }
    // Success is judged by whether the project still has the object, not by the branch taken. An
    // object that was already gone therefore closes the sheet, and one that remains shows the
    // editor's message as the reason.
    if (!editor.project->object(id)) return true;
    error = editor.message.get();
    return false;
}

} // namespace Quarvel
