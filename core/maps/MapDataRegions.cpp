/*
 * Finds where a map grid has data and turns that part into border loops or a closed solid. For the
 * loops, marching squares links the midpoints of grid edges between known and unknown points, and
 * the links are then walked into chains, thinned to their corners and filtered by area. For the
 * solid, the cells become top triangles, and counting how often each edge is used shows where
 * walls must join top and bottom. Both routes drop small crumbs, and both read the grid row by
 * row, with nx points to a row.
 */
#include "core/maps/MapDataRegions.h"

#include "core/formula/IsoSurface.h"
#include "core/maps/MapBodiesInternal.h"
#include "kernel/core/Profile.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/MeshSolid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace TolvaCore::MapBodies {

using TolvaKernel::Plane;
using TolvaKernel::ShapeRef;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

// A turn whose cross product is no larger than this counts as straight, and its point is left out.
constexpr double straightRun = 1e-12;
/// Loops and pieces smaller than this many cells are crumbs.
constexpr double leastLoopCells = 4;
// 24 indices are 8 triangles, just what a lone three-cornered cell needs: one on top, one below
// and two for each of its three walls.
constexpr size_t leastPieceIndices = 24;
constexpr double leastPieceShare = 0.01;

/// The midpoint of a grid edge: from (i, j) to (i + 1, j), or to (i, j + 1) when `up`.
struct Mid {
    // Either index can be -1, because the search starts one cell outside the grid.
    int i = 0, j = 0;
    bool up = false;
    friend bool operator==(const Mid&, const Mid&) = default;
};
struct MidHash {
    // The lowest bit tells the two midpoints kept at the same (i, j) apart.
    size_t operator()(const Mid& m) const { return std::hash<int64_t>()((int64_t(m.i) * 0x9E3779B1 + m.j) * 2 + m.up); }
};

/// The midpoints each midpoint is joined to (two on every closed border), and the order in
/// which midpoints first appeared, so that the loops come out the same every time.
struct MidGraph {
    struct Node {
        std::array<Mid, 2> links;
        int count = 0;
        bool used = false;
    };
    std::unordered_map<Mid, Node, MidHash> nodes;
    std::vector<Mid> order;

    // Links are stored both ways because the direction of the walk is not known yet.
    void link(const Mid& a, const Mid& b) {
        add(a, b);
        add(b, a);
    }

private:
    void add(const Mid& from, const Mid& to) {
        auto [it, fresh] = nodes.try_emplace(from);
        if (fresh) order.push_back(from);
        // A grid edge borders two cells and each gives its midpoint at most one link, so two
        // places are enough.
        if (it->second.count < 2) it->second.links[size_t(it->second.count++)] = to;
    }
};

// Cells run from -1 to the last row and column, and points off the grid count as unknown, so data
// that reaches the grid's edge still gets a closed border.
MidGraph marchingSquares(const std::vector<bool>& known, int nx, int ny) {
    const auto at = [&](int i, int j) {
        return i >= 0 && j >= 0 && i < nx && j < ny && known[size_t(j) * size_t(nx) + size_t(i)];
    };
    MidGraph g;
    for (int j = -1; j < ny; ++j)
        for (int i = -1; i < nx; ++i) {
            // Bits 1, 2, 4 and 8 stand for the corners (i, j), (i + 1, j), (i + 1, j + 1) and (i,
            // j + 1). With only the first two known the value is 3, and the border crosses from w
            // to e; its complement 12 gives the same line.
            const int corners =
                int(at(i, j)) | int(at(i + 1, j)) << 1 | int(at(i + 1, j + 1)) << 2 | int(at(i, j + 1)) << 3;
            // Neighbouring cells must name a shared edge alike: n of cell (i, j) equals s of cell
            // (i, j + 1), which is how separate links grow into a loop.
            const Mid s{i, j, false}, n{i, j + 1, false}, w{i, j, true}, e{i + 1, j, true};
            switch (corners) {
            case 1:
            case 14: g.link(w, s); break;
            case 2:
            case 13: g.link(s, e); break;
            case 4:
            case 11: g.link(e, n); break;
            case 8:
            case 7: g.link(n, w); break;
            case 3:
            case 12: g.link(w, e); break;
            case 6:
            case 9: g.link(s, n); break;
            // Diagonal corners stay apart, each cut off on its own.
            case 5: g.link(w, s), g.link(e, n); break;
            case 10: g.link(s, e), g.link(n, w); break;
            default: break;
            }
        }
    return g;
}

