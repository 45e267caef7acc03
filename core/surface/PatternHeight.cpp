/*
 * Computes texture patterns directly from (u, v), with no stored grid. `patternHeight` turns away
 * points outside the domain, then `heightInDomain` picks the formula. The regular patterns use the
 * fractional part of a coordinate as the place within a repeat, and several use the parity of its
 * floor to shift or swap alternate cells; the irregular ones sample noise or cell distances at
 * scaled coordinates.
 */
#include "core/surface/PatternHeight.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace TolvaCore {
namespace {

using std::numbers::pi;

/// Coordinates beyond this are outside every pattern's domain: the largest lattice factor used on
/// a coordinate is 4, and the floors must stay exact 64-bit integers.
constexpr double domainLimit = 0x1p60;
constexpr double sqrt3 = 1.7320508075688772;
constexpr double halfSqrt3 = 0.8660254037844386;
// Discs in a row are centred one unit apart, so any radius above 0.5 makes neighbours overlap.
constexpr double scaleDiscRadius = 0.62;
constexpr double scaleOverlap = 0.05;
constexpr double domeRadius = 0.32;

// Rounding down keeps the repeat unbroken across zero: frac(−0.25) is 0.75.
double frac(double x) { return x - std::floor(x); }
double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
double smoothstep(double a, double b, double x) {
    const double t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}
int64_t floorIndex(double x) { return static_cast<int64_t>(std::floor(x)); }
// The low bit also works for negative indices, where −3 % 2 would be −1.
bool isOdd(int64_t i) { return (i & 1) != 0; }

/// The distance from (u, v) to the edge of the nearest hexagon: 0 on the edge, 0.5 at the centre.
double hexagonEdgeDistance(double u, double v) {
    auto mod = [](double c, double s) { return c - s * std::floor(c / s); };
    const double ax = mod(u, 1) - 0.5, ay = mod(v, sqrt3) - sqrt3 / 2;
    // Hexagon centres form two rectangular lattices of cell 1 × √3, half a cell apart. These are
    // the offsets to the closest centre of each, and the nearer one owns the point.
    const double bx = mod(u - 0.5, 1) - 0.5, by = mod(v - sqrt3 / 2, sqrt3) - sqrt3 / 2;
    const bool nearerA = ax * ax + ay * ay < bx * bx + by * by;
    const double qx = std::abs(nearerA ? ax : bx), qy = std::abs(nearerA ? ay : by);
    return 0.5 - std::max(qx, 0.5 * qx + halfSqrt3 * qy);
}

/// Rows of overlapping discs; the upper rows are tried first so each scale covers the one below.
double scalesHeight(double u, double v) {
    // A scale reaches 0.05 below its centre line, so the search starts one row up: at v = 0.48, r
    // is 0, yet row 1, centred at 0.5, is tried first.
    const int64_t r = floorIndex(2 * v);
    for (int64_t w : {r + 1, r, r - 1, r - 2}) {
        const double cy = static_cast<double>(w) / 2;
        const double o = isOdd(w) ? 0.5 : 0;
        // Odd rows sit half a repeat sideways, and rounding finds the closest disc in the row.
        const double cx = o + std::round(u - o);
        const double dist = std::hypot(u - cx, v - cy);
        if (dist < scaleDiscRadius && v >= cy - scaleOverlap) return 0.25 + 0.75 * smoothstep(0, scaleDiscRadius, dist);
    }
    return 0;
}

double heightInDomain(TexturePattern pattern, double u, double v, const GradientNoise& noise, const CellNoise& cells) {
    auto n = [&](double x, double y, double z) { return noise.noise(x, y, z, 0); };
    auto cellGap = [&](double x, double y, double z) {
        const CellNoise::Distances d = cells.distances({x, y, z}, 0);
        return d.second - d.nearest;
    };
    switch (pattern) {
    case TexturePattern::knurlDiamond:
        // Two crossing sets of ridges, each 1 midway between whole numbers and 0 on them; the
        // lower one makes pyramids. (0.5, 0) gives 1 and (0.25, 0) gives 0.5.
        return std::min(1 - 2 * std::abs(frac(u - v) - 0.5), 1 - 2 * std::abs(frac(u + v) - 0.5));
    case TexturePattern::knurlStraight: return 1 - 2 * std::abs(frac(u) - 0.5);
    case TexturePattern::ribs: {
        const double t = 2 * frac(u) - 1;
        return std::sqrt(std::max(0.0, 1 - t * t));
    }
    // The walls stand and the cells sink: 1 at the hexagon's edge, 0.5 at distance 0.1 and 0 from
    // 0.14 inward.
    case TexturePattern::hexagons: return 1 - smoothstep(0.06, 0.14, hexagonEdgeDistance(u, v));
    // The gap between the two nearest distances is 0 on a border between cells, so the borders
    // become grooves.
    case TexturePattern::voronoi: return smoothstep(0.02, 0.12, cellGap(u, v, 0.5));
    case TexturePattern::bricks: {
        const double shift = isOdd(floorIndex(2 * v)) ? 0.5 : 0;
        const double ax = std::abs(frac(u + shift) - 0.5), ay = std::abs(frac(2 * v) - 0.5);
        // The larger offset belongs to the nearer joint; from 0.48 on, the last 0.02 of the cell,
        // the height is 0.
        return 1 - smoothstep(0.44, 0.48, std::max(ax, ay));
    }
    case TexturePattern::weave: {
        const bool even = !isOdd(floorIndex(2 * u) + floorIndex(2 * v));
        const double fu = frac(2 * u), fv = frac(2 * v);
        // Cells half a unit wide alternate like a chessboard, and swapping the axes turns the arch
        // by a right angle in every other cell.
        const double a = even ? fv : fu, b = even ? fu : fv;
        return 0.35 + 0.65 * std::sin(pi * a) * (0.6 + 0.4 * std::sin(pi * b));
    }
    case TexturePattern::carbon: {
        const int64_t k = (floorIndex(4 * u) + floorIndex(4 * v)) / 2; // C++ division truncates toward zero
        // Cells on a diagonal share k, which makes the twill: floor sums 2 and 3 give k = 1 and
        // arch across u, while 4 and 5 give k = 2 and arch across v.
        const double t = isOdd(k) ? frac(4 * u) : frac(4 * v);
        return 0.3 + 0.7 * std::sin(pi * t);
    }
    case TexturePattern::scales: return scalesHeight(u, v);
    case TexturePattern::dots: {
        const double r = std::hypot(frac(u) - 0.5, frac(v) - 0.5) / domeRadius;
        return std::sqrt(std::max(0.0, 1 - r * r));
    }
    case TexturePattern::waves: return 0.5 + 0.5 * std::sin(2 * pi * u) * std::cos(pi * v);
    case TexturePattern::woodGrain: {
        // The factors on v are much smaller than those on u, which stretches the noise into grain
        // running along v.
        const double n1 = n(0.25 * u, 0.04 * v, 0.3), n2 = n(1.2 * u, 0.15 * v, 1.7), n3 = n(8 * u, 2 * v, 5.1);
        const double rings = 0.5 + 0.5 * std::sin(2 * pi * (1.5 * u + 2.5 * n1 + 0.35 * n2));
        return 0.9 * std::pow(rings, 0.7) + 0.1 * (n3 + 0.5);
    }
    case TexturePattern::leather:
        return smoothstep(0, 0.25, cellGap(1.6 * u, 1.6 * v, 0.2)) * (0.8 + 0.2 * n(6 * u, 6 * v, 0.9));
    case TexturePattern::stone: {
        double sum = 0.5 + 0.5 * n(u, v, 0);
        // Each layer is 2.1 times finer and half as strong as the one before: 2.1² = 4.41, 2.1³ =
        // 9.261.
        sum += 0.25 * n(2.1 * u, 2.1 * v, 3.1);
        sum += 0.125 * n(4.41 * u, 4.41 * v, 6.2);
        sum += 0.0625 * n(9.261 * u, 9.261 * v, 9.3);
        return clamp01(sum);
    }
    case TexturePattern::hammered: {
        const double f1 = cells.distances({1.2 * u, 1.2 * v, 0.7}, 0).nearest;
        // The squared distance makes round bowls, capped at 1 from a distance of about 0.67.
        return std::min(1.0, 2.2 * f1 * f1);
    }
    case TexturePattern::sand: return clamp01(0.5 + 0.6 * n(4 * u, 4 * v, 0.1) + 0.4 * n(9 * u, 9 * v, 4.2));
    }
    return 0;
}

} // namespace

double patternHeight(TexturePattern pattern, double u, double v, const GradientNoise& noise, const CellNoise& cells) {
    // Also false for NaN.
    if (!(std::abs(u) < domainLimit && std::abs(v) < domainLimit)) return 0;
    // Within the limit 4 · u stays below 2^62 in size, so even the sum of two floors in `carbon`
    // fits 64 bits.
    return heightInDomain(pattern, u, v, noise, cells);
}

} // namespace TolvaCore
