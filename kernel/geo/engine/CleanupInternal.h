#pragma once
// Small mesh edits and the search for layers that the clean-up, the checks and the resolving of
// layers share.
#include "kernel/core/Parallel.h"
#include "kernel/geo/engine/Bvh.h"
#include "kernel/geo/engine/EngineInternal.h"
#include "kernel/geo/engine/MeshBoolean.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace TolvaKernel::geo {

/// Drops the triangles marked `dead`, keeping the others' order and tags; `slots`, where given,
/// holds a number per triangle and keeps those of the others.
void removeDead(TaggedMesh& m, const std::vector<bool>& dead, std::vector<uint32_t>* slots = nullptr);
/// Triangle t's normal, twice its area long. Inline: the clean-up and the checks ask for it in
/// their innermost loops.
inline Vec3 normal(const TaggedMesh& m, const std::array<uint32_t, 3>& t) {
    return cross(m.points[t[1]] - m.points[t[0]], m.points[t[2]] - m.points[t[0]]);
}
/// The length of a triangle's longest side.
inline double longestSide(const TaggedMesh& m, const std::array<uint32_t, 3>& t) {
    double longest = 0;
    for (int k = 0; k < 3; ++k) longest = std::max(longest, length(m.points[t[(k + 1) % 3]] - m.points[t[k]]));
    return longest;
}
/// The given points and every point of a triangle at one of them.
std::vector<bool> withNeighbours(const TaggedMesh& m, const std::vector<bool>& points);
/// Whether two triangles facing opposite ways lie exactly in one plane and overlap with area: a
/// wall of no thickness.
bool wallInPlane(const TaggedMesh& m, const std::array<uint32_t, 3>& t, const std::array<uint32_t, 3>& u);
/// Drops the points no triangle uses; `active` follows the renumbering.
void removeUnusedPoints(TaggedMesh& m, std::vector<bool>& active);
/// The tolerance of "in one plane" for layers: far above rounding, far below any real feature.
double layerTolerance(const TaggedMesh& m);
/// How triangles t and u lie on each other with area, in one plane up to `tol`: as layers (facing
/// one way, or opposite ways exactly in one plane: a wall), as a sheet (facing opposite ways a
/// rounding apart), or not at all.
Layering onEachOther(const TaggedMesh& m, double tol, const std::array<uint32_t, 3>& t,
                     const std::array<uint32_t, 3>& u);

// How the pair searches below may call what they are given for each pair: in one order on the
// calling thread, or from several threads in any order, where it only reads and what is asked
// does not depend on the order (whether some pair is found, the worst of them).
enum class PairOrder { fixed, any };

// Triangles from which a search for pairs is shared out among threads: below, that costs more.
inline constexpr size_t sharedPairSearchFrom = 2048;

// Along one axis, boxes as their triangles reach (`flat`, for triangles lying in a plane of the
// axis) or just within that (`strictlyWithin`): a box of the second kind meets one of the first
// only where its triangle reaches beyond that plane on both sides.
struct AlongAxis {
    int axis = -1; // none: boxes padded by tol along every axis
    bool strictlyWithin = false;
};

// The boxes, padded by tol (but `along`), of the triangles t with inTree(t), and the tree over them.
struct NearTree {
    std::vector<uint32_t> near; // the triangles, in order
    Box all;
    Bvh bvh;
    template <class InTree>
    NearTree(const TaggedMesh& m, double tol, InTree&& inTree, AlongAxis along = {})
        : bvh(boxed(m, tol, listed(m, inTree), along)) {}
    /// The tree of the listed triangles, in order.
    NearTree(const TaggedMesh& m, double tol, std::vector<uint32_t> tris, AlongAxis along)
        : bvh(boxed(m, tol, std::move(tris), along)) {}
    // The box a tree of triangles boxed `along` gives triangle t.
    static Box boxAlong(const TaggedMesh& m, double tol, const std::array<uint32_t, 3>& t, AlongAxis along) {
        const Box tight = around(m, t);
        Box b = tight.padded(tol);
        if (const int k = along.axis; k >= 0) {
            b.lo[k] = along.strictlyWithin ? nextUp(tight.lo[k]) : tight.lo[k];
            b.hi[k] = along.strictlyWithin ? nextDown(tight.hi[k]) : tight.hi[k];
        }
        return b;
    }

private:
    // std::nextafter towards +inf and -inf for a finite x, inline: a call to the library's for
    // each triangle of a large tree cost more than the rest of its box.
    static double nextUp(double x) {
        if (x == 0) return std::numeric_limits<double>::denorm_min();
        const auto bits = std::bit_cast<uint64_t>(x);
        return std::bit_cast<double>(x > 0 ? bits + 1 : bits - 1);
    }
    static double nextDown(double x) { return -nextUp(-x); }
    static Box around(const TaggedMesh& m, const std::array<uint32_t, 3>& t) {
        Box b;
        for (uint32_t v : t) b.add(m.points[v]);
        return b;
    }
    template <class InTree>
    static std::vector<uint32_t> listed(const TaggedMesh& m, InTree& inTree) {
        std::vector<uint32_t> tris;
        tris.reserve(m.tris.size()); // capacity never written takes no memory
        for (uint32_t t = 0; t < m.tris.size(); ++t)
            if (inTree(t)) tris.push_back(t);
        return tris;
    }
    // The boxes the tree is built over (it keeps a copy of its own).
    std::vector<Box> boxed(const TaggedMesh& m, double tol, std::vector<uint32_t> tris, AlongAxis along) {
        near = std::move(tris);
        std::vector<Box> boxes(near.size());
        for (size_t i = 0; i < near.size(); ++i) boxes[i] = boxAlong(m, tol, m.tris[near[i]], along), all.add(boxes[i]);
        return boxes;
    }
};

