#pragma once
// Operands whose shells overlap. A closed mesh read from a file often holds several shells that
// pass through each other or lie inside one another; the solid it means is where its winding
// number is positive. The engine's runs expect each point wound at most once, so such operands are
// first made into that solid.
#include "kernel/core/Parallel.h"
#include "kernel/geo/engine/MeshBoolean.h"

namespace TolvaKernel::geo {

/// The solid of a closed, oriented mesh, as a mesh whose shells do not overlap. Shells that bound
/// a solid (outward facing) and whose boxes meet are united, each with the voids (inward facing
/// shells) it holds; a void that no solid shell holds bounds nothing and is dropped. A mesh whose
/// solid shells keep their boxes apart comes back unchanged after one pass over its triangles.
/// Triangles keep their tags; the result ranks as the unions that made it.
TaggedMesh withoutOverlappingShells(TaggedMesh mesh, const Cancellation* cancel = nullptr);

} // namespace TolvaKernel::geo
