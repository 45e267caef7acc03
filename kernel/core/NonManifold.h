#pragma once
// Solids that touch along an edge or at a point in one mesh, as some programs write them: an edge
// shared by four triangles, a point where two fans of triangles meet. Separated, each solid's
// surface is manifold again and the mesh means the same solid.
#include "kernel/core/Body.h"

namespace TolvaKernel {

/// Pairs the sheets round edges shared by an even number (four or more) of triangles and gives
/// every further fan of triangles at a vertex its own copy of the point.
void separateNonManifold(Body& body);

} // namespace TolvaKernel
