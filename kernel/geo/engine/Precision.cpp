// The precision of a mesh and the welding of two operands' points to it.
#include "kernel/geo/engine/Precision.h"

#include "kernel/geo/engine/EngineInternal.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace TolvaKernel::geo {

double precisionOf(const TaggedMesh& m) {
    return std::max(m.precision, tolerance::pointPrecision * largestCoordinate(boxOf(m), Box{}));
}

double resultPrecision(const TaggedMesh& a, const TaggedMesh& b, double size) {
    return std::max(precisionOf(a), precisionOf(b)) + tolerance::pointPrecision * size;
}

std::optional<TaggedMesh> welded(const TaggedMesh& moving, const TaggedMesh& fixed, double reach) {
    const Box reachOfFixed = boxOf(fixed).padded(reach), reachOfMoving = boxOf(moving).padded(reach);
    // The fixed points the moving ones can reach, by x.
    std::vector<uint32_t> byX;
    for (uint32_t j = 0; j < fixed.points.size(); ++j)
        if (reachOfMoving.contains(fixed.points[j])) byX.push_back(j);
    if (byX.empty()) return std::nullopt;
    std::sort(byX.begin(), byX.end(), [&](uint32_t i, uint32_t j) { return fixed.points[i].x < fixed.points[j].x; });
    auto near = [reach](const Vec3& p, const Vec3& q) {
        return std::fabs(p.x - q.x) <= reach && std::fabs(p.y - q.y) <= reach && std::fabs(p.z - q.z) <= reach;
    };
    // Each moving point with exactly one fixed place in reach (a mesh may hold a place twice, one
    // copy per fan of triangles around it), paired with it.
    std::vector<std::pair<uint32_t, uint32_t>> pairs; // (fixed, moving)
    for (uint32_t i = 0; i < moving.points.size(); ++i) {
        const Vec3& p = moving.points[i];
        if (!reachOfFixed.contains(p)) continue;
        auto it = std::lower_bound(byX.begin(), byX.end(), p.x - reach,
                                   [&](uint32_t j, double x) { return fixed.points[j].x < x; });
        uint32_t found = UINT32_MAX;
        int count = 0;
        for (; it != byX.end() && fixed.points[*it].x <= p.x + reach; ++it)
            if (near(p, fixed.points[*it]) && (count == 0 || fixed.points[*it] != fixed.points[found]))
                found = *it, ++count;
        if (count == 1) pairs.push_back({found, i});
    }
    // A fixed place reached from two moving places would merge them: neither moves.
    std::sort(pairs.begin(), pairs.end());
    std::optional<TaggedMesh> out;
    for (size_t k = 0; k < pairs.size();) {
        const Vec3 &to = fixed.points[pairs[k].first], &from = moving.points[pairs[k].second];
        size_t end = k + 1;
        bool onePlace = true;
        for (; end < pairs.size() && pairs[end].first == pairs[k].first; ++end)
            onePlace = onePlace && moving.points[pairs[end].second] == from;
        if (onePlace && from != to) {
            if (!out) out = moving;
            for (size_t w = k; w < end; ++w) out->points[pairs[w].second] = to;
        }
        k = end;
    }
    return out;
}

} // namespace TolvaKernel::geo
