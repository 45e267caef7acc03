#pragma once
// Fillets and chamfers of a solid's edges. Each selected edge is classified once, edges that
// continue each other smoothly are grouped into chains, and each chain gets one tool swept along
// it; convex tools (and the ball-cut corner blocks where three rounded edges meet) are cut away,
// concave tools are joined on.
#include "kernel/core/Shape.h"

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace TolvaKernel {

namespace Blends {

/// A topological edge as a blend sees it: its kind of curve, its ends and tangents, and the
/// normals and in-face directions of its two faces at its start (and, for polylines, its end).
struct Edge {
    struct Straight {
        Vec3 start, end;
        friend bool operator==(const Straight&, const Straight&) = default;
    };
    /// An arc turning positively about `axis` by `sweep` radians; `origin` is a point of the axis.
    struct Circular {
        Vec3 origin, axis;
        double sweep = 0;
        bool closed = false;
        friend bool operator==(const Circular&, const Circular&) = default;
    };
    struct Polyline {
        friend bool operator==(const Polyline&, const Polyline&) = default;
    };
    struct Path {
        std::variant<Straight, Circular, Polyline> value;
        friend bool operator==(const Path&, const Path&) = default;
        template <class T>
        bool is() const {
            return std::holds_alternative<T>(value);
        }
        template <class T>
        const T& get() const {
            return std::get<T>(value);
        }
    };

    int index = 0;
    Path path;
    std::vector<Vec3> points;
    Vec3 start, end, tStart, tEnd;
    Vec3 nA, nB, dA, dB; ///< outward normals and unit directions pointing into each face, at `start`
    int faceA = 0, faceB = 0;
    bool convex = false;
    Vec3 nAEnd, nBEnd, dAEnd, dBEnd; ///< the same at `end`; polylines only, else zero
    friend bool operator==(const Edge&, const Edge&) = default;

    /// The same edge run the other way.
    Edge reversed() const;
};

/// Edges that continue each other, each oriented to start where the previous one ends;
/// `members` are their positions in the list the chains were made from.
struct Chain {
    std::vector<Edge> edges;
    std::vector<int> members;
    bool closed = false;
    friend bool operator==(const Chain&, const Chain&) = default;
};

/// Where a blend meets its two faces, and the centre of a fillet's circular section.
struct Section {
    Vec3 onA, onB;
    std::optional<Vec3> arcCenter;
    friend bool operator==(const Section&, const Section&) = default;
};

/// The body's point and triangle-side lookups, built once per blend operation.
struct Lookup {
    struct PointHash {
        std::size_t operator()(const Vec3& p) const noexcept;
    };
    /// Exact coordinates to the first point that has them.
    std::unordered_map<Vec3, std::uint32_t, PointHash> pointIndex;
    /// Undirected side key to the triangles having that side, ascending.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> edgeTriangles;
    static Lookup make(const Body& body);
};

/// The record of topological edge `e`; nothing for tangent faces or an edge of fewer than two
/// points. Throws for a border edge and for shapes no blend is made for yet.
std::optional<Edge> blendEdge(int e, const Topology& topology, const Body& body, const Lookup& lookup);
/// The outward unit normal of a face at p as the face's surface gives it.
std::optional<Vec3> faceNormal(int face, const Vec3& p, const std::vector<Face>& faces);
/// The triangles having the side from polyline point j to j + 1.
std::vector<std::uint32_t> segmentTriangles(std::size_t j, const std::vector<Vec3>& polyline, const Lookup& lookup);
/// Runs of edges that continue each other smoothly on a shared face, in the order of their seeds.
std::vector<Chain> chains(const std::vector<Edge>& edges);

/// The cross-section at the edge's start for a fillet radius or chamfer distance `size`.
Section section(const Edge& edge, double size, bool chamfer);
/// The distance of q from the edge's curve (a circular edge's whole circle).
double distance(const Vec3& q, const Edge& edge);
/// Whether q lies within 1e-6 of a triangle of the face.
bool isOnFace(const Vec3& q, int face, const Body& body);
/// Refuses a size whose blends would run off their faces or, for fillets, over each other.
void checkSize(const std::vector<Edge>& edges, double size, bool chamfer, const Body& body);

/// A corner centre rounded to 1e-6, so that nearby centres count as one corner.
std::array<std::int64_t, 3> cornerKey(const Vec3& center);
/// The point at distance `size` behind the three face planes through corner p, when the edges
/// at `positions` bring exactly three independent face normals.
std::optional<Vec3> cornerCenter(const Vec3& p, double size, const std::vector<int>& positions,
                                 const std::vector<Edge>& edges);
/// The block around the corner less the ball of radius `size` about `center`; `rank` as
/// booleanBodies.
Body cornerTool(const Vec3& p, const Vec3& center, double size, double margin, const Tolerance& tolerance,
                const std::vector<int>& positions, const std::vector<Edge>& edges, ResultRank* rank = nullptr);

/// Lengthens (e > 0, a new line piece returned) or shortens (e < 0, line pieces only) a path
/// piece at its start or end; u is the unit direction out of the chain there.
std::optional<Wire::Edge> extend(Wire::Edge& piece, bool atEnd, double e, const Vec3& u);
/// Where an open chain's tool turns at its start or end onto the unit direction of another blended
/// edge leading away, so that the two tools meet mitred.
using Turns = std::array<std::optional<Vec3>, 2>;
/// The chain's tool: the section's material swept along the chain, lengthened by `extensions`
/// (start, end) on an open chain, or turned at an end that has a turn.
Body chainTool(const std::vector<Edge>& edges, double size, double margin, std::array<double, 2> extensions,
               bool closed, bool chamfer, const Tolerance& tolerance, const Turns& turns = {});
/// The shape's body with the edges filleted (or chamfered) by `size`. `rank` (may be null)
/// receives the worst rank of the booleans it took.
Body blend(const Shape& shape, const std::vector<int>& edges, double size, bool chamfer, const Tolerance& tolerance,
           ResultRank* rank = nullptr);

} // namespace Blends

namespace Kernel {
/// Rounds the listed topological edges of a solid.
ShapeRef fillet(const Shape& shape, const std::vector<int>& edges, double radius);
/// Bevels the listed topological edges of a solid, cutting back `distance` along both faces.
ShapeRef chamfer(const Shape& shape, const std::vector<int>& edges, double distance);
} // namespace Kernel

} // namespace TolvaKernel
