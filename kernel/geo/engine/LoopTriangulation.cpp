#include "kernel/geo/engine/LoopTriangulation.h"

#include "kernel/core/EdgeMapInternal.h"
#include "kernel/geo/engine/PairTableInternal.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

namespace TolvaKernel::geo {
namespace {

double orient(Vec2 a, Vec2 b, Vec2 c) { return cross(b - a, c - a); }
Vec2 min(Vec2 a, Vec2 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y)}; }
Vec2 max(Vec2 a, Vec2 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y)}; }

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

// The first point after (or, not `forward`, before) `at` on a loop that lies more than `slack`
// from it: where the loop goes on from there. The direction to a point at its very place up to
// rounding is noise. `vertex(at)` is a place's point, `step(at, forward)` the next place.
template <class Vertex, class Step>
Vec2 leavingPoint(const std::vector<Vec2>& pts, size_t n, size_t at, bool forward, double slack, Vertex&& vertex,
                  Step&& step) {
    const Vec2 p = pts[vertex(at)];
    size_t s = at;
    for (size_t k = 1; k < n; ++k) {
        s = step(s, forward);
        if (lengthSquared(pts[vertex(s)] - p) > slack * slack) break;
    }
    return pts[vertex(s)];
}

// The same, on a loop kept as a list of its points.
Vec2 leavingPoint(const std::vector<Vec2>& pts, const std::vector<uint32_t>& loop, size_t i, bool forward,
                  double slack) {
    const size_t n = loop.size();
    return leavingPoint(
        pts, n, i, forward, slack, [&](size_t k) { return loop[k]; },
        [n](size_t k, bool fwd) { return fwd ? (k + 1) % n : (k + n - 1) % n; });
}

// The place on a loop of its rightmost point (the topmost of those), where a bridge leaves it.
size_t rightmost(const std::vector<Vec2>& pts, const std::vector<uint32_t>& loop) {
    size_t m = 0;
    for (size_t i = 1; i < loop.size(); ++i) {
        const Vec2 p = pts[loop[i]], q = pts[loop[m]];
        if (p.x > q.x || (p.x == q.x && p.y > q.y)) m = i;
    }
    return m;
}

