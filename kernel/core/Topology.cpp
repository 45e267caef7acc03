/*
 * Reads a body's triangles and derives three things: whether the mesh is manifold, its connected
 * components, and the polylines along which different faces meet or a face ends. One pass over the
 * triangle edges, grouped by undirected edge, fills the shared working data: joined triangle sets,
 * open flags, directed border pieces and the number of pieces at each point. Components are read
 * from the sets and flags afterwards, so that pass must be finished first. The border pieces are
 * then sorted by face pair and chained pair by pair into polylines.
 */
#include "kernel/core/Shape.h"

#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/core/EdgeMapInternal.h"
#include "kernel/core/Parallel.h"

#include <algorithm>
#include <limits>

namespace TolvaKernel {
namespace {

// The largest int, so an open border sorts after the borders its face shares with other faces.
constexpr int noFace = std::numeric_limits<int>::max();
constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

// One border edge, directed from u to v the way the lower face's triangle runs along it.
struct Half {
    std::uint32_t u, v;
    int first, second; // lower face, higher face (noFace when alone)
};

struct Chain {
    std::vector<std::uint32_t> vertices;
    int first, second;
    bool closed;
};

} // namespace

Topology Topology::make(const Body& body) {
    Topology topo;
    if (body.tris.size() < 3) return topo;
    const std::size_t triCount = body.tris.size() / 3;
    // Without exactly one face number per triangle, all triangles count as face 0, and only open
    // borders can become edges.
    const bool faceNumbers = body.triFace.size() == triCount;
    const auto faceOf = [&](std::size_t t) { return faceNumbers ? int(body.triFace[t]) : 0; };

    // Every triangle edge with its undirected group; groups listed by counting sort.
    const std::size_t entryCount = triCount * 3;
    std::uint32_t groupCount = 0;
    // Entry e is the edge leaving corner e % 3 of triangle e / 3. Entry 7 runs from tris[7] to
    // tris[8]; entry 8 wraps round to tris[6].
    const std::vector<std::uint32_t> entryGroup = edgeGroupsOf(body, groupCount);
    checkCancelled();
    std::vector<std::uint32_t> groupStart(std::size_t(groupCount) + 1, 0);
    // Counting one place higher makes the running sum leave each group's first slot: sizes 2, 1, 2
    // become 0, 2, 3, 5.
    for (std::uint32_t g : entryGroup) ++groupStart[g + 1];
    for (std::uint32_t g = 0; g < groupCount; ++g) groupStart[g + 1] += groupStart[g];
    std::vector<std::uint32_t> groupEntries(entryCount);
    {
        // A moving copy, because groupStart is still needed to find the groups. Ascending e keeps
        // each group in triangle order.
        std::vector<std::uint32_t> next(groupStart.begin(), groupStart.end() - 1);
        for (std::size_t e = 0; e < entryCount; ++e) groupEntries[next[entryGroup[e]]++] = std::uint32_t(e);
    }
    const auto from = [&](std::uint32_t e) { return body.tris[e]; };

    SmallestRootSets<std::uint32_t> sets(triCount);
    std::vector<char> open(triCount, 0);
    std::vector<Half> halves;
    std::vector<std::uint32_t> degree(body.points.size(), 0);
    CancellationPoll poll;
    for (std::uint32_t g = 0; g < groupCount; ++g) {
        poll();
        const std::uint32_t* list = &groupEntries[groupStart[g]];
        const std::uint32_t k = groupStart[g + 1] - groupStart[g];
        // Two triangles running along an edge in the same direction break manifoldness.
        for (std::uint32_t i = 0; i < k && topo.manifold; ++i)
            for (std::uint32_t j = i + 1; j < k; ++j)
                if (from(list[i]) == from(list[j])) {
                    topo.manifold = false;
                    // Leaves only the inner loop; the outer one stops on the manifold flag, which
                    // also skips this test for later groups.
                    break;
                }
        // A component counts as closed only if each of its edges has exactly two triangles, so any
        // other count marks the triangles here.
        if (k != 2) {
            if (k >= 3) topo.manifold = false;
            for (std::uint32_t i = 0; i < k; ++i) open[list[i] / 3] = 1;
        }
        for (std::uint32_t i = 1; i < k; ++i) sets.unite(list[0] / 3, list[i] / 3);

        std::uint32_t a = from(list[0]), b = body.tris[list[0] - list[0] % 3 + (list[0] % 3 + 1) % 3];
        if (k == 1) {
            halves.push_back({a, b, faceOf(list[0] / 3), noFace});
        } else if (k == 2) {
            const int f0 = faceOf(list[0] / 3), f1 = faceOf(list[1] / 3);
            // An edge inside one face is no border, and skipping it here also keeps it out of the
            // degree count.
            if (f0 == f1) continue;
            const std::uint32_t chosen = f0 < f1 ? list[0] : list[1];
            const std::uint32_t lo = std::min(a, b), hi = std::max(a, b);
            const bool forward = from(chosen) == lo;
            // If the triangle of face 2 runs 9 to 4 and the other face is 5, lo is 4 and forward
            // is false, giving u 9, v 4, faces 2 and 5.
            halves.push_back({forward ? lo : hi, forward ? hi : lo, std::min(f0, f1), std::max(f0, f1)});
        } else {
            continue;
        }
        // Degrees count pieces of all face pairs together, so a corner where three borders meet
        // has degree 3 and ends each chain there.
        ++degree[halves.back().u];
        ++degree[halves.back().v];
    }

    checkCancelled();
    // Components in order of their lowest triangle.
    std::vector<std::int64_t> componentOfRoot(triCount, -1);
    for (std::size_t t = 0; t < triCount; ++t) {
        poll();
        const std::uint32_t r = sets.find(std::uint32_t(t));
        if (componentOfRoot[r] < 0) {
            componentOfRoot[r] = std::int64_t(topo.components.size());
            topo.components.emplace_back();
        }
        topo.components[componentOfRoot[r]].push_back(int(t));
    }
    for (const auto& c : topo.components) {
        bool closed = true;
        for (int t : c)
            if (open[t]) closed = false;
        topo.componentClosed.push_back(closed);
        topo.componentVolume.push_back(body.signedVolume(c));
    }

    checkCancelled();
    // Halves of one face pair chained into polylines.
    std::stable_sort(halves.begin(), halves.end(), [](const Half& x, const Half& y) {
        return std::tie(x.first, x.second) < std::tie(y.first, y.second);
    });
    // Sized by points once and shared by all face pairs; each round must leave head empty and
    // inCount zero for the next.
    std::vector<std::uint32_t> head(body.points.size(), none), inCount(body.points.size(), 0);
    std::vector<std::uint32_t> nextHalf(halves.size(), none);
    std::vector<Chain> chains;
    for (std::size_t begin = 0; begin < halves.size();) {
        std::size_t end = begin;
        while (end < halves.size() && halves[end].first == halves[begin].first &&
               halves[end].second == halves[begin].second)
            ++end;
        // Successor lists in the order the halves were added (pushed in reverse).
        std::vector<std::uint32_t> vertices;
        // Pushing to the front in reverse leaves the earliest half at the head. A start point is
        // recorded once, when its list is still empty.
        for (std::size_t h = end; h-- > begin;) {
            const Half& half = halves[h];
            if (head[half.u] == none) vertices.push_back(half.u);
            nextHalf[h] = head[half.u];
            head[half.u] = std::uint32_t(h);
            ++inCount[half.v];
        }
        std::sort(vertices.begin(), vertices.end());
        const int f0 = halves[begin].first, f1 = halves[begin].second;
        // Takes halves off the lists while walking from start, whose list must not be empty. It
        // stops back at start, at a dead end, or where the degree is not 2.
        const auto trace = [&](std::uint32_t start, bool fromStart) {
            Chain chain{{start}, f0, f1, false};
            std::uint32_t a = start;
            while (true) {
                const std::uint32_t h = head[a];
                head[a] = nextHalf[h]; // taken halves form a prefix of each list
                const std::uint32_t c = halves[h].v;
                chain.vertices.push_back(c);
                if (c == start || head[c] == none || degree[c] != 2) break;
                a = c;
            }
            // Only walks of the second pass can be closed. A closed chain repeats its first point
            // at the end, as in 3, 7, 9, 3.
            chain.closed = !fromStart && chain.vertices.front() == chain.vertices.back();
            chains.push_back(std::move(chain));
        };
        for (std::uint32_t v : vertices) {
            // Lines must begin at their ends or at junctions; starting at a point passed through
            // would cut a line in two.
            if (inCount[v] > 0 && degree[v] == 2) continue;
            while (head[v] != none) trace(v, true);
        }
        // What remains is plain loops without a junction, each begun at its lowest point index.
        for (std::uint32_t v : vertices)
            while (head[v] != none) trace(v, false);
        // Clears only the points this pair touched, which costs less than refilling the whole
        // array per pair.
        for (std::size_t h = begin; h < end; ++h) inCount[halves[h].v] = 0;
        begin = end;
    }

    // Within a face pair, chains are ordered by the position of their first point instead of its
    // index.
    std::stable_sort(chains.begin(), chains.end(), [&](const Chain& x, const Chain& y) {
        if (x.first != y.first) return x.first < y.first;
        if (x.second != y.second) return x.second < y.second;
        const Vec3 &p = body.points[x.vertices[0]], &q = body.points[y.vertices[0]];
        return std::tie(p.x, p.y, p.z) < std::tie(q.x, q.y, q.z);
    });
    topo.edges.reserve(chains.size());
    for (const Chain& c : chains) {
        TopoEdge e;
        e.points.reserve(c.vertices.size());
        for (std::uint32_t v : c.vertices) e.points.push_back(body.points[v]);
        e.faces = {c.first, c.second == noFace ? std::nullopt : std::optional<int>(c.second)};
        e.closed = c.closed;
        topo.edges.push_back(std::move(e));
    }
    return topo;
}

} // namespace TolvaKernel
