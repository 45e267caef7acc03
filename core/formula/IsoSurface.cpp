/*
 * Turns a sampled field into a triangle mesh of its zero level, and splits a mesh into connected
 * pieces. The first part cuts each grid cube into six tetrahedra and places one shared vertex on
 * every tetrahedron edge whose ends lie on different sides of zero. The second part relies on that
 * sharing: triangles belong together only when they use the same vertex indices, not merely equal
 * positions.
 */
#include "core/formula/IsoSurface.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace TolvaCore::IsoSurface {

using TolvaKernel::Vec3;

namespace {

// Edge vertices keep away from the grid points so no triangle collapses onto one.
constexpr double edgeMargin = 0.001;

// Corner numbers are bits: 1 steps along x, 2 along y, 4 along z. All six tetrahedra share the
// diagonal from 0 to 7, and opposite cube faces are cut along matching diagonals (0-6 and 1-7
// across x), so neighbouring cubes meet without cracks.
constexpr std::array<std::array<int, 4>, 6> tetrahedra{
    {{0, 1, 3, 7}, {0, 3, 2, 7}, {0, 2, 6, 7}, {0, 6, 4, 7}, {0, 4, 5, 7}, {0, 5, 1, 7}}};

// A NaN sample counts as outside, like 0 and above.
bool inside(double s) { return s < 0; }

} // namespace

Mesh mesh(const std::vector<double>& samples, const std::array<int, 3>& counts, const Vec3& origin, const Vec3& step) {
    Mesh out;
    const int64_t nx = counts[0], ny = counts[1], nz = counts[2];
    // An axis with fewer than two points has no cubes, so the mesh stays empty.
    if (nx < 2 || ny < 2 || nz < 2) return out;
    const uint64_t n = uint64_t(nx * ny * nz);
    std::unordered_map<uint64_t, uint32_t> edgeVertex;
    // Undoes the index i + nx * (j + ny * k). With nx = 4 and ny = 3, point 17 gives i = 1, j = 1,
    // k = 1.
    const auto position = [&](int64_t g) {
        const int64_t i = g % nx, j = g / nx % ny, k = g / (nx * ny);
        return origin + Vec3{double(i) * step.x, double(j) * step.y, double(k) * step.z};
    };
    const auto vertexOn = [&](int64_t a, int64_t b) {
        // The smaller index comes first, so an edge has one key whichever tetrahedron asks. Keys
        // cannot collide while n * n fits in 64 bits.
        const uint64_t key = uint64_t(std::min(a, b)) * n + uint64_t(std::max(a, b));
        const auto [it, added] = edgeVertex.try_emplace(key, uint32_t(out.vertices.size()));
        if (added) {
            const double sa = samples[size_t(a)], sb = samples[size_t(b)];
            // Callers pass the inside point as a, so sa is below 0 and the divisor is not zero for
            // an sb of 0 or more. Samples -1 and 3 give t = 0.25; an sb of exactly 0 gives 1,
            // which is pulled back to 0.999.
            const double t = std::clamp(sa / (sa - sb), edgeMargin, 1 - edgeMargin);
            const Vec3 pa = position(a);
            out.vertices.push_back(pa + (position(b) - pa) * t);
        }
        return it->second;
    };
    for (int64_t k = 0; k + 1 < nz; ++k)
        for (int64_t j = 0; j + 1 < ny; ++j)
            for (int64_t i = 0; i + 1 < nx; ++i) {
                std::array<int64_t, 8> corner;
                bool anyIn = false, anyOut = false;
                for (int c = 0; c < 8; ++c) {
                    corner[c] = (i + (c & 1)) + nx * ((j + (c >> 1 & 1)) + ny * (k + (c >> 2 & 1)));
                    (inside(samples[size_t(corner[c])]) ? anyIn : anyOut) = true;
                }
                // A cube wholly on one side has no crossing edge, which spares most of the work in
                // a large grid.
                if (!anyIn || !anyOut) continue;
                for (const auto& tet : tetrahedra) {
                    int64_t in[4], outside[4];
                    int nIn = 0, nOut = 0;
                    for (int c : tet) {
                        const int64_t g = corner[c];
                        if (inside(samples[size_t(g)]))
                            in[nIn++] = g;
                        else
                            outside[nOut++] = g;
                    }
                    if (nIn == 0 || nOut == 0) continue;
                    std::array<uint32_t, 4> poly;
                    int count = 3;
                    if (nIn == 1)
                        poly = {vertexOn(in[0], outside[0]), vertexOn(in[0], outside[1]), vertexOn(in[0], outside[2]),
                                0};
                    else if (nIn == 3)
                        poly = {vertexOn(in[0], outside[0]), vertexOn(in[1], outside[0]), vertexOn(in[2], outside[0]),
                                0};
                    else {
                        // Neighbours in this order share a tetrahedron corner, so the four points
                        // go round the quad. Swapping the last two would make it cross itself.
                        poly = {vertexOn(in[0], outside[0]), vertexOn(in[0], outside[1]), vertexOn(in[1], outside[1]),
                                vertexOn(in[1], outside[0])};
                        count = 4;
                    }
                    // The centroids of the inside and outside corners give a direction that points
                    // out of the body; the sums rely on both vectors starting at zero.
                    Vec3 cin, cout;
                    for (int a = 0; a < nIn; ++a) cin = cin + position(in[a]) / double(nIn);
                    for (int b = 0; b < nOut; ++b) cout = cout + position(outside[b]) / double(nOut);
                    // These references hold because no vertex is added after this point; emit
                    // grows only the triangle list.
                    const Vec3 &p0 = out.vertices[poly[0]], &p1 = out.vertices[poly[1]], &p2 = out.vertices[poly[2]];
                    // A normal facing the inside corners means the winding is backwards. Only the
                    // first count entries are reversed, which keeps the filler 0 of a triangle out
                    // of use.
                    if (dot(cross(p1 - p0, p2 - p0), cout - cin) < 0) std::reverse(poly.begin(), poly.begin() + count);
                    const auto emit = [&](uint32_t a, uint32_t b, uint32_t c) {
                        if (a == b || b == c || a == c) return;
                        out.triangles.insert(out.triangles.end(), {a, b, c});
                    };
                    emit(poly[0], poly[1], poly[2]);
                    if (count == 4) emit(poly[0], poly[2], poly[3]);
                }
            }
    return out;
}

