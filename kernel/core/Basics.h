#pragma once
// Small values and helpers shared by the whole kernel: tolerances, boolean kinds, counts from
// doubles, arc discretisation and a few geometric routines.
#include "kernel/core/Vector.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace TolvaKernel {

/// How finely curves are discretised: the largest distance between a curve and its chord (mm) and
/// the largest angle one straight segment may turn through on an arc (radians).
struct Tolerance {
    double chord = 0.01;
    double angle = 0.2;
    friend bool operator==(const Tolerance&, const Tolerance&) = default;
    /// Chord 0.01, angle 0.2.
    static const Tolerance& standard();
};

/// The three booleans: union, difference (first minus second), intersection.
enum class BooleanOp { fuse, cut, common };

/// How a boolean's result stands, best first. `sound`: the regular boolean of the operands, to
/// rounding. `mended`: closed and of the right volume, but only after a repair (small holes
/// filled, sheets of the result that overlap separated, faces lying on each other resolved).
/// `flawed`: handed out with faults no attempt avoided (faces lying on each other, sheets of
/// rounding thickness, triangles crossing), to be shown on the step that made it.
enum class ResultRank { sound, mended, flawed };

/// How a double is rounded to an integral value.
enum class RoundingRule { toNearestOrAwayFromZero, toNearestOrEven, up, down, towardZero, awayFromZero };

/// `x` rounded by `rule` and clamped to lower...upper; NaN gives `lower`.
std::int64_t boundedInt(double x, std::int64_t lower, std::int64_t upper, RoundingRule rule);

/// Number of straight segments (1...4096) standing for an arc of `radius` through `sweep` radians
/// within the chord and angle tolerances; a full circle gets a multiple of 4, at least 8.
int arcSegmentCount(double radius, double sweep, double chord, double angle);

/// A unit x direction for a plane known only by its unit normal `n`.
Vec3 perpendicularDirection(const Vec3& n);

/// The integer cell of a point on a cubic grid, for spatial hashing.
struct CellKey {
    std::int64_t x = 0, y = 0, z = 0;
    friend bool operator==(const CellKey&, const CellKey&) = default;
};
struct CellKeyHash {
    std::size_t operator()(const CellKey& k) const noexcept;
};
/// The cell of `p` for cells of edge `size`; a `KernelError` of kind input when a coordinate is not
/// finite or its cell number does not fit 64 bits.
CellKey cellKey(const Vec3& p, double size);

/// The point of triangle abc nearest to p.
Vec3 closestPointOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);

/// Whether `p` lies inside a polygon closed implicitly, by the even-odd crossing rule: an edge counts when
/// p's y is strictly below one end's and not below the other's and p lies left of the edge there.
bool containsEvenOdd(const std::vector<Vec2>& polygon, Vec2 p);

/// Mixes the hash of `v` into `seed` (for the value types' std::hash).
inline void hashCombine(std::size_t& seed, std::size_t v) {
    seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
/// Hash of a double that agrees with ==: 0 and -0 hash alike.
inline std::size_t hashDouble(double d) { return std::hash<double>{}(d == 0 ? 0.0 : d); }

} // namespace TolvaKernel
