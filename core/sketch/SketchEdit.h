#pragma once
// The sketch editor's geometric edits: offset, trim and corner fillet.
#include "core/foundation/UUID.h"
#include "core/sketch/Sketch.h"

#include <optional>
#include <vector>

/// Pure functions over sketch values: they never fail and never change their input; what cannot
/// be made is left out. Lines, arcs and circles are edited exactly (ellipses by the offset);
/// other curves only cut, as 72-step polylines.
namespace TolvaCore::SketchEdit {

/// Curves at the signed `distance` from the given ones (the originals not included). Circles
/// and ellipses grow by it; lines and arcs are chained end to end, and a closed chain moves
/// outward for a positive distance, an open one to the left of its direction.
std::vector<SketchEntity> offset(const std::vector<SketchEntity>& entities, double distance);

/// The sketch without the piece of entity `id` that lies under `pick`, between the nearest
/// crossings with the other curves on either side. A curve with no crossing is deleted.
Sketch trim(const Sketch& sketch, const UUID& id, TolvaKernel::Vec2 pick);

/// The corner where exactly two lines end (within `tolerance`) rounded by an arc of `radius`;
/// absent when no such fillet fits.
std::optional<Sketch> fillet(const Sketch& sketch, TolvaKernel::Vec2 corner, double radius, double tolerance);

} // namespace TolvaCore::SketchEdit
