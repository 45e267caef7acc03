// Clean-up of boolean results: points a rounding apart merged (closing the slivers between them),
// caps (a vertex lying on the opposite edge) removed by edge flips, unused points dropped. Every
// step keeps the mesh closed and index-manifold, and moves no vertex by more than the rounding
// tolerance. Also the checks of a result for layers, walls and crossing triangles.
#include "kernel/geo/engine/CleanupInternal.h"

#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/core/EdgeMapInternal.h"
#include "kernel/core/Parallel.h"
#include "kernel/geo/engine/Bvh.h"
#include "kernel/geo/engine/PairTableInternal.h"
#include "kernel/geo/engine/EngineInternal.h"
#include "kernel/geo/engine/LoopTriangulation.h"
#include "kernel/geo/engine/MeshBoolean.h"
#include "kernel/geo/engine/Predicates.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <deque>
#include <iterator>
#include <limits>
#include <optional>
#include <ranges>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace TolvaKernel::geo {

void removeDead(TaggedMesh& m, const std::vector<bool>& dead, std::vector<uint32_t>* slots) {
    if (!spreadOverThreads(m.tris.size())) {
        size_t k = 0;
        for (size_t t = 0; t < m.tris.size(); ++t) {
            if (dead[t]) continue;
            m.tris[k] = m.tris[t], m.origin[k] = m.origin[t], m.faceIDs[k] = m.faceIDs[t];
            if (slots) (*slots)[k] = (*slots)[t];
            ++k;
        }
        m.tris.resize(k), m.origin.resize(k), m.faceIDs.resize(k);
        if (slots) slots->resize(k);
        return;
    }
    // On a large mesh, each range of triangles counts those it keeps and copies them on a thread
    // into fresh lists, after those of the ranges before it.
    const size_t ranges = (m.tris.size() + triangleRange - 1) / triangleRange;
    std::vector<size_t> before(ranges + 1, 0);
    parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
        size_t kept = 0;
        for (size_t t = begin; t < end; ++t) kept += !dead[t];
        before[begin / triangleRange + 1] = kept;
    });
    for (size_t r = 0; r < ranges; ++r) before[r + 1] += before[r];
    std::vector<std::array<uint32_t, 3>> tris(before[ranges]);
    std::vector<uint32_t> origin(before[ranges]), faceIDs(before[ranges]), slotsKept(slots ? before[ranges] : 0);
    parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
        for (size_t t = begin, k = before[begin / triangleRange]; t < end; ++t) {
            if (dead[t]) continue;
            tris[k] = m.tris[t], origin[k] = m.origin[t], faceIDs[k] = m.faceIDs[t];
            if (slots) slotsKept[k] = (*slots)[t];
            ++k;
        }
    });
    m.tris.swap(tris), m.origin.swap(origin), m.faceIDs.swap(faceIDs);
    if (slots) slots->swap(slotsKept);
}

// Drops the points no triangle uses; `active` follows the renumbering.
void removeUnusedPoints(TaggedMesh& m, std::vector<bool>& active) {
    // Points are numbered in the order the triangles first use them: in one pass that renumbers
    // the triangles, or where spread over threads (see spreadOverThreads), in passes over ranges of
    // triangles on threads: each point's first corner (the smallest corner number any range
    // offers), then each range numbers the points whose first corner it holds, counting from
    // zero, then the triangles take the numbers, offset by the points of the ranges before.
    std::vector<uint32_t> map(m.points.size(), UINT32_MAX), order;
    if (!spreadOverThreads(m.tris.size())) {
        order.reserve(m.points.size());
        for (auto& t : m.tris)
            for (uint32_t& v : t) {
                if (map[v] == UINT32_MAX) map[v] = uint32_t(order.size()), order.push_back(v);
                v = map[v];
            }
    } else {
        const size_t ranges = (m.tris.size() + triangleRange - 1) / triangleRange;
        std::vector<uint32_t> first(m.points.size(), UINT32_MAX), before(ranges + 1, 0);
        parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
            for (size_t t = begin; t < end; ++t)
                for (uint32_t k = 0; k < 3; ++k) {
                    const auto c = uint32_t(3 * t + k);
                    std::atomic_ref<uint32_t> at(first[m.tris[t][k]]);
                    for (uint32_t seen = at.load(std::memory_order_relaxed);
                         c < seen && !at.compare_exchange_weak(seen, c, std::memory_order_relaxed);) {}
                }
        });
        parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
            uint32_t count = 0;
            for (size_t t = begin; t < end; ++t)
                for (uint32_t k = 0; k < 3; ++k)
                    if (const uint32_t v = m.tris[t][k]; first[v] == 3 * t + k) map[v] = count++;
            before[begin / triangleRange + 1] = count;
        });
        for (size_t r = 0; r < ranges; ++r) before[r + 1] += before[r];
        order.resize(before[ranges]);
        parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
            for (size_t t = begin; t < end; ++t)
                for (uint32_t k = 0; k < 3; ++k) {
                    const uint32_t v = m.tris[t][k], number = map[v] + before[first[v] / 3 / triangleRange];
                    if (first[v] == 3 * t + k) order[number] = v;
                    m.tris[t][k] = number;
                }
        });
    }
    // The points and their marks copied in ranges on threads (ranges of a multiple of 64 marks, so
    // that no two threads write one word of them).
    std::vector<Vec3> pts(order.size());
    std::vector<bool> kept(order.size());
    static_assert(triangleRange % 64 == 0);
    parallelChunks(order.size(), triangleRange, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) pts[i] = m.points[order[i]], kept[i] = active[order[i]];
    });
    m.points.swap(pts);
    active.swap(kept);
}

// The tolerance of "in one plane" for layers: far above rounding, far below any real feature.
double layerTolerance(const TaggedMesh& m) {
    const Box all = boxOf(m);
    return all.empty() ? 0 : tolerance::cleanupDistance * length(all.hi - all.lo);
}

namespace {

// The length of a triangle's longest side.
double longestSide(const TaggedMesh& m, const std::array<uint32_t, 3>& t) {
    double longest = 0;
    for (int k = 0; k < 3; ++k) longest = std::max(longest, length(m.points[t[(k + 1) % 3]] - m.points[t[k]]));
    return longest;
}

// The triangles around each point, in the order of the triangles, as a step finds them before
// it edits anything (it tells the triangles it removes by its own marks). A step that moves
// triangles onto other points gives those points their new lists (`reset`): the lists of the
// others may still hold triangles the step removed, never miss one it kept.
class Adjacency {
public:
    explicit Adjacency(const TaggedMesh& m) {
        start_.assign(m.points.size() + 1, 0);
        for (const auto& t : m.tris)
            for (uint32_t v : t) ++start_[v + 1];
        for (size_t i = 0; i + 1 < start_.size(); ++i) start_[i + 1] += start_[i];
        tris_.resize(start_.back());
        std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
        for (uint32_t t = 0; t < m.tris.size(); ++t)
            for (uint32_t v : m.tris[t]) tris_[fill[v]++] = t;
    }
    // The triangles at v, sorted; none for a point made after the adjacency.
    std::span<const uint32_t> of(uint32_t v) const {
        if (v < resetAt_.size() && resetAt_[v] != UINT32_MAX) return reset_[resetAt_[v]];
        if (v + 1 >= start_.size()) return {};
        return {tris_.data() + start_[v], tris_.data() + start_[v + 1]};
    }
    // Makes room for a reset list at every point of the mesh, so that threads may reset points
    // apart (each its own), before any point is reset.
    void roomForEveryPoint() {
        resetAt_.assign(start_.size() - 1, UINT32_MAX);
        reset_.resize(resetAt_.size());
        apart_ = true;
    }
    void reset(uint32_t v, std::vector<uint32_t> sorted) {
        if (apart_ && v < reset_.size()) {
            reset_[v] = std::move(sorted), resetAt_[v] = v;
            return;
        }
        if (v >= resetAt_.size()) resetAt_.resize(size_t(v) + 1, UINT32_MAX);
        if (resetAt_[v] == UINT32_MAX) resetAt_[v] = uint32_t(reset_.size()), reset_.emplace_back();
        reset_[resetAt_[v]] = std::move(sorted);
    }
    // Adds a triangle numbered after all of a reset point's.
    void append(uint32_t v, uint32_t t) { reset_[resetAt_[v]].push_back(t); }

private:
    std::vector<uint32_t> start_, tris_;
    std::vector<uint32_t> resetAt_;            // per point, its place in reset_ or none
    std::vector<std::vector<uint32_t>> reset_; // lists given by `reset`
    bool apart_ = false;                       // reset_ holds a list for every point, at its number
};

// The triangles at the given points, in order, found in ranges on threads.
std::vector<uint32_t> trianglesAt(const TaggedMesh& m, const std::vector<bool>& points) {
    return gatheredOverTriangles<uint32_t>(m, [&](uint32_t t, std::vector<uint32_t>& out) {
        if (points[m.tris[t][0]] || points[m.tris[t][1]] || points[m.tris[t][2]]) out.push_back(t);
    });
}

// Marks the points of the given triangles.
void markPoints(const TaggedMesh& m, const std::vector<uint32_t>& tris, std::vector<bool>& points) {
    for (uint32_t t : tris) points[m.tris[t][0]] = points[m.tris[t][1]] = points[m.tris[t][2]] = true;
}

// The given points and every point of a triangle at one of them.
std::vector<bool> withNeighbours(const TaggedMesh& m, const std::vector<bool>& points) {
    std::vector<bool> near = points;
    markPoints(m, trianglesAt(m, points), near);
    return near;
}

// The points the clean-up looks at (`active`) and those the latest step and the latest pass
// changed (`changed`, `inPass`): a step marks the points of every triangle it edits as all three,
// so that the later steps look there too. Also the points whose collapse was decided against with
// nothing around them changed since (`kept`, see collapseFlatVertices), and those marked since the
// latest collapse pass (`sinceCollapse`).
struct Marks {
    std::vector<bool> active, changed, inPass;
    std::vector<uint8_t> kept, sinceCollapse;
    bool operator[](uint32_t v) const { return active[v]; }
    void mark(uint32_t v) { active[v] = changed[v] = inPass[v] = true, sinceCollapse[v] = 1; }
    // A point added by a step, changed by it.
    void add() {
        active.push_back(true), changed.push_back(true), inPass.push_back(true);
        kept.push_back(0), sinceCollapse.push_back(1);
    }
    void resize(size_t n) {
        active.resize(n), changed.resize(n), inPass.resize(n);
        kept.resize(n, 0), sinceCollapse.resize(n, 1);
    }
};

// Whether two triangles facing opposite ways lie exactly in one plane and overlap with area: a
// wall of no thickness.
bool wallInPlane(const TaggedMesh& m, const std::array<uint32_t, 3>& t, const std::array<uint32_t, 3>& u) {
    const Vec3 &a = m.points[t[0]], &b = m.points[t[1]], &c = m.points[t[2]];
    if (dot(normal(m, t), normal(m, u)) >= 0) return false;
    // A point plainly off t's plane answers before the exact signs of points nearly in it.
    for (uint32_t v : u)
        if (det3ClearlyNonzero(a, b, a, c, a, m.points[v])) return false;
    for (uint32_t v : u)
        if (det3(a, b, a, c, a, m.points[v]) != 0) return false;
    const std::pair<int, int> axes = projectionAxes(normal(m, t)); // captured below: no binding
    const int i = axes.first, j = axes.second;
    // Apart when a side of one has the other wholly on or beyond its line.
    auto separated = [&](const std::array<uint32_t, 3>& p, const std::array<uint32_t, 3>& q) {
        const int o = orient2d(m.points[p[0]], m.points[p[1]], m.points[p[2]], i, j);
        if (o == 0) return true; // no area
        for (int e = 0; e < 3; ++e)
            if (std::all_of(q.begin(), q.end(), [&](uint32_t v) {
                    return orient2d(m.points[p[e]], m.points[p[(e + 1) % 3]], m.points[v], i, j) * o <= 0;
                }))
                return true;
        return false;
    };
    return !separated(t, u) && !separated(u, t);
}

// Every triangle's normal, as normal() gives it; a step that edits triangles renews theirs.
std::vector<Vec3> normalsOf(const TaggedMesh& m) {
    std::vector<Vec3> normals(m.tris.size());
    parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
        for (size_t t = begin; t < end; ++t) normals[t] = normal(m, m.tris[t]);
    });
    return normals;
}

