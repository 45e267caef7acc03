/*
 * Thins a flat triangle mesh by moving a vertex onto a neighbour and dropping the triangles on the
 * edge between them. The constructor builds the lists of triangles around the vertices and links
 * the outline into chains; run() then tries the edges of a vertex from short to long, and mesh()
 * gathers what is left. collapse() finishes its checks of outline, topology and shape before it
 * changes shared state, so a refused collapse leaves no trace. Triangles die by a flag and keep
 * their place, so indices stay valid while around_ may still list dead ones, which its readers
 * must skip.
 */
#include "core/formula/FlowLineSimplifierInternal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaCore::FlowLineMesh {

using TolvaKernel::Vec2;

namespace {

constexpr int maxPasses = 8;
// Passes go on while they collapse at least one vertex in this many.
constexpr int worthwhilePass = 200;
// A triangle whose cross product is this small has flipped or vanished.
constexpr double smallestCross = 1e-9;
// Triangles below this quality may not get worse; better ones may not fall below it.
constexpr double fairQuality = 0.2;

// Adds or takes one turn at most, which is enough for the difference of two angles that lie within
// one turn. 3.5 becomes 3.5 - 6.283 = -2.783, so an edge across the seam is measured the short way
// round.
double wrap(double angle) {
    if (angle > std::numbers::pi) return angle - 2 * std::numbers::pi;
    if (angle < -std::numbers::pi) return angle + 2 * std::numbers::pi;
    return angle;
}

struct Measure {
    double cross = 0, quality = 0, longest2 = 0;
};

// 1 for an equilateral triangle, negative for a flipped one, 0 for one without extent.
Measure measure(Vec2 ab, Vec2 ac) {
    const Vec2 bc = ac - ab;
    const double c = cross(ab, ac);
    const double ab2 = lengthSquared(ab), ac2 = lengthSquared(ac), bc2 = lengthSquared(bc);
    const double sum = ab2 + ac2 + bc2;
    // Side 1 all round gives a cross product of 0.866 and a sum of 3, hence 2 * 1.732 * 0.866 / 3
    // = 1; a right triangle with legs of 1 gives 3.464 / 4 = 0.866. The guard avoids 0 / 0 when
    // the three corners coincide.
    return {c, sum > 0 ? 2 * std::sqrt(3.0) * c / sum : 0, std::max({ab2, ac2, bc2})};
}

} // namespace

// Needs one radius per vertex, in vertex order. The limits are squared once so that lengths can be
// compared without roots.
Simplifier::Simplifier(const std::vector<Vec2>& vertices, const std::vector<std::uint32_t>& triangles,
                       const std::vector<double>& radii, double maxEdge, double tolerance)
    : r_(radii), tris_(triangles.begin(), triangles.end()), alive_(triangles.size() / 3, true),
      around_(vertices.size()), next_(vertices.size(), -1), prev_(vertices.size(), -1), locked_(vertices.size()),
      maxEdge2_(maxEdge * maxEdge), tolerance2_(tolerance * tolerance) {
    theta_.reserve(vertices.size());
    s_.reserve(vertices.size());
    for (const Vec2& p : vertices) {
        theta_.push_back(p.x);
        s_.push_back(p.y);
    }
    for (size_t t = 0; t < alive_.size(); ++t)
        for (size_t c = 0; c < 3; ++c) around_[size_t(tris_[3 * t + c])].push_back(std::int32_t(t));
    for (const auto& [p, q] : outlineEdges(triangles)) {
        // Where outline loops touch, a vertex has two outline edges each way and must stay.
        if (next_[p] != -1 || prev_[q] != -1) locked_[p] = locked_[q] = true;
        // A next_ other than -1 is what later marks a vertex as lying on the outline.
        next_[p] = std::int32_t(q);
        prev_[q] = std::int32_t(p);
    }
}

std::vector<std::array<std::uint32_t, 2>> outlineEdges(const std::vector<std::uint32_t>& triangles) {
    // The smaller index goes into the high half, so both directions of an edge share one key: (5,
    // 2) and (2, 5) both give 2 << 32 | 5.
    const auto key = [](std::uint32_t a, std::uint32_t b) {
        return std::uint64_t(std::min(a, b)) << 32 | std::max(a, b);
    };
    std::unordered_map<std::uint64_t, int> uses;
    uses.reserve(triangles.size());
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        for (size_t c = 0; c < 3; ++c) ++uses[key(triangles[t + c], triangles[t + (c + 1) % 3])];
    std::vector<std::array<std::uint32_t, 2>> out;
    // Walking the triangles again instead of the map keeps the order repeatable and the direction
    // of the edge as its triangle has it.
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        for (size_t c = 0; c < 3; ++c) {
            const std::uint32_t p = triangles[t + c], q = triangles[t + (c + 1) % 3];
            if (uses[key(p, q)] == 1) out.push_back({p, q});
        }
    return out;
}

