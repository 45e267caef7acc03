#pragma once
// A viewport click while a command is open: offered first to the tools that read clicks
// themselves, then taken as a hole centre or a pattern centre, else as the pick under the
// pointer applied by the command's kind and active field.
#include "app/editor/Command.h"
#include "kernel/core/Plane.h"

namespace Quarvel {

class Editor;

/// `extend` is the selection-extending modifier; only the split tool reads it.
void commandClick(Editor& editor, TolvaKernel::Vec2 at, bool extend);
/// Removes the hole centre shown under the point (within its radius, at least 10 view points),
/// else adds one there, snapped to a fifth of the grid step.
void toggleHolePoint(Editor& editor, TolvaKernel::Vec2 at, const TolvaKernel::Plane& plane);
/// Adds or removes a curve of the open curve edit; the selection shows its curves.
void toggleModifyCurve(Editor& editor, const UUID& curve);

} // namespace Quarvel