// Rounding keeps the two sheets of a boolean's slivers apart; a clean-up step that moved one
// onto the other would make a fault of a harmless sliver. Whether replacing the triangles
// `replaced` by `added` makes more walls of no thickness, among the triangles themselves and
// against the live triangles at their points (whose `normals` are given).
template <class Dead>
bool addsWall(const TaggedMesh& m, const Adjacency& adj, const Dead& dead, const std::vector<Vec3>& normals,
              const std::vector<std::array<uint32_t, 3>>& added, const std::vector<uint32_t>& replaced) {
    // Looked up by halving: the fans and groups given come sorted, a flip's pair is sorted here.
    std::vector<uint32_t> sorted;
    if (!std::is_sorted(replaced.begin(), replaced.end())) {
        sorted = replaced;
        std::sort(sorted.begin(), sorted.end());
    }
    const std::vector<uint32_t>& gone = sorted.empty() ? replaced : sorted;
    auto count = [&](const std::vector<std::array<uint32_t, 3>>& tris) {
        // Triangles facing the same way form no wall: told by their normals before the exact test.
        std::vector<Vec3> facing(tris.size());
        for (size_t k = 0; k < tris.size(); ++k) facing[k] = normal(m, tris[k]);
        size_t n = 0;
        for (size_t k = 0; k < tris.size(); ++k) {
            const Vec3& nk = facing[k];
            for (size_t l = k + 1; l < tris.size(); ++l)
                if (!(dot(nk, facing[l]) >= 0)) n += wallInPlane(m, tris[k], tris[l]);
            for (uint32_t x : tris[k])
                for (uint32_t u : adj.of(x))
                    if (!dead[u] && dot(nk, normals[u]) < 0 && !std::binary_search(gone.begin(), gone.end(), u))
                        n += wallInPlane(m, tris[k], m.tris[u]);
        }
        return n;
    };
    const size_t after = count(added);
    if (after == 0) return false;
    std::vector<std::array<uint32_t, 3>> before;
    for (uint32_t t : replaced) before.push_back(m.tris[t]);
    return after > count(before);
}

// Merges each group of points joined by edges not longer than tol (or at the very same place)
// into one of them, the one on the most source faces. Triangles between merged points vanish, and
// two triangles left on the same points facing opposite ways (the sides of a sliver that closed
// up) cancel. Where sheets then meet at the merged point, each fan gets its own copy of it, so
// every edge stays used once each way; where the whole group cannot merge, its edges are tried
// one by one.
bool mergeShortEdges(TaggedMesh& m, double tol, Marks& active, std::vector<uint32_t>* slots) {
    const double tol2 = tol * tol;
    SmallestRootSets<uint32_t> groups(m.points.size());
    std::vector<std::array<uint32_t, 3>> shortEdges; // (group, a, b)
    // This pass reads every triangle: each corner's mark is read once, and the points in use are
    // kept as bytes, far cheaper to set than bits.
    std::vector<uint8_t> used(m.points.size(), 0);
    for (const auto& t : m.tris) {
        const bool marked[3] = {active[t[0]], active[t[1]], active[t[2]]};
        for (int i = 0; i < 3; ++i) {
            const uint32_t a = t[i], b = t[(i + 1) % 3];
            used[a] = 1;
            if (a < b && (marked[i] || marked[(i + 1) % 3]) && lengthSquared(m.points[a] - m.points[b]) <= tol2)
                groups.unite(a, b), shortEdges.push_back({0, a, b});
        }
    }
    // Points at one place join too, edge or not: the two sides of a closed sliver may not share one.
    // Each point at one place joins the one before it there.
    const std::vector<std::pair<uint32_t, uint32_t>> later = pairsAtOnePlace(
        uint32_t(m.points.size()), [&](uint32_t v) { return active[v] && used[v]; },
        [&](uint32_t v) -> const Vec3& { return m.points[v]; });
    for (size_t i = 0; i < later.size(); ++i) {
        const uint32_t before = i > 0 && later[i - 1].first == later[i].first ? later[i - 1].second : later[i].first;
        groups.unite(before, later[i].second), shortEdges.push_back({0, before, later[i].second});
    }
    if (shortEdges.empty()) return false;
    std::vector<bool> dead(m.tris.size(), false);
    Adjacency adj(m);
    std::vector<Vec3> normals = normalsOf(m);
    for (auto& e : shortEdges) e[0] = groups.find(e[1]);
    std::sort(shortEdges.begin(), shortEdges.end());
    // Buffers of the merges below, kept from one group to the next: a clean-up of a batch union
    // merges thousands of small groups.
    std::vector<uint64_t> tags;
    std::vector<uint32_t> around, fanOf;
    std::vector<std::array<uint32_t, 3>> after, link, added;
    std::vector<std::array<uint32_t, 3>> pointsOf; // each of after's triangles, its points sorted
    std::vector<bool> gone, taken;                 // taken: the link's steps the walk took
    std::vector<size_t> path;
    auto tagCount = [&](uint32_t v) {
        tags.clear();
        for (uint32_t t : adj.of(v))
            if (!dead[t]) tags.push_back(uint64_t(m.origin[t]) << 32 | m.faceIDs[t]);
        std::sort(tags.begin(), tags.end());
        return std::unique(tags.begin(), tags.end()) - tags.begin();
    };
    auto cyclicEqual = [](const std::array<uint32_t, 3>& a, const std::array<uint32_t, 3>& b) {
        return a == b || a == std::array{b[1], b[2], b[0]} || a == std::array{b[2], b[0], b[1]};
    };
    // Merges the sorted points `points`; false when nothing would change, when the mesh would not
    // stay index-manifold or when a wall of no thickness would appear. A point an earlier merge of
    // the pass left without triangles (merged into another, or its sliver closed) has no part.
    std::vector<uint32_t> group;
    auto merge = [&](const std::vector<uint32_t>& points) {
        group.clear(), around.clear();
        for (uint32_t v : points) {
            const size_t before = around.size();
            for (uint32_t t : adj.of(v))
                if (!dead[t]) around.push_back(t);
            if (around.size() > before) group.push_back(v);
        }
        if (group.size() < 2) return false;
        std::sort(around.begin(), around.end());
        around.erase(std::unique(around.begin(), around.end()), around.end());
        uint32_t keep = group[0];
        for (size_t keepTags = 0; uint32_t v : group)
            if (const size_t tags = size_t(tagCount(v)); tags > keepTags) keep = v, keepTags = tags;
        after.resize(around.size());
        gone.assign(around.size(), false);
        for (size_t k = 0; k < around.size(); ++k) {
            auto& t = after[k];
            t = m.tris[around[k]];
            for (auto& v : t)
                if (std::binary_search(group.begin(), group.end(), v)) v = keep;
            gone[k] = t[0] == t[1] || t[1] == t[2] || t[2] == t[0];
        }
        pointsOf.resize(after.size());
        for (size_t k = 0; k < after.size(); ++k) {
            pointsOf[k] = after[k];
            std::sort(pointsOf[k].begin(), pointsOf[k].end());
        }
        for (size_t i = 0; i < after.size(); ++i)
            for (size_t j = i + 1; j < after.size() && !gone[i]; ++j)
                if (!gone[j] && pointsOf[i] == pointsOf[j] && !cyclicEqual(after[i], after[j]))
                    gone[i] = gone[j] = true;
        // The link of the kept point: for each triangle (keep, x, y) the step x -> y. Where the
        // merge leaves an edge keep - x in more than two triangles, sheets meet there; the link
        // then splits into simple cycles, one fan each, and every fan but the first gets its own
        // copy of the point. Two steps x -> y would give edge x -> y twice: no merge.
        link.clear(); // (x, y, triangle)
        for (size_t k = 0; k < after.size(); ++k)
            if (!gone[k])
                for (int i = 0; i < 3; ++i)
                    if (after[k][i] == keep)
                        link.push_back({after[k][(i + 1) % 3], after[k][(i + 2) % 3], uint32_t(k)});
        std::sort(link.begin(), link.end());
        for (size_t i = 0; i + 1 < link.size(); ++i)
            if (link[i][0] == link[i + 1][0] && link[i][1] == link[i + 1][1]) return false;
        fanOf.assign(after.size(), 0);
        taken.assign(link.size(), false);
        uint32_t fans = 0;
        for (size_t s0 = 0; s0 < link.size(); ++s0) {
            if (taken[s0]) continue;
            path.assign(1, s0), taken[s0] = true;
            for (uint32_t at = link[s0][1]; !path.empty();) {
                // The walk's steps leave distinct points: a step leaving `at` closes a simple cycle.
                const auto it = std::find_if(path.begin(), path.end(), [&](size_t j) { return link[j][0] == at; });
                if (it != path.end()) {
                    const size_t from = size_t(it - path.begin());
                    for (size_t k = from; k < path.size(); ++k) fanOf[link[path[k]][2]] = fans;
                    path.resize(from), ++fans;
                    continue;
                }
                auto next = std::lower_bound(link.begin(), link.end(), std::array<uint32_t, 3>{at, 0, 0});
                while (next != link.end() && (*next)[0] == at && taken[size_t(next - link.begin())]) ++next;
                if (next == link.end() || (*next)[0] != at) return false; // not closed around the point
                const size_t j = size_t(next - link.begin());
                taken[j] = true, path.push_back(j), at = link[j][1];
            }
        }
        // Each point would keep its own fan and no triangle would go: nothing to do.
        if (fans == group.size() && std::none_of(gone.begin(), gone.end(), [](bool g) { return g; })) return false;
        std::vector<uint32_t> copyOf(fans, keep);
        const auto firstCopy = uint32_t(m.points.size());
        for (uint32_t f = 1; f < fans; ++f) {
            copyOf[f] = uint32_t(m.points.size());
            m.points.push_back(m.points[keep]);
            active.add();
        }
        for (size_t k = 0; k < after.size(); ++k)
            if (!gone[k])
                for (auto& v : after[k])
                    if (v == keep) v = copyOf[fanOf[k]];
        added.clear();
        for (size_t k = 0; k < after.size(); ++k)
            if (!gone[k]) added.push_back(after[k]);
        // A group at one place moves no point: its triangles keep their places, fewer (the ones that
        // vanish), and make no wall that was not there. Most merges are such (the crossings of a
        // flush cut's walls at their ends), and the test would read every triangle about them.
        const bool inPlace =
            std::all_of(group.begin(), group.end(), [&](uint32_t v) { return m.points[v] == m.points[keep]; });
        if (!inPlace && addsWall(m, adj, dead, normals, added, around)) {
            m.points.resize(m.points.size() - (fans - 1)), active.resize(m.points.size());
            return false;
        }
        // The groups after this one see the triangles where they now lie: at the kept point and
        // its copies, none at the group's other points.
        for (uint32_t v : group) adj.reset(v, {});
        for (uint32_t f = 1; f < fans; ++f) adj.reset(copyOf[f], {});
        for (size_t k = 0; k < around.size(); ++k)
            if (!gone[k])
                for (uint32_t v : after[k])
                    if (v == keep || v >= firstCopy) adj.append(v, around[k]);
        for (size_t k = 0; k < around.size(); ++k) {
            if (gone[k])
                dead[around[k]] = true;
            else
                m.tris[around[k]] = after[k], normals[around[k]] = normal(m, after[k]);
            for (uint32_t v : after[k]) active.mark(v);
        }
        return true;
    };
    bool changed = false;
    std::vector<uint32_t> joined;
    for (size_t g0 = 0, g1; g0 < shortEdges.size(); g0 = g1) {
        joined.clear();
        for (g1 = g0; g1 < shortEdges.size() && shortEdges[g1][0] == shortEdges[g0][0]; ++g1)
            joined.push_back(shortEdges[g1][1]), joined.push_back(shortEdges[g1][2]);
        std::sort(joined.begin(), joined.end());
        joined.erase(std::unique(joined.begin(), joined.end()), joined.end());
        if (merge(joined))
            changed = true;
        else if (joined.size() > 2)
            for (size_t k = g0; k < g1; ++k)
                if (merge({shortEdges[k][1], shortEdges[k][2]})) changed = true;
    }
    if (changed) removeDead(m, dead, slots);
    return changed;
}

