#pragma once
// The precision of a mesh and the welding of two operands to it. Points of two operands meant to
// be one (a cut point rounded beside a corner it passes through, the same corner computed twice)
// lie a rounding apart; the exact predicates see them as apart and the run has to settle their
// near ties against the exact signs. Welded first, they are one point, and the symbolic
// perturbation settles their ties consistently.
#include "kernel/geo/engine/MeshBoolean.h"

#include <optional>

namespace TolvaKernel::geo {

/// How far a mesh's points may lie from where they are meant to be: the rounding of its largest
/// coordinate, or what the booleans that made it added up to.
double precisionOf(const TaggedMesh& m);

/// The precision of a boolean's result: its operands' worse one, grown by the rounding of the new
/// points (against the operands' largest coordinate, `size`).
double resultPrecision(const TaggedMesh& a, const TaggedMesh& b, double size);

/// `moving` with each of its points that lies within `reach` of exactly one place of `fixed`, and
/// is the only place of `moving` there, moved onto it; nothing where no point moves. Places of one
/// mesh are never merged with each other, so no edge loses its length.
std::optional<TaggedMesh> welded(const TaggedMesh& moving, const TaggedMesh& fixed, double reach);

} // namespace TolvaKernel::geo