// Calls pair(i, j) for each item i of tree `a` and j of `b` whose boxes overlap (each two once
// where both are one tree), from several threads, until one returns true; whether one did. `most`
// is the larger tree's count of items, which tells whether sharing out the search pays.
template <class Pair>
bool anyItemPairBetween(const Bvh& a, const Bvh& b, size_t most, Pair&& pair) {
    // Shares of the search handed to each thread, where the trees are large enough to pay for it.
    constexpr size_t rootsPerThread = 8;
    const auto roots = a.pairRoots(b, most < sharedPairSearchFrom ? 1 : rootsPerThread * hardwareThreads());
    std::atomic<bool> found{false};
    parallelFor(roots.size(), hardwareThreads(), [&](size_t k) {
        if (found.load(std::memory_order_relaxed)) return;
        if (a.pairsUnder(b, roots[k][0], roots[k][1],
                         [&](uint32_t i, uint32_t j) { return found.load(std::memory_order_relaxed) || pair(i, j); }))
            found.store(true, std::memory_order_relaxed);
    });
    return found;
}

// Calls pair(t, u) for each triangle t of `a` and u of `b` whose boxes overlap (each two once
// where both are one tree), from several threads, until one returns true; whether one did.
template <class Pair>
bool anyPairBetween(const NearTree& a, const NearTree& b, Pair&& pair) {
    return anyItemPairBetween(a.bvh, b.bvh, std::max(a.near.size(), b.near.size()),
                              [&](uint32_t i, uint32_t j) { return pair(a.near[i], b.near[j]); });
}

// Triangles of one side of a pair search at most against which the other side's are tested one
// by one rather than put in a tree of their own: a few triangles in a plane of one axis against
// every triangle at the active points reaching through such a plane.
inline constexpr size_t fewOnOneSide = 32;
// Times as many triangles as the other side holds, from which a side of a pair search is not put
// in a tree either: after a small cut into a large mesh, the new triangles are paired with the
// faces left whole, and most of those lie far from them.
inline constexpr size_t lopsided = 16;

// anyPairBetween(a, b, pair) for the trees a and b of the triangles t with inA(t), boxed
// `alongA`, and u with inB(u), boxed `alongB`. Where one side holds few triangles, or far fewer
// than the other, only it is put in a tree, which each of the other side's triangles searches.
template <class InA, class InB, class Pair>
bool anyPairAcross(const TaggedMesh& m, double tol, InA&& inA, AlongAxis alongA, InB&& inB, AlongAxis alongB,
                   Pair&& pair) {
    std::vector<uint32_t> listA, listB;
    for (uint32_t t = 0; t < m.tris.size(); ++t) {
        if (inA(t)) listA.push_back(t);
        if (inB(t)) listB.push_back(t);
    }
    if (listA.empty() || listB.empty()) return false;
    const bool fewA = listA.size() <= listB.size();
    const size_t few = std::min(listA.size(), listB.size()), many = std::max(listA.size(), listB.size());
    if (few > fewOnOneSide && many <= lopsided * few) {
        const NearTree a(m, tol, std::move(listA), alongA), b(m, tol, std::move(listB), alongB);
        return anyPairBetween(a, b, pair);
    }
    // The many each search the few's tree; pairs given in the order (a, b).
    const NearTree tree(m, tol, std::move(fewA ? listA : listB), fewA ? alongA : alongB);
    const std::vector<uint32_t>& others = fewA ? listB : listA;
    const AlongAxis along = fewA ? alongB : alongA;
    std::atomic<bool> found{false};
    parallelChunks(others.size(), triangleRange, [&](size_t begin, size_t end) {
        for (size_t k = begin; k < end && !found.load(std::memory_order_relaxed); ++k) {
            const uint32_t u = others[k];
            const Box box = NearTree::boxAlong(m, tol, m.tris[u], along);
            if (!box.overlaps(tree.all)) continue;
            tree.bvh.query(box, [&](uint32_t i) {
                if (!found.load(std::memory_order_relaxed) && (fewA ? pair(tree.near[i], u) : pair(u, tree.near[i])))
                    found.store(true, std::memory_order_relaxed);
            });
        }
    });
    return found;
}

