#include "kernel/geo/engine/Bvh.h"

#include <algorithm>
#include <numeric>

namespace TolvaKernel::geo {

Bvh::Bvh(const std::vector<Box>& boxes) : boxes_(boxes) {
    if (boxes.empty()) return;
    items_.resize(boxes.size());
    std::iota(items_.begin(), items_.end(), 0u);
    std::vector<Vec3> centres(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) centres[i] = (boxes[i].lo + boxes[i].hi) * 0.5;
    nodes_.reserve(2 * boxes.size() / 2 + 2);
    nodes_.emplace_back();
    build(0, 0, uint32_t(boxes.size()), centres);
}

void Bvh::build(uint32_t node, uint32_t begin, uint32_t end, const std::vector<Vec3>& centres) {
    // Depth stays below the fixed query stack: median splits halve the range every level.
    if (end - begin <= 4) {
        Box box;
        for (uint32_t i = begin; i < end; ++i) box.add(boxes_[items_[i]]);
        nodes_[node].box = box;
        nodes_[node].first = begin;
        nodes_[node].count = end - begin;
        return;
    }
    Box spread;
    for (uint32_t i = begin; i < end; ++i) spread.add(centres[items_[i]]);
    const Vec3 ext = spread.hi - spread.lo;
    const int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
    const uint32_t mid = begin + (end - begin) / 2;
    std::nth_element(items_.begin() + begin, items_.begin() + mid, items_.begin() + end,
                     [&](uint32_t a, uint32_t b) { return centres[a][axis] < centres[b][axis]; });
    const uint32_t left = uint32_t(nodes_.size());
    nodes_.emplace_back();
    nodes_.emplace_back();
    nodes_[node].first = left;
    nodes_[node].count = 0;
    build(left, begin, mid, centres);
    build(left + 1, mid, end, centres);
    Box box = nodes_[left].box; // the children's boxes, built first
    box.add(nodes_[left + 1].box);
    nodes_[node].box = box;
}

} // namespace TolvaKernel::geo
