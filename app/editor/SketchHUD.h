#pragma once
// The heads-up display's geometry: which values it offers while a shape is drawn, where typed
// values put the next point, and the values it shows for the point under the cursor.
#include "app/editor/SketchTool.h"
#include "kernel/core/Vector.h"

#include <map>
#include <optional>
#include <span>
#include <vector>

namespace Quarvel::SketchHUD {

/// Values typed into the display, by field.
using Locks = std::map<HUDField, double>;

/// The fields offered while `tool` has tapped `draftPoints` points (none before the first tap).
std::vector<HUDField> fields(SketchTool tool, size_t draftPoints);

/// Where the next tap lands: the cursor moved by the locked values; without fields, the cursor.
/// Without a cursor but with locks, the cursor is taken 1 mm along +x of the anchor.
std::optional<TolvaKernel::Vec2> constrainedCursor(SketchTool tool, std::span<const TolvaKernel::Vec2> draft,
                                                   std::optional<TolvaKernel::Vec2> cursor, const Locks& locks);

/// The value a field shows for the constrained point `c`: what, typed in, keeps the point there.
/// Absent with an empty draft.
std::optional<double> measured(HUDField field, SketchTool tool, std::span<const TolvaKernel::Vec2> draft,
                               TolvaKernel::Vec2 c);

} // namespace Quarvel::SketchHUD