// Splices `hole` into `poly` where the two touch, else through a bridge from the hole's rightmost
// point to a visible vertex of the polygon (the nearest visible one; the nearest of all when none
// is visible). A bridge along one of the face's `edges` (two loops through points at one place)
// would put that edge into four triangles, so it does not count as visible.
void bridge(const std::vector<Vec2>& pts, std::vector<uint32_t>& poly, const std::vector<uint32_t>& hole,
            const std::vector<const std::vector<uint32_t>*>& others, PairTable& edges) {
    size_t m = rightmost(pts, hole);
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
    // The hole's places in order, so that a hole that touches the polygon nowhere (the usual case)
    // is told without comparing every pair of points. The hole is the short one: the polygon
    // grows by every hole bridged into it.
    auto lower = [](Vec2 p, Vec2 q) { return p.x < q.x || (p.x == q.x && p.y < q.y); };
    std::vector<Vec2> places(hole.size());
    for (size_t i = 0; i < hole.size(); ++i) places[i] = pts[hole[i]];
    std::sort(places.begin(), places.end(), lower);
    // Most of the polygon's points lie outside the hole's box, told before the search.
    Vec2 lo = places.front(), hi = places.back();
    for (const Vec2& p : places) lo.y = std::min(lo.y, p.y), hi.y = std::max(hi.y, p.y);
    const bool touches = std::any_of(poly.begin(), poly.end(), [&](uint32_t v) {
        const Vec2 p = pts[v];
        return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y &&
               std::binary_search(places.begin(), places.end(), p, lower);
    });
    for (int pass = 0; pass < 2 && at == n && touches; ++pass)
        for (size_t i = 0; i < hole.size() && at == n; ++i)
            for (size_t j = 0; j < n && at == n; ++j)
                if (pts[hole[i]] == pts[poly[j]] && hole[i] != poly[j] &&
                    !edges.contains(undirectedEdgeKey(poly[j], hole[i])) && (pass == 1 || fits(i, j)))
                    m = i, at = j;
    if (at == n) {
        const Vec2 M = pts[hole[m]];
        // The hole's sides at M, past points at M's very place: the bridge must leave M outside
        // the hole, which a bridge through the hole's inside touching only such points would not.
        const Vec2 before = leavingPoint(pts, hole, m, false, 0), after = leavingPoint(pts, hole, m, true, 0);
        // A bridge is short beside the loops it may cross: most of their sides lie wholly to one
        // side of its box, told before the orientations. Each side runs from the point before,
        // without a division per side.
        auto blocked = [&](Vec2 a, Vec2 b, const std::vector<uint32_t>& loop) {
            if (loop.empty()) return false;
            const Vec2 lo = min(a, b), hi = max(a, b);
            Vec2 c = pts[loop.back()];
            for (uint32_t v : loop) {
                const Vec2 d = pts[v];
                if (std::max(c.x, d.x) >= lo.x && std::min(c.x, d.x) <= hi.x && std::max(c.y, d.y) >= lo.y &&
                    std::min(c.y, d.y) <= hi.y && properlyCross(a, b, c, d))
                    return true;
                c = d;
            }
            return false;
        };
        // The nearest visible vertex; else the nearest reached along a side (the hole touches a
        // side of the polygon where a face keeps a strip of no width); else the nearest of all.
        // Nearest first, so that the search ends at the first visible one: sorted a few at a time
        // (each time the nearest of those left), since it usually ends after a few of the
        // polygon's points.
        std::vector<std::pair<double, size_t>> byDistance(n);
        for (size_t i = 0; i < n; ++i) byDistance[i] = {lengthSquared(pts[poly[i]] - M), i};
        constexpr size_t firstSorted = 16;
        size_t sorted = 0;
        auto sortNext = [&] {
            // Selected, then sorted: a partial sort's heap costs a logarithm per point of the
            // polygon, and a plate's face bridges a hundred holes into one of thousands.
            const auto from = byDistance.begin() + ptrdiff_t(sorted);
            const auto to = byDistance.begin() + ptrdiff_t(std::min(n, std::max(2 * sorted, firstSorted)));
            std::nth_element(from, to, byDistance.end());
            std::sort(from, to);
            sorted = size_t(to - byDistance.begin());
        };
        sortNext();
        const size_t nearest = byDistance.front().second;
        size_t best = n, along = n;
        for (size_t k = 0; k < n; ++k) {
            if (k == sorted) sortNext();
            const size_t i = byDistance[k].second;
            if (edges.contains(undirectedEdgeKey(poly[i], hole[m]))) continue;
            // The polygon's sides at P, past points at P's very place (a hole whose loop passes
            // each of its points twice, as where a cutter's cap lies on the face): a side of no
            // length leaves no cone.
            const Vec2 P = pts[poly[i]], a = leavingPoint(pts, poly, i, false, 0),
                       c = leavingPoint(pts, poly, i, true, 0);
            if (!inCone(a, P, c, M, true) || !inCone(before, M, after, P, true)) continue;
            if (blocked(P, M, poly) || blocked(P, M, hole)) continue;
            if (std::any_of(others.begin(), others.end(), [&](const auto* o) { return blocked(P, M, *o); })) continue;
            if (inCone(a, P, c, M) && inCone(before, M, after, P)) {
                best = i;
                break;
            }
            if (along == n) along = i;
        }
        at = best < n ? best : along < n ? along : nearest;
    }
    edges.set(undirectedEdgeKey(poly[at], hole[m]), 0);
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

// The points of a polygon under ear clipping: a ring of places (a point may be passed more than
// once) from which ears are cut, and for large polygons a tree of the places, so that an ear is
// tested against the places near it rather than against all.
class EarRing {
public:
    EarRing(const std::vector<Vec2>& pts, const std::vector<uint32_t>& poly) : pts_(pts), vertex_(poly) {
        const size_t n = poly.size();
        links_.resize(2 * n);
        for (size_t i = 0; i < n; ++i)
            links_[2 * i] = uint32_t((i + 1) % n), links_[2 * i + 1] = uint32_t((i + n - 1) % n);
        passes_.resize(size_t(*std::max_element(poly.begin(), poly.end())) + 1);
        for (uint32_t v : poly) ++passes_[v];
        size_ = n;
        if (n <= treeFrom) return;
        live_.assign(n, true);
        order_.resize(n);
        for (uint32_t i = 0; i < n; ++i) order_[i] = i;
        nodes_.reserve(2 * n / leafPlaces + 1);
        addNode(0, uint32_t(n));
    }
    size_t size() const { return size_; }
    uint32_t next(uint32_t i) const { return links_[2 * i]; }
    uint32_t prev(uint32_t i) const { return links_[2 * i + 1]; }
    uint32_t vertex(uint32_t i) const { return vertex_[i]; }
    // The first live place in the polygon's order.
    uint32_t head() const { return head_; }
    // How many live places pass point v.
    uint32_t passes(uint32_t v) const { return passes_[v]; }
    // Cuts off the ear at place i.
    void remove(uint32_t i) {
        links_[2 * prev(i)] = next(i), links_[2 * next(i) + 1] = prev(i);
        if (!live_.empty()) live_[i] = false;
        --passes_[vertex_[i]], --size_;
        if (i == head_) head_ = next(i);
    }
    // Calls visit(j) for every live place that may lie in the box from lo to hi, until it
    // returns true; whether it did. `mayHold(lo, hi)` tells whether a box of places may hold one
    // that visit would take: the tree looks no further into one that cannot.
    template <class Visit, class MayHold>
    bool anyNear(Vec2 lo, Vec2 hi, uint32_t from, Visit&& visit, MayHold&& mayHold) const {
        if (nodes_.empty()) {
            for (uint32_t j = next(from), k = 0; k < size_; j = next(j), ++k)
                if (visit(j)) return true;
            return false;
        }
        std::vector<uint32_t>& stack = stack_;
        stack.assign(1, 0);
        while (!stack.empty()) {
            const Node& node = nodes_[stack.back()];
            const auto at = stack.back();
            stack.pop_back();
            if (node.hi.x < lo.x || node.lo.x > hi.x || node.hi.y < lo.y || node.lo.y > hi.y ||
                !mayHold(node.lo, node.hi))
                continue;
            if (node.right == 0) {
                for (uint32_t k = node.begin; k < node.end; ++k)
                    if (const uint32_t j = order_[k]; live_[j] && visit(j)) return true;
                continue;
            }
            stack.push_back(node.right), stack.push_back(at + 1);
        }
        return false;
    }

private:
    static constexpr size_t treeFrom = 64;    // smaller polygons are scanned whole
    static constexpr uint32_t leafPlaces = 8; // places in a leaf of the tree
    // A node of the tree: the box of its places order_[begin, end), split at the middle place
    // along its box's longer side into the node after it and `right` (0 in a leaf). Split by the
    // places, not by a grid: a long face whose cut points all lie along its two ends put hundreds
    // of places in each cell of a grid, and every ear near an end was tested against them all.
    struct Node {
        Vec2 lo, hi;
        uint32_t begin, end, right;
    };
    uint32_t addNode(uint32_t begin, uint32_t end) {
        const auto at = uint32_t(nodes_.size());
        Vec2 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        Vec2 hi = -lo;
        for (uint32_t k = begin; k < end; ++k) lo = min(lo, place(order_[k])), hi = max(hi, place(order_[k]));
        nodes_.push_back({lo, hi, begin, end, 0});
        if (end - begin <= leafPlaces) return at;
        const bool alongX = hi.x - lo.x >= hi.y - lo.y;
        const uint32_t middle = begin + (end - begin) / 2;
        std::nth_element(
            order_.begin() + begin, order_.begin() + middle, order_.begin() + end,
            [&](uint32_t i, uint32_t j) { return alongX ? place(i).x < place(j).x : place(i).y < place(j).y; });
        addNode(begin, middle);
        const uint32_t right = addNode(middle, end);
        nodes_[at].right = right;
        return at;
    }
    Vec2 place(uint32_t i) const { return pts_[vertex_[i]]; }
    const std::vector<Vec2>& pts_;
    const std::vector<uint32_t>& vertex_; // the polygon, which outlives the ring
    std::vector<uint32_t> links_;         // the next live place after place i at 2i, the one before at 2i + 1
    std::vector<uint32_t> passes_;
    std::vector<bool> live_; // with the tree only: the places not cut off
    uint32_t head_ = 0;
    size_t size_ = 0;
    std::vector<uint32_t> order_; // the places, in the tree's order
    std::vector<Node> nodes_;
    mutable std::vector<uint32_t> stack_; // the nodes a search has yet to look at
};

// How far beyond its box a point can lie and still be within `slack` of every side of the
// triangle a, b, c: at a corner of angle θ the sides' parallels meet slack / sin(θ/2) out.
double earReach(Vec2 a, Vec2 b, Vec2 c, double slack) {
    const Vec2 corner[3] = {a, b, c};
    double sinHalf = 1;
    for (int k = 0; k < 3; ++k) {
        const Vec2 u = corner[(k + 1) % 3] - corner[k], v = corner[(k + 2) % 3] - corner[k];
        const double lu = length(u), lv = length(v);
        if (!(lu > 0 && lv > 0)) return std::numeric_limits<double>::infinity();
        sinHalf = std::min(sinHalf, length(u / lu - v / lv) / 2); // the chord of the unit directions
    }
    return sinHalf > 0 ? tolerance::earReachMargin * slack / sinHalf : std::numeric_limits<double>::infinity();
}

// Polygons of at most this many points pick the best ear each time; larger ones the first that fits.
constexpr size_t bestOf = 64;

// Ear clipping that never fails. `edges` holds the face's edges so far: a diagonal that
// repeats one would put an edge into four triangles, so such ears are taken only as a last resort.
void earClip(const std::vector<Vec2>& pts, const std::vector<uint32_t>& poly, std::vector<std::array<uint32_t, 3>>& out,
             PairTable& edges) {
    EarRing ring(pts, poly);
    uint32_t start = 0;
    while (ring.size() > 3) {
        const size_t n = ring.size();
        const bool pickBest = n <= bestOf;
        uint32_t choice = UINT32_MAX, fallback = UINT32_MAX;
        double bestQ = -std::numeric_limits<double>::infinity(), fallbackQ = bestQ;
        uint32_t i = start;
        for (size_t k = 0; k < n; ++k, i = ring.next(i)) {
            const uint32_t pa = ring.prev(i), pc = ring.next(i);
            const uint32_t ia = ring.vertex(pa), ib = ring.vertex(i), ic = ring.vertex(pc);
            if (ia == ic) continue;
            const Vec2 a = pts[ia], b = pts[ib], c = pts[ic];
            const double q = quality(a, b, c);
            if (edges.contains(undirectedEdgeKey(ia, ic))) continue;
            // A flat ear (spike, straight point): clipping it changes no area. Not a straight point
            // that the loop passes again (a bridge's end): the new side would run through it.
            if (std::fabs(q) <= tolerance::flatEar && (dot(a - b, c - b) >= 0 || ring.passes(ib) == 1)) {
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
            auto leaving = [&](uint32_t j, bool forward) {
                return leavingPoint(
                    pts, n, j, forward, slack, [&](size_t at) { return ring.vertex(uint32_t(at)); },
                    [&](size_t at, bool fwd) { return fwd ? ring.next(uint32_t(at)) : ring.prev(uint32_t(at)); });
            };
            // Every point but the ear's own blocks it where it lies in the ear or leaves one of its
            // corners into it.
            auto blocks = [&](uint32_t j) {
                if (j == pa || j == i || j == pc) return false;
                const Vec2 p = pts[ring.vertex(j)];
                for (int e = 0; e < 3; ++e)
                    if (lengthSquared(p - corner[e]) <= slack * slack)
                        return intoCorner(e, leaving(j, false) - p) || intoCorner(e, leaving(j, true) - p);
                return orient(a, b, p) >= sab && orient(b, c, p) >= sbc && orient(c, a, p) >= sca;
            };
            // A box of places lying clearly beyond one of the ear's sides holds none that blocks it:
            // such a place is neither in the ear nor within the slack of one of its corners (each
            // corner lies on that side or, the ear turning left, inside it). Clearly: by more than
            // the rounding of the sides' orientations at the box's corners and at its places. A long
            // thin ear along a face's side then skips the crowd of places at the face's ends that
            // its box holds.
            auto mayHold = [&](Vec2 lo, Vec2 hi) {
                const Vec2 boxCorner[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
                for (const auto& [from, to, s] :
                     {std::tuple{a, b, sab}, std::tuple{b, c, sbc}, std::tuple{c, a, sca}}) {
                    double most = -std::numeric_limits<double>::infinity(), far = 0;
                    for (const Vec2& x : boxCorner)
                        most = std::max(most, orient(from, to, x)), far = std::max(far, length(x - from));
                    if (most + tolerance::beyondSide * length(to - from) * far < s) return false;
                }
                return true;
            };
            const double reach = earReach(a, b, c, slack);
            const Vec2 lo = min(min(a, b), c) - Vec2{reach, reach}, hi = max(max(a, b), c) + Vec2{reach, reach};
            if (ring.anyNear(lo, hi, pc, blocks, mayHold)) continue;
            bestQ = q, choice = i;
            if (!pickBest) break;
        }
        if (choice == UINT32_MAX) choice = fallback;
        if (choice == UINT32_MAX) choice = ring.head(); // every ear repeats an index: any clip keeps the topology
        const uint32_t pa = ring.prev(choice), pc = ring.next(choice);
        out.push_back({ring.vertex(pa), ring.vertex(choice), ring.vertex(pc)});
        edges.set(undirectedEdgeKey(ring.vertex(pa), ring.vertex(pc)), 0);
        ring.remove(choice);
        start = pc;
    }
    if (ring.size() == 3) {
        const uint32_t h = ring.head();
        const uint32_t a = ring.vertex(h), b = ring.vertex(ring.next(h)), c = ring.vertex(ring.next(ring.next(h)));
        if (a != b && b != c && a != c) out.push_back({a, b, c});
    }
}

// Whether a triangle lies flat (a cap: its third point on its longest side); `at` then the
// place of the first point of that side.
bool flat(const std::vector<Vec2>& pts, const std::array<uint32_t, 3>& t, int& at) {
    double longest = -1;
    for (int k = 0; k < 3; ++k)
        if (const double l = lengthSquared(pts[t[(k + 1) % 3]] - pts[t[k]]); l > longest) longest = l, at = k;
    return std::fabs(quality(pts[t[0]], pts[t[1]], pts[t[2]])) <= tolerance::flatEar;
}

} // namespace

std::vector<std::array<uint32_t, 3>> triangulateLoops(const std::vector<Vec2>& points,
                                                      const std::vector<std::vector<uint32_t>>& loops) {
    std::vector<std::array<uint32_t, 3>> out;
    size_t sides = 0;
    for (const auto& loop : loops) sides += loop.size();
    // Each loop's sides and the two sides of each bridge less two: the most triangles there are.
    out.reserve(sides + 2 * loops.size());
    PairTable edges(sides); // the loops' sides, grown as the diagonals come
    // One loop is an outline, whichever way it turns: a hole in no outline stands alone.
    if (loops.size() == 1 && loops[0].size() >= 3) {
        const auto& loop = loops[0];
        for (size_t i = 0; i < loop.size(); ++i) edges.set(undirectedEdgeKey(loop[i], loop[(i + 1) % loop.size()]), 0);
        earClip(points, loop, out, edges);
        return out;
    }
    std::vector<const std::vector<uint32_t>*> outer, holes;
    std::vector<double> outerArea;
    outer.reserve(loops.size()), outerArea.reserve(loops.size());
    for (const auto& loop : loops) {
        if (loop.size() < 3) continue;
        double perimeter = 0;
        for (size_t i = 0; i < loop.size(); ++i) {
            edges.set(undirectedEdgeKey(loop[i], loop[(i + 1) % loop.size()]), 0);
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
        // Where there is one outer loop, a point within it settles the hole: a face's triangle cut
        // by a row of holes has a long outline, tested against every point of every hole.
        const bool lone = outer.size() == 1;
        for (size_t o = 0; o < outer.size(); ++o) {
            size_t count = 0;
            for (size_t k = 0; k < h->size() && !(lone && count > 0); ++k) count += within(*outer[o], points[(*h)[k]]);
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
        // Rightmost holes first, by their rightmost points (where the bridges leave them), holes
        // in a column from the top: each then bridges to the one above it, not across it to one
        // further up, which would leave bridges lying on each other in spikes. The hole's place
        // among the loops settles the rest, so that the order is not left to the sort.
        std::vector<std::pair<Vec2, size_t>> order(hs.size());
        for (size_t k = 0; k < hs.size(); ++k) order[k] = {points[(*hs[k])[rightmost(points, *hs[k])]], k};
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return std::tuple(a.first.x, a.first.y, b.second) > std::tuple(b.first.x, b.first.y, a.second);
        });
        std::vector<const std::vector<uint32_t>*> byPlace(hs.size());
        for (size_t k = 0; k < hs.size(); ++k) byPlace[k] = hs[order[k].second];
        hs.swap(byPlace);
        std::vector<uint32_t> poly = *outer[o];
        for (size_t k = 0; k < hs.size(); ++k)
            bridge(points, poly, *hs[k], {hs.begin() + ptrdiff_t(k) + 1, hs.end()}, edges);
        earClip(points, poly, out, edges);
    }
    return out;
}

namespace {

// The half-sides of a face's triangles (3 t + k runs from point k of triangle t to the next),
// listed by the point they leave and, at each point, by the point they run to: a side's twin is
// found among the few leaving its far end. Arrays the size of the face, where a table keyed by
// sides is read at random.
class HalfSides {
public:
    HalfSides(size_t points, const std::vector<std::array<uint32_t, 3>>& tris)
        : start_(points + 1, 0), to_(3 * tris.size()) {
        for (const auto& t : tris)
            for (uint32_t v : t) ++start_[v + 1];
        for (size_t i = 0; i < points; ++i) start_[i + 1] += start_[i];
        std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
        for (uint32_t t = 0; t < tris.size(); ++t)
            for (int k = 0; k < 3; ++k) to_[fill[tris[t][k]]++] = {tris[t][(k + 1) % 3], 3 * t + uint32_t(k)};
        for (size_t i = 0; i < points; ++i) {
            const auto first = to_.begin() + start_[i], last = to_.begin() + start_[i + 1];
            std::sort(first, last);
            if (std::adjacent_find(first, last, [](const auto& a, const auto& b) { return a.first == b.first; }) !=
                last)
                twice_ = true;
        }
    }
    // Whether some side runs twice one way.
    bool twice() const { return twice_; }
    // The half-side from u to v, or UINT32_MAX.
    uint32_t find(uint32_t u, uint32_t v) const {
        const auto first = to_.begin() + start_[u], last = to_.begin() + start_[u + 1];
        const auto it = std::lower_bound(first, last, std::pair{v, 0u});
        return it != last && it->first == v ? it->second : UINT32_MAX;
    }

private:
    std::vector<uint32_t> start_;
    std::vector<std::pair<uint32_t, uint32_t>> to_; // (point run to, half-side)
    bool twice_ = false;
};

// A face's triangles with the side across each of their sides, for flips that keep the sides of
// the face's loops. A face where some side runs twice one way (a fold from the ear clipper's
// fallback) takes no flips.
class FaceFlips {
public:
    FaceFlips(const std::vector<Vec2>& pts, const std::vector<std::vector<uint32_t>>& loops,
              std::vector<std::array<uint32_t, 3>>& tris)
        : pts_(pts), tris_(tris), across_(3 * tris.size(), UINT32_MAX), loopSide_(3 * tris.size(), false),
          sides_(3 * tris.size() / 2) { // each side twice, once each way, but at the loops
        const HalfSides along(pts.size(), tris);
        if (along.twice()) return;
        for (uint32_t t = 0; t < tris.size(); ++t)
            for (int k = 0; k < 3; ++k) {
                const uint32_t u = tris[t][k], v = tris[t][(k + 1) % 3];
                sides_.set(undirectedEdgeKey(u, v), 0);
                across_[3 * t + uint32_t(k)] = along.find(v, u);
            }
        // A loop's side is a side of the triangles either way round: each way is one half-side at
        // most, as no side runs twice one way.
        for (const auto& loop : loops)
            for (size_t i = 0; i < loop.size(); ++i) {
                const uint32_t u = loop[i], v = loop[(i + 1) % loop.size()];
                for (const uint32_t h : {along.find(u, v), along.find(v, u)})
                    if (h != UINT32_MAX) loopSide_[h] = true;
            }
        valid_ = true;
    }
    bool valid() const { return valid_; }
    // The triangle across side k of triangle t (from its point k to the next), or UINT32_MAX.
    uint32_t across(uint32_t t, int k) const {
        const uint32_t h = across_[3 * t + uint32_t(k)];
        return h == UINT32_MAX ? h : h / 3;
    }
    // Flips side a -> b of triangle t (a at place `at`, c the third point) with the triangle
    // across it (d its third point) into c, a, d and d, b, c, where that is no loop side,
    // worth(a, b, c, d) holds and both new triangles have area; the other triangle, or UINT32_MAX.
    template <class Worth>
    uint32_t flip(uint32_t t, int at, Worth&& worth) {
        const uint32_t h = 3 * t + uint32_t(at), g = across_[h];
        if (g == UINT32_MAX || loopSide_[h]) return UINT32_MAX;
        const uint32_t o = g / 3, j = g % 3;
        const uint32_t a = tris_[t][at], b = tris_[t][(at + 1) % 3], c = tris_[t][(at + 2) % 3],
                       d = tris_[o][(j + 2) % 3];
        if (d == c || sides_.contains(undirectedEdgeKey(c, d)) || !worth(a, b, c, d) ||
            quality(pts_[c], pts_[a], pts_[d]) <= tolerance::flatEar ||
            quality(pts_[d], pts_[b], pts_[c]) <= tolerance::flatEar)
            return UINT32_MAX;
        // The outer sides c -> a, b -> c (of t) and a -> d, d -> b (of o), as half-sides.
        const uint32_t ca = 3 * t + uint32_t(at + 2) % 3, bc = 3 * t + uint32_t(at + 1) % 3, ad = 3 * o + (j + 1) % 3,
                       db = 3 * o + (j + 2) % 3;
        const uint32_t outer[4] = {ca, ad, db, bc};
        uint32_t twin[4];
        bool onLoop[4];
        for (int i = 0; i < 4; ++i) twin[i] = across_[outer[i]], onLoop[i] = loopSide_[outer[i]];
        tris_[t] = {c, a, d}, tris_[o] = {d, b, c};
        sides_.erase(undirectedEdgeKey(a, b));
        sides_.set(undirectedEdgeKey(c, d), 0);
        // t's sides c -> a, a -> d, d -> c; o's d -> b, b -> c, c -> d.
        const uint32_t placed[4] = {3 * t, 3 * t + 1, 3 * o, 3 * o + 1};
        for (int i = 0; i < 4; ++i) {
            across_[placed[i]] = twin[i], loopSide_[placed[i]] = onLoop[i];
            if (twin[i] != UINT32_MAX) across_[twin[i]] = placed[i];
        }
        across_[3 * t + 2] = 3 * o + 2, across_[3 * o + 2] = 3 * t + 2;
        loopSide_[3 * t + 2] = loopSide_[3 * o + 2] = false;
        return o;
    }

private:
    const std::vector<Vec2>& pts_;
    std::vector<std::array<uint32_t, 3>>& tris_;
    std::vector<uint32_t> across_; // per half-side 3 t + k, the half-side running the other way
    std::vector<bool> loopSide_;
    PairTable sides_; // the sides there are, either way
    bool valid_ = false;
};

// Whether d lies inside the circle through a, b, c (counter-clockwise) by more than rounding:
// points of one hole's rim lie on a circle, and either diagonal between them will do.
bool inCircle(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    const Vec2 p = a - d, q = b - d, r = c - d;
    const double lp = lengthSquared(p), lq = lengthSquared(q), lr = lengthSquared(r);
    const double value = lp * cross(q, r) + lq * cross(r, p) + lr * cross(p, q);
    const double size = lp * (std::fabs(q.x * r.y) + std::fabs(q.y * r.x)) +
                        lq * (std::fabs(r.x * p.y) + std::fabs(r.y * p.x)) +
                        lr * (std::fabs(p.x * q.y) + std::fabs(p.y * q.x));
    return value > tolerance::cocircular * size;
}

// Flips the longest side of each cap with the triangle across it, where both new triangles have
// area. Ear clipping cuts straight points first and leaves caps, which the clean-up flips away.
// But where points of several loops lie on one line (holes in a row, each touching the line), the
// caps lie along it: each of the clean-up's flips leaves one at the next hole, one pass over the
// whole mesh each. Here a flip looks only at the face and goes on to the next cap at once. Each
// flip takes one cap or two away and makes none, so it ends.
void flipCaps(const std::vector<Vec2>& pts, std::vector<std::array<uint32_t, 3>>& tris, FaceFlips& faces,
              std::vector<uint32_t> caps) {
    while (!caps.empty()) {
        const uint32_t t = caps.back();
        caps.pop_back();
        int at;
        if (!flat(pts, tris[t], at)) continue;
        const uint32_t o = faces.flip(t, at, [](uint32_t, uint32_t, uint32_t, uint32_t) { return true; });
        if (o == UINT32_MAX) continue;
        // A cap across one of the four outer sides may flip now that its neighbour has area.
        for (const auto& [n, k] : {std::pair{t, 0}, std::pair{t, 1}, std::pair{o, 0}, std::pair{o, 1}})
            if (const uint32_t m = faces.across(n, k); m != UINT32_MAX)
                if (int place; flat(pts, tris[m], place)) caps.push_back(m);
    }
}

// Lawson's flips: a side whose far point lies inside the circle of the triangle on its near side
// flips, and the four sides around it are looked at again. Each flip raises the smallest angles,
// so it ends; a budget of flips bounds it where rounding would not.
void flipToDelaunay(const std::vector<Vec2>& pts, std::vector<std::array<uint32_t, 3>>& tris, FaceFlips& faces) {
    // Sides to look at, as a triangle's side and its first point: a side that moved since is
    // looked at where it went.
    struct Side {
        uint32_t t;
        int k;
        uint32_t from;
    };
    std::vector<Side> sides;
    sides.reserve(3 * tris.size());
    for (uint32_t t = 0; t < tris.size(); ++t)
        for (int k = 0; k < 3; ++k)
            if (tris[t][k] < tris[t][(k + 1) % 3]) sides.push_back({t, k, tris[t][k]});
    size_t budget = tolerance::delaunayFlipsPerTriangle * tris.size();
    while (!sides.empty() && budget > 0) {
        const Side s = sides.back();
        sides.pop_back();
        if (tris[s.t][s.k] != s.from) continue;
        const uint32_t o = faces.flip(s.t, s.k, [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
            return inCircle(pts[a], pts[b], pts[c], pts[d]);
        });
        if (o == UINT32_MAX) continue;
        --budget;
        for (const auto& [n, k] : {std::pair{s.t, 0}, std::pair{s.t, 1}, std::pair{o, 0}, std::pair{o, 1}})
            sides.push_back({n, k, tris[n][k]});
    }
}

// flipCaps on a quad of four points cut into two triangles, the commonest face with a cap (a cut
// through a corner of a triangle): the caps' flips worked out on the pair, without the face's
// tables. The quad's sides are the loop's; a flip turns the inner side to the other diagonal and
// leaves no cap across an outer side.
void flipQuadCaps(const std::vector<Vec2>& pts, std::vector<std::array<uint32_t, 3>>& tris,
                  std::vector<uint32_t>& caps) {
    while (!caps.empty()) {
        const uint32_t t = caps.back(), o = 1 - t;
        caps.pop_back();
        int at;
        if (!flat(pts, tris[t], at)) continue;
        const uint32_t a = tris[t][at], b = tris[t][(at + 1) % 3], c = tris[t][(at + 2) % 3];
        int j = 0;
        while (j < 3 && !(tris[o][j] == b && tris[o][(j + 1) % 3] == a)) ++j;
        if (j == 3) continue; // a side of the quad
        const uint32_t d = tris[o][(j + 2) % 3];
        if (quality(pts[c], pts[a], pts[d]) <= tolerance::flatEar ||
            quality(pts[d], pts[b], pts[c]) <= tolerance::flatEar)
            continue;
        tris[t] = {c, a, d}, tris[o] = {d, b, c};
    }
}

} // namespace

// The caps' flips keep the face's sides and twins as they go: the flips towards Delaunay start
// from them, the face's sides looked up once.
void flipFace(const std::vector<Vec2>& pts, const std::vector<std::vector<uint32_t>>& loops,
              std::vector<std::array<uint32_t, 3>>& tris, bool towardsDelaunay) {
    std::vector<uint32_t> caps;
    for (uint32_t t = 0; t < tris.size(); ++t)
        if (int at; flat(pts, tris[t], at)) caps.push_back(t);
    if (caps.empty() && !towardsDelaunay) return;
    auto quad = [&] {
        if (loops.size() != 1 || loops[0].size() != 4 || tris.size() != 2) return false;
        std::array<uint32_t, 4> q;
        std::copy(loops[0].begin(), loops[0].end(), q.begin());
        std::sort(q.begin(), q.end());
        return std::adjacent_find(q.begin(), q.end()) == q.end();
    };
    if (!towardsDelaunay && quad()) return flipQuadCaps(pts, tris, caps);
    FaceFlips faces(pts, loops, tris);
    if (!faces.valid()) return;
    flipCaps(pts, tris, faces, std::move(caps));
    if (towardsDelaunay) flipToDelaunay(pts, tris, faces);
}

} // namespace TolvaKernel::geo
