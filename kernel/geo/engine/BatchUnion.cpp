// The union of many meshes: groups of touching boxes, each cut into blocks of neighbours whose
// meshes that do not touch are joined as sets, the blocks by a balanced tree of unions.
#include "kernel/geo/engine/EngineInternal.h"

#include "kernel/core/DisjointSetsInternal.h"
#include "kernel/core/Parallel.h"
#include "kernel/geo/GeoInternal.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <span>
#include <tuple>

namespace TolvaKernel::geo {
namespace {

// The union of two meshes, or nothing where the boolean fails: put together without a boolean
// where their boxes do not touch (taking `a`'s arrays). It ranks no better than the meshes it
// joined.
std::optional<TaggedMesh> joined(TaggedMesh& a, const TaggedMesh& b, const Cancellation* cancel) {
    if (!boxOf(a).padded().overlaps(boxOf(b).padded())) {
        a.append(b);
        return std::move(a);
    }
    try {
        TaggedMesh r = booleanMeshes(a, b, BooleanKind::add, cancel);
        r.rank = std::max({r.rank, a.rank, b.rank});
        return r;
    } catch (const GeoFailure&) {
        return std::nullopt;
    }
}

// Unions meshes as a balanced tree, the pairs of each level side by side.
TaggedMesh unionTree(std::vector<TaggedMesh> level, const Cancellation* cancel) {
    while (level.size() > 1) {
        const size_t pairs = level.size() / 2;
        // A pair that cannot be joined goes on as two meshes, to meet other partners.
        std::vector<std::optional<TaggedMesh>> pairsJoined(pairs);
        parallelFor(
            pairs, hardwareThreads(),
            [&](size_t i) { pairsJoined[i] = joined(level[2 * i], level[2 * i + 1], cancel); }, cancel);
        std::vector<TaggedMesh> next, unjoined;
        for (size_t i = 0; i < pairs; ++i) {
            if (pairsJoined[i])
                next.push_back(std::move(*pairsJoined[i]));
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

// Blocks of at most this many meshes are joined as sets that do not touch (see apartSets). A
// boolean costs more than its work on meshes of a few hundred triangles (its tables and buffers
// made afresh), so fewer, larger blocks pay: 1000 overlapping boxes on a grid take 63 booleans in
// blocks of 128 against 191 in blocks of 64, a sixth less time on one core and on all; blocks of
// 256 took 31 and were faster still on one core but left half of eight cores idle.
constexpr size_t blockSize = 128;

// Cuts `ids` into blocks of at most blockSize meshes near each other in space, in an order that
// keeps neighbouring blocks near each other: a k-d split of their boxes' centres at the middle of
// the widest side, so that blocks of a row or grid of meshes follow its lines and stay compact,
// with the least surface for the unions to cut. A split leaving fewer than a quarter on one side
// takes a quarter there, so the splits stay few however the meshes crowd.
void blocksBySpace(std::span<size_t> ids, const std::vector<Box>& boxes, std::vector<std::span<size_t>>& blocks) {
    if (ids.size() <= blockSize) {
        std::sort(ids.begin(), ids.end()); // the callers' order, which apartSets follows
        blocks.push_back(ids);
        return;
    }
    auto centre = [&](size_t i) { return (boxes[i].lo + boxes[i].hi) * 0.5; };
    Box around;
    for (size_t i : ids) around.add(centre(i));
    const Vec3 side = around.hi - around.lo;
    const int axis = side.x >= side.y && side.x >= side.z ? 0 : side.y >= side.z ? 1 : 2;
    const double middle = (around.lo[axis] + around.hi[axis]) * 0.5;
    size_t first = size_t(std::partition(ids.begin(), ids.end(), [&](size_t i) { return centre(i)[axis] < middle; }) -
                          ids.begin());
    if (const size_t least = ids.size() / 4; first < least || first > ids.size() - least) {
        first = std::clamp(first, least, ids.size() - least);
        // Ties (rows of equal meshes) split by the other axes, then by number.
        auto key = [&](size_t i) {
            const Vec3 c = centre(i);
            return std::tuple{c[axis], c[(axis + 1) % 3], c[(axis + 2) % 3], i};
        };
        std::nth_element(ids.begin(), ids.begin() + ptrdiff_t(first), ids.end(),
                         [&](size_t a, size_t b) { return key(a) < key(b); });
    }
    blocksBySpace(ids.first(first), boxes, blocks);
    blocksBySpace(ids.subspan(first), boxes, blocks);
}

// The meshes `ids` (one block of neighbours) as sets whose boxes do not touch, each set put
// together without a boolean: the first set that no box touches takes a mesh. Joining sets rather
// than single meshes takes a few booleans for a block instead of one per mesh.
std::vector<TaggedMesh> apartSets(std::span<const size_t> ids, const std::vector<Box>& boxes,
                                  std::vector<TaggedMesh>& meshes) {
    std::vector<std::vector<size_t>> members;
    std::vector<TaggedMesh> sets;
    for (size_t i : ids) {
        size_t s = 0;
        while (s < members.size() &&
               std::any_of(members[s].begin(), members[s].end(), [&](size_t j) { return boxes[j].overlaps(boxes[i]); }))
            ++s;
        if (s == members.size()) {
            members.emplace_back(), sets.push_back(std::move(meshes[i]));
        } else {
            sets[s].append(meshes[i]);
        }
        members[s].push_back(i);
    }
    return sets;
}

// Joins a block's sets one after another. The mesh joined so far may touch itself where its parts
// meet along an edge or at a corner, which the boolean can only settle by moving the other
// operand; a set never touches itself, while two sets' unions joined in a tree could both (on
// batches of boxes on a grid of integers, a tree of sets left one result in six mended or
// flawed). A set whose union fails waits until the others are joined and is tried again.
TaggedMesh unionChain(std::vector<TaggedMesh> sets, const Cancellation* cancel) {
    TaggedMesh all = std::move(sets.front());
    std::vector<TaggedMesh> waiting(std::make_move_iterator(sets.begin() + 1), std::make_move_iterator(sets.end()));
    while (!waiting.empty()) {
        std::vector<TaggedMesh> failed;
        for (TaggedMesh& set : waiting) {
            if (std::optional<TaggedMesh> r = joined(all, set, cancel))
                all = std::move(*r);
            else
                failed.push_back(std::move(set));
        }
        if (failed.size() == waiting.size()) throw GeoFailure("The geometry kernel failed"); // none joined
        waiting = std::move(failed);
    }
    return all;
}

} // namespace

TaggedMesh unionMeshes(std::vector<TaggedMesh> meshes, const Cancellation* cancel) {
    const CallersAwake awake; // its booleans post dozens of short calls each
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
        std::vector<std::span<size_t>> ids;
        blocksBySpace(g, boxes, ids);
        std::vector<TaggedMesh> blocks(ids.size());
        parallelFor(
            ids.size(), hardwareThreads(),
            [&](size_t b) { blocks[b] = unionChain(apartSets(ids[b], boxes, meshes), cancel); }, cancel);
        result.append(unionTree(std::move(blocks), cancel));
    }
    return result;
}

} // namespace TolvaKernel::geo
