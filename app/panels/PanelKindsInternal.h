#pragma once
// The rows of each command kind, for the panel model. Each gives no rows when the command's
// draft is not of the kind's own operation.
#include <array>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "app/commands/Commands.h"
#include "app/editor/Editor.h"
#include "app/panels/PanelModel.h"

namespace Quarvel {

std::vector<PanelRow> sketchRows(Editor& editor, const Command& command);
std::vector<PanelRow> extrudeRows(Editor& editor, const Command& command);
std::vector<PanelRow> revolveRows(Editor& editor, const Command& command);
/// Fillet and chamfer.
std::vector<PanelRow> edgeRows(Editor& editor, const Command& command);
/// The primitive's own rows around its field view's.
std::vector<PanelRow> primitiveRows(Editor& editor, const Command& command,
                                    const std::function<std::vector<PanelRow>()>& fieldRows);
std::vector<PanelRow> moveRows(Editor& editor, const Command& command);
std::vector<PanelRow> scaleRows(Editor& editor, const Command& command);
std::vector<PanelRow> mirrorRows(Editor& editor, const Command& command);
std::vector<PanelRow> patternRows(Editor& editor, const Command& command);
std::vector<PanelRow> sketchModifyRows(Editor& editor, const Command& command);
std::vector<PanelRow> holeRows(Editor& editor, const Command& command);
std::vector<PanelRow> shellRows(Editor& editor, const Command& command);
std::vector<PanelRow> offsetFaceRows(Editor& editor, const Command& command);
std::vector<PanelRow> combineRows(Editor& editor, const Command& command);
/// The split's own rows around its field view's: the connector in plane mode without a twist
/// lock, everything below the body along curves and on the bed.
std::vector<PanelRow> splitRows(Editor& editor, const Command& command,
                                const std::function<std::vector<PanelRow>()>& fieldRows);
std::vector<PanelRow> threadRows(Editor& editor, const Command& command);
std::vector<PanelRow> sweepRows(Editor& editor, const Command& command);
std::vector<PanelRow> pipeRows(Editor& editor, const Command& command);
std::vector<PanelRow> loftRows(Editor& editor, const Command& command);
std::vector<PanelRow> ribRows(Editor& editor, const Command& command);
std::vector<PanelRow> embossRows(Editor& editor, const Command& command);
std::vector<PanelRow> textureRows(Editor& editor, const Command& command);
std::vector<PanelRow> wavesRows(Editor& editor, const Command& command);
std::vector<PanelRow> brimEarsRows(Editor& editor, const Command& command);
/// Shown whatever the draft: the command waits for a click.
std::vector<PanelRow> layOnFaceRows();
std::vector<PanelRow> dataRows(Editor& editor, const Command& command);
/// Shown while the library part command has its draft.
std::vector<PanelRow> libraryRows(Editor& editor, const Command& command);

/// The draft's record when it is a Record, else null.
template <class Record>
const Record* draftRecord(const Command& command) {
    return command.draft ? std::get_if<Record>(&command.draft->operation.value) : nullptr;
}

/// Changes the open draft's record when it is a Record, then refreshes and regenerates.
template <class Record>
void editRecord(Editor& editor, const std::function<void(Record&)>& edit) {
    modifyDraftOperation(editor, [&](TolvaCore::FeatureOperation& operation) {
        if (auto* record = std::get_if<Record>(&operation.value)) edit(*record);
    });
}

/// The titles of `cases` in their order, for a picker.
template <class Titled, size_t N>
std::vector<std::string> titles(const std::array<Titled, N>& cases) {
    std::vector<std::string> out;
    for (Titled c : cases) out.emplace_back(title(c));
    return out;
}

/// Makes `field` the input the viewport's clicks fill; nothing regenerates.
std::function<void()> activator(Editor& editor, Command::Field field);

} // namespace Quarvel
