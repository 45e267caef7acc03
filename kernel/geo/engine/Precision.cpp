// The precision of a mesh and the welding of two operands' coordinates to it.
#include "kernel/geo/engine/Precision.h"

#include "kernel/core/Parallel.h"
#include "kernel/geo/engine/EngineInternal.h"
#include "kernel/geo/engine/Tolerances.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace TolvaKernel::geo {
namespace {

// A closure, not a function: the sorts take its type and inline it.
constexpr auto before = [](const Vec3& a, const Vec3& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); };

// Points or values per range of work handed to a thread.
constexpr size_t pointRange = 8192;
// Points per range of the searches for what they weld to: each point's search halves a sorted
// list, so finer ranges keep every thread busy to the end.
constexpr size_t searchRange = 2048;

// The bits of x as an unsigned number ordered as the values are: the sign bit set for a positive
// value, every bit turned for a negative one. A zero of either sign counts as +0.
uint64_t orderedBits(double x) {
    const uint64_t bits = std::bit_cast<uint64_t>(x == 0 ? 0.0 : x);
    return bits >> 63 ? ~bits : bits | uint64_t(1) << 63;
}

// Coordinates from which they are sorted by radix: below, the passes over every digit cost more
// than comparing (a chain of small booleans sorts a few dozen coordinates at each).
constexpr size_t radixFrom = 4096;

// Sorts items by key(item), an unsigned 64-bit number, keeping the order of items of one key:
// eleven bits of the key per pass, from the lowest, a pass skipped where all items share its
// digit. The operands' coordinates are sorted at every boolean; a comparison sort, whose branches
// on coordinates in no order go wrong about every other time, took most of the welding's time on
// large meshes.
template <class Item, class Key>
void radixSort(std::vector<Item>& items, Key&& key) {
    constexpr int digitBits = 11;
    constexpr size_t digits = size_t(1) << digitBits;
    std::vector<Item> other(items.size());
    for (int shift = 0; shift < 64; shift += digitBits) {
        std::array<size_t, digits> start{};
        for (const Item& item : items) ++start[(key(item) >> shift) & (digits - 1)];
        if (std::find(start.begin(), start.end(), items.size()) != start.end()) continue;
        for (size_t d = 0, sum = 0; d < digits; ++d) sum += std::exchange(start[d], sum);
        for (const Item& item : items) other[start[(key(item) >> shift) & (digits - 1)]++] = item;
        items.swap(other);
    }
}

// Sorts points by x, then y, then z (as `before`): by x in a radix sort, then each run of one x
// (a face in a plane of the axes) by comparison.
void sortPoints(std::vector<Vec3>& points) {
    if (points.size() < radixFrom) return std::sort(points.begin(), points.end(), before);
    radixSort(points, [](const Vec3& p) { return orderedBits(p.x); });
    for (auto run = points.begin(); run != points.end();) {
        const auto end = std::find_if(run, points.end(), [&](const Vec3& p) { return p.x != run->x; });
        std::sort(run, end, before);
        run = end;
    }
}

// Puts back the points of `moved` that would share a place with a point that was elsewhere in
// `given`: two places of one mesh must not become one. Whether every point is then at a place of
// its own again.
bool keepPlacesApart(std::vector<Vec3>& moved, const std::vector<Vec3>& given) {
    auto merges = [&] {
        // Only a place a point moved to can hold points from more than one place: those places
        // are listed (a weld moves few points), and every point is looked up among them. The
        // first point found at each place stands for it; a place is given back whole where its
        // points came from more than one place.
        auto placeOf = [&](uint32_t j) -> const Vec3& { return moved[j]; };
        std::vector<uint32_t> movers;
        for (uint32_t i = 0; i < moved.size(); ++i)
            if (moved[i] != given[i]) movers.push_back(i);
        PlaceTable places(movers.size());
        for (uint32_t i : movers) places.add(i, moved[i], placeOf);
        std::vector<std::pair<uint32_t, uint32_t>> at; // (point, the mover standing for its place)
        std::unordered_map<uint32_t, uint32_t> first;  // per such place, its first point
        std::unordered_set<uint32_t> apart;            // the places given back
        for (uint32_t i = 0; i < moved.size(); ++i) {
            const uint32_t place = places.find(moved[i], placeOf);
            if (place == UINT32_MAX) continue;
            at.push_back({i, place});
            const uint32_t f = first.try_emplace(place, i).first->second;
            if (given[i] != given[f]) apart.insert(place);
        }
        if (apart.empty()) return false;
        for (const auto& [i, place] : at)
            if (apart.contains(place)) moved[i] = given[i];
        return true;
    };
    // Putting points back can only meet a point that moved onto their place: a second pass
    // finds those, and a third finds nothing or gives up.
    for (int pass = 0; pass < 3; ++pass)
        if (!merges()) return true;
    return false;
}

