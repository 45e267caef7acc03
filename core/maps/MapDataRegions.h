#pragma once
// The part of a map grid that has data: its border as loops on the plane, or a solid built over
// the cells that have data.
#include "kernel/core/Plane.h"
#include "kernel/core/Shape.h"
#include "kernel/core/Vector.h"

#include <vector>

namespace TolvaCore::MapBodies {

/// The border loops of the known points of an nx × ny grid (point (i, j) at origin + spacing ⊙
/// (i, j)), half a cell outside them; loops smaller than four cells are left out.
std::vector<std::vector<TolvaKernel::Vec2>> dataOutlines(const std::vector<bool>& known, int nx, int ny,
                                                         TolvaKernel::Vec2 spacing, TolvaKernel::Vec2 origin);

/// A closed solid over the cells with three or four known corners: heights in mm above a base of
/// thickness `base`, the grid centred on `position`. Crumbs under 1 % of the largest piece are
/// dropped. Throws `BuildFailure` when nothing is left; kernel errors pass through.
TolvaKernel::ShapeRef solidWhereKnown(const std::vector<double>& heights, int nx, int ny,
                                      const std::vector<bool>& known, const TolvaKernel::Plane& plane,
                                      TolvaKernel::Vec2 spacing, double base, TolvaKernel::Vec2 position);

} // namespace TolvaCore::MapBodies
