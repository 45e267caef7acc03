#pragma once
// Axis-aligned boxes and a bounding-volume hierarchy over them, for the broad phase of the
// mesh booleans.
#include "kernel/core/HugePagesInternal.h"
#include "kernel/core/Vector.h"
#include "kernel/geo/engine/Tolerances.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace TolvaKernel::geo {

struct Box {
    Vec3 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
            std::numeric_limits<double>::infinity()};
    Vec3 hi{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity()};
    void add(const Vec3& p) { grow(p, p); }
    void add(const Box& b) { grow(b.lo, b.hi); }
    void grow(const Vec3& l, const Vec3& h) { // plain comparisons: this is the broad phase's inner loop
        lo.x = l.x < lo.x ? l.x : lo.x, lo.y = l.y < lo.y ? l.y : lo.y, lo.z = l.z < lo.z ? l.z : lo.z;
        hi.x = h.x > hi.x ? h.x : hi.x, hi.y = h.y > hi.y ? h.y : hi.y, hi.z = h.z > hi.z ? h.z : hi.z;
    }
    // All six comparisons, joined without branches: the searches meet boxes that overlap in some
    // axes and not others in no order a branch predictor learns.
    bool overlaps(const Box& b) const {
        return (lo.x <= b.hi.x) & (b.lo.x <= hi.x) & (lo.y <= b.hi.y) & (b.lo.y <= hi.y) & (lo.z <= b.hi.z) &
               (b.lo.z <= hi.z);
    }
    bool contains(const Vec3& p) const {
        return lo.x <= p.x && p.x <= hi.x && lo.y <= p.y && p.y <= hi.y && lo.z <= p.z && p.z <= hi.z;
    }
    bool empty() const { return !(lo.x <= hi.x); }
    /// Whether triangle abc may meet the box: no axis of the separating-axis test (the box's
    /// axes, the triangle's normal, each side crossed with each box axis) holds them apart. Long
    /// thin triangles, as a face around many holes is cut into, have boxes far larger than
    /// themselves. Rounding can only keep a triangle that misses by less than it, never drop
    /// one that meets.
    bool meetsTriangle(const Vec3& a, const Vec3& b, const Vec3& c) const {
        // Most triangles are settled by their box or a corner, inline: the axes are for those
        // across an edge.
        Box around;
        around.add(a), around.add(b), around.add(c);
        if (!overlaps(around)) return false;
        return contains(a) || contains(b) || contains(c) || !separatedFrom(a, b, c);
    }
    /// Whether one of those axes holds triangle abc apart from the box.
    bool separatedFrom(const Vec3& a, const Vec3& b, const Vec3& c) const;
    /// Grows the box by a tiny relative margin, or by `atLeast`, so that boxes touching up to
    /// rounding overlap.
    Box padded(double atLeast = 0) const {
        Box b = *this;
        // Plain comparisons: std::fmax is a call to the maths library, and the crossing search pads
        // every triangle's box.
        auto larger = [](double x, double y) { return y > x ? y : x; };
        const double m =
            larger(atLeast, tolerance::pointRounding * (1 + larger(larger(larger(std::fabs(lo.x), std::fabs(hi.x)),
                                                                          larger(std::fabs(lo.y), std::fabs(hi.y))),
                                                                   larger(std::fabs(lo.z), std::fabs(hi.z)))));
        b.lo -= Vec3{m, m, m};
        b.hi += Vec3{m, m, m};
        return b;
    }
};

/// A static hierarchy over a list of boxes; queries report the indices of overlapping boxes.
/// It keeps a copy of the boxes in the order of its leaves, which a query reads in a row.
class Bvh {
public:
    explicit Bvh(std::span<const Box> boxes);

    /// The leaves whose boxes meet `box`, in the order `query` takes them, where they are at most
    /// `most`; whether they are (the descent stops at the leaf after the most). A box inside `box`
    /// meets items only in these: `queryLeaves` over them visits the items `query` would, in its
    /// order, so many small nearby boxes can share one descent of the hierarchy.
    bool leavesMeeting(const Box& box, size_t most, std::vector<uint32_t>& leaves) const {
        leaves.clear();
        descend(box, [&](uint32_t node) {
            leaves.push_back(node);
            return leaves.size() <= most;
        });
        return leaves.size() <= most;
    }
    template <class F>
    void queryLeaves(std::span<const uint32_t> leaves, const Box& box, F&& visit) const {
        for (uint32_t node : leaves)
            if (nodes_[node].box.overlaps(box)) visitItems(nodes_[node], box, visit);
    }

    template <class F>
    void query(const Box& box, F&& visit) const {
        descend(box, [&](uint32_t node) {
            visitItems(nodes_[node], box, visit);
            return true;
        });
    }
    /// As query, but a branch is entered only where enter(its box) holds too: a search that can
    /// rule out whatever lies wholly in a box passes over it. The items met are in query's order.
    template <class Enter, class F>
    void queryKept(const Box& box, Enter&& enter, F&& visit) const {
        descend(
            box,
            [&](uint32_t node) {
                visitItems(nodes_[node], box, visit);
                return true;
            },
            enter);
    }
    /// Each item's place in the order every query meets the items it meets: findings gathered
    /// some other way can be sorted into the order a query would give them.
    std::vector<uint32_t> visitingOrder() const;