// Walks from midpoint to midpoint, taking the link that does not lead back, until it meets the
// start or a used one. The start is not repeated at the end, and the used marks keep a loop from
// being traced again from another of its points.
std::vector<Mid> chainFrom(MidGraph& g, const Mid& start) {
    std::vector<Mid> chain{start};
    g.nodes.at(start).used = true;
    std::optional<Mid> previous;
    Mid current = start;
    for (;;) {
        const auto& node = g.nodes.at(current);
        const Mid next = previous && node.links[0] == *previous ? node.links[1] : node.links[0];
        auto& nextNode = g.nodes.at(next);
        if (next == start || nextNode.used) break;
        nextNode.used = true;
        chain.push_back(next);
        previous = current;
        current = next;
    }
    return chain;
}

/// Which of the four kinds of grid edge joins two neighbouring points, and where it is kept.
enum EdgeKind { across, along, rising, falling };

} // namespace

// A mask that does not match the grid gives no loops rather than an error. Unknown holes inside
// the data yield loops of their own.
std::vector<std::vector<Vec2>> dataOutlines(const std::vector<bool>& known, int nx, int ny, Vec2 spacing, Vec2 origin) {
    if (nx < 1 || ny < 1 || known.size() != size_t(nx) * size_t(ny)) return {};
    MidGraph g = marchingSquares(known, nx, ny);
    std::vector<std::vector<Vec2>> loops;
    for (const Mid& start : g.order) {
        if (g.nodes.at(start).used) continue;
        const std::vector<Mid> chain = chainFrom(g, start);
        if (chain.size() < 4) continue;
        std::vector<Vec2> points;
        for (const Mid& m : chain)
            points.push_back(origin + Vec2{spacing.x * (m.i + (m.up ? 0 : 0.5)), spacing.y * (m.j + (m.up ? 0.5 : 0))});
        std::vector<Vec2> corners;
        for (size_t k = 0; k < points.size(); ++k) {
            const Vec2 q = points[(k + points.size() - 1) % points.size()], p = points[k],
                       n = points[(k + 1) % points.size()];
            // Cross product of the steps into and out of p, zero when both run the same way.
            if (std::fabs((n.y - p.y) * (p.x - q.x) - (n.x - p.x) * (p.y - q.y)) > straightRun) corners.push_back(p);
        }
        // The walk may run either way round, hence the absolute area. A 2 × 2 block of known
        // points covers 3.5 cells, its corners being cut off, and is dropped; a 3 × 2 block covers
        // 5.5 and stays.
        if (corners.size() >= 3 && std::fabs(TolvaKernel::signedArea(corners)) > leastLoopCells * spacing.x * spacing.y)
            loops.push_back(std::move(corners));
    }
    return loops;
}

