#pragma once
// The print check's geometry, built afresh for every check: the triangle set of all bodies in
// double precision, a bounding-volume tree that finds the nearest triangle facing a ray, the
// triangles of each render-mesh face, the widest span of a flat face and sample points over
// triangles and faces. Also the check's two later stages, flat-face tests and spots.
#include "core/print/PrintCheck.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace TolvaCore::PrintCheck {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

/// Triangles whose cross product is no longer than this are left out of every test.
inline constexpr double degenerateCross = 1e-12;
/// A triangle opposes a ray when its normal's dot product with the reference normal is below
/// minus this (about 37° off straight against).
inline constexpr double facingLimit = 0.8;
/// No triangle takes more samples than this.
inline constexpr std::int64_t maxTriangleSamples = 400;
/// A bridged face gets about this many points at most.
inline constexpr double maxFacePoints = 4000;

/// The triangles of all checked bodies, three corners each, with unit normals, areas and the
/// index of their body in `bodyIDs`.
struct Triangles {
    std::vector<TolvaKernel::Vec3> points;
    std::vector<TolvaKernel::Vec3> normals;
    std::vector<double> areas;
    std::vector<int> body;
    /// Every checked body in input order, also those without triangles.
    std::vector<UUID> bodyIDs;
    /// Box of all kept corners; +∞ / −∞ when there are none.
    TolvaKernel::Vec3 lo{infinity, infinity, infinity}, hi{-infinity, -infinity, -infinity};

    std::size_t size() const { return areas.size(); }
    const TolvaKernel::Vec3& corner(std::size_t triangle, int k) const { return points[3 * triangle + k]; }
};

/// The triangle set of the bodies, in order; degenerate triangles are left out.
Triangles triangles(const std::vector<CheckedBody>& bodies);

/// A bounding-volume tree over a triangle set, which must outlive it. Leaves hold at most four
/// triangles; an inner node's children are `start` and `start + 1`.
struct BVH {
    struct Node {
        TolvaKernel::Vec3 lo, hi;
        int start = 0;
        /// Triangles in a leaf; 0 for an inner node.
        int count = 0;
    };
    struct Hit {
        double distance = 0;
        int triangle = 0;
    };

    const Triangles* set = nullptr;
    std::vector<Node> nodes;
    /// A permutation of the triangle indices; leaves refer to runs of it.
    std::vector<int> order;

    static BVH make(const Triangles& set);
    /// The nearest triangle along the unit direction from `origin` that faces against `facing`,
    /// of body index `body` only when given.
    std::optional<Hit> opposingHit(const TolvaKernel::Vec3& origin, const TolvaKernel::Vec3& direction,
                                   const TolvaKernel::Vec3& facing, std::optional<int> body) const;
};

/// The kept triangles of one render-mesh face with their unit normals and box.
struct MeshFace {
    std::vector<std::array<TolvaKernel::Vec3, 3>> corners;
    std::vector<TolvaKernel::Vec3> normals;
    TolvaKernel::Vec3 lo{infinity, infinity, infinity}, hi{-infinity, -infinity, -infinity};
};

/// One entry per face of the mesh, in face order.
std::vector<MeshFace> meshFaces(const TolvaKernel::Mesh& mesh);

/// Radius of the largest circle inside the xy projection of a flat face (box lo/hi), at least 0;
/// 0 for a face without boundary.
double inscribedRadius(const std::vector<std::array<TolvaKernel::Vec3, 3>>& corners, const TolvaKernel::Vec3& lo,
                       const TolvaKernel::Vec3& hi);

/// Points spread over a face at about `spacing`, at most about 4000 and at least one a triangle.
std::vector<TolvaKernel::Vec3> facePoints(const std::vector<std::array<TolvaKernel::Vec3, 3>>& corners, double spacing);

/// `count` points spread over a triangle by the golden ratio; the centroid when count < 2.
void trianglePoints(const TolvaKernel::Vec3& p0, const TolvaKernel::Vec3& p1, const TolvaKernel::Vec3& p2,
                    std::int64_t count, std::vector<TolvaKernel::Vec3>& out);

/// Bridges wider than `bridge` and vertical steps lower than `layer` on one body's flat faces.
std::vector<PrintIssue> flatFaceIssues(const UUID& body, const TolvaKernel::Mesh& mesh, double layer, double bridge,
                                       double spacing);

/// The issues gathered into spots of touching grid cells of edge `radius` (bridges by face),
/// severe first, then by ascending value, numbered in that order.
std::vector<PrintSpot> spots(const std::vector<PrintIssue>& issues, double radius);

} // namespace TolvaCore::PrintCheck
