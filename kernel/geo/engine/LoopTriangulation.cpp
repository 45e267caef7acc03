#include "kernel/geo/engine/LoopTriangulation.h"

#include "kernel/core/EdgeMapInternal.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace TolvaKernel::geo {
namespace {

double orient(Vec2 a, Vec2 b, Vec2 c) { return cross(b - a, c - a); }

double signedArea(const std::vector<Vec2>& pts, const std::vector<uint32_t>& loop) {
    double s = 0;
    for (size_t i = 0; i < loop.size(); ++i) s += cross(pts[loop[i]], pts[loop[(i + 1) % loop.size()]]);
    return s / 2;
}

bool inside(const std::vector<Vec2>& pts, const std::vector<uint32_t>& loop, Vec2 p) {
    bool in = false;
    for (size_t i = 0, j = loop.size() - 1; i < loop.size(); j = i++) {
        const Vec2 a = pts[loop[i]], b = pts[loop[j]];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Whether the open segments ab and cd cross at a point inside both.
bool properlyCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    const double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

// Whether direction d leaves vertex b of the counter-clockwise chain a, b, c into the inside
// (or, when `alongSides`, runs along one of its sides).
bool inCone(Vec2 a, Vec2 b, Vec2 c, Vec2 d, bool alongSides = false) {
    const double o1 = orient(b, c, d), o2 = orient(a, b, d);
    if (alongSides) {
        if (orient(a, b, c) >= 0) return o1 >= 0 && o2 >= 0;
        return !(o1 < 0 && o2 < 0);
    }
    if (orient(a, b, c) >= 0) return o1 > 0 && o2 > 0;
    return !(o1 <= 0 && o2 <= 0);
}

// The first point of `loop` after (or, not `forward`, before) its i-th that lies more than
// `slack` from it: where the loop goes on from there. The direction to a point at its very place
// up to rounding is noise.
Vec2 leavingPoint(const std::vector<Vec2>& pts, const std::vector<uint32_t>& loop, size_t i, bool forward,
                  double slack) {
    const size_t n = loop.size();
    const Vec2 p = pts[loop[i]];
    size_t s = i;
    for (size_t step = 1; step < n; ++step) {
        s = forward ? (s + 1) % n : (s + n - 1) % n;
        if (lengthSquared(pts[loop[s]] - p) > slack * slack) break;
    }
    return pts[loop[s]];
}

// Splices `hole` into `poly` where the two touch, else through a bridge from the hole's rightmost
// point to a visible vertex of the polygon (the nearest visible one; the nearest of all when none
// is visible). A bridge along one of the face's `edges` (two loops through points at one place)
// would put that edge into four triangles, so it does not count as visible.
void bridge(const std::vector<Vec2>& pts, std::vector<uint32_t>& poly, const std::vector<uint32_t>& hole,
            const std::vector<std::vector<uint32_t>>& others, std::unordered_set<uint64_t>& edges) {
    size_t m = 0;
    for (size_t i = 1; i < hole.size(); ++i) {
        const Vec2 p = pts[hole[i]], q = pts[hole[m]];
        if (p.x > q.x || (p.x == q.x && p.y > q.y)) m = i;
    }
    // A hole touches the polygon (a point of each at one place) where a face keeps a strip of no
    // width beside it; a bridge of no length there crosses nothing.
    const size_t n = poly.size();
    size_t at = n; // the point of the polygon the bridge reaches
    // Where the polygon passes that place more than once (it already touches itself there), the
    // hole goes in where its sides leave into the polygon's corner.
    auto fits = [&](size_t i, size_t j) {
        const Vec2 P = pts[poly[j]], a = pts[poly[(j + n - 1) % n]], c = pts[poly[(j + 1) % n]];
        const size_t k = hole.size();
        return inCone(a, P, c, pts[hole[(i + k - 1) % k]], true) && inCone(a, P, c, pts[hole[(i + 1) % k]], true);
    };
    for (int pass = 0; pass < 2 && at == n; ++pass)
        for (size_t i = 0; i < hole.size() && at == n; ++i)
            for (size_t j = 0; j < n && at == n; ++j)
                if (pts[hole[i]] == pts[poly[j]] && hole[i] != poly[j] &&
                    !edges.count(undirectedEdgeKey(poly[j], hole[i])) && (pass == 1 || fits(i, j)))
                    m = i, at = j;
    if (at == n) {
        const Vec2 M = pts[hole[m]];
        // The hole's sides at M, past points at M's very place: the bridge must leave M outside
        // the hole, which a bridge through the hole's inside touching only such points would not.
        const Vec2 before = leavingPoint(pts, hole, m, false, 0), after = leavingPoint(pts, hole, m, true, 0);
        auto blocked = [&](Vec2 a, Vec2 b, const std::vector<uint32_t>& loop) {
            for (size_t i = 0; i < loop.size(); ++i)
                if (properlyCross(a, b, pts[loop[i]], pts[loop[(i + 1) % loop.size()]])) return true;
            return false;
        };
        // The nearest visible vertex; else the nearest reached along a side (the hole touches a
        // side of the polygon where a face keeps a strip of no width); else the nearest of all.
        size_t best = 0, along = 0, nearest = 0;
        double bestD = std::numeric_limits<double>::infinity(), alongD = bestD, nearestD = bestD;
        for (size_t i = 0; i < n; ++i) {
            const Vec2 P = pts[poly[i]];
            const double d = lengthSquared(P - M);
            if (d < nearestD) nearestD = d, nearest = i;
            if (d >= bestD || edges.count(undirectedEdgeKey(poly[i], hole[m]))) continue;
            const Vec2 a = pts[poly[(i + n - 1) % n]], c = pts[poly[(i + 1) % n]];
            if (!inCone(a, P, c, M, true) || !inCone(before, M, after, P, true)) continue;
            if (blocked(P, M, poly) || blocked(P, M, hole)) continue;
            bool free = true;
            for (const auto& o : others) free = free && !blocked(P, M, o);
            if (!free) continue;
            if (inCone(a, P, c, M) && inCone(before, M, after, P)) {
                if (d < bestD) bestD = d, best = i;
            } else if (d < alongD) {
                alongD = d, along = i;
            }
        }
        at = std::isfinite(bestD) ? best : std::isfinite(alongD) ? along : nearest;
    }
    edges.insert(undirectedEdgeKey(poly[at], hole[m]));
    std::vector<uint32_t> out;
    out.reserve(n + hole.size() + 2);
    out.insert(out.end(), poly.begin(), poly.begin() + at + 1);
    for (size_t k = 0; k <= hole.size(); ++k) out.push_back(hole[(m + k) % hole.size()]);
    out.insert(out.end(), poly.begin() + at, poly.end());
    poly.swap(out);
}

// Quality of a triangle: its area over the sum of its squared sides (0 for a sliver).
double quality(Vec2 a, Vec2 b, Vec2 c) {
    const double s = lengthSquared(b - a) + lengthSquared(c - b) + lengthSquared(a - c);
    return s > 0 ? orient(a, b, c) / s : 0;
}

// Ear clipping that never fails. `edges` holds the face's edges so far: a diagonal that
// repeats one would put an edge into four triangles, so such ears are taken only as a last resort.
void earClip(const std::vector<Vec2>& pts, std::vector<uint32_t> poly, std::vector<std::array<uint32_t, 3>>& out,
             std::unordered_set<uint64_t>& edges) {
    size_t start = 0;
    while (poly.size() > 3) {
        const size_t n = poly.size();
        const bool pickBest = n <= 64;
        size_t choice = n, fallback = n;
        double bestQ = -std::numeric_limits<double>::infinity(), fallbackQ = bestQ;
        for (size_t k = 0; k < n; ++k) {
            const size_t i = (start + k) % n;
            const uint32_t ia = poly[(i + n - 1) % n], ib = poly[i], ic = poly[(i + 1) % n];
            if (ia == ic) continue;
            const Vec2 a = pts[ia], b = pts[ib], c = pts[ic];
            const double q = quality(a, b, c);
            if (edges.count(undirectedEdgeKey(ia, ic))) continue;
            // A flat ear (spike, straight point): clipping it changes no area. Not a straight point
            // that the loop passes again (a bridge's end): the new side would run through it.
            if (std::fabs(q) <= tolerance::flatEar &&
                (dot(a - b, c - b) >= 0 || std::count(poly.begin(), poly.end(), ib) == 1)) {
                choice = i;
                break;
            }
            if (q > fallbackQ) fallbackQ = q, fallback = i;
            if (q <= 0 || (pickBest && q <= bestQ)) continue;
            // A point on the ear's sides up to rounding blocks it too: where a loop runs along
            // itself (a strip of no width), such an ear would reach across to the other side. A
            // point at a corner up to rounding (where the loop touches itself) is that corner; it
            // blocks the ear where the loop leaves it into the ear.
            const double slack = tolerance::pointRounding * std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x),
                                                                      std::fabs(b.y), std::fabs(c.x), std::fabs(c.y)});
            const double sab = -slack * length(b - a), sbc = -slack * length(c - b), sca = -slack * length(a - c);
            const Vec2 corner[3] = {a, b, c};
            auto intoCorner = [&](int x, Vec2 d) { // direction d leaves corner x clearly into the ear
                const double l = length(d);
                auto inside = [&](Vec2 from, Vec2 to) {
                    return cross(to - from, d) > tolerance::intoCorner * length(to - from) * l;
                };
                return x == 0   ? inside(a, b) && inside(c, a)
                       : x == 1 ? inside(a, b) && inside(b, c)
                                : inside(b, c) && inside(c, a);
            };
            bool empty = true;
            for (size_t k2 = 2; k2 + 1 < n && empty; ++k2) { // every point but the ear's own
                const size_t j = (i + k2) % n;
                const Vec2 p = pts[poly[j]];
                int x = -1;
                for (int e = 0; e < 3 && x < 0; ++e)
                    if (lengthSquared(p - corner[e]) <= slack * slack) x = e;
                if (x >= 0) {
                    empty = !intoCorner(x, leavingPoint(pts, poly, j, false, slack) - p) &&
                            !intoCorner(x, leavingPoint(pts, poly, j, true, slack) - p);
                    continue;
                }
                empty = !(orient(a, b, p) >= sab && orient(b, c, p) >= sbc && orient(c, a, p) >= sca);
            }
            if (!empty) continue;
            bestQ = q, choice = i;
            if (!pickBest) break;
        }
        if (choice == n) choice = fallback;
        if (choice == n) choice = 0; // every ear repeats an index: any clip keeps the topology
        const size_t i = choice;
        out.push_back({poly[(i + n - 1) % n], poly[i], poly[(i + 1) % n]});
        edges.insert(undirectedEdgeKey(poly[(i + n - 1) % n], poly[(i + 1) % n]));
        poly.erase(poly.begin() + i);
        start = i;
    }
    if (poly.size() == 3 && poly[0] != poly[1] && poly[1] != poly[2] && poly[0] != poly[2])
        out.push_back({poly[0], poly[1], poly[2]});
}

} // namespace

