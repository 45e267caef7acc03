// The union of many meshes: groups of touching boxes, each a balanced tree of unions of
// neighbours.
#include "kernel/geo/engine/EngineInternal.h"

#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/core/Parallel.h"
#include "kernel/geo/GeoInternal.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <optional>
#include <span>
#include <tuple>

namespace TolvaKernel::geo {
namespace {

// Unions one group of meshes as a balanced tree, the pairs of each level side by side. A pair
// whose boxes do not touch is put together without a boolean. A result ranks no better than the
// meshes it joined.
TaggedMesh unionTree(std::vector<TaggedMesh> level, const Cancellation* cancel) {
    while (level.size() > 1) {
        const size_t pairs = level.size() / 2;
        // A pair that cannot be joined goes on as two meshes, to meet other partners.
        std::vector<std::optional<TaggedMesh>> joined(pairs);
        parallelFor(
            pairs, hardwareThreads(),
            [&](size_t i) {
                if (!boxOf(level[2 * i]).padded().overlaps(boxOf(level[2 * i + 1]).padded())) {
                    joined[i] = std::move(level[2 * i]);
                    joined[i]->append(level[2 * i + 1]);
                    return;
                }
                try {
                    joined[i] = booleanMeshes(level[2 * i], level[2 * i + 1], BooleanKind::add, cancel);
                    joined[i]->rank = std::max({joined[i]->rank, level[2 * i].rank, level[2 * i + 1].rank});
                } catch (const GeoFailure&) {}
            },
            cancel);
        std::vector<TaggedMesh> next, unjoined;
        for (size_t i = 0; i < pairs; ++i) {
            if (joined[i])
                next.push_back(std::move(*joined[i]));
            else
                unjoined.push_back(std::move(level[2 * i])), unjoined.push_back(std::move(level[2 * i + 1]));
        }
        if (level.size() % 2) next.push_back(std::move(level.back()));
        // Interleave the unjoined with the joined so that each gets a new partner.
        std::vector<TaggedMesh> order;
        for (size_t i = 0; i < std::max(next.size(), unjoined.size()); ++i) {
            if (i < unjoined.size()) order.push_back(std::move(unjoined[i]));
            if (i < next.size()) order.push_back(std::move(next[i]));
        }
        if (order.size() == level.size()) throw GeoFailure("The geometry kernel failed"); // no pair joined
        level = std::move(order);
    }
    return level.empty() ? TaggedMesh{} : std::move(level[0]);
}

// Orders `ids` so that meshes near each other in space are near each other in the list: split
// along the widest side of their boxes' centres, each part ordered alike. The first part takes
// the largest power of two below the count, so that the parts are the subtrees whose pairs the
// tree joins level by level: every level joins neighbours, and its meshes stay compact, with the
// least surface for the next level to cut.
void orderBySpace(std::span<size_t> ids, const std::vector<Box>& boxes) {
    if (ids.size() <= 2) return;
    auto centre = [&](size_t i) { return (boxes[i].lo + boxes[i].hi) * 0.5; };
    Box around;
    for (size_t i : ids) around.add(centre(i));
    const Vec3 side = around.hi - around.lo;
    const int axis = side.x >= side.y && side.x >= side.z ? 0 : side.y >= side.z ? 1 : 2;
    // Ties (rows of equal meshes) split by the other axes, so that each part stays compact.
    auto key = [&](size_t i) {
        const Vec3 c = centre(i);
        return std::tuple{c[axis], c[(axis + 1) % 3], c[(axis + 2) % 3], i};
    };
    const size_t first = std::bit_floor(ids.size() - 1);
    std::nth_element(ids.begin(), ids.begin() + first, ids.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
    orderBySpace(ids.first(first), boxes);
    orderBySpace(ids.subspan(first), boxes);
}

} // namespace

TaggedMesh unionMeshes(std::vector<TaggedMesh> meshes, const Cancellation* cancel) {
    const size_t n = meshes.size();
    std::vector<Box> boxes(n);
    Box all;
    for (size_t i = 0; i < n; ++i)
        if (!meshes[i].tris.empty()) boxes[i] = boxOf(meshes[i]), all.add(boxes[i]);
    // Padded to touch where the meshes do, by one margin for all so that equal rows of meshes
    // keep equal centres.
    const double margin = tolerance::pointRounding * (1 + largestCoordinate(all, all));
    for (Box& b : boxes)
        if (!b.empty()) b = b.padded(margin);
    // Groups of meshes whose boxes touch, found by a sweep along x and a union-find.
    SmallestRootSets<size_t> touching(n);
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].lo.x < boxes[b].lo.x; });
    std::vector<size_t> active;
    for (size_t i : order) {
        if (boxes[i].empty()) continue;
        std::erase_if(active, [&](size_t j) { return boxes[j].hi.x < boxes[i].lo.x; });
        for (size_t j : active)
            if (boxes[i].overlaps(boxes[j])) touching.unite(i, j);
        active.push_back(i);
    }
    std::vector<std::vector<size_t>> groups(n);
    for (size_t i : order) groups[touching.find(i)].push_back(i);
    TaggedMesh result;
    for (auto& g : groups) {
        if (g.empty()) continue;
        orderBySpace(g, boxes);
        std::vector<TaggedMesh> members;
        for (size_t i : g) members.push_back(std::move(meshes[i]));
        result.append(unionTree(std::move(members), cancel));
    }
    return result;
}

} // namespace TolvaKernel::geo
