#pragma once
// Gear systems turning in the viewport: every gear body turns about its shaft at the speed and
// in the sense the train gives it. Nothing is rebuilt: a timer on the window's loop redraws about
// sixty times a second and the renderer turns each body by its transform. One spin per editor;
// it follows a feature id, so it outlives the command that started it.
#include <array>
#include <map>
#include <optional>

#include "core/foundation/UUID.h"

namespace Quarvel {

class Editor;
using TolvaCore::UUID;

/// The speed of a new spin, revolutions a minute, and the range a set speed keeps to.
inline constexpr double startSpinRPM = 10, slowestSpinRPM = 0.1, fastestSpinRPM = 600;

/// Pauses or resumes the spin of a gear-system step (default: the open draft's, else the selected
/// step's); a step that does not spin yet starts, keeping the speed of any other spin.
void toggleGearSpin(Editor& editor, const std::optional<UUID>& feature = std::nullopt);
/// A running spin stands still where it is.
void pauseGearSpin(Editor& editor);
/// A new speed, kept in range, without a jump of the gears.
void setGearSpinRPM(Editor& editor, double rpm);
/// How far into an input turn the spin stands, 0 to 1; 0 without a spin.
double gearSpinTurns(const Editor& editor);
/// Pauses the spin at a fraction of an input turn.
void setGearSpinTurns(Editor& editor, double fraction);
/// Ends the spin; the gears are drawn at rest.
void stopGearSpin(Editor& editor);
/// Starts the redraw timer unless it runs; it ends itself with the editor, the spin or the step.
void startGearSpinTask(Editor& editor);
/// Model transforms by columns, by body id.
using GearSpinTransforms = std::map<UUID, std::array<float, 16>>;
/// The transforms of the spinning step's gear bodies at this moment, made once a frame; bodies of
/// gears nothing drives, and every other body, have none.
GearSpinTransforms gearSpinTransforms(const Editor& editor);

} // namespace Quarvel
