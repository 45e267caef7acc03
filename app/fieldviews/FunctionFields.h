#pragma once
// The rows of a body made from a formula: presets, the kind's formulas and ranges, the
// parameters' sliders, size, grid, the body made of the surface, the plane and the target.
#include <string>
#include <vector>

#include "app/panels/PanelRows.h"
#include "core/formula/FunctionBody.h"

namespace Quarvel {

class Editor;
struct Command;

std::vector<PanelRow> functionFields(Editor& editor, const Command& command, const TolvaCore::FunctionBody& function);

/// Replaces the draft by the preset but for its size, plane, position, operation and target, and
/// names the draft after the preset.
void chooseFunctionPreset(Editor& editor, const TolvaCore::FunctionBody& preset);

/// A parameter's slider: its range (never empty) and the value it stores, rounded to thousandths.
struct ParameterSlider {
    static double max(double min, double max);
    static double stored(double dragged);
};

/// "Side" of a wall: below, above or both sides of the surface.
PanelRow sidePicker(TolvaCore::ThicknessSide side, std::function<void(TolvaCore::ThicknessSide)> choose);
/// The standard XY plane at offset 0, where the clear button of an "On" row puts a body.
TolvaCore::PlaneRef originPlane();
/// "On": the plane a generated body stands on, picked by the next click while active.
PanelRow planeRow(Editor& editor, const Command& command, const std::string& title, const std::string& plane,
                  std::function<void()> clear);

} // namespace Quarvel
