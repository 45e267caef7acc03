/*
 * Turns the editor's mode, open command, selected step and picks into one plain value for the
 * inspector. The open command, the selected step and the invitation compete for the top of the
 * form in that order, while the library placement and the rows of picks are worked out apart from
 * that choice. Nothing here writes to the editor, so a model describes only the moment of the
 * call.
 */
#include "app/panels/InspectorModel.h"

#include "app/commands/CommandHooks.h"
#include "app/commands/CommandModel.h"
#include "app/commands/NumberText.h"
#include "app/editor/Editor.h"

namespace Quarvel {

namespace {

std::string noticeSymbol(const Command& command) {
    if (command.kind == Command::Kind::sketch) return "pencil.and.outline";
    return command.draft ? std::string(command.draft->operation.symbolName()) : "cube";
}

} // namespace

std::string describePick(const Editor& editor, const Pick& pick) {
    return std::visit(
        [&](const auto& p) -> std::string {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, Pick::Face>) {
                // A body can lack a result or a shape; its face is then still named, just without
                // "(flat)".
                const TolvaCore::BodyResult* body = editor.result->body(p.body);
                const bool flat = body && body->shape && body->shape->plane(p.index);
                // Indices count from 0 and the text from 1, so index 4 reads "face 5".
                return editor.bodyName(p.body) + " \u00b7 face " + std::to_string(p.index + 1) +
                       (flat ? " (flat)" : "");
            } else if constexpr (std::is_same_v<P, Pick::Edge>) {
                return editor.bodyName(p.body) + " \u00b7 edge " + std::to_string(p.index + 1);
            } else if constexpr (std::is_same_v<P, Pick::Region>) {
                return "Sketch profile";
            } else if constexpr (std::is_same_v<P, Pick::OriginPlane>) {
                return std::string(TolvaCore::title(p.plane)) + " plane";
            } else if constexpr (std::is_same_v<P, Pick::Axis>) {
                return axisTitle(p.axis);
            } else {
                // Takes each kind of pick not tested above, so a new kind gets this text until it
                // has a branch of its own.
                return "Sketch curve";
            }
        },
        pick.value);
}

InspectorModel inspectorModel(const Editor& editor) {
    InspectorModel model;
    const bool sketching = editor.mode->is<EditorMode::Sketch>();
    const auto& selected = editor.selectedFeature.get();
    // A selected id that the project no longer holds falls through to the invitation instead of
    // showing an empty step.
    if (const auto& open = editor.command.get())
        model.notice = InspectorNotice{title(*open) + " is open. Finish it with OK or Cancel.", noticeSymbol(*open)};
    else if (selected && editor.project.get()[*selected])
        model.feature = selected;
    else if (!sketching)
        model.notice = InspectorNotice{std::string(startInvitation), ""};
    if (!editor.command.get()) model.library = commandHooks().libraryInstanceForSelection(editor);
    // Sketch mode returns before the picks are read, so the selection stays empty and offersSketch
    // stays false.
    if (sketching) return model;
    for (const Pick& pick : editor.selection.get()) model.selection.push_back(describePick(editor, pick));
    // The emptiness test must come first, as it guards begin(). Only the first pick counts: a
    // plane picked after a face offers no sketch.
    model.offersSketch = !editor.selection->empty() && editor.selection->begin()->is<Pick::OriginPlane>();
    return model;
}

} // namespace Quarvel
