// Ear clipping of polygons with holes. Holes are joined to the loop around them by bridge
// edges (a zero-width cut), then every joined ring is cut into ears. All decisions carry a
// tolerance so that input valid up to rounding (touching holes, nearly collinear runs,
// repeated points, zero-width slits) still gives a complete triangulation using every point.
#include "kernel/geo/Triangulator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>

namespace TolvaKernel::geo {
namespace {

struct Node {
    Vec2 p;
    uint32_t index = 0; // the caller's point number
    Node* prev = nullptr;
    Node* next = nullptr;
    bool removed = false; // cut off with an ear
    bool listed = false;  // in the grid of corners that may block ears
};

/// Twice the signed area of a, b, c: positive when they turn counter-clockwise.
double orient(Vec2 a, Vec2 b, Vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

/// Whether a comes before b from left to right, bottom to top where level.
bool before(Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

/// Widens the box lo-hi to take in p.
void grow(Vec2& lo, Vec2& hi, Vec2 p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
}

double longestSquared(Vec2 a, Vec2 b, Vec2 c) {
    return std::max({lengthSquared(b - a), lengthSquared(c - b), lengthSquared(a - c)});
}

/// A triangle whose smallest height is at most eps: removing its middle corner changes nothing
/// that matters.
bool flat(Vec2 a, Vec2 b, Vec2 c, double eps) {
    const double o = orient(a, b, c);
    return o * o <= eps * eps * longestSquared(a, b, c);
}

bool convex(const Node* n, double eps) {
    return orient(n->prev->p, n->p, n->next->p) > 0 && !flat(n->prev->p, n->p, n->next->p, eps);
}

/// Whether p lies inside the closed triangle a, b, c (either winding; a degenerate triangle
/// holds only the points of its segment).
bool inTriangleClosed(Vec2 a, Vec2 b, Vec2 c, Vec2 p) {
    const double d1 = orient(a, b, p), d2 = orient(b, c, p), d3 = orient(c, a, p);
    const bool negative = d1 < 0 || d2 < 0 || d3<0, positive = d1> 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

/// Whether the direction from node a towards q starts inside the polygon (left of the ring).
bool locallyInside(const Node* a, Vec2 q) {
    if (orient(a->prev->p, a->p, a->next->p) >= 0)
        return orient(a->p, a->next->p, q) >= 0 && orient(a->prev->p, a->p, q) >= 0;
    return orient(a->p, a->next->p, q) >= 0 || orient(a->prev->p, a->p, q) >= 0;
}

/// Whether p lies left of the line a->b by more than eps.
bool insideBy(Vec2 a, Vec2 b, Vec2 p, double eps) {
    const double o = orient(a, b, p);
    return o > 0 && o * o > eps * eps * lengthSquared(b - a);
}

/// A uniform grid over a box whose cells list the segments passing through them, so that
/// searches along a ray or in a small box look at nearby edges only.
template <class Id>
class SegmentGrid {
public:
    SegmentGrid(Vec2 lo, Vec2 hi, size_t segments) : lo_(lo) {
        const double w = hi.x - lo.x, h = hi.y - lo.y;
        // About one cell per segment; small inputs are searched whole, in one cell.
        const double n = segments < 64 ? 1.0 : double(segments);
        const double cell = w > 0 && h > 0 ? std::sqrt(w * h / n) : std::max(w, h) / n;
        nx_ = cell > 0 ? int(std::clamp(std::ceil(w / cell), 1.0, 4096.0)) : 1;
        ny_ = cell > 0 ? int(std::clamp(std::ceil(h / cell), 1.0, 4096.0)) : 1;
        cw_ = w > 0 ? w / nx_ : 1;
        ch_ = h > 0 ? h / ny_ : 1;
        cells_.resize(size_t(nx_) * ny_);
    }

    /// Lists `id` in every cell the segment a-b passes through (with a thin margin).
    void insert(Id id, Vec2 a, Vec2 b) {
        const double mx = cw_ * 1e-6, my = ch_ * 1e-6;
        const double minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
        for (int i = column(minX - mx), last = column(maxX + mx); i <= last; ++i) {
            const double x0 = std::max(minX, lo_.x + i * cw_ - mx), x1 = std::min(maxX, lo_.x + (i + 1) * cw_ + mx);
            double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
            if (b.x != a.x) {
                const double slope = (b.y - a.y) / (b.x - a.x);
                const double ya = a.y + (x0 - a.x) * slope, yb = a.y + (x1 - a.x) * slope;
                y0 = std::max(y0, std::min(ya, yb));
                y1 = std::min(y1, std::max(ya, yb));
            }
            for (int j = row(y0 - my), top = row(y1 + my); j <= top; ++j) cells_[size_t(j) * nx_ + i].push_back(id);
        }
    }

    /// Visits the ids of the cells in the box lo-hi.
    template <class Visit>
    void visitBox(Vec2 lo, Vec2 hi, Visit&& visit) const {
        for (int j = row(lo.y), top = row(hi.y); j <= top; ++j)
            for (int i = column(lo.x), last = column(hi.x); i <= last; ++i)
                for (Id id : cells_[size_t(j) * nx_ + i]) visit(id);
    }

    const std::vector<std::vector<Id>>& cells() const { return cells_; }

private:
    int column(double x) const { return int(std::clamp(std::floor((x - lo_.x) / cw_), 0.0, double(nx_ - 1))); }
    int row(double y) const { return int(std::clamp(std::floor((y - lo_.y) / ch_), 0.0, double(ny_ - 1))); }

    Vec2 lo_;
    int nx_ = 1, ny_ = 1;
    double cw_ = 1, ch_ = 1;
    std::vector<std::vector<Id>> cells_;
};

/// Why ear clipping gave up on a set of loops: a hole found outside every outline, or a triangle
/// turned over (the loops overlap without crossing cleanly, or run along each other where the
/// clipping cannot tell which side is inside).
struct NotClipped {
    enum Why { holeOutside, turnedOver } why;
};

class EarClipper {
public:
    EarClipper(const std::vector<Vec2>& points, double eps, size_t nodeCount, Vec2 lo, Vec2 hi)
        : points_(points), eps_(eps), edges_(lo, hi, nodeCount) {
        nodes_.reserve(nodeCount);
    }

    /// Lists the edges of a ring (from each node to the next) in the edge grid.
    void index(Node* start) {
        Node* n = start;
        do {
            indexEdge(n);
            n = n->next;
        } while (n != start);
    }

    /// A ring for one loop, in the given order.
    Node* ring(const std::vector<uint32_t>& loop) {
        Node* first = nullptr;
        Node* last = nullptr;
        for (uint32_t index : loop) {
            Node* n = add(points_[index], index);
            if (!first)
                first = n;
            else
                link(last, n);
            last = n;
        }
        link(last, first);
        return first;
    }

    /// Joins a hole ring to the ring around it through a bridge from its leftmost point. A hole
    /// whose leftmost point lies on an edge p->q of the ring is spliced into that edge instead,
    /// and the edge is closed by the flat triangle p, q, M.
    void joinHole(Node* leftmost, std::vector<std::array<uint32_t, 3>>& out) {
        // A hole that touches a ring around it at a point is joined there, by a bridge of no
        // length: a bridge from elsewhere would leave the ring passing that point twice, pinched,
        // where no ear may be found.
        if (const auto touch = touchingPoint(leftmost)) {
            index(leftmost);
            split(touch->first, touch->second);
            return;
        }
        const Bridge bridge = findBridge(leftmost);
        index(leftmost);
        if (!bridge.onEdge) {
            split(bridge.target, leftmost);
            return;
        }
        Node* p = bridge.target;
        Node* q = p->next;
        out.push_back({p->index, q->index, leftmost->index});
        Node* copy = add(leftmost->p, leftmost->index);
        link(leftmost->prev, copy);
        link(p, leftmost);
        link(copy, q);
        indexEdge(copy);
    }

    /// Cuts one ring into triangles appended to `out`.
    void clip(Node* start, std::vector<std::array<uint32_t, 3>>& out) {
        size_t size = 0;
        for (Node* n = start;; n = n->next) {
            ++size;
            if (n->next == start) break;
        }
        listCorners(start, size);

        Node* ear = start;
        Node* stop = ear;
        while (ear->prev != ear->next) {
            Node* a = ear->prev;
            Node* c = ear->next;
            if (flat(a->p, ear->p, c->p, eps_) || (convex(ear, eps_) && !blocked(ear, false))) {
                cut(ear, out);
                ear = c->next;
                stop = ear;
                continue;
            }
            ear = c;
            if (ear == stop) {
                // A whole round without an ear: corners touching the ears from within rounding
                // may be let through; failing that (input that overlaps itself), the largest
                // corner goes so the ring still ends.
                ear = relaxedEar(ear);
                Node* next = ear->next->next;
                cut(ear, out);
                ear = next;
                stop = ear;
            }
        }
    }

private:
    Node* add(Vec2 p, uint32_t index) {
        nodes_.push_back(Node{p, index});
        return &nodes_.back();
    }

    void cut(Node* ear, std::vector<std::array<uint32_t, 3>>& out) {
        out.push_back({ear->prev->index, ear->index, ear->next->index});
        ear->next->prev = ear->prev;
        ear->prev->next = ear->next;
        ear->removed = true;
        // Cutting an ear rarely turns a neighbour's corner inwards (only a flat ear can).
        for (Node* n : {ear->prev, ear->next})
            if (corners_ && !n->listed && !convex(n, eps_)) list(n);
    }

    Node* relaxedEar(Node* start) {
        Node* n = start;
        do {
            if (convex(n, eps_) && !blocked(n, true)) return n;
            n = n->next;
        } while (n != start);
        Node* best = start;
        double bestArea = -std::numeric_limits<double>::infinity();
        do {
            const double area = orient(n->prev->p, n->p, n->next->p);
            if (area > bestArea) {
                bestArea = area;
                best = n;
            }
            n = n->next;
        } while (n != start);
        return best;
    }

    /// Whether a corner that is not convex keeps the ear a, b, c from being cut: when it lies
    /// within eps of the triangle or, relaxed, inside it by more than eps.
    bool blocks(const Node* p, Vec2 a, Vec2 b, Vec2 c, bool relaxed) const {
        if (p->p == a || p->p == b || p->p == c) return false;
        const Vec2 q = p->p;
        if (relaxed ? !insideBy(a, b, q, eps_) || !insideBy(b, c, q, eps_) || !insideBy(c, a, q, eps_)
                    : insideBy(b, a, q, eps_) || insideBy(c, b, q, eps_) || insideBy(a, c, q, eps_))
            return false;
        return !convex(p, eps_);
    }

    bool blocked(const Node* ear, bool relaxed) const {
        // Where the ring touches itself, corners at the ear's own points hide nothing, but the
        // new edge must still leave both ends into the polygon.
        if (!locallyInside(ear->prev, ear->next->p) || !locallyInside(ear->next, ear->prev->p)) return true;
        const Vec2 a = ear->prev->p, b = ear->p, c = ear->next->p;
        const Vec2 lo{std::min({a.x, b.x, c.x}) - eps_, std::min({a.y, b.y, c.y}) - eps_};
        const Vec2 hi{std::max({a.x, b.x, c.x}) + eps_, std::max({a.y, b.y, c.y}) + eps_};
        const auto hits = [&](const Node* p) {
            return p != ear->prev && p != ear->next && p->p.x >= lo.x && p->p.x <= hi.x && p->p.y >= lo.y &&
                   p->p.y <= hi.y && blocks(p, a, b, c, relaxed);
        };
        if (!corners_) {
            for (const Node* p = ear->next->next; p != ear->prev; p = p->next)
                if (hits(p)) return true;
            return false;
        }
        bool found = false;
        corners_->visitBox(lo, hi, [&](Node* p) { found = found || (!p->removed && hits(p)); });
        return found;
    }

    /// Large rings keep their corners that are not convex in a grid, the only ones that can
    /// block an ear; corners only turn convex as ears go, apart from the rare case in cut().
    void listCorners(Node* start, size_t size) {
        corners_.reset();
        if (size <= 64) return;
        std::vector<Node*> listed;
        Vec2 lo = start->p, hi = start->p;
        Node* n = start;
        do {
            grow(lo, hi, n->p);
            if (!convex(n, eps_)) listed.push_back(n);
            n = n->next;
        } while (n != start);
        corners_.emplace(lo, hi, listed.size());
        for (Node* corner : listed) list(corner);
    }

    void list(Node* n) {
        n->listed = true;
        corners_->insert(n, n->p, n->p);
    }

    struct Bridge {
        Node* target;
        bool onEdge; // the hole touches the edge from target to its next node
    };

    /// The point of the surrounding rings that the hole's leftmost point M can see: cast a ray
    /// from M towards -x, take the nearest edge it meets, then the corner seen at the smallest
    /// angle inside the triangle between M, the hit and that edge's left end.
    Bridge findBridge(Node* hole) const {
        const Vec2 m = hole->p;
        // Where the hole touches a corner, a probe into the hole's side picks the right copy.
        Vec2 into = normalize(hole->prev->p - m) + normalize(hole->next->p - m);
        if (!(lengthSquared(into) > 1e-12)) into = {1, 0};
        const Vec2 probe = m + into;

        // The nearest edge crossing the ray must run downwards (the ring's inside on its
        // right, towards m); an upward edge nearer by more than eps means m lies outside.
        double downX = -std::numeric_limits<double>::infinity(), upX = downX;
        Node* hitEdge = nullptr;
        Node* touching = nullptr;
        edges_.visitBox({-std::numeric_limits<double>::infinity(), m.y}, {m.x + eps_, m.y}, [&](Node* p) {
            Node* q = p->next;
            if (p->p == m && (!touching || (!locallyInside(touching, probe) && locallyInside(p, probe)))) touching = p;
            if ((p->p.y >= m.y) != (q->p.y >= m.y)) {
                const double x = p->p.x + (m.y - p->p.y) * (q->p.x - p->p.x) / (q->p.y - p->p.y);
                if (x <= m.x + eps_) {
                    if (p->p.y < q->p.y) {
                        upX = std::max(upX, x);
                    } else if (x > downX || (x == downX && p < hitEdge)) {
                        downX = x;
                        hitEdge = p;
                    }
                }
            }
        });
        if (touching) return {touching, false};
        if (!hitEdge || upX > downX + eps_) throw NotClipped{NotClipped::holeOutside};
        const double hitX = std::min(downX, m.x);
        Node* candidate = hitEdge->p.x < hitEdge->next->p.x ? hitEdge : hitEdge->next;
        if (onSegment(hitEdge->p, hitEdge->next->p, m)) return {hitEdge, true};

        // Corners inside the triangle (m, hit, candidate) would hide the candidate from m.
        const Vec2 hit{hitX, m.y}, c = candidate->p;
        Node* best = nullptr;
        double bestTan = std::numeric_limits<double>::infinity();
        const Vec2 boxLo{std::min(c.x, hit.x), std::min(c.y, m.y)}, boxHi{m.x, std::max(c.y, m.y)};
        edges_.visitBox(boxLo, boxHi, [&](Node* p) {
            if (p->p.x <= m.x && p->p.x >= c.x && p->p.x != m.x && inTriangleClosed(m, hit, c, p->p) &&
                locallyInside(p, m)) {
                const double tan = std::abs(m.y - p->p.y) / (m.x - p->p.x);
                if (!best || tan < bestTan ||
                    (tan == bestTan && (p->p.x > best->p.x || (p->p.x == best->p.x && p < best)))) {
                    best = p;
                    bestTan = tan;
                }
            }
        });
        return {best ? best : candidate, false};
    }

    /// A point of the hole ring from `start` that a joined ring passes within eps of, with the
    /// copy of the ring's point that sees into the hole there; the first in ring order.
    std::optional<std::pair<Node*, Node*>> touchingPoint(Node* start) const {
        Node* h = start;
        do {
            // Into the hole at h: along its corner's bisector, turned round where the hole's
            // corner is reflex, or across the hole's side where the corner is straight.
            const Vec2 toPrev = h->prev->p - h->p, toNext = h->next->p - h->p;
            Vec2 into = (lengthSquared(toPrev) > 0 ? normalize(toPrev) : Vec2{}) +
                        (lengthSquared(toNext) > 0 ? normalize(toNext) : Vec2{});
            if (!(lengthSquared(into) > 1e-12)) {
                const Vec2 d = h->next->p - h->prev->p;
                into = Vec2{d.y, -d.x};
            } else if (orient(h->prev->p, h->p, h->next->p) > 0) {
                into = -into;
            }
            const Vec2 probe = h->p + into;
            Node* found = nullptr;
            const Vec2 near{eps_, eps_};
            edges_.visitBox(h->p - near, h->p + near, [&](Node* p) {
                if (lengthSquared(p->p - h->p) > eps_ * eps_) return;
                if (!found || (!locallyInside(found, probe) && locallyInside(p, probe))) found = p;
            });
            if (found) return std::pair{found, h};
            h = h->next;
        } while (h != start);
        return std::nullopt;
    }

    /// Whether p lies within eps of the segment a-b.
    bool onSegment(Vec2 a, Vec2 b, Vec2 p) const {
        const Vec2 d = b - a;
        const double len2 = lengthSquared(d);
        const double t = len2 > 0 ? std::clamp(dot(p - a, d) / len2, 0.0, 1.0) : 0.0;
        return lengthSquared(a + d * t - p) <= eps_ * eps_;
    }

    /// Links a (on the outer ring) to b (on the hole) with a two-way bridge; both get copies.
    void split(Node* a, Node* b) {
        Node* a2 = add(a->p, a->index);
        Node* b2 = add(b->p, b->index);
        link(a2, a->next);
        link(b->prev, b2);
        link(a, b);
        link(b2, a2);
        indexEdge(a);
        indexEdge(a2);
        indexEdge(b2);
    }

    void indexEdge(Node* n) { edges_.insert(n, n->p, n->next->p); }

    static void link(Node* a, Node* b) {
        a->next = b;
        b->prev = a;
    }

    const std::vector<Vec2>& points_;
    double eps_;
    std::vector<Node> nodes_;                   // reserved up front, so node addresses stay put
    SegmentGrid<Node*> edges_;                  // edges of the outer rings and of the holes joined to them
    std::optional<SegmentGrid<Node*>> corners_; // of the ring being cut, when it is large
};

/// Throws when two edges of the loops cross each other by more than eps on both sides.
void requireNoCrossings(const std::vector<Vec2>& points, const std::vector<std::vector<uint32_t>>& loops, double eps,
                        Vec2 lo, Vec2 hi) {
    struct Edge {
        Vec2 a, b;
    };
    std::vector<Edge> edges;
    for (const auto& loop : loops)
        for (size_t i = 0; i < loop.size(); ++i) {
            const Vec2 a = points[loop[i]], b = points[loop[(i + 1) % loop.size()]];
            if (a == b) continue;
            edges.push_back({a, b});
        }
    const auto separated = [eps](const Edge& s, Vec2 p, Vec2 q) {
        const double len2 = lengthSquared(s.b - s.a);
        const double dp = orient(s.a, s.b, p), dq = orient(s.a, s.b, q);
        const double limit = eps * eps * len2;
        return ((dp > 0 && dq < 0) || (dp < 0 && dq > 0)) && dp * dp > limit && dq * dq > limit;
    };
    SegmentGrid<uint32_t> grid(lo, hi, edges.size());
    for (uint32_t i = 0; i < edges.size(); ++i) grid.insert(i, edges[i].a, edges[i].b);
    for (const auto& cell : grid.cells())
        for (size_t i = 0; i < cell.size(); ++i)
            for (size_t j = i + 1; j < cell.size(); ++j) {
                const Edge& e = edges[cell[i]];
                const Edge& f = edges[cell[j]];
                if (separated(e, f.a, f.b) && separated(f, e.a, e.b))
                    throw std::runtime_error("The outlines cross each other");
            }
}

double signedArea(const std::vector<Vec2>& points, const std::vector<uint32_t>& loop) {
    const Vec2 origin = points[loop[0]];
    double sum = 0;
    for (size_t i = 1; i + 1 < loop.size(); ++i) sum += orient(origin, points[loop[i]], points[loop[i + 1]]);
    return sum / 2;
}

/// The loops with every point that lies on a side of a loop, within eps and away from its ends,
/// put into that side as well: loops that touch there (a hole's corner on its outline, a tooth of
/// a zig-zag on the next, a point a rounding beyond a side) then share the point and are joined
/// at it. A side a->b so split at p leaves the triangle a, b, p of no area in `flats` (then p, b,
/// q at the next point q), so every side given is still a side of one triangle.
std::vector<std::vector<uint32_t>> withTouchesSplit(const std::vector<Vec2>& points,
                                                    const std::vector<std::vector<uint32_t>>& loops, double eps,
                                                    Vec2 lo, Vec2 hi, std::vector<std::array<uint32_t, 3>>& flats) {
    std::vector<std::pair<uint32_t, uint32_t>> sides; // loop, position of the side's start
    for (uint32_t l = 0; l < loops.size(); ++l)
        for (uint32_t i = 0; i < loops[l].size(); ++i) sides.push_back({l, i});
    const auto ends = [&](uint32_t s) {
        const auto& loop = loops[sides[s].first];
        const uint32_t i = sides[s].second;
        return std::pair{loop[i], loop[(i + 1) % loop.size()]};
    };
    SegmentGrid<uint32_t> grid(lo, hi, sides.size());
    for (uint32_t s = 0; s < sides.size(); ++s) grid.insert(s, points[ends(s).first], points[ends(s).second]);
    std::vector<std::vector<std::pair<double, uint32_t>>> inside(sides.size()); // along, point
    bool found = false;
    for (const auto& loop : loops)
        for (const uint32_t index : loop) {
            const Vec2 p = points[index];
            grid.visitBox(p - Vec2{eps, eps}, p + Vec2{eps, eps}, [&](uint32_t s) {
                const auto [from, to] = ends(s);
                const Vec2 a = points[from], b = points[to];
                if (index == from || index == to || lengthSquared(p - a) <= eps * eps ||
                    lengthSquared(p - b) <= eps * eps)
                    return;
                const double t = dot(p - a, b - a) / lengthSquared(b - a);
                if (!(t > 0 && t < 1) || lengthSquared(a + (b - a) * t - p) > eps * eps) return;
                inside[s].push_back({t, index});
                found = true;
            });
        }
    if (!found) return loops;
    std::vector<std::vector<uint32_t>> split(loops.size());
    for (uint32_t s = 0; s < sides.size(); ++s) {
        const auto [from, to] = ends(s);
        auto& ring = split[sides[s].first];
        ring.push_back(from);
        auto& on = inside[s];
        std::sort(on.begin(), on.end());
        on.erase(std::unique(on.begin(), on.end()), on.end());
        uint32_t previous = from;
        for (const auto& [t, index] : on) {
            flats.push_back({previous, to, index});
            ring.push_back(index);
            previous = index;
        }
    }
    return split;
}

/// The points with those of the loops that lie within eps of an earlier one (from left to right)
/// moved onto it.
std::vector<Vec2> withNearPointsMerged(const std::vector<Vec2>& points, const std::vector<std::vector<uint32_t>>& loops,
                                       double eps) {
    std::vector<uint32_t> used;
    for (const auto& loop : loops) used.insert(used.end(), loop.begin(), loop.end());
    std::sort(used.begin(), used.end(), [&](uint32_t a, uint32_t b) { return before(points[a], points[b]); });
    used.erase(std::unique(used.begin(), used.end()), used.end());
    std::vector<Vec2> merged = points;
    std::vector<bool> moved(points.size(), false);
    for (size_t i = 0; i < used.size(); ++i) {
        if (moved[used[i]]) continue;
        const Vec2 p = points[used[i]];
        for (size_t j = i + 1; j < used.size() && points[used[j]].x - p.x <= eps; ++j)
            if (!moved[used[j]] && lengthSquared(points[used[j]] - p) <= eps * eps)
                merged[used[j]] = p, moved[used[j]] = true;
    }
    return merged;
}

/// The loops with the sides that two of them share, one each way between the same two places,
/// taken out: the loops join there (a hole running back along its outline becomes a notch in
/// it). Each pair of sides u->v and v'->u' (v' at v's place, u' at u's) leaves the triangles
/// u, v, v' and u, v', u' of no area in `strips`, so every point is still used and every side
/// is a side of one triangle; the loops are rejoined by sides of no length, u->u' and v'->v.
std::vector<std::vector<uint32_t>> withSharedSidesTakenOut(const std::vector<Vec2>& points,
                                                           const std::vector<std::vector<uint32_t>>& loops,
                                                           std::vector<std::array<uint32_t, 3>>& strips) {
    // Every side by its ends' places; a side is paired with one of another loop running the
    // other way between the same places.
    struct Side {
        uint32_t loop, at;
    };
    auto key = [&](uint32_t from, uint32_t to) {
        const Vec2 a = points[from], b = points[to];
        return std::array<double, 4>{a.x, a.y, b.x, b.y};
    };
    std::map<std::array<double, 4>, std::vector<Side>> sides;
    std::vector<uint32_t> first(loops.size() + 1, 0);
    for (uint32_t l = 0; l < loops.size(); ++l) first[l + 1] = first[l] + uint32_t(loops[l].size());
    std::vector<uint32_t> index(first.back()), successor(first.back());
    for (uint32_t l = 0; l < loops.size(); ++l)
        for (uint32_t i = 0; i < loops[l].size(); ++i) {
            const uint32_t here = first[l] + i, there = first[l] + (i + 1) % uint32_t(loops[l].size());
            index[here] = loops[l][i];
            successor[here] = there;
            if (points[loops[l][i]] != points[loops[l][(i + 1) % loops[l].size()]])
                sides[key(loops[l][i], loops[l][(i + 1) % loops[l].size()])].push_back({l, here});
        }
    bool changed = false;
    std::vector<bool> taken(first.back(), false);
    for (auto& [k, list] : sides) {
        auto other = sides.find({k[2], k[3], k[0], k[1]});
        if (other == sides.end()) continue;
        for (const Side& s : list) {
            if (taken[s.at]) continue;
            for (const Side& t : other->second) {
                if (taken[t.at] || t.loop == s.loop) continue;
                // s: u -> v, t: v' -> u'.
                const uint32_t u = s.at, v = successor[s.at], v2 = t.at, u2 = successor[t.at];
                strips.push_back({index[u], index[v], index[v2]});
                strips.push_back({index[u], index[v2], index[u2]});
                taken[s.at] = taken[t.at] = true;
                successor[u] = u2, successor[v2] = v;
                changed = true;
                break;
            }
        }
    }
    if (!changed) return loops;
    // The rings the successors now make; those of fewer than three places lie between taken
    // sides and are covered by the strips.
    std::vector<std::vector<uint32_t>> joined;
    std::vector<bool> seen(first.back(), false);
    for (uint32_t start = 0; start < first.back(); ++start) {
        if (seen[start]) continue;
        std::vector<uint32_t> ring;
        for (uint32_t at = start; !seen[at]; at = successor[at]) seen[at] = true, ring.push_back(index[at]);
        if (ring.size() >= 3) joined.push_back(std::move(ring));
    }
    return joined;
}

bool usesAPointTwice(const std::array<uint32_t, 3>& t) { return t[0] == t[1] || t[1] == t[2] || t[2] == t[0]; }

/// Ear clipping of loops that do not cross (checked by the caller).
std::vector<std::array<uint32_t, 3>> clipLoops(const std::vector<Vec2>& points,
                                               const std::vector<std::vector<uint32_t>>& kept, double eps, double scale,
                                               Vec2 lo, Vec2 hi) {
    size_t pointCount = 0;
    for (const auto& loop : kept) pointCount += loop.size();
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<Node*> outers;
    std::vector<std::pair<Node*, size_t>> holes; // leftmost node, ring size
    // A loop clockwise by no more than the precision has no area to speak of: an outline (a
    // lone one would otherwise be a hole with no outline around it).
    const auto isHole = [&](const std::vector<uint32_t>& loop) {
        double around = 0;
        for (size_t i = 0; i < loop.size(); ++i)
            around += length(points[loop[(i + 1) % loop.size()]] - points[loop[i]]);
        return signedArea(points, loop) < -eps * around;
    };
    size_t holeCount = 0;
    for (const auto& loop : kept) holeCount += isHole(loop);
    EarClipper clipper(points, eps, pointCount + 2 * holeCount, lo, hi);
    for (const auto& loop : kept) {
        Node* ring = clipper.ring(loop);
        if (!isHole(loop)) {
            outers.push_back(ring);
            clipper.index(ring);
            continue;
        }
        Node* leftmost = ring;
        for (Node* n = ring->next; n != ring; n = n->next)
            if (before(n->p, leftmost->p)) leftmost = n;
        holes.push_back({leftmost, loop.size()});
    }
    if (outers.empty()) throw NotClipped{NotClipped::holeOutside};
    std::sort(holes.begin(), holes.end(), [](const auto& x, const auto& y) { return before(x.first->p, y.first->p); });
    triangles.reserve(pointCount + 2 * holeCount);
    for (const auto& hole : holes) clipper.joinHole(hole.first, triangles);

    for (Node* ring : outers) clipper.clip(ring, triangles);

    // Loops that share a point number (a hole touching its outline at a shared corner) leave
    // triangles that use one number twice; they cover nothing and would break a mesh.
    std::erase_if(triangles, usesAPointTwice);

    // A triangle turned clearly the wrong way means the loops overlapped without crossing
    // cleanly (a loop inside another of the same turn, a vertex pushed through an edge).
    const double tolerance = std::max(eps, scale * 1e-12) * 1e3;
    for (const auto& t : triangles) {
        const Vec2 a = points[t[0]], b = points[t[1]], c = points[t[2]];
        const double o = orient(a, b, c);
        if (o < 0 && o * o > tolerance * tolerance * longestSquared(a, b, c)) throw NotClipped{NotClipped::turnedOver};
    }
    return triangles;
}

} // namespace

std::vector<std::array<uint32_t, 3>> triangulatePolygons(const std::vector<Vec2>& points,
                                                         const std::vector<std::vector<uint32_t>>& loops) {
    return triangulatePolygons(points, loops, -1);
}

std::vector<std::array<uint32_t, 3>>
triangulatePolygons(const std::vector<Vec2>& points, const std::vector<std::vector<uint32_t>>& loops, double epsilon) {
    std::vector<std::vector<uint32_t>> kept;
    double scale = 0;
    Vec2 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}, hi = -lo;
    for (const auto& loop : loops) {
        if (loop.size() < 3) continue;
        for (uint32_t index : loop) {
            if (index >= points.size()) throw std::runtime_error("A polygon refers to a missing point");
            const Vec2 p = points[index];
            if (!isFinite(p)) throw std::runtime_error("A polygon has a point that is not a number");
            scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
            grow(lo, hi, p);
        }
        kept.push_back(loop);
    }
    if (kept.empty()) return {};
    const double eps = epsilon >= 0 ? epsilon : scale * 1e-12;
    requireNoCrossings(points, kept, eps, lo, hi);

    // The loops as given first; the first reason to give up is the one reported.
    std::optional<NotClipped> failure;
    const auto attempt =
        [&](const std::vector<Vec2>& at, const std::vector<std::vector<uint32_t>>& loops,
            const std::vector<std::array<uint32_t, 3>>& flat) -> std::optional<std::vector<std::array<uint32_t, 3>>> {
        try {
            std::vector<std::array<uint32_t, 3>> triangles = clipLoops(at, loops, eps, scale, lo, hi);
            triangles.insert(triangles.end(), flat.begin(), flat.end());
            std::erase_if(triangles, usesAPointTwice);
            return triangles;
        } catch (const NotClipped& why) {
            if (!failure) failure = why;
            return std::nullopt;
        }
    };
    if (auto triangles = attempt(points, kept, {})) return *triangles;
    // Loops running back along each other (a hole along its outline) leave the clipping no way
    // to tell which side is inside: they are joined there, and the sides they shared filled by
    // triangles of no area. Loops that touch a side away from its ends (within the precision,
    // maybe a rounding beyond it) are joined where they touch.
    std::vector<std::array<uint32_t, 3>> strips;
    const std::vector<std::vector<uint32_t>> joined = withSharedSidesTakenOut(points, kept, strips);
    if (joined != kept)
        if (auto triangles = attempt(points, joined, strips)) return *triangles;
    // Last, points within the precision of each other are taken as one, so that a ring passing
    // within a rounding of itself touches itself there.
    const std::vector<Vec2> merged = withNearPointsMerged(points, kept, eps);
    for (const std::vector<Vec2>* at : {&points, &merged}) {
        std::vector<std::array<uint32_t, 3>> flats;
        const std::vector<std::vector<uint32_t>> split = withTouchesSplit(*at, kept, eps, lo, hi, flats);
        if (split == kept && at == &points) continue;
        // A side split where a loop runs along it is shared with that loop, by its points.
        strips.clear();
        const std::vector<std::vector<uint32_t>> both = withSharedSidesTakenOut(*at, split, strips);
        strips.insert(strips.end(), flats.begin(), flats.end());
        if (auto triangles = attempt(*at, both, strips)) return *triangles;
    }
    throw std::runtime_error(failure->why == NotClipped::holeOutside ? "A hole lies outside the outline around it"
                                                                     : "The outlines cross each other");
}

} // namespace TolvaKernel::geo
