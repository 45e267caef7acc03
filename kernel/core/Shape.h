#pragma once
// The immutable, shareable handle of one kernel body, with the connections between its triangles
// worked out on first need.
#include "kernel/core/Basics.h"
#include "kernel/core/Body.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace TolvaKernel {

/// One topological edge: a polyline between two faces (the second absent on the border of an
/// open surface). A closed edge repeats its first point at the end.
struct TopoEdge {
    std::vector<Vec3> points;
    std::pair<int, std::optional<int>> faces;
    bool closed = false;
    friend bool operator==(const TopoEdge&, const TopoEdge&) = default;
};

/// What a body's triangles say about their connections: edges between faces, edge-connected
/// components (ascending triangles, ordered by their lowest triangle), which are closed, their
/// signed volumes, and whether the mesh is manifold.
struct Topology {
    std::vector<TopoEdge> edges;
    std::vector<std::vector<int>> components;
    std::vector<bool> componentClosed;
    std::vector<double> componentVolume;
    bool manifold = true;
    friend bool operator==(const Topology&, const Topology&) = default;

    /// Builds the topology of a body. Tolerates a `triFace` of the wrong length (every triangle
    /// then counts as face 0).
    static Topology make(const Body& body);
};

class Shape;
/// Shapes are shared by reference between threads and released by their last holder.
using ShapeRef = std::shared_ptr<const Shape>;

/// An immutable kernel body with its lazily built, lock-guarded topology. Every kernel operation
/// returns a new shape; any thread may query one. Queries with no answer (bad index, wrong kind
/// of face) give nothing rather than failing.
class Shape {
public:
    /// A shape of `body`; `rank` is how the boolean that made it stands (sound for any other).
    static ShapeRef make(Body body, ResultRank rank = ResultRank::sound);
    explicit Shape(Body body, ResultRank rank = ResultRank::sound) : body_(std::move(body)), rank_(rank) {}
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;

    const Body& body() const { return body_; }
    /// How the boolean that made this shape stands: anything but sound is a degraded result,
    /// shown on the step that made it (Kernel::boolean and Kernel::fuseAll set it).
    ResultRank rank() const { return rank_; }
    /// The topology, built by the first caller that needs it.
    const Topology& topology() const;

    /// No non-finite coordinate, manifold, and every closed component of positive volume or a void
    /// inside one.
    bool isValid() const;
    int faceCount() const { return int(body_.faces.size()); }
    /// Topological edges, then the edges of the wires.
    int edgeCount() const;
    /// Closed components of positive volume (voids not counted).
    int solidCount() const;
    /// Sum of the closed components' signed volumes, so voids subtract.
    double volume() const;
    struct Bounds {
        Vec3 min, max;
        friend bool operator==(const Bounds&, const Bounds&) = default;
    };
    /// Over all points and wire points; zero when there are none.
    Bounds bounds() const;
    /// Profile area for faces that carry one, triangle area for the rest.
    double area() const;

    struct FaceProps {
        Vec3 centre, normal;
        double area = 0;
    };
    std::optional<FaceProps> propsOfFace(int face) const;
    /// The plane of a plane face through its centroid, with a fresh x direction.
    std::optional<Plane> plane(int face) const;
    struct CylinderProps {
        Vec3 origin, direction;
        double radius = 0, length = 0;
    };
    /// A cylinder face's axis from its lowest to its highest point along the axis.
    std::optional<CylinderProps> cylinder(int face) const;
    struct Line {
        Vec3 origin, direction;
    };
    /// The line of a straight edge (every point within 1e-7 of it).
    std::optional<Line> line(int edge) const;
    struct EdgeProps {
        Vec3 middle, tangent;
        double length = 0;
    };
    std::optional<EdgeProps> propsOfEdge(int edge) const;
    std::optional<std::vector<Vec3>> points(int edge) const;
    /// One shape per face; plane faces without a profile get one read from their boundary.
    std::vector<ShapeRef> faces() const;
    /// One shape per closed component of positive volume, holding the voids inside it.
    std::vector<ShapeRef> solids() const;
    /// The triangles of a face, ascending.
    std::vector<int> triangles(int face) const;

private:
    Body body_;
    ResultRank rank_;
    mutable std::mutex mutex_;
    mutable std::optional<Topology> topologyCache_;

    struct FaceSums {
        double area = 0;
        Vec3 centroid, normalSum;
    };
    std::optional<FaceSums> faceProperties(int face) const;
    std::optional<int> enclosingComponent(const Topology& topology, int component) const;
};

/// (p1 − p0) × (p2 − p0) of triangle t, not normalised.
Vec3 triangleNormal(std::size_t t, const std::vector<Vec3>& points, const std::vector<std::uint32_t>& tris);
/// Sum of p0 · (p1 × p2) / 6 over all triangles.
double signedVolume(const std::vector<Vec3>& points, const std::vector<std::uint32_t>& tris);
/// Whether p lies inside a closed triangle set: the listed triangles, or all when none are listed.
bool containsPoint(const Vec3& p, const std::vector<int>* triangles, const std::vector<Vec3>& points,
                   const std::vector<std::uint32_t>& tris);

} // namespace TolvaKernel
