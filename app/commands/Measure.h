#pragma once
// The measure command: up to two places clicked on bodies, each on the surface under the pointer
// or on a nearby point of the body's drawn edges. It changes nothing in the project.
#include <optional>

#include "app/editor/Command.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class Editor;

/// Leaves an open sketch and begins a measure command without picks.
void beginMeasure(Editor& editor);
/// The place a click at a view point measures: the face under the pointer and the point where
/// the ray meets its body, moved to the nearest visible edge point within 10 view points.
std::optional<MeasurePick> measurePick(const Editor& editor, TolvaKernel::Vec2 at);
/// A click of the open measure command: a third place starts a new pair, a miss clears the pair.
void measureClick(Editor& editor, TolvaKernel::Vec2 at);

} // namespace Quarvel
