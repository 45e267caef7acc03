/*
 * Opens the flow lines command and edits its draft. Both the start and a later click on a plane
 * pass through placeFlowLines, which returns a changed copy of the record; the start puts it into
 * a new command, the click writes it over the open draft through changeFlowLines.
 */
#include "app/features/FlowLinesCommand.h"

#include "app/commands/Commands.h"
#include "app/commands/CommandsInternal.h"
#include "app/commands/GeneratedCommands.h"
#include "app/editor/Editor.h"

namespace Quarvel {

using namespace TolvaCore;

FlowLines placeFlowLines(const Editor& editor, FlowLines lines, const PlaneRef& on) {
    // Kept because the next line overwrites it, and the join test below needs the plane the lines
    // are leaving.
    const PlaneRef before = lines.plane;
    lines.plane = on;
    lines.position = {0, 0};
    if (const auto* face = std::get_if<PlaneRef::Face>(&on.value)) {
        if (const auto rect = faceRect(editor, face->body, face->face)) lines.position = rect->centre;
        lines.mode = ResultMode::join;
        lines.target = face->body;
    } else if (const auto* left = std::get_if<PlaneRef::Face>(&before.value)) {
        // Only a join made by standing on that body's face is undone; a target chosen otherwise stays.
        if (lines.mode == ResultMode::join && lines.target == left->body) {
            lines.mode = ResultMode::newBody;
            lines.target = std::nullopt;
        }
    }
    return lines;
}

void beginFlowLines(Editor& editor, const FlowLines& lines) {
    // Read before the sketch is left, so that leaving it cannot affect which plane is used.
    const auto plane = selectedPlane(editor);
    if (editor.mode->sketchID()) editor.leaveSketch();
    FlowLines placed = plane ? placeFlowLines(editor, lines, *plane) : lines;
    Command command;
    command.kind = Command::Kind::flowLines;
    command.modeLocked = true;
    command.activeField = Command::Field::center;
    // Braced arguments are evaluated left to right, so the name is read before `placed` is moved
    // from.
    command.draft =
        Feature{UUID::random(), editor.project->nextName(placed.name), false, std::move(placed), std::nullopt};
    begin(editor, std::move(command));
}

void pickForFlowLines(Editor& editor, const PlaneRef& on) {
    const auto& open = editor.command.get();
    const FlowLines* lines = open ? draftAs<FlowLines>(*open) : nullptr;
    if (!lines) return;
    const FlowLines placed = placeFlowLines(editor, *lines, on);
    changeFlowLines(editor, [&](FlowLines& record) { record = placed; });
    editor.command.modify([](std::optional<Command>& c) {
        if (c) c->activeField = Command::Field::center;
    });
}

void changeFlowLines(Editor& editor, const std::function<void(FlowLines&)>& edit) {
    updateDraft<FlowLines>(editor, edit);
}

} // namespace Quarvel
