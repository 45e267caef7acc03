/*
 * Changes the project with Move steps computed from kernel shapes. Laying on a face either acts at
 * once on the selected face or opens a command that waits for one. Both tools compute their whole
 * result before they touch the project, so a face or set of bodies that fails leaves at most a
 * message.
 */
#include "app/features/BedTools.h"

#include <cmath>

#include "app/commands/Commands.h"
#include "app/editor/Editor.h"
#include "core/print/PrintTools.h"
#include "core/print/PrinterProfile.h"
#include "kernel/core/KernelError.h"

namespace Quarvel {

using namespace TolvaCore;

void startLayOnFace(Editor& editor) {
    // Leaving the sketch comes first, so the selection read below is the one that holds
    // afterwards.
    if (editor.mode->sketchID()) editor.leaveSketch();
    const Selection& selection = editor.selection;
    if (!selection.empty() && selection.begin()->is<Pick::Face>()) {
        const auto face = selection.begin()->get<Pick::Face>();
        return layOnFace(editor, face.body, face.index);
    }
    Command command;
    command.kind = Command::Kind::layOnFace;
    begin(editor, std::move(command));
}

void layOnFace(Editor& editor, const UUID& id, int face) {
    const BodyResult* body = editor.result->body(id);
    // Falls back to the base result when the current one has no shape for the body; with neither,
    // the call ends silently.
    if (!body || !body->shape) body = editor.baseResult->body(id);
    if (!body || !body->shape) return;
    Move move;
    try {
        move = PrintTools::layOnFace(*body->shape, face, id);
    } catch (const TolvaKernel::KernelError& error) {
        editor.message = std::string(error.what());
        return;
    }
    if (editor.command.get()) editor.command = std::nullopt;
    UUID step;
    // The lambda fills `step` by reference, and the next line reads it as the new selection.
    editor.updateProject([&](Project& project) { step = project.append(move, project.nextName("Lay on Face")); });
    editor.selectedFeature = step;
    editor.selection = Selection{};
}

void arrangeOnBed(Editor& editor, double gap) {
    // Every drawn body takes part, also one without body information.
    std::vector<BodyResult> bodies = editor.visibleBodies();
    // Erased before the boxes are built, so that `bodies` and `boxes` match one to one.
    std::erase_if(bodies, [](const BodyResult& body) { return !body.shape; });
    if (bodies.empty()) return;
    std::vector<PrintTools::BodyBox> boxes;
    for (const BodyResult& body : bodies) {
        const auto bounds = body.shape->bounds();
        boxes.push_back({body.id, bounds.min, bounds.max});
    }
    const PrinterProfile& printer = PrinterProfile::named(editor.printSettings()->printer);
    const auto offsets = PrintTools::arrange(boxes, printer.bed, gap);
    if (!offsets) {
        // The bed is shown in whole millimetres, cut rather than rounded: 220.8 reads as 220.
        editor.message = "These bodies do not fit on the " + printer.name + "'s bed together (" +
                         std::to_string(int64_t(std::trunc(printer.bed.x))) + " × " +
                         std::to_string(int64_t(std::trunc(printer.bed.y))) + " mm).";
        return;
    }
    editor.appendArrangement(bodies, *offsets);
    editor.showBed = true;
}

} // namespace Quarvel
