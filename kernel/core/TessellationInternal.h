#pragma once
// Refinement of curved faces' triangles towards their exact surfaces.
#include "kernel/core/Body.h"

#include <cstddef>

namespace TolvaKernel {

/// Splits edges next to curved faces at their midpoints moved onto the surfaces, wherever the
/// move exceeds `deflection`: up to 8 passes, each skipped once 4 × triangles would reach `budget`.
/// Faces and wires pass through; each new triangle keeps its source triangle's face.
Body refineTowardsSurfaces(const Body& body, std::size_t budget, double deflection);

} // namespace TolvaKernel