// Moves each of the points `sought` (indices into `moving`, ascending) that lies within `reach` of
// a point of `fixed` (in every coordinate) onto the nearest one, in `points` (the moving points as
// they go); whether each of them was placed so.
std::vector<uint8_t> weldPoints(const TaggedMesh& moving, const std::vector<uint32_t>& sought, const TaggedMesh& fixed,
                                const Box& reachOfMoving, double reach, std::vector<Vec3>& points) {
    std::vector<Vec3> targets;
    targets.reserve(fixed.points.size()); // capacity never written takes no memory
    for (const Vec3& p : fixed.points)
        if (reachOfMoving.contains(p)) targets.push_back(p);
    sortPoints(targets);
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    std::vector<uint8_t> placed(sought.size(), 0); // bytes, not bits: ranges on threads write their own
    if (targets.empty()) return placed;
    auto byX = [](const Vec3& a, const Vec3& b) { return a.x < b.x; };
    parallelChunks(sought.size(), searchRange, [&](size_t begin, size_t end) {
        for (size_t s = begin; s < end; ++s) {
            const Vec3& p = moving.points[sought[s]];
            const Vec3* nearest = nullptr;
            double best = reach;
            // Targets are sorted by x, then y: each x within reach is a run sorted by y.
            for (auto run = std::lower_bound(targets.begin(), targets.end(), Vec3{p.x - reach, 0, 0}, byX);
                 run != targets.end() && run->x <= p.x + reach;) {
                const auto runEnd = std::upper_bound(run, targets.end(), *run, byX);
                for (auto q =
                         std::lower_bound(run, runEnd, p.y - reach, [](const Vec3&a, double y) { return a.y < y; });
                     q != runEnd && q->y <= p.y + reach; ++q) {
                    const double d = std::max({std::fabs(q->x - p.x), std::fabs(q->y - p.y), std::fabs(q->z - p.z)});
                    if (d <= best) best = d, nearest = &*q;
                }
                run = runEnd;
            }
            if (!nearest) continue;
            placed[s] = 1;
            if (*nearest != p) points[sought[s]] = *nearest;
        }
    });
    return placed;
}

} // namespace

double precisionOf(const TaggedMesh& m, const Box& box) {
    return std::max(m.precision, tolerance::pointPrecision * largestCoordinate(box, Box{}));
}

double resultPrecision(double precisionA, double precisionB, double size) {
    return std::max(precisionA, precisionB) + tolerance::pointPrecision * size;
}