// Points to decide from which a collapse pass goes in turns (see collapseFlatVertices): below,
// the walk that cuts them costs more than the threads save.
constexpr size_t fewestCollapsedInTurns = 1024;
// Distances in edges a stretch of a collapse pass spans, and how far beyond its ends what a
// stretch's collapses read and change may lie. Collapses draw points together, a run of them along
// a straight border as far as it goes, so a point is collapsed in its stretch's turn only where the
// triangles at it and at its neighbours lie within reach of the stretch (by the distances as the
// pass began); the stretches of one turn then touch no triangle and no point in common.
constexpr uint32_t collapseStretch = 8, stretchReach = 2;

// Removes vertices that shape nothing: inside a flat region of one face, or on a straight
// stretch of a crease or a face border. Each is collapsed into a neighbour along which the
// surface does not change, when no triangle around it turns over or degenerates. A vertex whose
// triangles all have no area (a fin folded flat onto a face, which no flip undoes: each of its
// triangles is a cap whose flip would make an edge it already has) is collapsed where they all
// keep none.
//
// The points are taken in order, each deciding by what the collapses before it left. A point
// decided against keeps that decision until something changes around it: a point whose
// triangles or whose neighbours' triangles a step changed since decides again, the others not.
// Where there are many (a crease around a body, a point on every straight stretch of it), they are
// cut into stretches by their distance in edges from the first, and taken in two turns, the even
// stretches and then the odd ones, the stretches of a turn side by side, each in order: no
// collapse in one changes what a decision in another reads. The cut depends on the mesh alone, so
// the result is the same on any number of threads.
bool collapseFlatVertices(TaggedMesh& m, double tol, Marks& active, std::vector<uint32_t>* slots) {
    std::vector<uint8_t> dead(m.tris.size(), 0); // bytes: stretches side by side write their own
    Adjacency adj(m);
    std::vector<Vec3> normals = normalsOf(m);
    auto parallel = [](const Vec3& a, const Vec3& b, double eps) {
        return length(cross(a, b)) <= eps * length(a) * length(b) && dot(a, b) > 0;
    };
    // Whether a triangle of that normal lies within tol of its longest side.
    auto arealess = [&](const std::array<uint32_t, 3>& tr, const Vec3& n) {
        return length(n) <= tol * longestSide(m, tr);
    };
    // The live triangles at a point, sorted: a collapse earlier in the pass may have removed some.
    auto liveAt = [&](uint32_t v, std::vector<uint32_t>& out) {
        out.clear();
        for (uint32_t t : adj.of(v))
            if (!dead[t]) out.push_back(t);
    };
    // The lists a decision works in, kept from one point to the next.
    struct Lists {
        std::vector<uint32_t> atV, atW, ring, ringW, crease, common;
        std::vector<std::array<uint32_t, 3>> added;
        std::vector<std::pair<uint32_t, uint32_t>> arriving; // (w, t): triangle t runs w -> v
    };
    // The neighbour v collapses into, or UINT32_MAX; it reads the triangles at v and at its
    // neighbours alone.
    auto target = [&](uint32_t v, Lists& s) -> uint32_t {
        auto &atV = s.atV, &atW = s.atW, &ring = s.ring, &ringW = s.ringW, &crease = s.crease, &common = s.common;
        liveAt(v, atV);
        if (atV.empty()) return UINT32_MAX;
        // The one-ring: for each triangle around v, the edge leaving v and the edge arriving.
        crease.clear();
        s.arriving.clear();
        for (uint32_t t : atV)
            for (int c = 0; c < 3; ++c)
                if (m.tris[t][(c + 1) % 3] == v) s.arriving.push_back({m.tris[t][c], t});
        std::sort(s.arriving.begin(), s.arriving.end());
        bool usable = true, fin = true;
        for (size_t k = 0; k < atV.size() && fin; ++k) fin = arealess(m.tris[atV[k]], normals[atV[k]]);
        // More than two creases keep the point whatever the other edges are.
        for (size_t k = 0; k < atV.size() && usable && !fin && crease.size() <= 2; ++k) {
            const uint32_t t = atV[k];
            const auto& tr = m.tris[t];
            const int i = tr[0] == v ? 0 : tr[1] == v ? 1 : 2;
            const uint32_t w = tr[(i + 1) % 3];
            // The triangle on the other side of edge v -> w runs w -> v (the last such, if several).
            const auto it = std::upper_bound(s.arriving.begin(), s.arriving.end(), std::pair{w, UINT32_MAX});
            const uint32_t o =
                it == s.arriving.begin() || std::prev(it)->first != w ? UINT32_MAX : std::prev(it)->second;
            if (o == UINT32_MAX)
                usable = false;
            else if (m.origin[t] != m.origin[o] || m.faceIDs[t] != m.faceIDs[o] ||
                     !parallel(normals[t], normals[o], tolerance::flatSine))
                crease.push_back(w);
        }
        if (!usable || (crease.size() != 0 && crease.size() != 2)) return UINT32_MAX;
        ring.clear();
        for (uint32_t t : atV)
            for (uint32_t w : m.tris[t])
                if (w != v) ring.push_back(w);
        std::sort(ring.begin(), ring.end());
        ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
        if (crease.size() == 2) {
            const Vec3 a = m.points[crease[0]] - m.points[v], b = m.points[crease[1]] - m.points[v];
            if (length(cross(a, b)) > tolerance::flatSine * length(a) * length(b) || dot(a, b) >= 0) return UINT32_MAX;
            ringW = crease;
        } else
            ringW = ring;
        for (uint32_t w : ringW) {
            // Link condition: v and w share exactly the two vertices opposite their edge.
            common.clear();
            liveAt(w, atW);
            for (uint32_t t : atW)
                for (uint32_t x : m.tris[t])
                    if (x != w && x != v && std::binary_search(ring.begin(), ring.end(), x)) common.push_back(x);
            std::sort(common.begin(), common.end());
            common.erase(std::unique(common.begin(), common.end()), common.end());
            if (common.size() != 2) continue;
            bool ok = true;
            for (size_t k = 0; k < atV.size() && ok; ++k) {
                auto tr = m.tris[atV[k]];
                if (tr[0] == w || tr[1] == w || tr[2] == w) continue;
                const Vec3& before = normals[atV[k]];
                for (auto& x : tr)
                    if (x == v) x = w;
                const Vec3 after = normal(m, tr);
                ok = fin ? arealess(tr, after)
                         : dot(before, after) > 0 && length(after) > tol * tol &&
                               parallel(before, after, tolerance::flatSine);
            }
            if (!ok) continue;
            s.added.clear();
            for (uint32_t t : atV) {
                auto tr = m.tris[t];
                if (tr[0] == w || tr[1] == w || tr[2] == w) continue;
                for (auto& x : tr)
                    if (x == v) x = w;
                s.added.push_back(tr);
            }
            if (!addsWall(m, adj, dead, normals, s.added, atV)) return w;
        }
        return UINT32_MAX;
    };
    // A point x whose triangles changed: the decisions at it and at its neighbours no longer stand.
    auto unsettle = [&](uint32_t x) {
        active.kept[x] = 0;
        for (uint32_t t : adj.of(x))
            for (uint32_t y : m.tris[t]) active.kept[y] = 0;
    };
    for (uint32_t x = 0; x < m.points.size(); ++x)
        if (active.sinceCollapse[x]) unsettle(x);
    // Collapses v into w (the lists as target left them) and marks the points whose triangles
    // changed.
    auto collapse = [&](uint32_t v, uint32_t w, Lists& s, auto&& mark) {
        std::vector<uint32_t>&atV = s.atV, &atW = s.atW;
        for (uint32_t t : atV) {
            auto& tr = m.tris[t];
            if (tr[0] == w || tr[1] == w || tr[2] == w) {
                dead[t] = 1;
                continue;
            }
            for (auto& x : tr)
                if (x == v) x = w;
            normals[t] = normal(m, tr);
        }
        // The points after v see w's triangles as they now are.
        std::erase_if(atW, [&](uint32_t t) { return dead[t]; });
        std::erase_if(atV, [&](uint32_t t) { return dead[t]; });
        std::vector<uint32_t> atBoth;
        std::merge(atW.begin(), atW.end(), atV.begin(), atV.end(), std::back_inserter(atBoth));
        adj.reset(w, std::move(atBoth)), adj.reset(v, {});
        unsettle(v), mark(w);
        for (uint32_t x : s.ring) unsettle(x), mark(x);
    };
    // Whether v decides at all; a point that decides against collapsing keeps that.
    auto decides = [&](uint32_t v, bool looked) { return looked && !active.kept[v]; };
    // The stretches, each its points in order, where the pass goes in turns.
    std::vector<std::vector<uint32_t>> stretches;
    std::vector<uint32_t> distance; // from the first point looked at, as the pass began
    size_t deciding = 0;
    for (uint32_t v = 0; v < m.points.size(); ++v) deciding += decides(v, active[v]);
    if (deciding >= fewestCollapsedInTurns) {
        uint32_t first = 0; // an active point of a triangle: an earlier pass may have left some without
        while (!active[first] || adj.of(first).empty()) ++first;
        std::vector<uint32_t> queue{first};
        distance.assign(m.points.size(), UINT32_MAX);
        distance[first] = 0;
        for (size_t q = 0; q < queue.size(); ++q)
            for (uint32_t t : adj.of(queue[q]))
                for (uint32_t x : m.tris[t])
                    if (distance[x] == UINT32_MAX) distance[x] = distance[queue[q]] + 1, queue.push_back(x);
        // A point not reached lies in another part of the mesh: listed with the last stretch (and
        // collapsed after the turns).
        const uint32_t farthest = distance[queue.back()], last = farthest / collapseStretch;
        if (last >= 2) {
            stretches.resize(size_t(last) + 1);
            for (uint32_t v = 0; v < m.points.size(); ++v)
                stretches[std::min(distance[v] / collapseStretch, last)].push_back(v);
        }
    }
    bool changed = false;
    // The given points taken one after the other, in order.
    auto inOrder = [&](auto&& points) {
        Lists s;
        for (uint32_t v : points) {
            if (!decides(v, active[v])) continue;
            if (const uint32_t w = target(v, s); w != UINT32_MAX)
                collapse(v, w, s, [&](uint32_t x) { active.mark(x); }), changed = true;
            else
                active.kept[v] = 1;
        }
    };
    if (stretches.empty()) {
        inOrder(std::views::iota(uint32_t(0), uint32_t(m.points.size())));
    } else {
        adj.roomForEveryPoint();
        std::vector<uint8_t> marked(m.points.size(), 0), collapsed(stretches.size(), 0);
        std::vector<std::vector<uint32_t>> later(stretches.size()); // points reaching out of reach
        for (size_t turn = 0; turn < 2; ++turn)
            parallelFor((stretches.size() + 1 - turn) / 2, hardwareThreads(), [&](size_t k) {
                const size_t i = 2 * k + turn;
                const uint32_t lo = uint32_t(i) * collapseStretch, from = lo - std::min(lo, stretchReach),
                               to = lo + collapseStretch - 1 + stretchReach;
                auto within = [&](uint32_t x) {
                    for (uint32_t t : adj.of(x))
                        for (uint32_t y : m.tris[t])
                            if (distance[y] < from || distance[y] > to) return false;
                    return true;
                };
                Lists s;
                for (uint32_t v : stretches[i]) {
                    if (!decides(v, active[v] || marked[v])) continue;
                    // Where no collapse changed the triangles at v or at its neighbours, they lie
                    // as far from the first point as the pass found them: within two edges of v.
                    bool unchanged = distance[v] >= lo && distance[v] < lo + collapseStretch;
                    for (uint32_t t : adj.of(v))
                        for (uint32_t x : m.tris[t]) unchanged = unchanged && !marked[x];
                    bool reachable = unchanged || within(v);
                    if (!unchanged)
                        for (uint32_t t : adj.of(v))
                            for (uint32_t x : m.tris[t]) reachable = reachable && within(x);
                    if (!reachable) {
                        later[i].push_back(v);
                        continue;
                    }
                    if (const uint32_t w = target(v, s); w != UINT32_MAX)
                        collapse(v, w, s, [&](uint32_t x) { marked[x] = 1; }), collapsed[i] = 1;
                    else
                        active.kept[v] = 1;
                }
            });
        for (uint32_t v = 0; v < m.points.size(); ++v)
            if (marked[v]) active.mark(v);
        changed = std::find(collapsed.begin(), collapsed.end(), 1) != collapsed.end();
        std::vector<uint32_t> left;
        for (const auto& l : later) left.insert(left.end(), l.begin(), l.end());
        std::sort(left.begin(), left.end());
        inOrder(left);
    }
    // The marks of this pass's collapses unsettled what they changed as they went.
    std::fill(active.sinceCollapse.begin(), active.sinceCollapse.end(), 0);
    if (changed) removeDead(m, std::vector<bool>(dead.begin(), dead.end()), slots);
    return changed;
}

