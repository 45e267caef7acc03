/*
 * Separates touching sheets of a body's surface by copying points, none of which move. It lists
 * the triangles at each edge, pairs those round crowded edges, then walks the triangles round each
 * vertex from edge to edge, where a paired edge leads only to its mate. Each group found after the
 * first gets its own copy of the point. Triangles keep their number and order; only their vertex
 * numbers change.
 */
#include "kernel/core/NonManifold.h"

#include "kernel/core/EdgeMapInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace TolvaKernel {
namespace {

constexpr std::uint32_t noPoint = 0xFFFFFFFFu;

} // namespace

void separateNonManifold(Body& body) {
    auto& points = body.points;
    auto& tris = body.tris;
    const std::size_t n = body.triangleCount();
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> edgeTriangles;
    // A closed mesh has three edges for every two triangles, so this avoids rehashing.
    edgeTriangles.reserve(n * 2);
    std::vector<std::uint64_t> edgeOrder;
    bool crowded = false;
    for (std::size_t t = 0; t < n; ++t)
        for (int i = 0; i < 3; ++i) {
            const std::uint64_t key = undirectedEdgeKey(tris[3 * t + i], tris[3 * t + (i + 1) % 3]);
            auto [it, inserted] = edgeTriangles.try_emplace(key);
            if (inserted) edgeOrder.push_back(key);
            it->second.push_back(std::uint32_t(t));
            crowded = crowded || it->second.size() > 2;
        }
    if (!crowded) return;

    // Pair the sheets round every crowded edge with an even number of triangles: a backward
    // triangle followed (by angle) by a forward one bound one wedge of material.
    std::unordered_map<std::uint64_t, std::unordered_map<std::uint32_t, std::uint32_t>> partners;
    for (std::uint64_t key : edgeOrder) {
        const auto& list = edgeTriangles[key];
        // Other edges get no partners, and the walk below crosses them to all their triangles.
        if (list.size() < 4 || list.size() % 2 != 0) continue;
        const std::uint32_t ia = std::uint32_t(key >> 32), ib = std::uint32_t(key & 0xFFFFFFFFu);
        const Vec3 a = points[ia];
        const Vec3 d = normalize(points[ib] - a);
        // An axis well away from d, so that the cross product cannot vanish: an edge along x takes
        // y.
        const Vec3 r = std::fabs(d.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        const Vec3 u = normalize(cross(d, r));
        struct Entry {
            std::uint32_t triangle;
            double angle;
            bool backward;
        };
        std::vector<Entry> entries;
        for (std::uint32_t t : list) {
            std::uint32_t c = noPoint;
            for (int i = 0; i < 3; ++i)
                if (tris[3 * t + i] != ia && tris[3 * t + i] != ib) {
                    c = tris[3 * t + i];
                    break;
                }
            if (c == noPoint) continue;
            Vec3 w = points[c] - a;
            // Leaves the part of w square to the edge, whose direction gives the sheet's angle
            // round it.
            w -= d * dot(w, d);
            // A third point on the edge's own line has no angle. Its triangle is left out, which
            // makes the table too small to be used.
            if (!(length(w) > 0)) continue;
            w = normalize(w);
            const Vec3 normal =
                cross(points[tris[3 * t + 1]] - points[tris[3 * t]], points[tris[3 * t + 2]] - points[tris[3 * t]]);
            // Backward means that the triangle runs from ib to ia. Its normal then points to
            // smaller angles, so the material lies at larger ones.
            entries.push_back({t, std::atan2(dot(d, cross(u, w)), dot(u, w)), dot(normal, cross(d, w)) < 0});
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& x, const Entry& y) { return x.angle < y.angle; });
        std::unordered_map<std::uint32_t, std::uint32_t> table;
        const std::size_t count = entries.size();
        for (std::size_t k = 1; k <= count; ++k) {
            const Entry& first = entries[k - 1];
            // Wraps from the last entry to the first. Two cubes touching along an edge may have
            // sheets at -90 (forward), 0 (backward), 90 (forward) and 180 (backward) degrees: 0
            // pairs with 90, and 180 with -90.
            const Entry& second = entries[k % count];
            if (first.backward && !second.backward) {
                table[first.triangle] = second.triangle;
                table[second.triangle] = first.triangle;
            }
        }
        // Kept only when every triangle has a mate, since the walk looks each one up with at(),
        // which throws for a missing one.
        if (table.size() == list.size()) partners[key] = std::move(table);
    }

    // Split every vertex whose triangles fall into several fans.
    std::vector<std::vector<std::uint32_t>> vertexTriangles(points.size());
    for (std::size_t t = 0; t < n; ++t)
        for (int i = 0; i < 3; ++i) vertexTriangles[tris[3 * t + i]].push_back(std::uint32_t(t));
    // The walk needs the old vertex numbers, which the keys of edgeTriangles and partners are made
    // of, while tris is rewritten vertex by vertex.
    const std::vector<std::uint32_t> original = tris;
    // Fixed before copies are added: they need no visit, and vertexTriangles has no entry for
    // them.
    const std::size_t pointCount = points.size();
    for (std::uint32_t o = 0; o < pointCount; ++o) {
        auto& around = vertexTriangles[o];
        // A triangle naming the vertex twice was listed twice in a row, so removing neighbouring
        // duplicates is enough.
        around.erase(std::unique(around.begin(), around.end()), around.end());
        if (around.size() < 2) continue;
        std::unordered_map<std::uint32_t, int> fan;
        int fans = 0;
        for (std::uint32_t start : around) {
            if (fan.count(start)) continue;
            const int number = fans++;
            std::vector<std::uint32_t> stack{start};
            fan[start] = number;
            while (!stack.empty()) {
                const std::uint32_t t = stack.back();
                stack.pop_back();
                for (int i = 0; i < 3; ++i) {
                    const std::uint32_t p = original[3 * t + i], q = original[3 * t + (i + 1) % 3];
                    // Only edges that meet at o link triangles of its fan; the side opposite o is
                    // skipped.
                    if (p != o && q != o) continue;
                    const std::uint64_t key = undirectedEdgeKey(p, q);
                    const auto paired = partners.find(key);
                    if (paired != partners.end()) {
                        const std::uint32_t mate = paired->second.at(t);
                        if (fan.try_emplace(mate, number).second) stack.push_back(mate);
                        continue;
                    }
                    for (std::uint32_t other : edgeTriangles[key])
                        if (other != t && fan.try_emplace(other, number).second) stack.push_back(other);
                }
            }
        }
        if (fans < 2) continue;
        // Fan 0 keeps the point itself, so three fans add two points.
        std::vector<std::uint32_t> copies(std::size_t(fans), o);
        for (int f = 1; f < fans; ++f) {
            copies[std::size_t(f)] = std::uint32_t(points.size());
            points.push_back(points[o]);
        }
        for (std::uint32_t t : around) {
            const int f = fan[t];
            if (f == 0) continue;
            for (int i = 0; i < 3; ++i)
                if (original[3 * t + i] == o) tris[3 * t + i] = copies[std::size_t(f)];
        }
    }
}

} // namespace TolvaKernel
