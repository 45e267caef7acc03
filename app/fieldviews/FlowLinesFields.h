#pragma once
// The rows of flow lines over a turned surface: presets, the radius and turn formulas, height,
// count, the parameters' sliders, the lines' width and wall, rims, detail, the plane, the axis and
// the operation.
#include <vector>

#include "app/panels/PanelRows.h"
#include "core/formula/FlowLines.h"

namespace Quarvel {

class Editor;
struct Command;

std::vector<PanelRow> flowLinesFields(Editor& editor, const Command& command, const TolvaCore::FlowLines& lines);

/// Replaces the draft by the preset but for its plane, axis, operation and target, and names the
/// draft after the preset.
void chooseFlowLinesPreset(Editor& editor, const TolvaCore::FlowLines& preset);

} // namespace Quarvel