NearestValues::NearestValues(std::vector<double> values) : values_(std::move(values)) {
    if (values_.size() < radixFrom)
        std::sort(values_.begin(), values_.end());
    else
        radixSort(values_, orderedBits);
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

std::optional<TaggedMesh> joinedToPlanes(const TaggedMesh& m, const TaggedMesh& other, const Box& box,
                                         const Box& otherBox, double reach) {
    const Box reachOfM = box.padded(reach), reachOfOther = otherBox.padded(reach);
    // The planes of `other`'s faces across each axis (a triangle whose corners share the
    // coordinate) that reach `m`'s box: most meshes have none, and cost this pass alone.
    std::array<std::vector<double>, 3> planes;
    for (const auto& tr : other.tris) {
        const Vec3 &a = other.points[tr[0]], &b = other.points[tr[1]], &c = other.points[tr[2]];
        for (int k = 0; k < 3; ++k)
            if (a[k] == b[k] && a[k] == c[k]) {
                Box t;
                t.add(a), t.add(b), t.add(c);
                if (t.overlaps(reachOfM)) planes[k].push_back(a[k]);
            }
    }
    bool any = false;
    for (auto& values : planes) {
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        any = any || !values.empty();
    }
    if (!any) return std::nullopt;
    // The coordinates of the points `near` marks that lie within reach of a plane, by plane and
    // value: (axis, plane, coordinate, point).
    struct Beside {
        int axis;
        size_t plane;
        double x;
        uint32_t point;
        bool operator<(const Beside& o) const {
            return std::tie(axis, plane, x, point) < std::tie(o.axis, o.plane, o.x, o.point);
        }
    };
    std::vector<Beside> beside;
    auto findBeside = [&](auto&& near) {
        beside.clear();
        for (uint32_t i = 0; i < m.points.size(); ++i) {
            if (!near(i)) continue;
            for (int k = 0; k < 3; ++k) {
                const std::vector<double>& values = planes[k];
                if (values.empty()) continue;
                const double x = m.points[i][k];
                auto it = std::lower_bound(values.begin(), values.end(), x);
                if (it == values.end() || (it != values.begin() && x - *std::prev(it) < *it - x)) --it;
                if (std::fabs(*it - x) <= reach) beside.push_back({k, size_t(it - values.begin()), x, i});
            }
        }
        std::sort(beside.begin(), beside.end());
    };
    // The runs of `beside` at one plane whose coordinates differ among themselves: only there did
    // rounding scatter them. One value a rounding off is left to the weld, which moves the other
    // operand onto it.
    auto forEachScattered = [&](auto&& use) {
        bool found = false;
        for (size_t g0 = 0, g1; g0 < beside.size(); g0 = g1) {
            for (g1 = g0;
                 g1 < beside.size() && beside[g1].axis == beside[g0].axis && beside[g1].plane == beside[g0].plane;)
                ++g1;
            if (beside[g0].x != beside[g1 - 1].x) found = true, use(g0, g1);
        }
        return found;
    };
    // Sought first among the points in reach of `other`'s box alone, as nearly every boolean
    // finds none; where there are some, a face is joined whole, as the weld takes it: with the
    // corners of its triangles that reach that box.
    findBeside([&](uint32_t i) { return reachOfOther.contains(m.points[i]); });
    if (!forEachScattered([](size_t, size_t) {})) return std::nullopt;
    std::vector<uint8_t> near(m.points.size());
    for (size_t i = 0; i < m.points.size(); ++i) near[i] = reachOfOther.contains(m.points[i]);
    for (const auto& tr : m.tris) {
        if (near[tr[0]] && near[tr[1]] && near[tr[2]]) continue;
        Box t;
        for (uint32_t v : tr) t.add(m.points[v]);
        if (t.overlaps(reachOfOther))
            for (uint32_t v : tr) near[v] = 1;
    }
    findBeside([&](uint32_t i) { return near[i] != 0; });
    std::vector<Vec3> points = m.points;
    forEachScattered([&](size_t g0, size_t g1) {
        const double value = planes[beside[g0].axis][beside[g0].plane];
        for (size_t g = g0; g < g1; ++g) points[beside[g].point][beside[g].axis] = value;
    });
    if (!keepPlacesApart(points, m.points) || points == m.points) return std::nullopt;
    std::optional<TaggedMesh> out = m;
    out->points = std::move(points);
    out->knownVolume.reset();
    return out;
}

std::optional<TaggedMesh> welded(const TaggedMesh& moving, const TaggedMesh& fixed, const Box& movingBox,
                                 const Box& fixedBox, double reach) {
    const Box reachOfFixed = fixedBox.padded(reach), reachOfMoving = movingBox.padded(reach);
    std::vector<Vec3> points = moving.points;
    // The fixed coordinates the moving points can reach on each axis, gathered side by side where
    // the points are many (for a few, starting helpers costs more than the work), beside which the
    // points near the fixed ones are found, with the corners of every triangle reaching their box:
    // a face meant to lie in one of their planes is welded whole, not left a rounding out of it.
    std::array<std::optional<NearestValues>, 3> nearest;
    std::vector<uint8_t> near(moving.points.size()), reaches(moving.tris.size());
    const bool many = moving.points.size() + fixed.points.size() > pointRange;
    parallelFor(4, many ? hardwareThreads() : 1, [&](size_t job) {
        if (job == 3) {
            parallelChunks(moving.points.size(), pointRange, [&](size_t begin, size_t end) {
                for (size_t i = begin; i < end; ++i) near[i] = reachOfFixed.contains(moving.points[i]);
            });
            parallelChunks(moving.tris.size(), pointRange, [&](size_t begin, size_t end) {
                for (size_t t = begin; t < end; ++t) {
                    const auto& tr = moving.tris[t];
                    if (near[tr[0]] && near[tr[1]] && near[tr[2]]) continue;
                    Box b;
                    for (uint32_t v : tr) b.add(moving.points[v]);
                    reaches[t] = b.overlaps(reachOfFixed);
                }
            });
            return;
        }
        std::vector<double> values;
        values.reserve(fixed.points.size());
        for (const Vec3& p : fixed.points)
            if (p[job] >= reachOfMoving.lo[job] && p[job] <= reachOfMoving.hi[job]) values.push_back(p[job]);
        nearest[job].emplace(std::move(values));
    });
    for (size_t t = 0; t < moving.tris.size(); ++t)
        if (reaches[t])
            for (uint32_t v : moving.tris[t]) near[v] = 1;
    // Points within reach of a point of `fixed` take it whole: welded axis by axis, a coordinate
    // can go to another point's equal value and leave the point a rounding off its twin, with
    // faces of both operands meeting in near ties the run cannot settle. Such a point has each
    // coordinate within reach of a fixed one on its axis: those are sought among the fixed points
    // (sorted for it, only where there are some). The other near points take on each axis the
    // nearest value in reach: values of one plane a rounding apart are all one.
    auto snap = [&](size_t i, const std::array<double, 3>& values) {
        for (int k = 0; k < 3; ++k)
            if (const double x = moving.points[i][k]; values[k] != x && std::fabs(values[k] - x) <= reach)
                points[i][k] = values[k];
    };
    auto nearestOf = [&](size_t i) {
        std::array<double, 3> values;
        for (int k = 0; k < 3; ++k)
            values[k] =
                nearest[k]->empty() ? std::numeric_limits<double>::infinity() : (*nearest[k])(moving.points[i][k]);
        return values;
    };
    std::vector<uint8_t> reachesAll(moving.points.size(), 0); // a fixed coordinate on every axis
    // A point within reach of a fixed coordinate on every axis lies within reach of the fixed box:
    // the others, unless near, are passed over without a search (with room to spare for rounding),
    // so that a small operand welded to a large one costs what lies near it.
    const Box mayReach = fixedBox.padded(2 * reach);
    parallelChunks(moving.points.size(), searchRange, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            if (!near[i] && !mayReach.contains(moving.points[i])) continue;
            const std::array<double, 3> values = nearestOf(i);
            reachesAll[i] = std::fabs(values[0] - moving.points[i][0]) <= reach &&
                            std::fabs(values[1] - moving.points[i][1]) <= reach &&
                            std::fabs(values[2] - moving.points[i][2]) <= reach;
            if (!reachesAll[i] && near[i]) snap(i, values);
        }
    });
    std::vector<uint32_t> inReach;
    for (uint32_t i = 0; i < moving.points.size(); ++i)
        if (reachesAll[i]) inReach.push_back(i);
    if (!inReach.empty()) {
        const std::vector<uint8_t> placed = weldPoints(moving, inReach, fixed, reachOfMoving, reach, points);
        for (size_t s = 0; s < inReach.size(); ++s)
            if (!placed[s] && near[inReach[s]]) snap(inReach[s], nearestOf(inReach[s]));
    }
    if (points == moving.points) return std::nullopt;
    if (!keepPlacesApart(points, moving.points) || points == moving.points) return std::nullopt;
    std::optional<TaggedMesh> out = moving;
    out->points = std::move(points);
    out->knownVolume.reset();
    return out;
}

} // namespace TolvaKernel::geo