// Calls meet(t, u) for each pair of triangles t in the tree and u asking (inTree(t), asks(u)),
// whose boxes padded by tol overlap, each pair once, until it returns true; whether it did. In
// a fixed order, or on a small mesh, each asking triangle descends the tree; in any order the
// asking triangles of a large mesh get a tree of their own, searched against the first, unless
// either side is few (see anyPairAcross).
template <class InTree, class Asks, class Visit>
bool forEachNearPair(const TaggedMesh& m, double tol, InTree&& inTree, Asks&& asks, Visit&& meet,
                     PairOrder order = PairOrder::fixed) {
    // A pair both in the tree and both asking is met from either end: taken once.
    auto taken = [&](uint32_t t, uint32_t u) { return t < u || !inTree(u) || !asks(t); };
    if (order == PairOrder::any && m.tris.size() >= sharedPairSearchFrom)
        return anyPairAcross(m, tol, inTree, {}, asks, {},
                             [&](uint32_t t, uint32_t u) { return taken(t, u) && meet(t, u); });
    const NearTree tree(m, tol, inTree);
    if (tree.near.empty()) return false;
    for (uint32_t u = 0; u < m.tris.size(); ++u) {
        if (!asks(u)) continue;
        const Box b = NearTree::boxAlong(m, tol, m.tris[u], {});
        if (!b.overlaps(tree.all)) continue;
        bool found = false;
        tree.bvh.query(b, [&](uint32_t i) {
            if (!found && taken(tree.near[i], u)) found = meet(tree.near[i], u);
        });
        if (found) return true;
    }
    return false;
}

// forEachNearPair(m, tol, in, in, meet, order): the pairs of triangles t < u both `in`, in any
// order found by one descent of their tree against itself.
template <class In, class Visit>
bool forEachPairWithin(const TaggedMesh& m, double tol, In&& in, Visit&& meet, PairOrder order) {
    if (order == PairOrder::fixed) return forEachNearPair(m, tol, in, in, meet, order);
    const NearTree tree(m, tol, in);
    return anyPairBetween(tree, tree, [&](uint32_t t, uint32_t u) {
        const auto [first, second] = std::minmax(t, u);
        return meet(first, second);
    });
}

// Calls visit(t, u, how) for each pair of triangles, one of them around the active points, that
// lie on each other with area within `tol` (the mesh's layerTolerance, see onEachOther), until it
// returns true; whether it did. Given which triangles came from the `second` operand, where
// neither operand had layers of its own, a pair of one operand's triangles is looked at only where
// both are made of active points: a triangle that keeps a point of its operand keeps its place
// beside that operand's others. Given for each triangle the axes it may face nearest (bits 0 to
// 2), only the pairs whose first axis in common is `axis`.
template <class Visit>
bool forEachLayerPair(const TaggedMesh& m, double tol, const std::vector<bool>& active, const std::vector<bool>* second,
                      Visit&& visit, PairOrder order = PairOrder::fixed, const std::vector<uint8_t>* axes = nullptr,
                      int axis = 0) {
    if (m.points.empty()) return false;
    auto facing = [&](uint32_t t) { return !axes || ((*axes)[t] >> axis & 1) != 0; };
    auto layered = [&](uint32_t t, uint32_t u) {
        if (axes && std::countr_zero(unsigned((*axes)[t] & (*axes)[u])) != axis) return false;
        const Layering how = onEachOther(m, tol, m.tris[t], m.tris[u]);
        return how != Layering::none && visit(t, u, how);
    };
    auto count = [&](uint32_t t) {
        return int(active[m.tris[t][0]]) + int(active[m.tris[t][1]]) + int(active[m.tris[t][2]]);
    };
    if (!second)
        return forEachNearPair(
            m, tol, [&](uint32_t t) { return facing(t) && count(t) > 0; }, facing, layered, order);
    const std::vector<bool>& side = *second;
    // Each search below reads how many of a triangle's points are active: counted once, for the
    // triangles facing the axis, on a large mesh in ranges on threads.
    std::vector<uint8_t> corners(m.tris.size(), 0);
    parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
        for (auto t = uint32_t(begin); t < end; ++t)
            if (facing(t)) corners[t] = uint8_t(count(t));
    });
    auto counted = [&](uint32_t t) { return int(corners[t]); };
    for (bool s : {false, true}) {
        // Triangles of side s at active points against the other side's; the other side's at
        // active points were met in the first pass.
        auto inTree = [&](uint32_t t) { return facing(t) && side[t] == s && counted(t) > 0; };
        auto asks = [&](uint32_t u) { return facing(u) && side[u] != s && (!s || counted(u) == 0); };
        if (forEachNearPair(m, tol, inTree, asks, layered, order)) return true;
    }
    auto allActive = [&](uint32_t t) { return facing(t) && counted(t) == 3; };
    return forEachPairWithin(
        m, tol, allActive, [&](uint32_t t, uint32_t u) { return side[t] == side[u] && layered(t, u); }, order);
}

} // namespace TolvaKernel::geo
