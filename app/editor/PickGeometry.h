#pragma once
// The geometry of picking: a ray against a render mesh, a tree that answers the same question
// fast on large meshes, and the distances and grid spacing of pointer input.
#include "kernel/core/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Quarvel {

/// A face must lie this much (mm) nearer than a sketch region under the pointer to win over it.
inline constexpr double faceBeforeRegion = 0.05;

/// Where a ray meets a mesh: distance along the ray (mm) and the triangle's number.
struct RayHit {
    double distance = 0;
    std::int64_t triangle = 0;
    friend bool operator==(const RayHit&, const RayHit&) = default;
};

/// The nearest triangle the ray meets in front of its origin, tested in single precision like the
/// drawn mesh; ties keep the lower triangle number. Triangles naming missing vertices are skipped.
std::optional<RayHit> rayTriangleHit(std::span<const TolvaKernel::Vec3f> positions,
                                     std::span<const std::uint32_t> indices, const TolvaKernel::Vec3& origin,
                                     const TolvaKernel::Vec3& direction);

/// A bounding-box tree over the triangles of one mesh, so that picking does not test every
/// triangle. It answers as `rayTriangleHit` does on the mesh it was built from, except where a ray
/// grazes a triangle's plane so closely that single precision decides either way.
class TriangleTree {
public:
    static TriangleTree build(std::span<const TolvaKernel::Vec3f> positions, std::span<const std::uint32_t> indices);

    /// The positions and indices must be those the tree was built from.
    std::optional<RayHit> nearestHit(std::span<const TolvaKernel::Vec3f> positions,
                                     std::span<const std::uint32_t> indices, const TolvaKernel::Vec3& origin,
                                     const TolvaKernel::Vec3& direction) const;

private:
    struct Node {
        TolvaKernel::Vec3f lo, hi;
        std::uint32_t first = 0; ///< a leaf's first entry of `order`, else its first child (the second follows)
        std::uint32_t count = 0; ///< triangles of a leaf; 0 for an inner node
    };
    std::vector<Node> nodes;
    std::vector<std::uint32_t> order;
    double scale = 0; ///< largest coordinate magnitude, for the boxes' rounding margin
};

/// Trees of render meshes, each built the first time its mesh is picked and kept while that
/// mesh lives. Meshes are immutable and shared, so a live mesh's tree is never stale. The trees of
/// meshes gone are dropped once they could be as many as the live ones: a pick asks once per body,
/// so dropping them at every ask would cost the square of the bodies.
class MeshPickCache {
public:
    std::optional<RayHit> hit(const std::shared_ptr<const TolvaKernel::Mesh>& mesh, const TolvaKernel::Vec3& origin,
                              const TolvaKernel::Vec3& direction);
    /// The trees kept, of meshes gone included.
    size_t size() const { return entries.size(); }

private:
    struct Entry {
        std::weak_ptr<const TolvaKernel::Mesh> mesh;
        TriangleTree tree;
    };
    static constexpr size_t fewestBeforeSweep = 64;
    std::map<const TolvaKernel::Mesh*, Entry> entries;
    /// The count of trees at which those of meshes gone are dropped.
    size_t sweepAt = fewestBeforeSweep;
};

/// The distance from p to the segment from a to b (to a when they coincide).
double distanceToSegment(TolvaKernel::Vec2 p, TolvaKernel::Vec2 a, TolvaKernel::Vec2 b);

/// The sketch grid's spacing (mm) at `scale` mm per view point: the first of 1, 2, 5 times a power
/// of ten that is at least 24 view points; 0 when the scale is not finite and positive.
double gridStep(double scale);

} // namespace Quarvel
