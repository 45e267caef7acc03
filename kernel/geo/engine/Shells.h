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

/// The boolean of two closed, oriented meshes whose shells do not overlap, where a shell may pass
/// through itself. An operand new to the engine is searched for a shell passing through itself
/// before the boolean; one it handed out sound before, or searched before, is not (the last few
/// thousand are remembered by a hash of their points and triangles). Where a run meets a place
/// that the operand staying where it is winds twice or more, or less than once, or the boolean
/// fails, the operands not searched yet are searched too. An operand passing through itself is
/// made into the solid of its positive winding (its union with itself) and the boolean runs on
/// that. An operand that this union cannot make sound, or with a point of hundreds of triangles
/// around it (where the union would take minutes), stays as it was, and the result ranks flawed.
TaggedMesh booleanOfSolids(const TaggedMesh& a, const TaggedMesh& b, BooleanKind kind,
                           const Cancellation* cancel = nullptr);

/// The union of many such meshes, each searched in the same way.
TaggedMesh unionOfSolids(std::vector<TaggedMesh> meshes, const Cancellation* cancel = nullptr);

/// Remembers the mesh, as booleanOfSolids remembers one it searched, for a maker that knows it does
/// not pass through itself (a convex hull, a ball's facets): booleans then take it unsearched.
void rememberUncrossed(const TaggedMesh& mesh);

/// Forgets every mesh remembered, so that the next booleans search their operands again: for
/// benchmarks that time the first boolean of meshes a program opens.
void forgetUncrossed();

} // namespace TolvaKernel::geo
