#pragma once
// The single-precision triangle mesh that leaves the kernel for drawing, picking and export.
#include "kernel/core/Vector.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace TolvaKernel {

/// Vertices with normals, triangles grouped face by face (faceTriangleStart: faces + 1 entries,
/// counted in triangles) and the polylines of the edges (edgeStart: edges + 1 entries into
/// edgePoints). Face and edge numbers are the shape's own; vertices are never shared between faces.
struct Mesh {
    std::vector<Vec3f> positions;
    std::vector<Vec3f> normals;
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> faceTriangleStart;
    std::vector<Vec3f> edgePoints;
    std::vector<std::uint32_t> edgeStart;
    friend bool operator==(const Mesh&, const Mesh&) = default;

    int faceCount() const { return faceTriangleStart.empty() ? 0 : int(faceTriangleStart.size()) - 1; }
    int edgeCount() const { return edgeStart.empty() ? 0 : int(edgeStart.size()) - 1; }
    /// The face whose triangle range holds triangle t; nothing without faces. Not range-checked:
    /// below 0 gives the first face, past the end the last.
    std::optional<int> face(std::int64_t triangle) const;
    /// The points of edge e, 0 ≤ e < edgeCount().
    std::vector<Vec3f> edgePolyline(int edge) const;
};

} // namespace TolvaKernel

namespace TolvaKernel {
class Shape;
namespace Kernel {
/// The render mesh of a shape: its own triangles face by face, or, when `fresh` and
/// `linearDeflection` is finer than the kernel tolerance's chord, its curved faces refined towards
/// their exact surfaces first. The angular deflection has no effect.
Mesh mesh(const Shape& shape, double linearDeflection, double angularDeflection, bool fresh);
} // namespace Kernel
} // namespace TolvaKernel