// Flips the long edge of every cap: a triangle whose third vertex lies within tol of its
// longest edge. The two triangles of the flip cover the same area, so the shape is unchanged.
bool flipCaps(TaggedMesh& m, double tol, Marks& active) {
    auto touches = [](const std::array<uint32_t, 3>& t, const std::vector<bool>& set) {
        return set[t[0]] || set[t[1]] || set[t[2]];
    };
    // Triangles near the active points, with the edges they run along: made at the first cap,
    // before anything changes.
    std::optional<PairTable> edges;
    auto edgeTable = [&]() -> PairTable& {
        if (edges) return *edges;
        const std::vector<bool> near = withNeighbours(m, active.active);
        std::vector<uint32_t> listed;
        for (uint32_t t = 0; t < m.tris.size(); ++t)
            if (touches(m.tris[t], near)) listed.push_back(t);
        edges.emplace(3 * listed.size());
        for (uint32_t t : listed)
            for (int i = 0; i < 3; ++i) edges->set(directedEdgeKey(m.tris[t][i], m.tris[t][(i + 1) % 3]), t);
        return *edges;
    };
    std::optional<Adjacency> adj; // built when first needed, with the normals and the marks of no triangle
    std::vector<Vec3> normals;
    std::vector<bool> none;
    std::vector<bool> touched(m.tris.size(), false);
    bool changed = false;
    for (uint32_t t = 0; t < m.tris.size(); ++t) {
        if (touched[t] || !touches(m.tris[t], active.active)) continue;
        const auto tr = m.tris[t];
        int longest = 0;
        double best = -1;
        for (int i = 0; i < 3; ++i) {
            const double l = lengthSquared(m.points[tr[(i + 1) % 3]] - m.points[tr[i]]);
            if (l > best) best = l, longest = i;
        }
        const uint32_t a = tr[longest], b = tr[(longest + 1) % 3], c = tr[(longest + 2) % 3];
        const Vec3 ab = m.points[b] - m.points[a];
        if (!(best > 0) || length(cross(ab, m.points[c] - m.points[a])) > tol * std::sqrt(best)) continue;
        PairTable& triOf = edgeTable();
        const uint32_t o = triOf.find(directedEdgeKey(b, a));
        if (o == UINT32_MAX || touched[o]) continue;
        uint32_t d = UINT32_MAX;
        for (int j = 0; j < 3; ++j)
            if (m.tris[o][j] == b && m.tris[o][(j + 1) % 3] == a) d = m.tris[o][(j + 2) % 3];
        if (d == UINT32_MAX || d == c || triOf.find(directedEdgeKey(c, d)) != UINT32_MAX ||
            triOf.find(directedEdgeKey(d, c)) != UINT32_MAX)
            continue;
        if (!adj) adj.emplace(m), normals = normalsOf(m), none.assign(m.tris.size(), false);
        if (addsWall(m, *adj, none, normals, {{c, a, d}, {d, b, c}}, {t, o})) continue;
        m.tris[t] = {c, a, d};
        m.tris[o] = {d, b, c};
        normals[t] = normal(m, m.tris[t]), normals[o] = normal(m, m.tris[o]);
        m.origin[t] = m.origin[o], m.faceIDs[t] = m.faceIDs[o]; // the cap had no area of its own
        touched[t] = touched[o] = true;
        triOf.erase(directedEdgeKey(a, b)), triOf.erase(directedEdgeKey(b, a));
        triOf.set(directedEdgeKey(c, a), t), triOf.set(directedEdgeKey(a, d), t), triOf.set(directedEdgeKey(d, c), t);
        triOf.set(directedEdgeKey(d, b), o), triOf.set(directedEdgeKey(b, c), o), triOf.set(directedEdgeKey(c, d), o);
        for (uint32_t v : {a, b, c, d}) active.mark(v);
        changed = true;
    }
    return changed;
}

// Drops pairs of triangles on the same three points (flat leftovers of collapses), looking only
// at triangles at the `marked` points; whether there were any.
bool removePillows(TaggedMesh& m, const std::vector<bool>& marked, std::vector<uint32_t>* slots) {
    // The triangles at the marked points by their smallest point (counted, then placed in order),
    // then the few at each point sorted by their other two: one sort of them all took a fifth of a
    // collapse pass along a long crease.
    struct Keyed {
        uint64_t others; // the other two points, sorted, packed in one word
        uint32_t tri;
        auto operator<=>(const Keyed&) const = default;
    };
    std::vector<uint32_t> start(m.points.size() + 1, 0);
    auto smallest = [&](const std::array<uint32_t, 3>& k) { return std::min({k[0], k[1], k[2]}); };
    auto at = [&](const std::array<uint32_t, 3>& k) { return marked[k[0]] || marked[k[1]] || marked[k[2]]; };
    for (const auto& k : m.tris)
        if (at(k)) ++start[smallest(k) + 1];
    for (size_t v = 0; v + 1 < start.size(); ++v) start[v + 1] += start[v];
    std::vector<Keyed> keyed(start.back());
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (uint32_t t = 0; t < m.tris.size(); ++t) {
        auto k = m.tris[t];
        if (!at(k)) continue;
        std::sort(k.begin(), k.end());
        keyed[fill[k[0]]++] = {directedEdgeKey(k[1], k[2]), t};
    }
    std::vector<bool> dead; // made at the first pillow: most calls find none
    for (size_t v = 0; v + 1 < start.size(); ++v) {
        if (start[v + 1] - start[v] < 2) continue;
        const auto begin = keyed.begin() + start[v], end = keyed.begin() + start[v + 1];
        std::sort(begin, end);
        for (auto i = begin; i + 1 < end; ++i)
            if (i->others == (i + 1)->others) {
                if (dead.empty()) dead.assign(m.tris.size(), false);
                dead[i->tri] = dead[(i + 1)->tri] = true;
                ++i;
            }
    }
    if (dead.empty()) return false;
    removeDead(m, dead, slots);
    return true;
}

// Meshes of fewer triangles are cleaned whole: copying regions of them costs more than it saves.
constexpr size_t fewestCopied = 4096;
// The largest share of a mesh's triangles copied to be cleaned. The passes go over a copy several
// times and the copying once, so a copy of most of the mesh still pays: four rings around a cut
// into a plate drilled with many holes, whose face bridges join each hole to others, reach well
// over half of it.
constexpr double mostCopied = 0.75;
// Meshes of fewer triangles are cleaned whole by every pass: the rings that narrow a pass to
// what the pass before changed cost more than they save.
constexpr size_t fewestNarrowed = 16384;

bool cleanedAround(TaggedMesh& mesh, double tol, std::vector<bool>& active, const std::vector<bool>& look,
                   std::vector<uint32_t>* slots);

