#pragma once
// Join, cut and intersect of solids, unions of many, and gathering without a boolean.
// The mesh engine is called only when boxes overlap; every result face keeps the surface and
// flipped flag of the source face it came from.
#include "kernel/core/Shape.h"
#include "kernel/geo/GeoMeshes.h"

#include <vector>

namespace TolvaKernel {

/// An axis-aligned box; an empty point list gives min +∞ and max −∞ (overlapping nothing).
struct Box {
    Vec3 min, max;
    friend bool operator==(const Box&, const Box&) = default;
};
Box bounds(const std::vector<Vec3>& points);

/// Whether the boxes of any two bodies overlap or come within 1e-6.
bool boxesOverlap(const std::vector<Body>& bodies);

/// The boolean of two bodies. `rank` (may be null) receives how the result stands: sound unless
/// the mesh engine handed out a mended or flawed result.
Body booleanBodies(const Body& a, const Body& b, BooleanOp op, ResultRank* rank = nullptr);

/// Tells later booleans that the body does not pass through itself (a convex hull, a ball's facets),
/// so that they take it without the search for such places that a body new to them costs.
void rememberUncrossed(const Body& body);

/// The union of closed solids (bodies without triangles are skipped); `rank` as booleanBodies.
Body fuseSolids(const std::vector<Body>& bodies, ResultRank* rank = nullptr);

/// Minkowski sum, or difference (the first body shrunk by the second); `rank` as booleanBodies.
Body minkowskiBodies(const Body& a, const Body& b, bool sum, ResultRank* rank = nullptr);

/// Raises `rank` (where given) to `seen` where that is worse: an operation made of several
/// booleans ranks as the worst of them.
inline void worsen(ResultRank* rank, ResultRank seen) {
    if (rank && seen > *rank) *rank = seen;
}

/// A kernel body from an engine result whose triangles carry (operand, face) of `sources`.
Body bodyFromGeoMesh(const GeoMeshOut& mesh, const std::vector<const Body*>& sources);

/// Drops flat leftover components (volume at most 1e-7 of their area) unless nothing else is left.
Body dropSliverComponents(const Body& body);

/// A body of triangles, no wires and no closed component: a sheet.
bool isOpenFaceBody(const Body& body);

/// Throws unless the body is made of closed solids (or is empty).
void checkClosedSolid(const Body& body);

namespace Kernel {
/// The boolean of the shapes' bodies; the new shape's rank() tells a degraded result.
ShapeRef boolean(const Shape& a, const Shape& b, BooleanOp op);
/// The union of the shapes; shapes whose boxes keep 1e-6 apart are gathered without a boolean,
/// and a single shape is returned as it is. A new shape's rank() tells a degraded result.
ShapeRef fuseAll(const std::vector<ShapeRef>& shapes);
/// All bodies gathered into one, in order, without a boolean; it ranks as the worst of them.
ShapeRef compound(const std::vector<ShapeRef>& shapes);
} // namespace Kernel

} // namespace TolvaKernel