// Joins the vertices of each triangle in a union-find forest, then gives each tree its own piece
// and renumbers its vertices in their old order.
std::vector<Piece> compacted(const Mesh& mesh) {
    const size_t n = mesh.vertices.size();
    std::vector<uint32_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0u);
    const auto root = [&](uint32_t v) {
        while (parent[v] != v) {
            // Pointing each visited vertex at its grandparent shortens the path for later lookups.
            parent[v] = parent[parent[v]];
            v = parent[v];
        }
        return v;
    };
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const uint32_t a = mesh.triangles[t];
        parent[root(mesh.triangles[t + 1])] = root(a);
        parent[root(mesh.triangles[t + 2])] = root(a);
    }
    constexpr uint32_t none = UINT32_MAX;
    std::vector<uint32_t> pieceOfRoot(n, none), pieceOf(n), local(n);
    std::vector<Piece> pieces;
    for (uint32_t v = 0; v < n; ++v) {
        const uint32_t r = root(v);
        if (pieceOfRoot[r] == none) {
            pieceOfRoot[r] = uint32_t(pieces.size());
            pieces.emplace_back();
        }
        // Taken only after emplace_back, which may move the pieces in memory.
        Piece& piece = pieces[pieceOfRoot[r]];
        pieceOf[v] = pieceOfRoot[r];
        local[v] = uint32_t(piece.mesh.vertices.size());
        piece.mesh.vertices.push_back(mesh.vertices[v]);
    }
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const uint32_t a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
        // All three corners were joined above, so the piece of a is also that of b and c.
        Piece& piece = pieces[pieceOf[a]];
        piece.mesh.triangles.insert(piece.mesh.triangles.end(), {local[a], local[b], local[c]});
        // Adds the signed volume of the tetrahedron from the origin to this triangle. Over a
        // closed surface wound outward the sum is the enclosed volume; the wall of a hollow inside
        // a body comes out negative.
        piece.volume += dot(mesh.vertices[a], cross(mesh.vertices[b], mesh.vertices[c])) / 6;
    }
    // A vertex no triangle uses has become a piece of its own, and goes here.
    std::erase_if(pieces, [](const Piece& p) { return p.mesh.triangles.empty(); });
    // Comparing absolute values ranks hollows by size too, and the stable sort keeps equal pieces
    // in the order of their first vertex.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& p, const Piece& q) { return std::fabs(p.volume) > std::fabs(q.volume); });
    return pieces;
}

} // namespace TolvaCore::IsoSurface
