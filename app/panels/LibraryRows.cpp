// Rows of the library part command: what the part is, the values at the top of its script, where
// it goes, how its build went, and the ways out of a plain placement.
#include "app/panels/PanelKindsInternal.h"
#include "app/scripts/LibraryCommand.h"
#include "app/scripts/SmartObjectCommands.h"

namespace Quarvel {

using namespace TolvaCore;

namespace {

constexpr auto replacedWarning = "Your changes to these steps will be replaced.";
constexpr auto restructuredWarning = "With these values the part has other steps: steps after it that point at its "
                                     "faces or edges may need picking again.";
constexpr auto openHelp = "Open the part's script in the script panel, to read or change it";
constexpr auto smartObjectHelp =
    "Keep this part as a smart object: place copies of it, change it once and every copy follows";

// The placement is dropped, nothing of it committed, and Place Copies opens on the new object.
void makeSmartObject(Editor& editor, const std::string& name, const std::string& source) {
    // The new object's id is taken before the cancel and handed on after it, so opening the copies
    // needs nothing from the dropped draft.
    const UUID object = addSmartObject(editor, name, source);
    editor.cancelCommand();
    placeCopies(editor, object);
}

} // namespace

std::vector<PanelRow> libraryRows(Editor& editor, const Command& command) {
    // The command can be open without its draft; this return also guards the dereference below.
    if (!command.library) return {};
    const LibraryDraft& draft = *command.library;
    // Set while a part already placed is being changed. Both warnings depend on it, and Make Smart
    // Object is offered only without it.
    const bool editing = draft.editing.has_value();
    std::vector<PanelRow> rows{note("summary", {draft.part.summary()})};
    if (editing && draft.handEdited)
        rows.push_back(note("replaced", {replacedWarning, NoteRow::Style::warning, "exclamationmark.triangle.fill"}));
    // The controls are read from the draft's script text at each build, so they show what the
    // script holds now. The setters find a value by its name, not by its place in the list.
    rows.push_back(values(
        "script",
        {ScriptParameters::parse(draft.source),
         [&editor](const std::string& name, double v) { setLibraryPartValue(editor, name, v); },
         [&editor](const std::string& name, const std::string& text) { setLibraryPartText(editor, name, text); }}));
    if (editing && draft.restructured)
        rows.push_back(note("restructured", {restructuredWarning, NoteRow::Style::warning}));
    rows.push_back(divider("place"));
    // Each field writes the whole position, taking the other coordinate from this copy. At (10,
    // 20), typing 15 for X sets (15, 20). The rows must be rebuilt after that: the old Y field
    // would still carry X = 10 and move the part back.
    const TolvaKernel::Vec2 at = draft.position;
    rows.push_back(value({"Place at X", at.x, "mm", true, [&editor, at](double x) {
                              setLibraryPartPosition(editor, {x, at.y});
                          }}));
    rows.push_back(value({"Place at Y", at.y, "mm", true, [&editor, at](double y) {
                              setLibraryPartPosition(editor, {at.x, y});
                          }}));
    // An error takes the place of the busy row, so a failed build doesn't look as if it were still
    // running. With a preview and no error, neither row appears.
    if (draft.error)
        rows.push_back(note("error", {*draft.error, NoteRow::Style::failure, "xmark.octagon.fill"}));
    else if (!draft.preview)
        rows.push_back(busy("preview"));
    // The closure owns a copy of the source, because draft is a reference into the command, which
    // may have changed or closed by the time the button is pressed.
    rows.push_back(button({"Open as Script", "", openHelp, true, true,
                           [&editor, source = draft.source] { editor.scriptToOpen = source; }}));
    // Title and source are copied for the same reason, and here the press itself cancels the
    // command they came from.
    if (!editing)
        rows.push_back(button(
            {"Make Smart Object", "", smartObjectHelp, true, true,
             [&editor, name = draft.part.title, source = draft.source] { makeSmartObject(editor, name, source); }}));
    return rows;
}

} // namespace Quarvel
