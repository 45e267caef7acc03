/*
 * Turns the open command into panel rows: the command's kind picks a builder, which is handed the
 * record held in the draft. Where a kind needs a record and the draft is missing or holds another
 * one, the list is empty; a kind not listed gives nullopt instead, so the caller can tell "nothing
 * to show" from "not handled here".
 */
#include "app/fieldviews/FieldViews.h"

#include "app/editor/Editor.h"
#include "app/fieldviews/BedSplitFields.h"
#include "app/fieldviews/FlowLinesFields.h"
#include "app/fieldviews/FunctionFields.h"
#include "app/fieldviews/GearSystemFields.h"
#include "app/fieldviews/MapFields.h"
#include "app/fieldviews/MeasureResults.h"
#include "app/fieldviews/PlaceCopiesFields.h"
#include "app/fieldviews/PrimitiveFields.h"
#include "app/fieldviews/SplitFields.h"

namespace Quarvel {

using namespace TolvaCore;
using Kind = Command::Kind;

namespace {

// Null both without a draft and when the operation holds another alternative, because get_if
// returns null where get would throw. The pointer looks into the command's own draft, so it holds
// only while that draft is left alone.
template <class Record>
const Record* draftAs(const Command& command) {
    return command.draft ? std::get_if<Record>(&command.draft->operation.value) : nullptr;
}

} // namespace

std::optional<std::vector<PanelRow>> fieldViewRows(Editor& editor, const Command& command) {
    switch (command.kind) {
    case Kind::primitive:
        if (const auto* primitive = draftAs<Primitive>(command)) return primitiveFields(editor, *primitive);
        return std::vector<PanelRow>{};
    case Kind::measure: return measureResults(editor, command);
    case Kind::function:
        if (const auto* function = draftAs<FunctionBody>(command)) return functionFields(editor, command, *function);
        return std::vector<PanelRow>{};
    case Kind::flowLines:
        if (const auto* lines = draftAs<FlowLines>(command)) return flowLinesFields(editor, command, *lines);
        return std::vector<PanelRow>{};
    case Kind::map:
        if (const auto* map = draftAs<MapImport>(command)) return mapFields(editor, command, *map);
        return std::vector<PanelRow>{};
    case Kind::split:
        if (const auto* split = draftAs<Split>(command)) {
            // Bed is tested first and plane is what remains after the second test, so a mode added
            // later would go to splitFields.
            if (split->mode == Split::Mode::bed) return bedSplitFields(editor, command, *split);
            if (split->mode != Split::Mode::plane) return splitFields(editor, command, *split);
            // The panel lays out a plane split's own rows and asks here for its connectors.
            return connectorFields(editor, editor.project.get(), split->connector);
        }
        return std::vector<PanelRow>{};
    case Kind::gearSystem:
        if (const auto* gears = draftAs<GearSystem>(command)) return gearSystemFields(editor, command, *gears);
        return std::vector<PanelRow>{};
    case Kind::placeCopies:
        if (const auto* copies = draftAs<PlaceCopies>(command)) return placeCopiesFields(editor, *copies);
        return std::vector<PanelRow>{};
    default: return std::nullopt;
    }
}

} // namespace Quarvel