std::vector<std::array<uint32_t, 3>> triangulateLoops(const std::vector<Vec2>& points,
                                                      const std::vector<std::vector<uint32_t>>& loops) {
    std::vector<std::array<uint32_t, 3>> out;
    std::unordered_set<uint64_t> edges;
    std::vector<const std::vector<uint32_t>*> outer, holes;
    std::vector<double> outerArea;
    for (const auto& loop : loops) {
        if (loop.size() < 3) continue;
        double perimeter = 0;
        for (size_t i = 0; i < loop.size(); ++i) {
            edges.insert(undirectedEdgeKey(loop[i], loop[(i + 1) % loop.size()]));
            perimeter += distance(points[loop[i]], points[loop[(i + 1) % loop.size()]]);
        }
        // A flat loop (a sliver between coincident faces) is a region of its own, not a hole.
        const double a = signedArea(points, loop);
        if (a > 0 || std::fabs(a) <= tolerance::flatLoop * perimeter * perimeter)
            outer.push_back(&loop), outerArea.push_back(a);
        else
            holes.push_back(&loop);
    }
    std::vector<std::vector<const std::vector<uint32_t>*>> holesOf(outer.size());
    // A hole may touch its outer loop, its points on the outer's sides up to rounding: it lies in
    // the smallest outer loop that has each of its points inside or on a side, else in the one
    // that has the most.
    auto within = [&](const std::vector<uint32_t>& loop, Vec2 p) {
        if (inside(points, loop, p)) return true;
        for (size_t i = 0; i < loop.size(); ++i) {
            const Vec2 a = points[loop[i]], b = points[loop[(i + 1) % loop.size()]];
            const double l2 = lengthSquared(b - a), t = l2 > 0 ? std::clamp(dot(p - a, b - a) / l2, 0.0, 1.0) : 0;
            const Vec2 d = a + (b - a) * t - p;
            if (lengthSquared(d) <= tolerance::onSideSquared * std::max(l2, lengthSquared(p))) return true;
        }
        return false;
    };
    for (const auto* h : holes) {
        size_t best = outer.size(), bestCount = 0;
        for (size_t o = 0; o < outer.size(); ++o) {
            size_t count = 0;
            for (uint32_t v : *h) count += within(*outer[o], points[v]);
            if (count > bestCount || (count == bestCount && count > 0 && outerArea[o] < outerArea[best]))
                best = o, bestCount = count;
        }
        if (best == outer.size()) { // in no outer loop (rounding): it stands alone
            outer.push_back(h), outerArea.push_back(0), holesOf.emplace_back();
            continue;
        }
        holesOf[best].push_back(h);
    }
    for (size_t o = 0; o < outer.size(); ++o) {
        auto& hs = holesOf[o];
        auto maxX = [&](const std::vector<uint32_t>* l) {
            double m = -std::numeric_limits<double>::infinity();
            for (uint32_t v : *l) m = std::max(m, points[v].x);
            return m;
        };
        std::sort(hs.begin(), hs.end(), [&](auto* a, auto* b) { return maxX(a) > maxX(b); });
        std::vector<uint32_t> poly = *outer[o];
        for (size_t k = 0; k < hs.size(); ++k) {
            std::vector<std::vector<uint32_t>> rest;
            for (size_t r = k + 1; r < hs.size(); ++r) rest.push_back(*hs[r]);
            bridge(points, poly, *hs[k], rest, edges);
        }
        earClip(points, std::move(poly), out, edges);
    }
    return out;
}

} // namespace TolvaKernel::geo