// The clean-up's passes: until nothing changes, short edges merged, caps flipped and flat
// vertices collapsed around the active points. Every step looks at the triangles at most two
// edges from an active point, and marks active the points whose triangles it changed. `slots` is
// given for a copy (cleanedAround) and follows each remaining triangle's first number.
//
// A step decides at a point by what lies a few edges from it, so a pass can change something
// only around the points the pass before changed: on a large mesh, the passes after the first
// look only there, and once those places lie in regions small enough, the passes go on in copies
// of them. The later passes of a wide clean-up, which mend a few places left, cost what those
// places touch. A copy is already cut to the rings around what it cleans: its passes go on over
// all of it, as the rings of a later pass there would cost more than they save.
//
// Flips alone can go round in a cycle: in a flat quad (a bridge between holes lying along a row
// of them leaves such quads) either diagonal leaves a cap, so each pass flips it back. A pass
// that only flipped and came back to a state of a few passes before would only repeat those
// passes: the passes stop there.
void cleanPasses(TaggedMesh& mesh, double tol, std::vector<bool>& active, std::vector<uint32_t>* slots) {
    constexpr int maxPasses = 32;
    constexpr size_t longestCycle = 4; // passes a flip cycle may take to come back
    constexpr int decidingRings = 3;   // rings a step's decision at a point depends on
    struct FlipState {
        std::vector<std::array<uint32_t, 3>> tris;
        std::vector<uint32_t> origin, faceIDs;
        std::vector<bool> active;
        bool operator==(const FlipState&) const = default;
    };
    std::deque<FlipState> flipped; // the states after the latest passes that only flipped
    // The points the next pass looks at: on a large mesh, after the first pass, those within
    // reach of the points the pass before changed, and `active` gathers every point marked.
    const bool large = !slots && mesh.tris.size() >= fewestCopied;
    const bool narrowed = large && mesh.tris.size() >= fewestNarrowed;
    Marks marks{large ? active : std::move(active), {}, {}, {}, {}};
    marks.kept.assign(mesh.points.size(), 0), marks.sinceCollapse.assign(mesh.points.size(), 0);
    // The step, then the pillows left: after the first step that changed something, those among
    // the active points (the run may have left some there), after later ones those at the points
    // the step changed, where a pillow it made lies whole.
    bool pillowsSought = false;
    auto edit = [&](auto&& step) {
        marks.changed.assign(mesh.points.size(), false);
        const bool changed = step(mesh, tol, marks, slots);
        // A pillow dropped changes the triangles at points no step marked.
        if (changed && removePillows(mesh, pillowsSought ? marks.changed : marks.active, slots))
            std::fill(marks.kept.begin(), marks.kept.end(), 0);
        pillowsSought = pillowsSought || changed;
        return changed;
    };
    // The points looked at when the copies last held too much or reached their edge: the rings
    // around a few fewer would hold as much, so the copies are tried again once they halved.
    size_t tried = SIZE_MAX;
    for (int pass = 0; pass < maxPasses; ++pass) {
        if (pass == 0 ? large : narrowed) {
            const size_t looked = narrowed ? size_t(std::count(marks.active.begin(), marks.active.end(), true)) : 0;
            if (2 * looked <= tried) {
                if (cleanedAround(mesh, tol, active, marks.active, slots)) return;
                tried = looked;
            }
        }
        marks.inPass.assign(mesh.points.size(), false);
        bool changed = edit(mergeShortEdges);
        bool edited = changed;
        changed = flipCaps(mesh, tol, marks) || changed;
        if (edit(collapseFlatVertices)) changed = edited = true;
        if (narrowed) {
            active.resize(mesh.points.size(), false);
            for (size_t v = 0; v < active.size(); ++v) active[v] = active[v] || marks.active[v];
        }
        if (!changed) break;
        if (narrowed) {
            marks.active = marks.inPass;
            for (int r = 0; r < decidingRings; ++r) marks.active = withNeighbours(mesh, marks.active);
            for (size_t v = 0; v < active.size(); ++v) marks.active[v] = marks.active[v] && active[v];
        }
        if (edited) {
            flipped.clear();
            continue;
        }
        FlipState now{mesh.tris, mesh.origin, mesh.faceIDs, marks.active};
        if (std::find(flipped.begin(), flipped.end(), now) != flipped.end()) break;
        if (flipped.size() == longestCycle) flipped.pop_front();
        flipped.push_back(std::move(now));
    }
    if (!narrowed) active = std::move(marks.active);
}

// Cleans a large mesh around the points `look` (active ones) through copies of the triangles
// around them, one copy per region (triangles joined by shared points), the regions side by side:
// a cut into a large mesh costs what the cut touches, and places far apart are cleaned apart. The
// passes give the same result as on the whole mesh wherever the points they reach have all their
// triangles in the copy. Whether that held in every region; if not, the mesh is left as it was.
// `active` gains the points the passes marked; `slots` as in cleanPasses.
bool cleanedAround(TaggedMesh& mesh, double tol, std::vector<bool>& active, const std::vector<bool>& look,
                   std::vector<uint32_t>* slots) {
    // Rings of points copied around the looked at ones, and rings a pass may look at from the
    // active points it ends with (two) with one to spare.
    constexpr int copiedRings = 4, lookedRings = 3;
    // Each ring's triangles are copied: where those of an inner ring are already too many, the
    // outer rings are not sought.
    auto tooMany = [&](const std::vector<uint32_t>& tris) {
        return double(tris.size()) > mostCopied * double(mesh.tris.size());
    };
    std::vector<bool> near = look;
    std::vector<uint32_t> copied = trianglesAt(mesh, near);
    for (int r = 0; r < copiedRings && !tooMany(copied); ++r)
        markPoints(mesh, copied, near), copied = trianglesAt(mesh, near);
    if (tooMany(copied)) return false;
    SmallestRootSets<uint32_t> joined(mesh.points.size());
    for (uint32_t t : copied)
        joined.unite(mesh.tris[t][0], mesh.tris[t][1]), joined.unite(mesh.tris[t][0], mesh.tris[t][2]);
    // Regions come in the order of their first triangle; each copy numbers its points and
    // triangles in their order, so the passes take them in the order they would take them in the
    // whole mesh.
    struct Region {
        std::vector<uint32_t> points, slots; // slots: the copied triangles, then those kept
        TaggedMesh part;
        std::vector<bool> active;
        bool held = false;
    };
    std::vector<Region> regions;
    std::vector<uint32_t> regionOf(mesh.points.size(), UINT32_MAX), local(mesh.points.size(), UINT32_MAX);
    for (uint32_t t : copied) {
        uint32_t& r = regionOf[joined.find(mesh.tris[t][0])];
        if (r == UINT32_MAX) r = uint32_t(regions.size()), regions.emplace_back();
        regions[r].slots.push_back(t);
        for (uint32_t v : mesh.tris[t]) local[v] = 0;
    }
    for (uint32_t v = 0; v < mesh.points.size(); ++v)
        if (local[v] != UINT32_MAX) {
            std::vector<uint32_t>& points = regions[regionOf[joined.find(v)]].points;
            local[v] = uint32_t(points.size()), points.push_back(v);
        }
    parallelFor(regions.size(), hardwareThreads(), [&](size_t i) {
        Region& g = regions[i];
        for (uint32_t v : g.points) g.part.points.push_back(mesh.points[v]), g.active.push_back(look[v]);
        for (uint32_t t : g.slots) {
            const auto& tr = mesh.tris[t];
            g.part.tris.push_back({local[tr[0]], local[tr[1]], local[tr[2]]});
            g.part.origin.push_back(mesh.origin[t]), g.part.faceIDs.push_back(mesh.faceIDs[t]);
        }
        cleanPasses(g.part, tol, g.active, &g.slots);
        // Points beyond the copied rings have triangles the copy lacks: none may be in reach.
        std::vector<bool> reached = g.active;
        for (int r = 0; r < lookedRings; ++r) reached = withNeighbours(g.part, reached);
        g.held = true;
        for (size_t k = 0; k < g.points.size(); ++k) g.held = g.held && (!reached[k] || near[g.points[k]]);
    });
    if (!std::all_of(regions.begin(), regions.end(), [](const Region& g) { return g.held; })) return false;
    std::vector<bool> dead(mesh.tris.size(), false);
    for (uint32_t t : copied) dead[t] = true;
    for (const Region& g : regions) {
        const auto count = uint32_t(g.points.size()), before = uint32_t(mesh.points.size());
        for (uint32_t k = 0; k < count; ++k) active[g.points[k]] = active[g.points[k]] || g.active[k];
        for (size_t k = count; k < g.part.points.size(); ++k)
            mesh.points.push_back(g.part.points[k]), active.push_back(g.active[k]);
        auto global = [&](uint32_t v) { return v < count ? g.points[v] : before + (v - count); };
        for (size_t k = 0; k < g.slots.size(); ++k) {
            const uint32_t t = g.slots[k];
            const auto& tr = g.part.tris[k];
            dead[t] = false;
            mesh.tris[t] = {global(tr[0]), global(tr[1]), global(tr[2])};
            mesh.origin[t] = g.part.origin[k], mesh.faceIDs[t] = g.part.faceIDs[k];
        }
    }
    removeDead(mesh, dead, slots);
    return true;
}

// A closed piece's volume, summed about one of its points (which keeps the sum small), and box.
struct Piece {
    Box box;
    double volume = 0;
    // Triangle tr's share of the volume, about point o.
    static double share(const TaggedMesh& m, const std::array<uint32_t, 3>& tr, const Vec3& o) {
        return dot(m.points[tr[0]] - o, cross(m.points[tr[1]] - o, m.points[tr[2]] - o)) / 6;
    }
    void add(const TaggedMesh& m, const std::array<uint32_t, 3>& tr, double share) {
        volume += share;
        for (uint32_t v : tr) box.add(m.points[v]);
    }
    // Whether it encloses no more than rounding: a volume below a tiny part of the cube of its
    // size, far below any real part and far above rounding.
    bool sliver() const {
        const double size = length(box.hi - box.lo);
        return std::fabs(volume) <= tolerance::sliverVolume * size * size * size;
    }
};

// The triangles of the slivers among the parts joined by edges, at the `active` points, that
// close up by themselves.
std::vector<uint32_t> closedSliversAt(const TaggedMesh& m, const std::vector<bool>& active) {
    // The triangles at the active points, joined across their edges; a part with an edge not used
    // as often one way as the other is open by itself (joined to the rest there).
    const std::vector<uint32_t> near = gatheredOverTriangles<uint32_t>(m, [&](uint32_t t, std::vector<uint32_t>& out) {
        if (active[m.tris[t][0]] || active[m.tris[t][1]] || active[m.tris[t][2]]) out.push_back(t);
    });
    SmallestRootSets<uint32_t> parts(near.size());
    std::vector<uint32_t> unpaired; // a triangle of each part with such an edge
    uint64_t last = UINT64_MAX;
    uint32_t first = 0;
    int balance = 0; // sides of the current edge running up, less those running down
    auto corner = [&](size_t c) { return m.tris[near[c / 3]][c % 3]; };
    forEachSideByEdge(near.size() * 3, m.points.size(), corner, [&](uint32_t smaller, uint32_t larger, uint32_t side) {
        const uint64_t key = directedEdgeKey(smaller, larger);
        if (key != last) {
            if (balance != 0) unpaired.push_back(first);
            last = key, first = side / 3, balance = 0;
        }
        parts.unite(first, side / 3);
        balance += corner(side) == smaller ? 1 : -1;
    });
    if (balance != 0) unpaired.push_back(first);
    std::vector<bool> open(near.size(), false);
    for (uint32_t t : unpaired) open[parts.find(t)] = true;
    std::vector<Piece> part(near.size());
    for (uint32_t i = 0; i < near.size(); ++i) {
        const uint32_t root = parts.find(i);
        part[root].add(m, m.tris[near[i]], Piece::share(m, m.tris[near[i]], m.points[m.tris[near[root]][0]]));
    }
    std::vector<uint32_t> slivers;
    for (uint32_t i = 0; i < near.size(); ++i)
        if (const uint32_t root = parts.find(i); !open[root] && part[root].sliver()) slivers.push_back(near[i]);
    return slivers;
}

