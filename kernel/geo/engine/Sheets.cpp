// Results whose shells or sheets touch at points or along edges, given points of their own there:
// pinched points split, sheets separated; and small holes closed.
#include "kernel/geo/engine/CleanupInternal.h"
#include "kernel/geo/engine/CleanupStepsInternal.h"

#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/core/EdgeMapInternal.h"
#include "kernel/geo/engine/LoopTriangulation.h"
#include "kernel/geo/engine/Predicates.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace TolvaKernel::geo {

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
    std::vector<uint32_t> fanOf, leavingOf; // per corner of the point: its fan and leaving side's far end
    // Per corner of the point: its sides' far ends, each with the corner, sorted by the far end.
    std::vector<std::pair<uint32_t, uint32_t>> leaving, arriving;
    uint32_t fans = 0;
    for (uint32_t v = 0; v < m.points.size(); ++v) {
        const uint32_t b = start[v], n = start[v + 1] - b;
        constexpr uint32_t twoFans = 6; // corners at a point with two fans: three each at least
        if (n < twoFans) continue;
        leaving.resize(n), arriving.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t c = corners[b + i];
            leaving[i] = {m.tris[c / 3][(c % 3 + 1) % 3], i}, arriving[i] = {m.tris[c / 3][(c % 3 + 2) % 3], i};
        }
        // Sorted, so that a point where a fan across a face meets (thousands of corners on a long
        // body's end) costs its corners' count times its logarithm, not its square.
        leavingOf.resize(n);
        for (uint32_t i = 0; i < n; ++i) leavingOf[i] = leaving[i].first;
        std::sort(leaving.begin(), leaving.end()), std::sort(arriving.begin(), arriving.end());
        auto sameEnd = [](const std::vector<std::pair<uint32_t, uint32_t>>& sides, uint32_t end) {
            return std::equal_range(sides.begin(), sides.end(), std::pair{end, 0u},
                                    [](const auto& x, const auto& y) { return x.first < y.first; });
        };
        // Around a fan, each corner's leaving side comes back as the arriving side of the next;
        // none where a side at the point is not used once each way.
        auto next = [&](uint32_t i) {
            const auto [from, to] = sameEnd(arriving, leavingOf[i]);
            const auto [leaveFrom, leaveTo] = sameEnd(leaving, leavingOf[i]);
            return to - from == 1 && leaveTo - leaveFrom == 1 ? from->second : UINT32_MAX;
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

} // namespace TolvaKernel::geo
