// The union of many meshes: groups of touching boxes, each a balanced tree of unions.
#include "kernel/geo/engine/EngineInternal.h"

#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/core/Parallel.h"
#include "kernel/geo/GeoInternal.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace TolvaKernel::geo {
namespace {

// Unions one group of meshes as a balanced tree, the pairs of each level side by side. A result
// ranks no better than the meshes it joined.
TaggedMesh unionTree(std::vector<TaggedMesh> level, const Cancellation* cancel) {
    while (level.size() > 1) {
        const size_t pairs = level.size() / 2;
        // A pair that cannot be joined goes on as two meshes, to meet other partners.
        std::vector<std::optional<TaggedMesh>> joined(pairs);
        parallelFor(
            pairs, hardwareThreads(),
            [&](size_t i) {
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

} // namespace

TaggedMesh unionMeshes(std::vector<TaggedMesh> meshes, const Cancellation* cancel) {
    const size_t n = meshes.size();
    std::vector<Box> boxes(n);
    for (size_t i = 0; i < n; ++i)
        if (!meshes[i].tris.empty()) boxes[i] = boxOf(meshes[i]);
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
        std::vector<TaggedMesh> members;
        for (size_t i : g) members.push_back(std::move(meshes[i]));
        result.append(unionTree(std::move(members), cancel));
    }
    return result;
}

} // namespace TolvaKernel::geo
