#include "kernel/geo/engine/Bvh.h"

#include "kernel/core/Parallel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>
#include <utility>

namespace TolvaKernel::geo {
namespace {

constexpr size_t keyRange = 16384; // items per range of work handed to a thread
constexpr int digitBits = 10;      // bits of a Morton code per axis
// Fewer keys than this are sorted by comparison: the counting sort's passes over every digit cost
// more.
constexpr size_t countedFrom = 4096;

// Spreads the low 10 bits of x so that two zero bits follow each.
uint32_t spread3(uint32_t x) {
    x = (x | (x << 16)) & 0x030000FFu;
    x = (x | (x << 8)) & 0x0300F00Fu;
    x = (x | (x << 4)) & 0x030C30C3u;
    x = (x | (x << 2)) & 0x09249249u;
    return x;
}

} // namespace

bool Box::separatedFrom(const Vec3& a, const Vec3& b, const Vec3& c) const {
    const Vec3 centre = (lo + hi) * 0.5, half = (hi - lo) * 0.5;
    const std::array<Vec3, 3> v{a - centre, b - centre, c - centre};
    const std::array<Vec3, 3> side{v[1] - v[0], v[2] - v[1], v[0] - v[2]};
    auto magnitude = [](const Vec3& x) { return std::fabs(x.x) + std::fabs(x.y) + std::fabs(x.z); };
    const double reach =
        std::max({magnitude(v[0]), magnitude(v[1]), magnitude(v[2])}) + magnitude(half) + magnitude(centre);
    // Apart along `axis` by more than the rounding of the projections. Any axis that holds them
    // apart proves them apart, so the rounding of the axis itself does not matter.
    auto apartAlong = [&](const Vec3& axis) {
        const double p0 = dot(axis, v[0]), p1 = dot(axis, v[1]), p2 = dot(axis, v[2]);
        const double r = std::fabs(axis.x) * half.x + std::fabs(axis.y) * half.y + std::fabs(axis.z) * half.z +
                         tolerance::productRounding * magnitude(axis) * reach;
        return std::min({p0, p1, p2}) > r || std::max({p0, p1, p2}) < -r;
    };
    for (const Vec3& s : side)
        if (apartAlong({0, -s.z, s.y}) || apartAlong({s.z, 0, -s.x}) || apartAlong({-s.y, s.x, 0})) return true;
    return apartAlong(cross(side[0], side[1]));
}

Bvh::Bvh(std::span<const Box> boxes) {
    if (boxes.empty()) return;
    const size_t n = boxes.size();
    // The items in the order of their centres along a Morton curve (a cube's grid of 1024 cells a
    // side over their spread): one sort instead of a selection at every level, and items near one
    // another stay together, so halving the order halves space.
    Box spread;
    for (const Box& b : boxes) spread.add((b.lo + b.hi) * 0.5);
    const Vec3 ext = spread.hi - spread.lo;
    const double side = std::max({ext.x, ext.y, ext.z}), scale = side > 0 ? mortonCells / side : 0;
    LargeVector<uint64_t> keyed(n);
    parallelChunks(n, keyRange, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const Vec3 c = ((boxes[i].lo + boxes[i].hi) * 0.5 - spread.lo) * scale;
            auto cell = [](double x) { return x > 0 ? uint32_t(std::min(x, mortonCells - 1)) : 0u; };
            const uint64_t code = spread3(cell(c.x)) << 2 | spread3(cell(c.y)) << 1 | spread3(cell(c.z));
            keyed[i] = code << 32 | i;
        }
    });
    // Keys are unique (each holds its item's number): the order is the same however sorted. The
    // keys come in the order of their items' numbers, so ordering them by code alone, keeping that
    // order within a code, sorts them: a counting sort per ten bits of the code, linear where a
    // comparison sort is not. Each range of keys counts its digits and places its keys on a
    // thread, after those of the ranges before it.
    if (n < countedFrom) {
        std::sort(keyed.begin(), keyed.end());
    } else {
        static_assert(mortonCells == 1 << digitBits);
        constexpr size_t digits = size_t(1) << digitBits;
        const size_t ranges = (n + keyRange - 1) / keyRange;
        std::vector<uint32_t> place(ranges * digits); // range r's next place for digit d: [r * digits + d]
        LargeVector<uint64_t> other(n);
        for (int shift = 32; shift < 32 + 3 * digitBits; shift += digitBits) {
            auto digit = [&](uint64_t key) { return size_t(key >> shift) & (digits - 1); };
            std::fill(place.begin(), place.end(), 0);
            parallelChunks(n, keyRange, [&](size_t begin, size_t end) {
                uint32_t* count = &place[begin / keyRange * digits];
                for (size_t i = begin; i < end; ++i) ++count[digit(keyed[i])];
            });
            uint32_t sum = 0;
            for (size_t d = 0; d < digits; ++d)
                for (size_t r = 0; r < ranges; ++r) sum += std::exchange(place[r * digits + d], sum);
            parallelChunks(n, keyRange, [&](size_t begin, size_t end) {
                uint32_t* next = &place[begin / keyRange * digits];
                for (size_t i = begin; i < end; ++i) other[next[digit(keyed[i])]++] = keyed[i];
            });
            keyed.swap(other);
        }
    }
    items_.reserve(n);
    for (size_t i = 0; i < n; ++i) items_.push_back(uint32_t(keyed[i]));
    boxes_.resize(n);
    parallelChunks(n, keyRange, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) boxes_[i] = boxes[items_[i]];
    });
    // On many items the top levels are split here, and the subtrees below them built side by side,
    // each in a list of its own appended after: the tree is the one built in one descent, its
    // nodes in another order, which no query sees. Built in one descent, the nodes go into room
    // made for the most there can be; built apart, into a list of the length they add up to: room
    // for twice the items is a block large enough to be mapped on its own, and giving one back
    // costs every thread of the process a flush of its address translations.
    if (n < builtApartFrom) {
        nodes_.reserve(2 * n); // a node per split: fewer than the items
        nodes_.emplace_back();
        build(nodes_, 0, 0, uint32_t(n), keyed);
        return;
    }
    nodes_.emplace_back();
    std::vector<std::array<uint32_t, 3>> below; // (node, begin, end)
    splitTop(0, 0, uint32_t(n), topLevels, keyed, below);
    std::vector<LargeVector<Node>> subtrees(below.size());
    parallelFor(below.size(), hardwareThreads(), [&](size_t k) {
        subtrees[k].emplace_back();
        build(subtrees[k], 0, below[k][1], below[k][2], keyed);
    });
    // Each subtree's root takes its node's place, its other nodes come after those of the
    // subtrees before it.
    std::vector<uint32_t> after(below.size() + 1, uint32_t(nodes_.size()));
    for (size_t k = 0; k < below.size(); ++k) after[k + 1] = after[k] + uint32_t(subtrees[k].size()) - 1;
    nodes_.resize(after.back());
    parallelFor(below.size(), hardwareThreads(), [&](size_t k) {
        auto placed = [&](Node node) {
            if (node.count == 0) node.first += after[k] - 1;
            return node;
        };
        nodes_[below[k][0]] = placed(subtrees[k][0]);
        for (size_t i = 1; i < subtrees[k].size(); ++i) nodes_[after[k] + i - 1] = placed(subtrees[k][i]);
    });
    boxUp(0, topLevels);
}

