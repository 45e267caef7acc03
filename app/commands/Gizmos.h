#pragma once
// The drag arrows of the open command: which arrows it shows, which one a view point hits and
// what one pointer movement of a drag does. Arrows are derived from the editor on every call.
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "app/commands/CommandModel.h"
#include "kernel/core/Vector.h"

namespace Quarvel {

class Editor;

/// The arrow colours of the model's X, Y and Z axes.
inline constexpr std::array<float, 4> xAxisColor{0.9f, 0.25f, 0.25f, 1};
inline constexpr std::array<float, 4> yAxisColor{0.25f, 0.7f, 0.3f, 1};
inline constexpr std::array<float, 4> zAxisColor{0.25f, 0.45f, 0.95f, 1};

/// The open command's arrows in a fixed order (hits and drags take the first of a key).
std::vector<Gizmo> gizmos(const Editor& editor);
/// The arrow's grab segment on screen: from its projected tip a fixed length along the arrow;
/// of zero length when it points at the viewer; none when a projection fails.
std::optional<std::pair<TolvaKernel::Vec2, TolvaKernel::Vec2>> gizmoHandle(const Editor& editor, const Gizmo& gizmo);
/// The arrow whose handle is nearest a view point, within reach; the earlier of equals.
std::optional<Gizmo> gizmo(const Editor& editor, TolvaKernel::Vec2 at);
/// One drag step to the pointer: a split's lock drag, else the gear drag, else the arrow drag
/// begun in `dragStart`, whose value is snapped to the grid and set through the value keys.
void dragGizmo(Editor& editor, TolvaKernel::Vec2 to);
/// Ends every drag.
void endDrag(Editor& editor);

} // namespace Quarvel
