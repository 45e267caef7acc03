// The precision of a mesh and the welding of two operands' coordinates to it.
#include "kernel/geo/engine/Precision.h"

#include "kernel/geo/engine/EngineInternal.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace TolvaKernel::geo {
namespace {

bool before(const Vec3& a, const Vec3& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); }

// Puts back the points of `moved` that would share a place with a point that was elsewhere in
// `given`: two places of one mesh must not become one. Whether every point is then at a place of
// its own again.
bool keepPlacesApart(TaggedMesh& moved, const TaggedMesh& given) {
    std::vector<uint32_t> order(moved.points.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    auto merges = [&] {
        std::sort(order.begin(), order.end(),
                  [&](uint32_t i, uint32_t j) { return before(moved.points[i], moved.points[j]); });
        std::vector<uint32_t> back;
        for (size_t k = 0; k < order.size();) {
            size_t end = k + 1;
            bool apart = false;
            for (; end < order.size() && moved.points[order[end]] == moved.points[order[k]]; ++end)
                apart = apart || given.points[order[end]] != given.points[order[k]];
            if (apart) back.insert(back.end(), order.begin() + std::ptrdiff_t(k), order.begin() + std::ptrdiff_t(end));
            k = end;
        }
        for (uint32_t i : back) moved.points[i] = given.points[i];
        return !back.empty();
    };
    // Putting points back can only meet a point that moved onto their place: a second pass
    // finds those, and a third finds nothing or gives up.
    for (int pass = 0; pass < 3; ++pass)
        if (!merges()) return true;
    return false;
}

// Moves each point of `moving` within `reach` of a point of `fixed` (in every coordinate) onto
// the nearest one, in `out` (made on the first move); which points were placed so.
std::vector<bool> weldPoints(const TaggedMesh& moving, const TaggedMesh& fixed, const Box& reachOfMoving, double reach,
                             std::optional<TaggedMesh>& out) {
    std::vector<Vec3> targets;
    for (const Vec3& p : fixed.points)
        if (reachOfMoving.contains(p)) targets.push_back(p);
    std::sort(targets.begin(), targets.end(), before);
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    std::vector<bool> placed(moving.points.size(), false);
    if (targets.empty()) return placed;
    auto byX = [](const Vec3& a, const Vec3& b) { return a.x < b.x; };
    for (size_t i = 0; i < moving.points.size(); ++i) {
        const Vec3& p = moving.points[i];
        const Vec3* nearest = nullptr;
        double best = reach;
        // Targets are sorted by x, then y: each x within reach is a run sorted by y.
        for (auto run = std::lower_bound(targets.begin(), targets.end(), Vec3{p.x - reach, 0, 0}, byX);
             run != targets.end() && run->x <= p.x + reach;) {
            const auto runEnd = std::upper_bound(run, targets.end(), *run, byX);
            for (auto q = std::lower_bound(run, runEnd, p.y - reach, [](const Vec3&a, double y) { return a.y < y; });
                 q != runEnd && q->y <= p.y + reach; ++q) {
                const double d = std::max({std::fabs(q->x - p.x), std::fabs(q->y - p.y), std::fabs(q->z - p.z)});
                if (d <= best) best = d, nearest = &*q;
            }
            run = runEnd;
        }
        if (!nearest) continue;
        placed[i] = true;
        if (*nearest == p) continue;
        if (!out) out = moving;
        out->points[i] = *nearest;
    }
    return placed;
}

} // namespace

double precisionOf(const TaggedMesh& m) {
    return std::max(m.precision, tolerance::pointPrecision * largestCoordinate(boxOf(m), Box{}));
}

double resultPrecision(const TaggedMesh& a, const TaggedMesh& b, double size) {
    return std::max(precisionOf(a), precisionOf(b)) + tolerance::pointPrecision * size;
}

NearestValues::NearestValues(std::vector<double> values) : values_(std::move(values)) {
    std::sort(values_.begin(), values_.end());
    values_.erase(std::unique(values_.begin(), values_.end()), values_.end());
    const size_t n = values_.size();
    if (n == 0) return;
    lowest_ = values_.front();
    const double spread = values_.back() - lowest_;
    scale_ = spread > 0 ? double(n) / spread : 0; // as many ranges as values
    start_.reserve(n + 1);
    for (uint32_t i = 0; i < n; ++i)
        for (const size_t r = rangeOf(values_[i]); start_.size() <= r;) start_.push_back(i);
    start_.resize(n + 1, uint32_t(n));
}

size_t NearestValues::rangeOf(double x) const {
    const double r = (x - lowest_) * scale_;
    return r > 0 ? size_t(std::min(r, double(values_.size() - 1))) : 0;
}

double NearestValues::operator()(double x) const {
    // Values of an earlier range are below x, those of a later one above: the first value not
    // below x is in x's range, or is the next range's first.
    const size_t r = rangeOf(x);
    auto it = std::lower_bound(values_.begin() + start_[r], values_.begin() + start_[r + 1], x);
    if (it == values_.end() || (it != values_.begin() && x - *std::prev(it) < *it - x)) --it;
    return *it;
}

std::optional<TaggedMesh> welded(const TaggedMesh& moving, const TaggedMesh& fixed, double reach) {
    const Box reachOfFixed = boxOf(fixed).padded(reach), reachOfMoving = boxOf(moving).padded(reach);
    std::optional<TaggedMesh> out;
    // Points within reach of a point of `fixed` take it whole first: welded axis by axis, a
    // coordinate can go to another point's equal value and leave the point a rounding off its
    // twin, with faces of both operands meeting in near ties the run cannot settle.
    const std::vector<bool> placed = weldPoints(moving, fixed, reachOfMoving, reach, out);
    // The points near the fixed ones, with the corners of every triangle reaching their box: a
    // face meant to lie in one of their planes is welded whole, not left a rounding out of it.
    std::vector<bool> near(moving.points.size());
    for (size_t i = 0; i < moving.points.size(); ++i) near[i] = reachOfFixed.contains(moving.points[i]);
    for (const auto& t : moving.tris) {
        if (near[t[0]] && near[t[1]] && near[t[2]]) continue;
        Box b;
        for (uint32_t v : t) b.add(moving.points[v]);
        if (b.overlaps(reachOfFixed))
            for (uint32_t v : t) near[v] = true;
    }
    for (int k = 0; k < 3; ++k) {
        std::vector<double> values; // the fixed coordinates the moving points can reach on this axis
        for (const Vec3& p : fixed.points)
            if (p[k] >= reachOfMoving.lo[k] && p[k] <= reachOfMoving.hi[k]) values.push_back(p[k]);
        const NearestValues nearest(std::move(values));
        if (nearest.empty()) continue;
        for (size_t i = 0; i < moving.points.size(); ++i) {
            const Vec3& p = moving.points[i];
            if (placed[i] || !near[i]) continue;
            // The nearest value in reach: values of one plane a rounding apart are all one.
            const double v = nearest(p[k]);
            if (v == p[k] || std::fabs(v - p[k]) > reach) continue;
            if (!out) out = moving;
            out->points[i][k] = v;
        }
    }
    if (out && (!keepPlacesApart(*out, moving) || out->points == moving.points)) return std::nullopt;
    if (out) out->knownVolume.reset();
    return out;
}

} // namespace TolvaKernel::geo
