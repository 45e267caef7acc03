/*
 * Turns the open command into everything the command panel shows. PanelModel::make is the way in:
 * it picks the rows by the command's kind, then gathers the failures and the state of OK. Kinds
 * without a builder of their own go to the caller's field views and, if those decline, to a single
 * note. Building only reads the command; changes happen later, when a row's closure is called, so
 * the editor must outlive the closures that refer to it.
 */
#include "app/panels/PanelModel.h"

#include "app/commands/CommandModel.h"
#include "app/editor/CommandLayer.h"
#include "app/panels/PanelKindsInternal.h"

namespace Quarvel {

using namespace TolvaCore;
using Kind = Command::Kind;

namespace {

// The first match wins, so a library part shows its own symbol even when the command also has a
// draft, and a sketch pattern's glyph comes before the draft's.
RibbonIcon headerIcon(const Command& command) {
    if (command.library) return command.library->part.symbol;
    if (command.kind == Kind::measure) return ToolGlyph::measure;
    if (command.pattern) {
        switch (command.pattern->kind) {
        case SketchPattern::Kind::move: return ToolGlyph::sketchMove;
        case SketchPattern::Kind::rectangular: return ToolGlyph::sketchGrid;
        case SketchPattern::Kind::circular: return ToolGlyph::sketchRing;
        case SketchPattern::Kind::offset: return ToolGlyph::sketchOffset;
        }
    }
    if (command.draft) return glyphForOperation(command.draft->operation);
    return ToolGlyph::sketch;
}

std::vector<PanelRow> kindRows(Editor& editor, const Command& command, const FieldViews& fieldViews) {
    // Handed to the primitive and split builders as a function, so the field views run only if the
    // builder asks for them. It captures by reference and must not be kept past this call.
    const auto fieldRows = [&]() -> std::vector<PanelRow> {
        // The note appears both when no field views were given and when they return nothing for
        // this command. An empty list counts as an answer and shows no rows.
        if (fieldViews)
            if (auto rows = fieldViews(editor, command)) return std::move(*rows);
        return {note("later", {std::string(notInThisBuild)})};
    };
    switch (command.kind) {
    case Kind::sketch: return sketchRows(editor, command);
    case Kind::extrude: return extrudeRows(editor, command);
    case Kind::revolve: return revolveRows(editor, command);
    case Kind::fillet:
    case Kind::chamfer: return edgeRows(editor, command);
    case Kind::primitive: return primitiveRows(editor, command, fieldRows);
    case Kind::move: return moveRows(editor, command);
    case Kind::sketchModify: return sketchModifyRows(editor, command);
    case Kind::pattern: return patternRows(editor, command);
    case Kind::scale: return scaleRows(editor, command);
    case Kind::hole: return holeRows(editor, command);
    case Kind::shell: return shellRows(editor, command);
    case Kind::mirror: return mirrorRows(editor, command);
    case Kind::offsetFaces: return offsetFaceRows(editor, command);
    case Kind::combine: return combineRows(editor, command);
    case Kind::split: return splitRows(editor, command, fieldRows);
    case Kind::thread: return threadRows(editor, command);
    case Kind::sweep: return sweepRows(editor, command);
    case Kind::pipe: return pipeRows(editor, command);
    case Kind::loft: return loftRows(editor, command);
    case Kind::rib: return ribRows(editor, command);
    case Kind::emboss: return embossRows(editor, command);
    case Kind::texture: return textureRows(editor, command);
    case Kind::waves: return wavesRows(editor, command);
    case Kind::brimEars: return brimEarsRows(editor, command);
    case Kind::layOnFace: return layOnFaceRows();
    case Kind::data: return dataRows(editor, command);
    case Kind::libraryPart: return libraryRows(editor, command);
    // Its fields are a view of their own.
    case Kind::photoOutline: return {};
    // Kinds without a case above, such as measure, get the field views' rows or the note.
    default: return fieldRows();
    }
}

// The first failed step a library part added, then the draft's own failure.
std::vector<std::string> draftFailures(const Editor& editor, const Command& command) {
    std::vector<std::string> out;
    const auto failure = [&](const UUID& id) -> std::optional<std::string> {
        const FeatureStatus status = editor.status(id);
        // Any status other than Failed gives no message, so a step that is merely unfinished puts
        // up no banner.
        if (!status.is<FeatureStatus::Failed>()) return std::nullopt;
        return status.message();
    };
    if (command.kind == Kind::libraryPart && command.library) {
        // The steps are tried in their stored order and the search stops at the first failure:
        // with the second and third of three failed, only the second is reported. The draft can
        // add one more, so the list never holds more than two.
        for (const UUID& step : command.library->added) {
            if (auto message = failure(step)) {
                out.push_back(std::move(*message));
                break;
            }
        }
    }
    if (command.draft)
        if (auto message = failure(command.draft->id)) out.push_back(std::move(*message));
    return out;
}

} // namespace

std::function<void()> activator(Editor& editor, Command::Field field) {
    return [&editor, field] {
        // The command is looked up again at the click, as it may have closed since the rows were
        // built; writing through an empty optional would be undefined behaviour.
        if (editor.command.get()) editor.command.modify([&](std::optional<Command>& c) { c->activeField = field; });
    };
}

std::optional<PanelModel> PanelModel::make(Editor& editor, const CommandLayer& commands, const FieldViews& fieldViews) {
    // This is a reference into the editor's state, not a copy, so the row builders called below
    // must not close or replace the command.
    const std::optional<Command>& open = editor.command.get();
    if (!open) return std::nullopt;
    const Command& command = *open;
    PanelModel model;
    // The qualification is needed: inside this member function a bare title or prompt would find
    // the model's own fields, which hide the free functions.
    model.title = Quarvel::title(command);
    model.icon = headerIcon(command);
    model.prompt = Quarvel::prompt(command);
    model.rows = kindRows(editor, command, fieldViews);
    model.failures = draftFailures(editor, command);
    model.okTitle = command.kind == Kind::measure ? "Done" : "OK";
    // Both conditions must hold: the inputs are complete and the draft has no error. The failures
    // list above is for display and isn't consulted here.
    model.okEnabled = commands.isReady(editor, command) && !draftHasError(editor);
    return model;
}

} // namespace Quarvel