// Marks `dead` the triangles of the pieces (parts joined by points) that enclose no more than
// rounding; whether there were any.
bool markSliverPieces(const TaggedMesh& m, std::vector<bool>& dead) {
    SmallestRootSets<uint32_t> pieces = piecesOf(m);
    // Each triangle's piece (its smallest point), its share and the boxes of each run of triangles
    // of one piece, on threads once every piece is joined; each piece sums its shares in the order
    // of its triangles and joins its boxes in order.
    std::vector<uint32_t> rootOf(m.tris.size());
    std::vector<double> shares(m.tris.size());
    std::vector<std::vector<std::pair<uint32_t, Box>>> runs((m.tris.size() + triangleRange - 1) / triangleRange);
    parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
        std::vector<std::pair<uint32_t, Box>>& own = runs[begin / triangleRange];
        for (size_t t = begin; t < end; ++t) {
            const uint32_t root = rootOf[t] = pieces.root(m.tris[t][0]);
            shares[t] = Piece::share(m, m.tris[t], m.points[root]);
            if (own.empty() || own.back().first != root) own.push_back({root, Box{}});
            for (uint32_t v : m.tris[t]) own.back().second.add(m.points[v]);
        }
    });
    std::vector<uint32_t> pieceOf(m.tris.size()), number(m.points.size(), UINT32_MAX);
    std::vector<Piece> all;
    for (size_t t = 0; t < m.tris.size(); ++t) {
        uint32_t& piece = number[rootOf[t]];
        if (piece == UINT32_MAX) piece = uint32_t(all.size()), all.emplace_back();
        pieceOf[t] = piece, all[piece].volume += shares[t];
    }
    for (const auto& range : runs)
        for (const auto& [root, box] : range) all[number[root]].box.add(box);
    std::vector<bool> sliver(all.size());
    for (size_t i = 0; i < all.size(); ++i) sliver[i] = all[i].sliver();
    if (std::find(sliver.begin(), sliver.end(), true) == sliver.end()) return false;
    for (size_t t = 0; t < m.tris.size(); ++t) dead[t] = sliver[pieceOf[t]];
    return true;
}

// Drops closed pieces that enclose no more than rounding: a sliver left where faces meant to
// coincide cancelled, or a result that should be empty. Pieces are the parts joined by points;
// around the `active` points also the parts joined by edges that close up by themselves, since a
// flat shell the clean-up left lying on a face may touch it at a corner and nowhere else. Those
// parts are sought beside the pieces: each lies within a piece, and is the same part whether
// that piece is dropped or not.
void dropSlivers(TaggedMesh& m, const std::vector<bool>& active) {
    std::vector<bool> dead(m.tris.size(), false);
    bool pieces = false;
    std::vector<uint32_t> closed;
    parallelInvoke(
        spreadOverThreads(m.tris.size()), [&] { pieces = markSliverPieces(m, dead); },
        [&] { closed = closedSliversAt(m, active); });
    for (uint32_t t : closed) dead[t] = true;
    if (pieces || !closed.empty()) removeDead(m, dead);
}

// Twice the area of the part of triangle t (2D) on the inner side of each side of triangle c,
// and that part's perimeter.
std::pair<double, double> overlap2d(const std::array<Vec2, 3>& c, const std::array<Vec2, 3>& t) {
    std::vector<Vec2> poly(t.begin(), t.end()), kept;
    const double turn = cross(c[1] - c[0], c[2] - c[0]) > 0 ? 1 : -1;
    for (int k = 0; k < 3 && !poly.empty(); ++k) {
        const Vec2 a = c[k], b = c[(k + 1) % 3];
        kept.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
            const Vec2 p = poly[i], q = poly[(i + 1) % poly.size()];
            const double dp = turn * cross(b - a, p - a), dq = turn * cross(b - a, q - a);
            if (dp >= 0) kept.push_back(p);
            if ((dp >= 0) != (dq >= 0)) kept.push_back(p + (q - p) * (dp / (dp - dq)));
        }
        poly.swap(kept);
    }
    double twice = 0, perimeter = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        twice += cross(poly[i] - poly[0], poly[(i + 1) % poly.size()] - poly[0]);
        perimeter += length(poly[(i + 1) % poly.size()] - poly[i]);
    }
    return {std::fabs(twice), perimeter};
}

} // namespace

// How triangles t and u lie on each other with area, in one plane up to `tol`: as layers (facing
// one way, or opposite ways exactly in one plane: a wall), as a sheet (facing opposite ways a
// rounding apart), or not at all.
Layering onEachOther(const TaggedMesh& m, double tol, const std::array<uint32_t, 3>& t,
                     const std::array<uint32_t, 3>& u) {
    // Within tol of the plane of p (normal np), every point of q.
    auto onPlane = [&](const std::array<uint32_t, 3>& p, const Vec3& np, const std::array<uint32_t, 3>& q) {
        const double l = length(np);
        return std::all_of(q.begin(), q.end(),
                           [&](uint32_t v) { return std::fabs(dot(m.points[v] - m.points[p[0]], np)) <= tol * l; });
    };
    const Vec3 n = normal(m, t), nu = normal(m, u);
    if (!(lengthSquared(n) > 0) || !(lengthSquared(nu) > 0)) return Layering::none;
    // In the plane of the larger triangle: rounding tilts a small one's plane, and far from it the
    // tilt outgrows tol.
    const bool tLarger = lengthSquared(n) >= lengthSquared(nu);
    if (tLarger ? !onPlane(t, n, u) : !onPlane(u, nu, t)) return Layering::none;
    const std::pair<int, int> axes = projectionAxes(tLarger ? n : nu); // captured below: no binding
    const int x = axes.first, y = axes.second;
    auto flat = [&](const std::array<uint32_t, 3>& w) {
        return std::array<Vec2, 3>{Vec2{m.points[w[0]][x], m.points[w[0]][y]},
                                   Vec2{m.points[w[1]][x], m.points[w[1]][y]},
                                   Vec2{m.points[w[2]][x], m.points[w[2]][y]}};
    };
    const std::array<Vec2, 3> ft = flat(t), fu = flat(u);
    // Apart when a side of one has the other wholly beyond it, up to tol: the usual case of
    // two triangles of one face, decided without clipping.
    auto beyond = [&](const std::array<Vec2, 3>& c, const std::array<Vec2, 3>& o) {
        const double turn = cross(c[1] - c[0], c[2] - c[0]) > 0 ? 1 : -1;
        for (int k = 0; k < 3; ++k) {
            const Vec2 a = c[k], e = c[(k + 1) % 3] - a;
            const double slack = tol * length(e);
            if (std::all_of(o.begin(), o.end(), [&](const Vec2& p) { return turn * cross(e, p - a) <= slack; }))
                return true;
        }
        return false;
    };
    if (beyond(ft, fu) || beyond(fu, ft)) return Layering::none;
    const auto [twice, perimeter] = overlap2d(ft, fu);
    if (!(perimeter > 0) || twice <= tol * perimeter) return Layering::none;
    return dot(n, nu) > 0 || wallInPlane(m, t, u) ? Layering::layers : Layering::sheets;
}

namespace {

// What crossingDepth reads of a triangle besides its corners, worked out once per triangle
// rather than once per pair: the pairs around a point of many triangles (a fan) are many.
struct CrossingShape {
    Vec3 n;              // unit normal, where it has a plane
    uint8_t longest = 0; // its longest side runs from corner `longest` on
    bool thin = false;   // too thin to have a plane
};
CrossingShape crossingShape(const TaggedMesh& m, double tol, const std::array<uint32_t, 3>& w) {
    const std::array<Vec3, 3> p{m.points[w[0]], m.points[w[1]], m.points[w[2]]};
    auto sideLength = [&](size_t k) { return length(p[(k + 1) % 3] - p[k]); };
    CrossingShape c;
    for (uint8_t k = 1; k < 3; ++k)
        if (sideLength(k) > sideLength(c.longest)) c.longest = k;
    const Vec3 n = normal(m, w);
    c.thin = !(length(n) > tol * sideLength(c.longest));
    if (!c.thin) c.n = normalize(n);
    return c;
}

// How deep triangles t and u cross: how far inside both the line where they meet runs. Zero for
// triangles that share a side, only touch up to tol, lie in one plane (layers are judged by
// onEachOther) or are both too thin to have a plane. One too thin to have a plane counts as its
// longest side, passing through the other as deep as it reaches on both sides and inside it: a
// closed shell of such triangles would otherwise cross the rest unseen.
double crossingDepth(const TaggedMesh& m, double tol, const std::array<uint32_t, 3>& t,
                     const std::array<uint32_t, 3>& u, const CrossingShape& ct, const CrossingShape& cu) {
    int shared = 0;
    for (uint32_t v : t) shared += int(v == u[0]) + int(v == u[1]) + int(v == u[2]);
    if (shared >= 2) return 0;
    struct Side {
        std::array<Vec3, 3> p;
        Vec3 n;             // unit normal
        double d[3];        // heights of the other triangle's points over this plane
        size_t longest = 0; // its longest side runs from corner `longest` on
    };
    auto inset = [](const Side& side, const Vec3& q) {
        double d = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < 3; ++k)
            d = std::min(d, dot(q - side.p[k], normalize(cross(side.n, side.p[(k + 1) % 3] - side.p[k]))));
        return d;
    };
    Side s[2];
    bool thin[2];
    for (int i = 0; i < 2; ++i) {
        const auto& w = i == 0 ? t : u;
        const CrossingShape& c = i == 0 ? ct : cu;
        s[i].p = {m.points[w[0]], m.points[w[1]], m.points[w[2]]};
        s[i].longest = c.longest, s[i].n = c.n, thin[i] = c.thin;
    }
    if (thin[0] && thin[1]) return 0;
    if (thin[0] || thin[1]) {
        const Side &segment = s[thin[0] ? 0 : 1], &face = s[thin[0] ? 1 : 0];
        const Vec3 a = segment.p[segment.longest], b = segment.p[(segment.longest + 1) % 3];
        const double da = dot(a - face.p[0], face.n), db = dot(b - face.p[0], face.n);
        const double through = std::min(std::max(da, db), -std::min(da, db));
        if (through <= tol) return 0;
        return std::min(through, inset(face, a + (b - a) * (da / (da - db))));
    }
    // Heights over one plane, then the other: most pairs (a fan's, in one plane) end at the first.
    auto straddles = [&](int i) {
        double* d = s[i].d;
        for (size_t k = 0; k < 3; ++k) d[k] = dot(s[1 - i].p[k] - s[i].p[0], s[i].n);
        return std::min(std::max({d[0], d[1], d[2]}), -std::min({d[0], d[1], d[2]})) > tol;
    };
    if (!straddles(0) || !straddles(1)) return 0;
    // Each triangle meets the other's plane along a segment, both on the line the planes share.
    const Vec3 along = normalize(cross(s[0].n, s[1].n));
    std::array<Vec3, 2> cut[2];
    for (int i = 0; i < 2; ++i) {
        const auto& p = s[i].p;
        const double* d = s[1 - i].d;
        int ends = 0;
        for (size_t k = 0; k < 3 && ends < 2; ++k) {
            const size_t j = (k + 1) % 3;
            if ((d[k] > 0) != (d[j] > 0)) cut[i][size_t(ends++)] = p[k] + (p[j] - p[k]) * (d[k] / (d[k] - d[j]));
        }
        if (ends < 2) return 0;
        if (dot(cut[i][1] - cut[i][0], along) < 0) std::swap(cut[i][0], cut[i][1]);
    }
    const double a0 = dot(cut[0][0], along), a1 = dot(cut[0][1], along), b0 = dot(cut[1][0], along),
                 b1 = dot(cut[1][1], along);
    const double lo = std::max(a0, b0), hi = std::min(a1, b1);
    if (hi - lo <= tol) return 0;
    auto at = [](const std::array<Vec3, 2>& c, double c0, double c1, double x) {
        return c[0] + (c[1] - c[0]) * ((x - c0) / (c1 - c0));
    };
    double depth = 0;
    for (int i = 0; i <= 8; ++i) {
        const double x = lo + (hi - lo) * i / 8;
        depth = std::max(depth, std::min(inset(s[0], at(cut[0], a0, a1, x)), inset(s[1], at(cut[1], b0, b1, x))));
    }
    return depth;
}

