#pragma once
// One run of the engine on two operands, and the boxes that the ladder around it shares with it.
#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/core/Parallel.h"
#include "kernel/geo/engine/Bvh.h"
#include "kernel/geo/engine/MeshBoolean.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace TolvaKernel::geo {

/// The box of all of a mesh's points.
Box boxOf(const TaggedMesh& m);
/// The box of the points a mesh's triangles use.
Box triangleBox(const TaggedMesh& m);
/// The points of the triangles whose boxes meet `box` in pieces of the mesh that have none of the
/// `fresh` points: pieces of an operand that nothing cut. Whether there are any.
bool uncutPointsIn(const TaggedMesh& m, const std::vector<bool>& fresh, const Box& box, std::vector<bool>& points);
/// Triangles per range of a whole-mesh scan handed to a thread.
inline constexpr size_t triangleRange = 16384;
/// Whether a pass over `count` triangles whose ranges on threads need steps of their own (atomic
/// ones, or lists joined after) takes them: where there are several ranges and threads to run
/// them. Else the one plain pass costs less.
inline bool spreadOverThreads(size_t count) { return count > triangleRange && hardwareThreads() > 1; }

/// What `gather(t, out)` appends for every triangle t, gathered in ranges on threads and joined in
/// the ranges' order: the list one pass over the triangles would make.
template <class Item, class Gather>
std::vector<Item> gatheredOverTriangles(const TaggedMesh& m, Gather&& gather) {
    std::vector<std::vector<Item>> ranges((m.tris.size() + triangleRange - 1) / triangleRange);
    parallelChunks(m.tris.size(), triangleRange, [&](size_t begin, size_t end) {
        std::vector<Item>& out = ranges[begin / triangleRange];
        for (size_t t = begin; t < end; ++t) gather(uint32_t(t), out);
    });
    if (ranges.size() == 1) return std::move(ranges[0]);
    std::vector<Item> all;
    size_t count = 0;
    for (const auto& r : ranges) count += r.size();
    all.reserve(count);
    for (const auto& r : ranges) all.insert(all.end(), r.begin(), r.end());
    return all;
}

/// `points` points joined into sets by `count` triangles, corners(i) giving the corners of the
/// i-th, each set's root its smallest point: the pieces of a mesh. Spread over threads (see
/// spreadOverThreads) by the sets' atomic steps.
template <class Corners>
SmallestRootSets<uint32_t> joinedByTriangles(size_t points, size_t count, Corners&& corners) {
    SmallestRootSets<uint32_t> sets(points);
    if (!spreadOverThreads(count)) {
        for (size_t i = 0; i < count; ++i) {
            const std::array<uint32_t, 3> t = corners(i);
            sets.unite(t[0], t[1]), sets.unite(t[0], t[2]);
        }
        return sets;
    }
    parallelChunks(count, triangleRange, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const std::array<uint32_t, 3> t = corners(i);
            sets.uniteShared(t[0], t[1]), sets.uniteShared(t[0], t[2]);
        }
    });
    return sets;
}

/// The pieces of a mesh: its points joined by its triangles (see joinedByTriangles).
inline SmallestRootSets<uint32_t> piecesOf(const TaggedMesh& m) {
    return joinedByTriangles(m.points.size(), m.tris.size(), [&](size_t t) { return m.tris[t]; });
}

/// The largest coordinate in the two boxes: rounding errors scale with it.
double largestCoordinate(const Box& a, const Box& b);

/// A hash of a place in space: points at one place hash alike.
uint64_t placeHash(const Vec3& p);

/// Places of points in an open hash table, to find points at one place without sorting them all:
/// almost every point has a place of its own.
class PlaceTable {
public:
    /// Room for `count` points.
    explicit PlaceTable(size_t count) : slots_(std::bit_ceil(2 * count + 1), UINT32_MAX) {}
    /// Adds `id`, at place p, unless an id at p is in already: returns that one, or `id`.
    /// `placeOf(i)` is the place of an id i in the table.
    template <class PlaceOf>
    uint32_t add(uint32_t id, const Vec3& p, PlaceOf&& placeOf) {
        uint32_t& slot = slots_[slotOf(p, placeOf)];
        if (slot == UINT32_MAX) slot = id;
        return slot;
    }
    /// The id at place p, or UINT32_MAX.
    template <class PlaceOf>
    uint32_t find(const Vec3& p, PlaceOf&& placeOf) const {
        return slots_[slotOf(p, placeOf)];
    }

private:
    // The slot of the id at place p, or the free slot where it would go.
    template <class PlaceOf>
    size_t slotOf(const Vec3& p, PlaceOf&& placeOf) const {
        const size_t mask = slots_.size() - 1;
        size_t k = placeHash(p) & mask;
        while (slots_[k] != UINT32_MAX && placeOf(slots_[k]) != p) k = (k + 1) & mask;
        return k;
    }
    std::vector<uint32_t> slots_;
};

/// The ids v < count with in(v) that share a place (placeOf(v), a const Vec3&): for each later id
/// at a place, the first id there and it, sorted.
template <class In, class PlaceOf>
std::vector<std::pair<uint32_t, uint32_t>> pairsAtOnePlace(uint32_t count, In&& in, PlaceOf&& placeOf) {
    size_t placed = 0;
    for (uint32_t v = 0; v < count; ++v) placed += in(v);
    PlaceTable places(placed);
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t v = 0; v < count; ++v)
        if (in(v))
            if (const uint32_t first = places.add(v, placeOf(v), placeOf); first != v) pairs.push_back({first, v});
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

/// How a run decides heights and distances within its snap of a tie: as ties, settled by the
/// motion (a near run), or by their exact signs, only watched (an exact run that still tells where
/// faces may coincide and whether a near run would decide otherwise).
enum class NearTies { settled, watched };

/// One run of the engine, before the clean-up.
struct EngineRun {
    TaggedMesh mesh;
    std::vector<bool> fresh; // points of the faces that were cut: the clean-up looks only around them
    bool snapped;            // a near tie was (or, watched, would be) settled against the exact sign
    bool tied;               // a point lay on a plane of the other operand (up to snap): faces may coincide
    bool grazed;             // an edge met a triangle at a tiny angle: a new point may lie off its faces
    // Points whose triangles may differ from the operands': cut points and the points of the
    // triangles the run looked at. Every other edge is kept as a sound operand had it.
    std::vector<bool> touched;
    // A face of the moved operand met a place that the other winds twice or more, or less than
    // once: the other passes through itself there.
    bool woundTwice = false;
};

/// One run of the engine: `p` moves (with `swapped` it is the boolean's second operand; `boxP` and
/// `boxQ` are the operands' triangle boxes, worked out once for every run of a boolean),
/// `linear` picks how pieces are counted, heights within `snap` are near ties, read as
/// `nearTies` says. A union whose `p` and `q` are one object is that mesh's union with itself: the
/// solid of its positive winding, where the mesh passes through itself. Throws GeoFailure where
/// the run does not close up; with `cancel`, a cancelled run throws Cancelled.
EngineRun runEngine(const TaggedMesh& p, const TaggedMesh& q, const Box& boxP, const Box& boxQ, BooleanKind kind,
                    bool swapped, bool linear, double snap, NearTies nearTies, const Cancellation* cancel);

} // namespace TolvaKernel::geo
