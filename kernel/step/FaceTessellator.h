#pragma once
// Triangles of imported STEP faces: each face's edge loops are mapped into the surface's
// parameter plane (seams, poles and bands resolved), triangulated there and, for curved faces,
// filled with interior points until the triangles lie within the chord of the surface.
#include "kernel/step/StepGeometry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <vector>

namespace TolvaKernel {

/// The tessellator of one B-rep item: every face appends to one point list, so neighbouring faces
/// share the samples of their common edges.
struct FaceTessellator {
    /// One stretch of a loop: the edge entity it comes from (negative when no edge stands behind
    /// it) and its point indices in loop direction.
    struct Piece {
        std::int64_t edge = 0;
        std::vector<int> points;
    };
    /// A loop corner in the parameter plane; several nodes may stand for one point.
    struct Node {
        Vec2 uv;
        int index = 0;
    };

    std::vector<Vec3> points; ///< file units
    double chord = 0;         ///< largest distance between a triangle and its surface
    int maxTriangles = 0;     ///< budget of one face's fill
    std::int64_t triangleCount = 0;

    /// Periods and the box of a face that the second traversal of a seam edge needs.
    struct SeamContext {
        std::optional<double> uPeriod, vPeriod;
        Vec2 boxMin, boxMax;
    };

    /// Three point indices per triangle, counter-clockwise in the face's parameter plane. Fails
    /// with a `KernelError` of kind kernel when the loops cannot be resolved or filled.
    std::vector<int> tessellate(const Surface3& surface, const std::vector<std::vector<Piece>>& loops, bool sameSense);
    /// The loop as one index polygon (repeats and the closing point dropped).
    static std::vector<int> polygon(const std::vector<Piece>& loop);

    /// The curved fill of closed parameter-plane loops: interior points on a grid that follows
    /// the curvature, Delaunay in surface lengths, edges split until within the chord.
    std::vector<int> fill(const Surface3& surface, const std::vector<std::vector<Node>>& loops);

private:
    std::vector<int> planarFace(const Frame3& frame, const std::vector<std::vector<int>>& loops);
    std::vector<std::vector<Node>> projectLoop(const std::vector<Piece>& loop, const Surface3& surface,
                                               const std::unordered_set<std::int64_t>* seams,
                                               const SeamContext* context) const;
    std::vector<int> closeBands(const Surface3& surface, std::vector<std::vector<Node>> loops,
                                const std::vector<double>& shifts, bool sameSense);
    static std::optional<std::vector<Vec2>> seamCopy(const std::vector<Vec2>& stored, const std::optional<Vec2>& hint,
                                                     const SeamContext& context);
    std::vector<Node> bridge(const Surface3& surface, const Node& from, const Node& to);
    std::vector<int> wholeSphere(const Surface3& surface);
};

/// The chord of an import never falls below this fraction of the size of what it samples (a
/// circle's radius, a face's extent): the standard chord on parts metres across, as in a file
/// whose unit reads as metres, costs seconds and hundreds of thousands of triangles for a
/// deviation nobody can see.
inline constexpr double relativeChord = 2e-5;

/// How densely a curved face is filled: the surface's bending (ku, kv) and mean stretch (mu, mv)
/// over the face's parameter box, and the grid steps and counts that keep a cell within the
/// chord. Counts are doubles: they may be far too large to place.
struct FillGrid {
    double ku = 0, kv = 0, mu = 0, mv = 0, stepU = 0, stepV = 0, nu = 0, nv = 0;
    static FillGrid make(const Surface3& surface, Vec2 lo, Vec2 size, double chord);
};

/// Triangles as position triples in the concatenation of the loops; the largest loop by area is
/// the outline. Fails with "A face of this STEP file could not be filled: …".
std::vector<std::array<int, 3>> triangulateLoops(const std::vector<std::vector<FaceTessellator::Node>>& loops);

} // namespace TolvaKernel
