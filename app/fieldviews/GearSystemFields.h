#pragma once
// The rows of a gear system: the plane it stands on, its layers and sizes, the input axle, one
// group per output, the laid-out train with the selected shaft's fields, the spin, and how the
// gears are printed. Edits that change the train drop a hand-edited layout, size edits respace
// it, and the rest keep it.
#include <optional>
#include <string>
#include <vector>

#include "app/panels/PanelRows.h"
#include "core/gears/GearSystem.h"

namespace Quarvel {

class Editor;
struct Command;

std::vector<PanelRow> gearSystemFields(Editor& editor, const Command& command, const TolvaCore::GearSystem& gears);

/// One output: its speed and whether the layout gives it, direction, axle and layer. `motion` is
/// how the output's shaft turns in the layout shown, none without one.
std::vector<PanelRow> gearOutputRows(Editor& editor, const TolvaCore::GearSystem& gears, int index, bool active,
                                     const std::optional<TolvaCore::GearLayout::Motion>& motion);
/// One shaft of the layout shown: its role, the teeth and layer of each gear, its angle round
/// the gear driving it, and its idlers.
std::vector<PanelRow> gearShaftRows(Editor& editor, const TolvaCore::GearSystem& gears,
                                    const TolvaCore::GearLayout& layout, int shaft);

/// Reads a typed speed: its fraction's text, or how to type one.
TextReading readGearSpeed(const std::string& typed);
/// "3 gears on 3 shafts — 1: 12 t (input) · 2: 24 t (idler) · 3: 36 t (output 1)".
std::string gearsSummary(const TolvaCore::GearLayout& layout);
/// A layer's entry in a layer picker: the number alone.
std::string layerTitle(int layer);

} // namespace Quarvel