// The axes (bits 0 to 2) nearest to which the normal of triangle t may lie where t lies on
// another triangle with area, up to `tol` (see onEachOther): its own nearest, and each nearest
// to a direction that the tilt allowed by its points' reach from the other's plane turns it to.
// Two triangles on each other have an axis in common; a triangle of no area has none.
uint8_t facingAxes(const TaggedMesh& m, double tol, const std::array<uint32_t, 3>& t) {
    const Vec3 n = normal(m, t);
    const double twiceArea = length(n);
    if (!(twiceArea > 0)) return 0; // onEachOther pairs it with nothing
    // Points within tol of a plane on both sides tilt the triangle from it by at most the angle
    // whose sine is 2 tol over its smallest height. A unit direction that far from the normal (or
    // from its opposite) differs from it by at most that angle in each coordinate, so an axis is
    // nearest to it only where the normal's part along the axis falls short of its largest part
    // by at most twice the angle.
    const double tiltSine = 2 * tol * longestSide(m, t) / twiceArea;
    if (!(tiltSine < 1)) return 0b111;
    const double reach = 2 * (std::asin(tiltSine) + tolerance::normalRounding);
    const double a[3] = {std::fabs(n.x) / twiceArea, std::fabs(n.y) / twiceArea, std::fabs(n.z) / twiceArea};
    const double most = std::max({a[0], a[1], a[2]});
    uint8_t axes = 0;
    for (int k = 0; k < 3; ++k)
        if (a[k] + reach >= most) axes |= uint8_t(1 << k);
    return axes;
}

} // namespace

Layering overlappingLayers(const TaggedMesh& m, const std::vector<bool>& active, const std::vector<bool>* second) {
    // Triangles on each other face one way up to a tilt: searched by the axis they face nearest,
    // a face cut around many holes no longer meets the walls of the holes.
    std::vector<uint8_t> axes(m.tris.size());
    const double tol = layerTolerance(m);
    parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
        for (size_t t = begin; t < end; ++t) axes[t] = facingAxes(m, tol, m.tris[t]);
    });
    // Layers are the worst there is: the search stops at the first.
    std::atomic<bool> sheets{false};
    bool layers = false;
    for (int axis = 0; axis < 3 && !layers; ++axis)
        layers = forEachLayerPair(
            m, tol, active, second,
            [&](uint32_t, uint32_t, Layering how) {
                if (how == Layering::sheets) sheets.store(true, std::memory_order_relaxed);
                return how == Layering::layers;
            },
            PairOrder::any, &axes, axis);
    return layers ? Layering::layers : sheets ? Layering::sheets : Layering::none;
}

bool crossesAtPoints(const TaggedMesh& m, const std::vector<bool>& active) {
    if (m.points.empty()) return false;
    const double tol = layerTolerance(m);
    std::vector<uint32_t> at(m.tris.size(), UINT32_MAX);
    std::vector<CrossingShape> shapes;
    // Each triangle at the active points by the axis whose coordinate its corners share exactly
    // (0 to 2), or 3 where they share none. Two triangles of one axis lie in one plane or in
    // parallel ones: their heights over each other are exactly equal, so they never cross, and
    // a face cut around many holes or pockets would pair up thousands of them. Nor does a
    // triangle cross one lying in a plane of an axis unless its corners lie beyond that plane on
    // both sides (the heights over such a plane are differences of one coordinate, exact in
    // sign): the walls of pockets, which reach up to the face around them, are not paired with
    // it. A triangle too thin to have a plane counts as of no axis: it crosses as its longest
    // side, which can pass through a triangle that reaches no further than its line.
    constexpr int8_t noAxis = 3;
    std::vector<int8_t> kind(m.tris.size(), -1);
    for (uint32_t t = 0; t < m.tris.size(); ++t)
        if (const auto& tr = m.tris[t]; active[tr[0]] || active[tr[1]] || active[tr[2]]) {
            at[t] = uint32_t(shapes.size()), shapes.push_back(crossingShape(m, tol, tr));
            const Vec3 &a = m.points[tr[0]], &b = m.points[tr[1]], &c = m.points[tr[2]];
            kind[t] = shapes.back().thin         ? noAxis
                      : a.x == b.x && a.x == c.x ? 0
                      : a.y == b.y && a.y == c.y ? 1
                      : a.z == b.z && a.z == c.z ? 2
                                                 : noAxis;
        }
    // A point placed off its faces makes the triangles around it cross each other or those
    // around other new points: the rest of the mesh is left as the operands had it.
    auto crosses = [&](uint32_t t, uint32_t u) {
        const auto [first, second] = std::minmax(t, u);
        return crossingDepth(m, tol, m.tris[first], m.tris[second], shapes[at[first]], shapes[at[second]]) > tol;
    };
    const NearTree none(m, tol, [&](uint32_t t) { return kind[t] == noAxis; });
    if (anyPairBetween(none, none, crosses)) return true;
    for (int8_t k = 0; k < noAxis; ++k) {
        if (anyPairAcross(
                m, tol, [&](uint32_t t) { return kind[t] == k; }, {k, false}, [&](uint32_t t) { return kind[t] > k; },
                {k, true}, crosses))
            return true;
    }
    return false;
}

bool hasWallAtPoints(const TaggedMesh& m, const std::vector<bool>& active) {
    // A new triangle can lie on an old one that shares only an old point with it: the points of
    // the triangles at the active points are looked at too.
    const std::vector<bool> near = withNeighbours(m, active);
    // The triangles at each of those points, (point, triangle) by point and then by triangle: they
    // come by triangle, so a counting sort by point orders them.
    const std::vector<std::pair<uint32_t, uint32_t>> found =
        gatheredOverTriangles<std::pair<uint32_t, uint32_t>>(m, [&](uint32_t t, auto& out) {
            for (uint32_t v : m.tris[t])
                if (near[v]) out.push_back({v, t});
        });
    std::vector<uint32_t> bucket(m.points.size() + 1, 0);
    for (const auto& f : found) ++bucket[f.first + 1];
    for (size_t v = 0; v < m.points.size(); ++v) bucket[v + 1] += bucket[v];
    std::vector<std::pair<uint32_t, uint32_t>> around(found.size());
    for (const auto& f : found) around[bucket[f.first]++] = f;
    const double tol = layerTolerance(m);
    std::vector<Vec3> normals;
    for (size_t i = 0, j; i < around.size(); i = j) {
        for (j = i; j < around.size() && around[j].first == around[i].first; ++j) {}
        normals.clear();
        for (size_t k = i; k < j; ++k) normals.push_back(normal(m, m.tris[around[k].second]));
        for (size_t k = i; k < j; ++k)
            for (size_t l = k + 1; l < j; ++l)
                if (dot(normals[k - i], normals[l - i]) < 0 &&
                    onEachOther(m, tol, m.tris[around[k].second], m.tris[around[l].second]) == Layering::layers)
                    return true;
    }
    return false;
}

bool closeSmallHoles(TaggedMesh& m, size_t maxLoop) {
    m.knownVolume.reset();
    std::unordered_map<uint64_t, uint32_t> owner; // directed edge -> triangle
    for (uint32_t t = 0; t < m.tris.size(); ++t)
        for (int k = 0; k < 3; ++k)
            if (!owner.emplace(directedEdgeKey(m.tris[t][k], m.tris[t][(k + 1) % 3]), t).second) return false;
    // The open edges, by their first point: one each, or the holes touch and are no loops.
    std::unordered_map<uint32_t, uint32_t> next;
    for (const auto& [key, t] : owner) {
        const uint32_t a = uint32_t(key >> 32), b = uint32_t(key);
        if (!owner.count(directedEdgeKey(b, a)) && !next.emplace(a, b).second) return false;
    }
    if (next.empty()) return false;
    std::vector<std::vector<uint32_t>> holes;
    std::unordered_set<uint32_t> seen;
    for (const auto& entry : next) {
        if (seen.count(entry.first)) continue;
        std::vector<uint32_t> loop;
        for (uint32_t v = entry.first; !seen.count(v);) {
            seen.insert(v), loop.push_back(v);
            const auto it = next.find(v);
            if (it == next.end() || loop.size() > maxLoop) return false;
            v = it->second;
        }
        if (loop.front() != next.at(loop.back())) return false;
        holes.push_back(std::move(loop));
    }
    std::vector<std::array<uint32_t, 3>> patch;
    std::vector<uint32_t> tags;
    for (const std::vector<uint32_t>& hole : holes) {
        // The patch runs the other way round the hole, closing each of its edges.
        const std::vector<uint32_t> loop(hole.rbegin(), hole.rend());
        Vec3 n;
        for (size_t i = 0; i < loop.size(); ++i) n += cross(m.points[loop[i]], m.points[loop[(i + 1) % loop.size()]]);
        if (!(lengthSquared(n) > 0)) return false;
        const auto [x, y] = projectionAxes(n);
        std::vector<Vec2> flat;
        std::vector<uint32_t> order;
        for (size_t i = 0; i < loop.size(); ++i)
            flat.push_back({m.points[loop[i]][x], m.points[loop[i]][y]}), order.push_back(uint32_t(i));
        const uint32_t tag = owner.at(directedEdgeKey(hole[0], hole[1]));
        for (const auto& t : triangulateLoops(flat, {order}))
            patch.push_back({loop[t[0]], loop[t[1]], loop[t[2]]}), tags.push_back(tag);
    }
    for (size_t i = 0; i < patch.size(); ++i)
        m.tris.push_back(patch[i]), m.origin.push_back(m.origin[tags[i]]), m.faceIDs.push_back(m.faceIDs[tags[i]]);
    return true;
}

namespace {

// Gives every class of corners at a point but the first its own copy of the point (a new active
// point): corner k of triangle `triangle(i)`, for i below `count`, is of class `classOf(i, k)`,
// below `classes`, or keeps its point where that is UINT32_MAX.
template <class Triangle, class ClassOf>
void copyPointPerClass(TaggedMesh& m, size_t count, size_t classes, std::vector<bool>& active, Triangle&& triangle,
                       ClassOf&& classOf) {
    std::vector<uint32_t> pointOf(classes, UINT32_MAX), owner(m.points.size(), UINT32_MAX);
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t c = classOf(i, k);
            if (c == UINT32_MAX) continue;
            uint32_t& v = m.tris[triangle(i)][k];
            if (pointOf[c] == UINT32_MAX) {
                if (owner[v] == UINT32_MAX)
                    owner[v] = c, pointOf[c] = v;
                else
                    pointOf[c] = uint32_t(m.points.size()), m.points.push_back(m.points[v]), active.push_back(true);
            }
            v = pointOf[c];
        }
}

} // namespace

