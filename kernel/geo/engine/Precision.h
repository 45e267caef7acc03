#pragma once
// The precision of a mesh and the welding of two operands to it. Points and planes of two operands
// meant to be one (a cut point rounded beside a corner it passes through, the same corner computed
// twice, faces placed against each other at a coordinate that does not round exactly) lie a
// rounding apart; the exact predicates see them as apart and the run has to settle their near ties
// against the exact signs. Welded first, they are one, and the symbolic perturbation settles their
// ties consistently.
#include "kernel/geo/engine/MeshBoolean.h"

#include <optional>

namespace TolvaKernel::geo {

/// How far a mesh's points may lie from where they are meant to be: the rounding of its largest
/// coordinate, or what the booleans that made it added up to.
double precisionOf(const TaggedMesh& m);

/// The precision of a boolean's result: its operands' worse one, grown by the rounding of the new
/// points (against the operands' largest coordinate, `size`).
double resultPrecision(const TaggedMesh& a, const TaggedMesh& b, double size);

/// `moving` with each coordinate of its points (near `fixed`) that lies within `reach` of a
/// coordinate of `fixed`'s points on that axis moved onto the nearest one: points meant to be one
/// become one, and faces meant to lie in one axis-aligned plane do. A point that would come to
/// share its place with another place of `moving` stays where it is (an edge would lose its
/// length). Nothing where no point moves.
std::optional<TaggedMesh> welded(const TaggedMesh& moving, const TaggedMesh& fixed, double reach);

} // namespace TolvaKernel::geo