std::vector<uint32_t> Bvh::visitingOrder() const {
    std::vector<uint32_t> place(items_.size());
    uint32_t next = 0;
    descend(nodes_.empty() ? Box{} : nodes_[0].box, [&](uint32_t node) {
        for (uint32_t i = nodes_[node].first; i < nodes_[node].first + nodes_[node].count; ++i) place[items_[i]] = next++;
        return true;
    });
    return place;
}

void Bvh::splitTop(uint32_t node, uint32_t begin, uint32_t end, int levels, const LargeVector<uint64_t>& keyed,
                   std::vector<std::array<uint32_t, 3>>& below) {
    if (levels == 0 || end - begin <= leafSize) {
        below.push_back({node, begin, end});
        return;
    }
    const uint32_t mid = splitAt(begin, end, keyed), left = addChildren(nodes_, node);
    splitTop(left, begin, mid, levels - 1, keyed, below);
    splitTop(left + 1, mid, end, levels - 1, keyed, below);
}

void Bvh::boxUp(uint32_t node, int levels) {
    // Split here: above the levels built apart, and not a leaf.
    if (levels == 0 || nodes_[node].count > 0) return;
    const uint32_t left = nodes_[node].first;
    boxUp(left, levels - 1);
    boxUp(left + 1, levels - 1);
    Box box = nodes_[left].box;
    box.add(nodes_[left + 1].box);
    nodes_[node].box = box;
}

std::vector<std::array<uint32_t, 2>> Bvh::pairRoots(const Bvh& other, size_t atLeast) const {
    if (nodes_.empty() || other.nodes_.empty()) return {};
    // Pairs split level by level, as pairsUnder splits them, until there are enough.
    std::vector<std::array<uint32_t, 2>> pairs{{0, 0}}, next;
    for (bool split = true; split && pairs.size() < atLeast; pairs.swap(next)) {
        split = false, next.clear();
        for (const auto& [x, y] : pairs)
            if (splitPair(other, x, y, [&](uint32_t a, uint32_t b) { next.push_back({a, b}); }))
                split = true;
            else
                next.push_back({x, y});
    }
    return pairs;
}

uint32_t Bvh::addChildren(LargeVector<Node>& nodes, uint32_t node) {
    const auto left = uint32_t(nodes.size());
    nodes.emplace_back();
    nodes.emplace_back();
    nodes[node].first = left;
    nodes[node].count = 0;
    return left;
}

uint32_t Bvh::splitAt(uint32_t begin, uint32_t end, const LargeVector<uint64_t>& keyed) {
    // A range splits where the highest bit of its Morton codes changes, between the halves of
    // space the cell grid draws, or in the middle where all items share one cell. Depth stays
    // below the fixed query stack: each bit splits once, the middle halves.
    const uint64_t first = keyed[begin] >> 32, last = keyed[end - 1] >> 32;
    if (first == last) return begin + (end - begin) / 2;
    const uint64_t bit = std::bit_floor(first ^ last) << 32;
    return uint32_t(
        std::partition_point(keyed.begin() + begin, keyed.begin() + end, [&](uint64_t k) { return (k & bit) == 0; }) -
        keyed.begin());
}

void Bvh::build(LargeVector<Node>& nodes, uint32_t node, uint32_t begin, uint32_t end,
                const LargeVector<uint64_t>& keyed) const {
    if (end - begin <= leafSize) {
        Box box;
        for (uint32_t i = begin; i < end; ++i) box.add(boxes_[i]);
        nodes[node].box = box;
        nodes[node].first = begin;
        nodes[node].count = end - begin;
        return;
    }
    const uint32_t mid = splitAt(begin, end, keyed), left = addChildren(nodes, node);
    build(nodes, left, begin, mid, keyed);
    build(nodes, left + 1, mid, end, keyed);
    Box box = nodes[left].box; // the children's boxes, built first
    box.add(nodes[left + 1].box);
    nodes[node].box = box;
}

} // namespace TolvaKernel::geo