bool separateSheets(TaggedMesh& m, std::vector<bool>& active, bool& overlapping) {
    m.knownVolume.reset();
    // Every edge use (undirected key, triangle, whether it runs from the lower index up).
    struct Use {
        uint64_t key;
        uint32_t tri;
        uint8_t side; // the triangle's side (k: corner k to corner k + 1)
        bool up;
        bool operator<(const Use& o) const { return key != o.key ? key < o.key : tri < o.tri; }
    };
    std::vector<Use> uses;
    uses.reserve(m.tris.size() * 3);
    for (uint32_t t = 0; t < m.tris.size(); ++t)
        for (uint8_t k = 0; k < 3; ++k) {
            const uint32_t a = m.tris[t][k], b = m.tris[t][(k + 1) % 3];
            uses.push_back({undirectedEdgeKey(a, b), t, k, a < b});
        }
    std::sort(uses.begin(), uses.end());
    // Corners (3 * triangle + corner) that share a copy of their point: joined across each
    // paired side at both of its ends.
    SmallestRootSets<uint32_t> corners(uint32_t(m.tris.size() * 3));
    auto join = [&](const Use& x, const Use& y) {
        if (x.up == y.up) return false;
        // x's side runs corner k -> k + 1, y's the other way round.
        corners.unite(3 * x.tri + x.side, 3 * y.tri + (y.side + 1) % 3);
        corners.unite(3 * x.tri + (x.side + 1) % 3, 3 * y.tri + y.side);
        return true;
    };
    std::vector<std::pair<Use, Use>> crowded; // the pairs around edges in four or more triangles
    std::vector<std::pair<double, size_t>> around;
    for (size_t i = 0, j; i < uses.size(); i = j) {
        for (j = i; j < uses.size() && uses[j].key == uses[i].key; ++j) {}
        if (j - i == 2) {
            if (!join(uses[i], uses[i + 1])) return false;
            continue;
        }
        const size_t n = j - i;
        if (n % 2 != 0) return false;
        // Around the edge a -> b (a the lower index), a triangle along a -> b faces towards
        // growing angle, one along b -> a towards falling angle: the solid lies in the wedge
        // after each b -> a triangle, which the next one closes.
        const uint32_t a = uint32_t(uses[i].key >> 32), b = uint32_t(uses[i].key);
        const Vec3 d = normalize(m.points[b] - m.points[a]);
        const Vec3 e1 = normalize(std::fabs(d.x) < 0.6 ? cross(d, Vec3{1, 0, 0}) : cross(d, Vec3{0, 1, 0})),
                   e2 = cross(d, e1);
        around.clear();
        for (size_t k = i; k < j; ++k) {
            const auto& t = m.tris[uses[k].tri];
            const Vec3 w = m.points[t[(uses[k].side + 2) % 3]] - m.points[a];
            around.push_back({std::atan2(dot(w, e2), dot(w, e1)), k});
        }
        std::sort(around.begin(), around.end());
        for (size_t k = 0; k + 1 < n; ++k)
            if (around[k].first == around[k + 1].first) return false; // sheets on each other
        // Each wedge closes at the first a -> b triangle after it not yet taken: the next one
        // where the solid touches itself, one further round where it overlaps itself (wedges
        // nested, the inner one closing first).
        std::vector<size_t> opened;
        std::vector<bool> taken(n, false);
        size_t pairs = 0;
        for (size_t p = 0; p < 2 * n && pairs < n / 2; ++p) {
            const size_t k = p % n;
            const Use& y = uses[around[k].second];
            if (taken[k] || (!y.up && p >= n)) continue;
            if (!y.up) {
                opened.push_back(k);
                continue;
            }
            if (opened.empty()) continue;
            const size_t o = opened.back();
            opened.pop_back();
            const Use& x = uses[around[o].second];
            if (!join(x, y)) return false;
            taken[o] = taken[k] = true, ++pairs;
            if (k != (o + 1) % n) overlapping = true;
            crowded.push_back({x, y});
        }
        if (pairs < n / 2) return false;
    }
    if (crowded.empty()) return true;
    // The first class of corners at each point keeps it; every other class gets its own copy.
    copyPointPerClass(
        m, m.tris.size(), 3 * m.tris.size(), active, [](uint32_t t) { return t; },
        [&](uint32_t t, uint32_t k) { return corners.find(3 * t + k); });
    // Where the sheets join around both ends of the edge (a solid touching itself along a line
    // that ends inside it), the ends keep one copy; every pair but one then gets a point of its
    // own in the middle of its side, splitting its two triangles.
    std::vector<std::array<uint32_t, 3>> middle(m.tris.size(), {UINT32_MAX, UINT32_MAX, UINT32_MAX});
    std::vector<std::pair<uint64_t, size_t>> ends;
    for (size_t i = 0; i < crowded.size(); ++i) {
        const auto& t = m.tris[crowded[i].first.tri];
        const uint8_t k = crowded[i].first.side;
        ends.push_back({undirectedEdgeKey(t[k], t[(k + 1) % 3]), i});
    }
    std::sort(ends.begin(), ends.end());
    bool split = false;
    for (size_t i = 1; i < ends.size(); ++i) {
        if (ends[i].first != ends[i - 1].first) continue;
        const auto& [x, y] = crowded[ends[i].second];
        const auto& t = m.tris[x.tri];
        const uint32_t mid = uint32_t(m.points.size());
        m.points.push_back((m.points[t[x.side]] + m.points[t[(x.side + 1) % 3]]) * 0.5);
        active.push_back(true);
        middle[x.tri][x.side] = middle[y.tri][y.side] = mid;
        split = true;
    }
    if (!split) return true;
    // Each split triangle becomes a fan from its first new point over its outline.
    const size_t count = m.tris.size();
    for (size_t t = 0; t < count; ++t) {
        if (middle[t] == std::array{UINT32_MAX, UINT32_MAX, UINT32_MAX}) continue;
        std::vector<uint32_t> outline;
        size_t from = 0;
        for (int k = 0; k < 3; ++k) {
            outline.push_back(m.tris[t][k]);
            if (middle[t][k] == UINT32_MAX) continue;
            if (from == 0) from = outline.size();
            outline.push_back(middle[t][k]);
        }
        const size_t n = outline.size();
        for (size_t k = 1; k + 1 < n; ++k) {
            const std::array<uint32_t, 3> piece{outline[from], outline[(from + k) % n], outline[(from + k + 1) % n]};
            if (k == 1)
                m.tris[t] = piece;
            else
                m.tris.push_back(piece), m.origin.push_back(m.origin[t]), m.faceIDs.push_back(m.faceIDs[t]);
        }
    }
    return true;
}

namespace {

// Gives each fan of triangles around an active point its own copy of the point, where fans meet
// there and share no side: shells touching at a point, or along a line at its points. With such
// a point in its operand, a box chain's next exact run came out with a volume no result can have.
// A point with a side at it that is not used once each way is left as it is.
void splitPinchedPoints(TaggedMesh& m, std::vector<bool>& active) {
    // The corners at each active point (3 * triangle + corner), in the triangles' order: those
    // corners gathered on threads, then placed by their points.
    const std::vector<uint32_t> at = gatheredOverTriangles<uint32_t>(m, [&](uint32_t t, std::vector<uint32_t>& out) {
        for (uint32_t k = 0; k < 3; ++k)
            if (active[m.tris[t][k]]) out.push_back(3 * t + k);
    });
    std::vector<uint32_t> start(m.points.size() + 1, 0);
    for (uint32_t c : at) ++start[m.tris[c / 3][c % 3] + 1];
    for (size_t v = 0; v + 1 < start.size(); ++v) start[v + 1] += start[v];
    std::vector<uint32_t> corners(start.back()), fill(start.begin(), start.end() - 1);
    for (uint32_t c : at) corners[fill[m.tris[c / 3][c % 3]]++] = c;
    // The corners of points with more than one fan, each with its fan (numbered over all points).
    std::vector<std::pair<uint32_t, uint32_t>> split;
    std::vector<uint32_t> fanOf, leaving, arriving; // per corner of the point: its fan and sides' far ends
    uint32_t fans = 0;
    for (uint32_t v = 0; v < m.points.size(); ++v) {
        const uint32_t b = start[v], n = start[v + 1] - b;
        constexpr uint32_t twoFans = 6; // corners at a point with two fans: three each at least
        if (n < twoFans) continue;
        leaving.resize(n), arriving.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t c = corners[b + i];
            leaving[i] = m.tris[c / 3][(c % 3 + 1) % 3], arriving[i] = m.tris[c / 3][(c % 3 + 2) % 3];
        }
        // Around a fan, each corner's leaving side comes back as the arriving side of the next;
        // none where a side at the point is not used once each way.
        auto next = [&](uint32_t i) {
            uint32_t found = UINT32_MAX, count = 0;
            for (uint32_t j = 0; j < n; ++j) {
                if (arriving[j] == leaving[i]) found = j, ++count;
                count += j != i && leaving[j] == leaving[i];
            }
            return count == 1 ? found : UINT32_MAX;
        };
        fanOf.assign(n, UINT32_MAX);
        const uint32_t first = fans;
        bool sound = true;
        for (uint32_t s = 0; s < n && sound; ++s) {
            if (fanOf[s] != UINT32_MAX) continue;
            for (uint32_t i = s; sound && fanOf[i] == UINT32_MAX;) {
                fanOf[i] = fans;
                i = next(i);
                sound = i != UINT32_MAX;
            }
            ++fans;
        }
        if (!sound || fans - first < 2) {
            fans = first;
            continue;
        }
        for (uint32_t i = 0; i < n; ++i) split.push_back({corners[b + i], fanOf[i]});
    }
    if (split.empty()) return;
    // The first fan at each point keeps it; every other one gets its own copy, numbered in the
    // order of the triangles.
    std::sort(split.begin(), split.end());
    std::vector<uint32_t> tris;
    for (const auto& [c, fan] : split)
        if (tris.empty() || tris.back() != c / 3) tris.push_back(c / 3);
    copyPointPerClass(
        m, tris.size(), fans, active, [&](uint32_t i) { return tris[i]; },
        [&](uint32_t i, uint32_t k) {
            const auto it = std::lower_bound(split.begin(), split.end(), std::pair{3 * tris[i] + k, 0u});
            return it != split.end() && it->first == 3 * tris[i] + k ? it->second : UINT32_MAX;
        });
}

} // namespace

std::vector<bool> cleanMesh(TaggedMesh& mesh, std::vector<bool> active) {
    mesh.knownVolume.reset();
    if (active.empty()) active.assign(mesh.points.size(), true);
    const Box box = boxOf(mesh);
    if (!box.empty()) {
        const double tol = tolerance::cleanupDistance * std::max(length(box.hi - box.lo), tolerance::nonZeroSize);
        cleanPasses(mesh, tol, active, nullptr);
        active.resize(mesh.points.size(), false);
        dropSlivers(mesh, active);
        splitPinchedPoints(mesh, active);
    }
    removeUnusedPoints(mesh, active);
    return active;
}

} // namespace TolvaKernel::geo