bool Simplifier::uses(std::int32_t triangle, std::int32_t v) const {
    const size_t t = 3 * size_t(triangle);
    return tris_[t] == v || tris_[t + 1] == v || tris_[t + 2] == v;
}

std::vector<std::int32_t> Simplifier::neighbours(std::int32_t v) const {
    std::vector<std::int32_t> out;
    for (const std::int32_t t : around_[size_t(v)]) {
        if (!alive_[size_t(t)]) continue;
        for (int c = 0; c < 3; ++c) {
            const std::int32_t h = tris_[3 * size_t(t) + size_t(c)];
            if (h != v && std::find(out.begin(), out.end(), h) == out.end()) out.push_back(h);
        }
    }
    return out;
}

// The mean of both radii makes the offset from b to a the exact opposite of that from a to b.
// Angles 3.1 and -3.1 at radius 10 differ by -6.2, wrapped to 0.083, so the points are 0.83 apart.
Vec2 Simplifier::offset(std::int32_t a, std::int32_t b) const {
    return {wrap(theta_[size_t(b)] - theta_[size_t(a)]) * (r_[size_t(a)] + r_[size_t(b)]) / 2,
            s_[size_t(b)] - s_[size_t(a)]};
}

// The outline from u to w that remains without v must pass within the tolerance of every outline
// point removed so far between them.
bool Simplifier::keepsOutline(std::int32_t v, std::int32_t t, std::vector<Vec2>& gathered, std::int32_t& u,
                              std::int32_t& w) const {
    const auto at = [](const std::vector<std::int32_t>& links, std::int32_t x) {
        return x < 0 ? -1 : links[size_t(x)];
    };
    if (locked_[size_t(v)]) return false;
    const std::int32_t next = next_[size_t(v)], prev = prev_[size_t(v)];
    // An outline vertex may slide only along the outline; moving it to another neighbour would cut
    // a piece off the shape.
    if (t != next && t != prev) return false;
    // Three links leading back to v mean a loop of three points, which cannot lose another and
    // still enclose an area.
    if (prev < 0 || at(next_, at(next_, next)) == v) return false;
    const std::int32_t other = t == next ? prev : next;
    if (other == t) return false;
    // Whichever way v moves, u comes before it and w after it in outline direction, so the caller
    // can join u to w.
    u = t == next ? prev : t;
    w = t == next ? t : next;
    const Vec2 d = offset(u, w);
    if (lengthSquared(d) > maxEdge2_) return false;
    const auto points = [&](std::int32_t x) {
        const auto found = removed_.find(x);
        if (found != removed_.end()) gathered.insert(gathered.end(), found->second.begin(), found->second.end());
    };
    // The list under x holds the points removed between x and its present successor. On an outline
    // A, B, C, D, removing B stores it under A; removing C then tests both B and C against the
    // edge from A to D, so small errors cannot add up over many collapses.
    points(u);
    points(v);
    gathered.push_back({theta_[size_t(v)], s_[size_t(v)]});
    const double d2 = lengthSquared(d);
    for (const Vec2& p : gathered) {
        const Vec2 q{r_[size_t(u)] * wrap(p.x - theta_[size_t(u)]), p.y - s_[size_t(u)]};
        // Clamping measures to the segment and not to the endless line through it; when u and w
        // coincide, the distance to u counts.
        const double lambda = d2 > 0 ? std::clamp(dot(q, d) / d2, 0.0, 1.0) : 0;
        if (lengthSquared(q - d * lambda) > tolerance2_) return false;
    }
    return true;
}

// Every triangle that moves from v to t keeps its orientation, stays within the edge limit and
// keeps a fair shape.
bool Simplifier::keepsShape(std::int32_t v, std::int32_t t) const {
    for (const std::int32_t tri : around_[size_t(v)]) {
        // Triangles that also hold t vanish with the collapse and need no check.
        if (!alive_[size_t(tri)] || uses(tri, t)) continue;
        const size_t k = 3 * size_t(tri);
        std::int32_t corners[3] = {tris_[k], tris_[k + 1], tris_[k + 2]};
        const Measure before = measure(offset(corners[0], corners[1]), offset(corners[0], corners[2]));
        for (std::int32_t& c : corners)
            if (c == v) c = t;
        const Measure after = measure(offset(corners[0], corners[1]), offset(corners[0], corners[2]));
        // Written as a negated comparison so that NaN is refused too.
        if (!(after.cross > smallestCross)) return false;
        // An edge that is already over the limit may remain, but the longest edge may not grow
        // beyond it.
        if (after.longest2 > std::max(before.longest2, maxEdge2_)) return false;
        // With a bound of 0.2, a quality of 0.1 may rise to 0.15 but not fall to 0.05, and one of
        // 0.5 may fall to 0.2 but not to 0.19.
        if (before.quality < fairQuality ? after.quality < before.quality : after.quality < fairQuality) return false;
    }
    return true;
}

