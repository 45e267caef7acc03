#pragma once
// Clean-up of triangle meshes that come from files, other programs or builders that cannot
// control their winding. Each works in place on a body's points, triangles and face numbers;
// faces and wires are left alone.
#include "kernel/core/Body.h"
#include "kernel/core/NonManifold.h"

namespace TolvaKernel {

/// Merges every point into the first kept point within `tolerance` (no averaging) and drops the
/// triangles that collapse, with their face numbers.
void weldPoints(Body& body, double tolerance);

/// Closes cracks: welds at the model's scale, cancels coincident triangles of opposite winding,
/// splits T-junctions on open edges (at most 8 rounds), then separates non-manifold edges
/// (separateNonManifold). May leave the body open or crowded; the caller checks.
void repairMesh(Body& body);

/// One consistent winding across shared edges (each component takes the winding of its first
/// triangle), then the whole body turned so its signed volume is not negative.
void orientTriangles(Body& body);

/// Repairs when needed and insists on a closed, manifold body, then turns each shell outwards;
/// a shell lying inside an odd number of others faces into its cavity. Throws a `KernelError`
/// of kind input when the mesh is not a clean closed solid.
void makeSolid(Body& body);

} // namespace TolvaKernel
