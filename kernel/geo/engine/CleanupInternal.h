#pragma once
// Small mesh edits and the search for layers that the clean-up, the checks and the resolving of
// layers share.
#include "kernel/core/Parallel.h"
#include "kernel/geo/engine/Bvh.h"
#include "kernel/geo/engine/MeshBoolean.h"

#include <array>
#include <atomic>
#include <cstdint>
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

// Triangles asking per range of a search on threads: a range's queries take some milliseconds.
inline constexpr size_t pairSearchRange = 2048;

// Calls meet(t, u) for each pair of triangles t in the tree and u asking (inTree(t), asks(u)),
// whose boxes padded by tol overlap, each pair once, until it returns true; whether it did.
template <class InTree, class Asks, class Visit>
bool forEachNearPair(const TaggedMesh& m, double tol, InTree&& inTree, Asks&& asks, Visit&& meet,
                     PairOrder order = PairOrder::fixed) {
    auto boxOf = [&](const std::array<uint32_t, 3>& t) {
        Box b;
        for (uint32_t v : t) b.add(m.points[v]);
        return b.padded(tol);
    };
    std::vector<uint32_t> near;
    std::vector<Box> boxes;
    // Capacity never written takes no memory.
    near.reserve(m.tris.size()), boxes.reserve(m.tris.size());
    Box all;
    for (uint32_t t = 0; t < m.tris.size(); ++t)
        if (inTree(t)) near.push_back(t), boxes.push_back(boxOf(m.tris[t])), all.add(boxes.back());
    if (near.empty()) return false;
    const Bvh bvh(boxes);
    // Whether a pair of u's is found.
    auto ask = [&](uint32_t u) {
        if (!asks(u)) return false;
        const Box b = boxOf(m.tris[u]);
        if (!b.overlaps(all)) return false;
        const bool own = inTree(u);
        bool found = false;
        bvh.query(b, [&](uint32_t i) {
            // A pair both in the tree and both asking is met from either end: taken once.
            if (!found && (!own || !asks(near[i]) || near[i] < u)) found = meet(near[i], u);
        });
        return found;
    };
    if (order == PairOrder::fixed) {
        for (uint32_t u = 0; u < m.tris.size(); ++u)
            if (ask(u)) return true;
        return false;
    }
    std::atomic<bool> found{false};
    parallelChunks(m.tris.size(), pairSearchRange, [&](size_t begin, size_t end) {
        for (size_t u = begin; u < end && !found.load(std::memory_order_relaxed); ++u)
            if (ask(uint32_t(u))) found.store(true, std::memory_order_relaxed);
    });
    return found;
}

// Calls visit(t, u) for each pair of triangles, one of them (or with `bothAtPoints` both) around
// the active points, whose boxes padded by tol overlap, each pair once, until it returns true;
// whether it did.
template <class Visit>
bool forEachPairAtPoints(const TaggedMesh& m, const std::vector<bool>& active, double tol, bool bothAtPoints,
                         Visit&& visit, PairOrder order = PairOrder::fixed) {
    auto isActive = [&](uint32_t t) { return active[m.tris[t][0]] || active[m.tris[t][1]] || active[m.tris[t][2]]; };
    return forEachNearPair(
        m, tol, isActive, [&](uint32_t t) { return !bothAtPoints || isActive(t); }, visit, order);
}

// Calls visit(t, u, how) for each pair of triangles, one of them around the active points, that
// lie on each other with area (see onEachOther), until it returns true; whether it did. Given which
// triangles came from the `second` operand, where neither operand had layers of its own, a pair
// of one operand's triangles is looked at only where both are made of active points: a triangle
// that keeps a point of its operand keeps its place beside that operand's others.
template <class Visit>
bool forEachLayerPair(const TaggedMesh& m, const std::vector<bool>& active, const std::vector<bool>* second,
                      Visit&& visit, PairOrder order = PairOrder::fixed) {
    if (m.points.empty()) return false;
    const double tol = layerTolerance(m);
    auto layered = [&](uint32_t t, uint32_t u) {
        const Layering how = onEachOther(m, tol, m.tris[t], m.tris[u]);
        return how != Layering::none && visit(t, u, how);
    };
    if (!second) return forEachPairAtPoints(m, active, tol, false, layered, order);
    auto count = [&](uint32_t t) {
        return int(active[m.tris[t][0]]) + int(active[m.tris[t][1]]) + int(active[m.tris[t][2]]);
    };
    const std::vector<bool>& side = *second;
    for (bool s : {false, true}) {
        // Triangles of side s at active points against the other side's; the other side's at
        // active points were met in the first pass.
        auto inTree = [&](uint32_t t) { return side[t] == s && count(t) > 0; };
        auto asks = [&](uint32_t u) { return side[u] != s && (!s || count(u) == 0); };
        if (forEachNearPair(m, tol, inTree, asks, layered, order)) return true;
    }
    auto allActive = [&](uint32_t t) { return count(t) == 3; };
    return forEachNearPair(
        m, tol, allActive, allActive, [&](uint32_t t, uint32_t u) { return side[t] == side[u] && layered(t, u); },
        order);
}

} // namespace TolvaKernel::geo
