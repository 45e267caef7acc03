#pragma once
// Working the gears of the open gear-system command in the viewport: clicks select a shaft or
// place the chosen output's axle, a press near the input or an output handle drags that axle
// over the gear plane, and a press on a driven gear swings its shaft round the gear driving it.
#include <optional>
#include <utility>
#include <vector>

#include "app/editor/EditorTypes.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class Editor;

/// The handles a press can take, this one above the others: the input, then (while the layout
/// is solved) each output that has a position; none without a draft whose plane resolves.
std::vector<std::pair<GearDrag, TolvaKernel::Vec3>> gearCenters(const Editor& editor);
/// Where the view ray through a view point meets the draft's gear plane, in its coordinates;
/// none when it runs along the plane or the plane lies behind the eye.
std::optional<TolvaKernel::Vec2> gearPlanePoint(const Editor& editor, TolvaKernel::Vec2 at);
/// The shaft of the layout in force whose gear body this is.
std::optional<int> hoveredGearShaft(const Editor& editor, const UUID& body);
/// A click of the gear-system command: places the armed output's axle, else selects (or
/// deselects) the shaft under the pointer; false while a plane is being picked.
bool pickForGearSystem(Editor& editor, TolvaKernel::Vec2 at);
/// A press that starts dragging a handle within reach, else swinging a driven shaft.
bool beginGearDrag(Editor& editor, TolvaKernel::Vec2 at);
/// One pointer move of the gear drag in progress.
void dragGear(Editor& editor, TolvaKernel::Vec2 at);

} // namespace Quarvel
