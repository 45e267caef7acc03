#pragma once
// The working mesh of the surface finishes: a render mesh with its points shared between faces,
// so that finishes can refine chosen faces, measure along the surface and move points across face
// borders without tearing the surface, then turn back into a render mesh with crisp creases.
#include "kernel/core/Mesh.h"
#include "kernel/core/Shape.h"
#include "kernel/core/Vector.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace TolvaCore {

/// Shared double-precision points with per-triangle face numbers. Every index fits 32 bits.
struct Welded {
    /// A mesh edge between two points, the smaller index first.
    struct Edge {
        int32_t a = 0, b = 0;
        static Edge make(int32_t p, int32_t q) { return p < q ? Edge{p, q} : Edge{q, p}; }
        friend bool operator==(const Edge&, const Edge&) = default;
    };
    struct EdgeHash {
        size_t operator()(const Edge& e) const noexcept;
    };
    /// A point's position quantised to the welding grid.
    using Key = std::array<int64_t, 3>;
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept;
    };
    /// A point that distances are measured from, and where the distance starts.
    struct Source {
        int32_t point = 0;
        TolvaKernel::Vec3 position;
    };

    std::vector<TolvaKernel::Vec3> points;
    std::vector<std::array<int32_t, 3>> triangles;
    std::vector<int32_t> triangleFace;
    /// For each point, a face that uses it: the last one in face order after welding.
    std::vector<int64_t> faceOfVertex;
    std::unordered_map<Key, int64_t, KeyHash> key;
    int faceCount = 0;

    /// Welds positions that round to one point of a 0.00001 mm grid; triangles that collapse are
    /// dropped. Nothing when the mesh's indices are broken or would not fit 32 bits.
    static std::optional<Welded> make(const TolvaKernel::Mesh& mesh);

    /// Splits the edges of the faces' triangles longer than `maxEdge`, longest first, putting new
    /// points on the faces' true surfaces, until none is longer or there are `budget` triangles.
    void refine(const std::set<int64_t>& faces, const TolvaKernel::Shape& shape, double maxEdge, int64_t budget);
    double area(const std::set<int64_t>& faces) const;
    /// Area-weighted unit normals; on a border they bend only with the given faces.
    std::vector<TolvaKernel::Vec3> vertexNormals(const std::set<int64_t>& faces) const;
    /// True for the points of the faces' triangles.
    std::vector<bool> vertexMask(const std::set<int64_t>& faces) const;
    /// The ends of the edges where the region of the faces ends, each once, ascending.
    std::vector<int32_t> borderEdges(const std::set<int64_t>& faces) const;
    /// The distance of every point along the surface from the sources (+infinity where the search
    /// does not reach), walking only onto masked points. With `fromPoints` a source starts at the
    /// straight distance from its position, else at 0.
    std::vector<double> surfaceDistances(const std::vector<Source>& sources,
                                         const std::vector<TolvaKernel::Vec3>& normals, const std::vector<bool>& mask,
                                         bool fromPoints) const;
    /// The render mesh, vertices repeated per face, with the edge polylines moved onto the points
    /// they were welded to.
    TolvaKernel::Mesh mesh(const std::vector<TolvaKernel::Vec3f>& edgePoints,
                           const std::vector<uint32_t>& edgeStart) const;

    /// A point's key on the welding grid.
    static Key quantise(const TolvaKernel::Vec3& p);
};

} // namespace TolvaCore
