#pragma once
// Faces of a closed solid moved along their outward normals, each by its own distance: chosen
// faces offset, the whole body grown or shrunk, and solids hollowed into walls with some faces
// left open. The mesh keeps its connectivity (every vertex moves onto the offsets of the faces
// that meet there); a shell whose walls would cross falls back on eroding the solid by a ball.
#include "kernel/core/Shape.h"

#include <vector>

namespace TolvaKernel {

/// Asks a vertex to move so that its displacement v has v · direction = distance.
struct OffsetConstraint {
    Vec3 direction;
    double distance = 0;
};

/// The displacement that meets the constraints: exactly for one or two, by least squares for more.
Vec3 vertexDisplacement(const std::vector<OffsetConstraint>& constraints);

/// Every face moved outward by its distance (one per face; negative moves inward). Planes,
/// cylinders, cones, spheres and tori follow exactly; other faces become mesh faces. Fails when
/// a triangle turns over.
Body offsetFaceBody(const Body& body, const std::vector<double>& distances);

/// The solid hollowed into walls of `thickness`, the listed faces left open. `rank` (may be
/// null) receives the worst rank of the booleans it took.
Body shellBody(const Body& body, const std::vector<int>& openFaces, double thickness, ResultRank* rank = nullptr);

/// The inner body of a shell made by erosion: the open faces first pushed out by `reach` past
/// the body, then the whole shrunk by a polyhedral ball whose inscribed sphere has radius
/// `thickness`. `rank` as shellBody.
Body shellByMinkowski(const Body& body, const std::vector<int>& openFaces, double thickness, double reach,
                      ResultRank* rank = nullptr);

namespace Kernel {
/// The listed faces of a solid moved outward by `distance` (numbers outside the body ignored).
ShapeRef offsetFaces(const Shape& shape, const std::vector<int>& faces, double distance);
/// The solid hollowed into walls of `thickness`, the listed faces left open.
ShapeRef shell(const Shape& shape, const std::vector<int>& openFaces, double thickness);
/// A shape holding a solid with every face moved by `distance`; any other shape's vertices moved
/// along their normals.
ShapeRef offset(const Shape& shape, double distance);
} // namespace Kernel

} // namespace TolvaKernel
