// The steps of a clean-up pass: points a rounding apart merged (closing the slivers between
// them), points that shape nothing collapsed, caps (a vertex lying on the opposite edge) removed
// by edge flips, pillows dropped; none of them making a wall of no thickness.
#include "kernel/geo/engine/CleanupStepsInternal.h"

#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/core/EdgeMapInternal.h"
#include "kernel/core/Parallel.h"
#include "kernel/geo/engine/CleanupInternal.h"
#include "kernel/geo/engine/PairTableInternal.h"
#include "kernel/geo/engine/Predicates.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace TolvaKernel::geo {

namespace {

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

} // namespace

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

namespace {

// Points to decide from which a collapse pass goes in turns (see collapseFlatVertices): below,
// the walk that cuts them costs more than the threads save.
constexpr size_t fewestCollapsedInTurns = 1024;

// Distances in edges a stretch of a collapse pass spans, and how far beyond its ends what a
// stretch's collapses read and change may lie. Collapses draw points together, a run of them along
// a straight border as far as it goes, so a point is collapsed in its stretch's turn only where the
// triangles at it and at its neighbours lie within reach of the stretch (by the distances as the
// pass began); the stretches of one turn then touch no triangle and no point in common.
constexpr uint32_t collapseStretch = 8, stretchReach = 2;

} // namespace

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
    // An active point of a triangle: an earlier pass may have left some without, or every one.
    uint32_t first = 0;
    if (deciding >= fewestCollapsedInTurns)
        while (first < m.points.size() && (!active[first] || adj.of(first).empty())) ++first;
    if (deciding >= fewestCollapsedInTurns && first < m.points.size()) {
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
    // The given points (every point, where none are given) taken one after the other, in order.
    auto inOrder = [&](const std::vector<uint32_t>* points) {
        Lists s;
        const size_t count = points ? points->size() : m.points.size();
        for (size_t i = 0; i < count; ++i) {
            const uint32_t v = points ? (*points)[i] : uint32_t(i);
            if (!decides(v, active[v])) continue;
            if (const uint32_t w = target(v, s); w != UINT32_MAX)
                collapse(v, w, s, [&](uint32_t x) { active.mark(x); }), changed = true;
            else
                active.kept[v] = 1;
        }
    };
    if (stretches.empty()) {
        inOrder(nullptr);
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
        inOrder(&left);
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

} // namespace TolvaKernel::geo
