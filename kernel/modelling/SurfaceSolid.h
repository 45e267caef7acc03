#pragma once
// Open faces closed into solids: swept along a vector, thickened into a slab, or moved along
// their normals. Offset copies of curved faces become mesh faces.
#include "kernel/core/Shape.h"

namespace TolvaKernel {

/// The open faces of `body` swept along `direction` into a closed solid. Faces: the input faces,
/// their moved copies, then one wall per boundary run (a stretch of one face turning by at most
/// 30°), flat walls as planes.
Body solidFromSurface(const Body& body, const Vec3& direction);

/// A slab of thickness |t| grown from open faces along their triangles' normals (t > 0) or against
/// them. Faces: the copy on the normals' side, the other copy, then the side wall; the copy at the
/// input keeps its surfaces, the moved copy is made of mesh faces.
Body thickenBody(const Body& body, double thickness);

/// Every vertex moved `distance` along its normal; plane faces stay planes, the others become mesh
/// faces. A single plane face is moved rigidly.
Body offsetSurfaceBody(const Body& body, double distance);

namespace Kernel {
/// A closed slab grown from the shape's open faces (see `thickenBody`).
ShapeRef thicken(const Shape& shape, double thickness);
} // namespace Kernel

} // namespace TolvaKernel