ShapeRef solidWhereKnown(const std::vector<double>& heights, int nx, int ny, const std::vector<bool>& known,
                         const Plane& plane, Vec2 spacing, double base, Vec2 position) {
    const size_t points = size_t(std::max(nx, 0)) * size_t(std::max(ny, 0));
    if (heights.size() != points || known.size() != points) throw noData();
    // Grid point (0, 0), set so that the middle of the grid falls on the position.
    const Vec2 origin = position - Vec2{spacing.x * (nx - 1), spacing.y * (ny - 1)} / 2;
    const auto isKnown = [&](int i, int j) { return bool(known[size_t(j) * size_t(nx) + size_t(i)]); };

    // Top triangles by grid point, and how many of them use each grid edge.
    std::vector<std::array<uint32_t, 3>> top;
    std::array<std::vector<uint8_t>, 4> uses;
    for (auto& u : uses) u.assign(points, 0);
    // Gives the use counter of an edge, the same one for either order of its ends. With nx = 5,
    // points 7 and 12 share a column, 7 and 13 rise, and 8 and 12 fall, which is kept at 7.
    const auto edge = [&](uint32_t a, uint32_t b) -> uint8_t& {
        const uint32_t lo = std::min(a, b), hi = std::max(a, b);
        if (hi / uint32_t(nx) == lo / uint32_t(nx)) return uses[across][lo];
        const int64_t di = int64_t(hi % uint32_t(nx)) - int64_t(lo % uint32_t(nx));
        if (di == 0) return uses[along][lo];
        if (di == 1) return uses[rising][lo];
        return uses[falling][lo - 1]; // from (i + 1, j) to (i, j + 1), kept at (i, j)
    };
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const uint32_t p00 = uint32_t(j * nx + i), p10 = p00 + 1, p11 = p00 + uint32_t(nx) + 1,
                           p01 = p00 + uint32_t(nx);
            const bool k00 = isKnown(i, j), k10 = isKnown(i + 1, j), k11 = isKnown(i + 1, j + 1),
                       k01 = isKnown(i, j + 1);
            const int count = k00 + k10 + k11 + k01;
            if (count == 4) {
                top.push_back({p00, p10, p11});
                top.push_back({p00, p11, p01});
            } else if (count == 3) {
                std::array<uint32_t, 3> t{};
                size_t n = 0;
                // Going round the cell in the same order as above keeps the winding: without p10
                // the triangle is p00, p11, p01.
                for (auto [p, k] : {std::pair{p00, k00}, {p10, k10}, {p11, k11}, {p01, k01}})
                    if (k) t[n++] = p;
                top.push_back(t);
            }
        }
    if (top.empty()) throw noData();
    // All edges must be counted before the first wall is built, since a count of 1 marks the
    // border only once every triangle is in.
    for (const auto& t : top)
        for (size_t e = 0; e < 3; ++e) ++edge(t[e], t[(e + 1) % 3]);

    IsoSurface::Mesh mesh;
    std::vector<int64_t> topVertex(points, -1), bottomVertex(points, -1);
    // Creates a vertex on first use and returns the same index afterwards, so neighbouring
    // triangles share vertices and points outside the data add none.
    const auto vertex = [&](uint32_t p, bool upper) {
        int64_t& v = (upper ? topVertex : bottomVertex)[p];
        if (v < 0) {
            const int i = int(p % uint32_t(nx)), j = int(p / uint32_t(nx));
            const Vec3 ground = plane.point(origin + Vec2{spacing.x * i, spacing.y * j});
            const double h = std::isfinite(heights[p]) ? heights[p] : 0;
            v = int64_t(mesh.vertices.size());
            mesh.vertices.push_back(upper ? ground + plane.normal * (base + h) : ground);
        }
        return uint32_t(v);
    };
    const auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
        mesh.triangles.insert(mesh.triangles.end(), {a, b, c});
    };
    for (const auto& t : top) {
        triangle(vertex(t[0], true), vertex(t[1], true), vertex(t[2], true));
        // The bottom swaps two corners so that it faces away from the top.
        triangle(vertex(t[0], false), vertex(t[2], false), vertex(t[1], false));
        for (size_t e = 0; e < 3; ++e) {
            const uint32_t x = t[e], y = t[(e + 1) % 3];
            // An edge used twice lies inside the data; one used once gets a wall of two triangles,
            // wound to match the top and bottom.
            if (edge(x, y) != 1) continue;
            triangle(vertex(x, true), vertex(x, false), vertex(y, false));
            triangle(vertex(x, true), vertex(y, false), vertex(y, true));
        }
    }

    const auto pieces = IsoSurface::compacted(mesh);
    double largest = 0;
    for (const auto& piece : pieces) largest = std::max(largest, std::fabs(piece.volume));
    std::vector<ShapeRef> solids;
    // Volumes are compared without sign: if the largest piece has 500, pieces under 5 are dropped.
    for (const auto& piece : pieces)
        if (piece.mesh.triangles.size() >= leastPieceIndices && std::fabs(piece.volume) >= leastPieceShare * largest)
            solids.push_back(TolvaKernel::Kernel::solid(piece.mesh.vertices, piece.mesh.triangles));
    if (solids.empty()) throw noData();
    return solids.size() == 1 ? solids.front() : TolvaKernel::Kernel::compound(solids);
}

} // namespace TolvaCore::MapBodies