    /// Pairs (node of this tree, node of `other`) that together cover every two items, one of
    /// each tree, whose boxes overlap, each such pair of items under exactly one of them: at least
    /// `atLeast` where the trees have that many, so a search of all overlapping pairs can be
    /// shared out. `other` may be this tree: then each two of its items are covered once, under
    /// one node paired with itself or under two.
    std::vector<std::array<uint32_t, 2>> pairRoots(const Bvh& other, size_t atLeast) const;
    /// Calls visit(i, j) for each item i under node a of this tree and j under node b of `other`
    /// (a pair from pairRoots) whose boxes overlap, each pair once, until it returns true;
    /// whether it did. One descent of the trees against each other: a query per item would
    /// descend from the root each time, and within one tree meet each pair from both ends.
    template <class F>
    bool pairsUnder(const Bvh& other, uint32_t a, uint32_t b, F&& visit) const {
        std::vector<std::array<uint32_t, 2>> stack{{a, b}};
        auto push = [&](uint32_t x, uint32_t y) { stack.push_back({x, y}); };
        const bool self = &other == this;
        while (!stack.empty()) {
            const auto [x, y] = stack.back();
            stack.pop_back();
            if (splitPair(other, x, y, push)) continue;
            const Node &nx = nodes_[x], &ny = other.nodes_[y];
            for (uint32_t i = nx.first; i < nx.first + nx.count; ++i)
                for (uint32_t j = self && x == y ? i + 1 : ny.first; j < ny.first + ny.count; ++j)
                    if (boxes_[i].overlaps(other.boxes_[j]) && visit(items_[i], other.items_[j]))
                        return true;
        }
        return false;
    }

private:
    struct Node {
        Box box;
        uint32_t first = 0; // first item (leaf) or left child (inner node)
        uint32_t count = 0; // items in a leaf, 0 for an inner node
    };
    // Calls leaf(node) for every leaf whose box and whose ancestors' boxes meet `box` (and pass
    // `enter`), the second child's subtree first, until a call returns false.
    template <class F, class Enter = bool (*)(const Box&)>
    void descend(const Box& box, F&& leaf, Enter&& enter = [](const Box&) { return true; }) const {
        if (nodes_.empty()) return;
        uint32_t stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const uint32_t at = stack[--top];
            const Node& n = nodes_[at];
            if (!n.box.overlaps(box) || !enter(n.box)) continue;
            if (n.count > 0) {
                if (!leaf(at)) return;
            } else {
                stack[top++] = n.first;
                stack[top++] = n.first + 1;
            }
        }
    }
    // Hands push(x', y') the pairs of nodes that cover the pairs of items under node x of this
    // tree and y of `other` (none where their boxes are apart), the larger inner node split;
    // false for a leaf with itself or two leaves whose boxes overlap, whose items are to be paired.
    template <class Push>
    bool splitPair(const Bvh& other, uint32_t x, uint32_t y, Push&& push) const {
        const Node &nx = nodes_[x], &ny = other.nodes_[y];
        if (&other == this && x == y) {
            if (nx.count > 0) return false;
            push(nx.first, nx.first), push(nx.first + 1, nx.first + 1), push(nx.first, nx.first + 1);
            return true;
        }
        if (!nx.box.overlaps(ny.box)) return true;
        if (nx.count > 0 && ny.count > 0) return false;
        auto size = [](const Box& b) { return (b.hi.x - b.lo.x) + (b.hi.y - b.lo.y) + (b.hi.z - b.lo.z); };
        if (ny.count > 0 || (nx.count == 0 && size(nx.box) >= size(ny.box)))
            push(nx.first, y), push(nx.first + 1, y);
        else
            push(x, ny.first), push(x, ny.first + 1);
        return true;
    }
    template <class F>
    void visitItems(const Node& n, const Box& box, F& visit) const {
        for (uint32_t i = n.first; i < n.first + n.count; ++i)
            if (boxes_[i].overlaps(box)) visit(items_[i]);
    }

    static constexpr uint32_t leafSize = 4; // items in a leaf at most
    // Items from which the top levels are split first and the subtrees below built side by side,
    // and those levels (2^5 subtrees).
    static constexpr size_t builtApartFrom = 16384;
    static constexpr int topLevels = 5;
    static constexpr double mortonCells = 1024; // cells along each side of the grid that orders the items
    // Makes inner node `node` of `nodes` the parent of two new nodes; the first's number.
    static uint32_t addChildren(LargeVector<Node>& nodes, uint32_t node);
    // Where items [begin, end) split, `keyed` holding their Morton codes (high half).
    static uint32_t splitAt(uint32_t begin, uint32_t end, const LargeVector<uint64_t>& keyed);
    // Builds node `node` of `nodes` over items [begin, end), its descendants appended.
    void build(LargeVector<Node>& nodes, uint32_t node, uint32_t begin, uint32_t end,
               const LargeVector<uint64_t>& keyed) const;
    // Splits the top `levels` levels of the tree under `node`, listing the nodes below them with
    // their items' ranges in `below`; then, once those are built, gives the nodes split their
    // boxes (`boxUp`).
    void splitTop(uint32_t node, uint32_t begin, uint32_t end, int levels, const LargeVector<uint64_t>& keyed,
                  std::vector<std::array<uint32_t, 3>>& below);
    void boxUp(uint32_t node, int levels);
    LargeVector<Box> boxes_; // by place among the items
    std::vector<uint32_t> items_;
    LargeVector<Node> nodes_;
};

} // namespace TolvaKernel::geo