bool Simplifier::collapse(std::int32_t v, std::int32_t t, const std::vector<std::int32_t>& around) {
    const bool outline = next_[size_t(v)] != -1;
    std::vector<Vec2> gathered;
    std::int32_t u = -1, w = -1;
    if (outline && !keepsOutline(v, t, gathered, u, w)) return false;
    std::vector<std::int32_t> dying, third;
    for (const std::int32_t tri : around_[size_t(v)]) {
        if (!alive_[size_t(tri)] || !uses(tri, t)) continue;
        dying.push_back(tri);
        for (int c = 0; c < 3; ++c) {
            const std::int32_t x = tris_[3 * size_t(tri) + size_t(c)];
            if (x != v && x != t) third.push_back(x);
        }
    }
    if (dying.empty()) return false;
    // The link condition: the neighbours v and t share are exactly the third corners.
    const std::vector<std::int32_t> ofT = neighbours(t);
    // An inner edge has two third corners, an outline edge one. A further shared neighbour would
    // leave edges lying on each other after the collapse and pinch the surface.
    size_t shared = 0;
    for (const std::int32_t h : around) {
        if (h == t || std::find(ofT.begin(), ofT.end(), h) == ofT.end()) continue;
        if (std::find(third.begin(), third.end(), h) == third.end()) return false;
        ++shared;
    }
    if (shared != third.size()) return false;
    if (!keepsShape(v, t)) return false;
    // The dying triangles are flagged first, so the loop below passes them over and makes no
    // triangle that names t twice.
    for (const std::int32_t tri : dying) alive_[size_t(tri)] = false;
    for (const std::int32_t tri : around_[size_t(v)]) {
        if (!alive_[size_t(tri)]) continue;
        for (int c = 0; c < 3; ++c)
            if (tris_[3 * size_t(tri) + size_t(c)] == v) tris_[3 * size_t(tri) + size_t(c)] = t;
        around_[size_t(t)].push_back(tri);
    }
    // The empty list is how run() knows that v is gone.
    around_[size_t(v)].clear();
    if (outline) {
        // The gathered points already include u's former list, so it is replaced, and v's entry
        // has moved into it.
        removed_[u] = std::move(gathered);
        removed_.erase(v);
        next_[size_t(u)] = w;
        prev_[size_t(w)] = u;
        next_[size_t(v)] = prev_[size_t(v)] = -1;
    }
    return true;
}

std::vector<int> Simplifier::run() {
    std::vector<int> collapses;
    const int n = int(theta_.size());
    // n stays the count at the start: with 10000 vertices a pass of 50 collapses earns another,
    // one of 49 ends the loop.
    while (int(collapses.size()) < maxPasses && (collapses.empty() || collapses.back() >= n / worthwhilePass)) {
        int count = 0;
        for (std::int32_t v = 0; v < n; ++v) {
            auto& list = around_[size_t(v)];
            std::erase_if(list, [&](std::int32_t tri) { return !alive_[size_t(tri)]; });
            if (list.empty()) continue;
            // One list of neighbours serves all tries for v, because a refused collapse changes
            // nothing and a successful one ends the loop.
            const std::vector<std::int32_t> near = neighbours(v);
            std::vector<std::pair<double, std::int32_t>> byLength;
            for (const std::int32_t h : near) byLength.push_back({lengthSquared(offset(v, h)), h});
            // A stable sort keeps neighbours at equal distance in the order found, so the same
            // input gives the same mesh.
            std::stable_sort(byLength.begin(), byLength.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& [length2, h] : byLength)
                if (collapse(v, h, near)) {
                    ++count;
                    break;
                }
        }
        collapses.push_back(count);
    }
    return collapses;
}

Simplifier::Flat Simplifier::mesh() const {
    Flat out;
    std::vector<std::int32_t> index(theta_.size(), -1);
    for (size_t t = 0; t < alive_.size(); ++t) {
        if (!alive_[t]) continue;
        for (int c = 0; c < 3; ++c) {
            const std::int32_t v = tris_[3 * t + size_t(c)];
            // Numbering on first use leaves out vertices that no alive triangle needs.
            if (index[size_t(v)] < 0) {
                index[size_t(v)] = std::int32_t(out.vertices.size());
                out.vertices.push_back({theta_[size_t(v)], s_[size_t(v)]});
            }
            out.triangles.push_back(std::uint32_t(index[size_t(v)]));
        }
    }
    return out;
}

} // namespace TolvaCore::FlowLineMesh
