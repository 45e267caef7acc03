#pragma once
// The edits behind the primitive, gear-system and flow-lines field views. Each takes the value a
// control delivers, bounds it and hands a change of one field to the operation that owns the
// record, which writes the draft back, refreshes the result mode and regenerates. A number that
// is not finite changes nothing.
#include <string>

#include "core/document/Primitive.h"
#include "core/model/Fit.h"
#include "core/surface/SurfaceBodyMode.h"

namespace Quarvel {

class Editor;

/// Replaces the solid of the open primitive draft.
void setPrimitive(Editor& editor, const TolvaCore::Primitive::Kind& kind);

/// The typed sizes of a primitive (a box's sizes and the position are the view's own rows).
enum class PrimitiveRow {
    cylinderDiameter,
    cylinderHeight,
    sphereDiameter,
    ringDiameter,
    tubeDiameter,
    coilDiameter,
    coilTurns,
    coilPitch,
    coilSection,
};
/// Diameters are halved before the bound, so a typed 0.01 gives a radius of 0.01; a coil's pitch
/// is written as typed. A row of another solid changes nothing.
void setPrimitiveValue(Editor& editor, PrimitiveRow row, double value);

enum class GearRow { module, width, pinDiameter, rodDiameter };
/// Keeps a stored layout, respaced for the new size.
void setGearValue(Editor& editor, GearRow row, double value);
void setGearFit(Editor& editor, TolvaCore::Fit fit);
/// "Auto" (false) leaves the input's teeth to the solver; "Set" fixes them at the first gear of
/// the layout shown, 20 without one. Either drops a stored layout and the selected shaft.
void setGearTeethSet(Editor& editor, bool set);

enum class FlowLinesRow { phase, lineWidth, thickness, rimBottom, rimTop, detail, axisX, axisY };
void setFlowLinesValue(Editor& editor, FlowLinesRow row, double value);
/// The formula of the radius by height.
void setFlowLinesProfile(Editor& editor, std::string formula);
/// The formula of the turn by height.
void setFlowLinesPath(Editor& editor, std::string formula);
void setFlowLinesCrossing(Editor& editor, bool crossing);
void setFlowLinesSide(Editor& editor, TolvaCore::ThicknessSide side);

} // namespace Quarvel
