/*
 * Computes repeatable random draws, gradient noise and distances to scattered cell points, all
 * from integer hashes. GradientNoise::make() shuffles a table from the seed, which noise() then
 * reads to pick a gradient at each of a cell's eight corners. CellNoise needs no table: it hashes
 * each cell with the seed and places one point there by uniformDraw(). A period of 1 or more
 * repeats both noises in x and y, but not in z.
 */
#include "core/noise/NoiseKernels.h"

#include <cmath>
#include <limits>
#include <utility>

namespace TolvaCore {
namespace {

constexpr uint64_t golden = 0x9E3779B97F4A7C15ULL;

uint64_t mix(uint64_t z) {
    // Xor-shifts and odd multipliers can each be undone, so different inputs keep different
    // outputs.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

/// floor(v) as an integer when v is finite and its floor fits 64 bits.
bool latticeFloor(double v, int64_t& out) {
    // -2^63 is exact; 2^63 is the first value past the range.
    constexpr double lowest = -9223372036854775808.0;
    if (!std::isfinite(v)) return false;
    const double f = std::floor(v);
    // Casting a double outside the int64_t range is undefined, so such values are refused here.
    if (f < lowest || f >= -lowest) return false;
    out = static_cast<int64_t>(f);
    return true;
}

/// c + step wrapped into 0...p-1, without overflow for any c.
int64_t wrapped(int64_t c, int step, int64_t p) {
    int64_t r = c % p + step; // |c % p| < p, so adding ±1 stays in range
    r %= p;
    // The remainder keeps the sign of c: for c = -1, step 0, p = 4 it is -1, which becomes 3.
    return r < 0 ? r + p : r;
}

// Runs from 0 to 1 with zero first and second derivatives at both ends, so neighbouring cells join
// smoothly; fade(0.5) is 0.5.
double fade(double t) { return t * t * t * (t * (6 * t - 15) + 10); }
double lerp(double t, double a, double b) { return a + t * (b - a); }

double grad(int h, double x, double y, double z) {
    // The low four bits choose two components and their signs: h = 5 gives z - x.
    h &= 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

} // namespace

double uniformDraw(uint64_t state, uint64_t k) {
    // The top 53 bits fit a double exactly, so the result lies in [0, 1) and never reaches 1.
    return static_cast<double>(mix(state + k * golden) >> 11) * 0x1.0p-53;
}

GradientNoise GradientNoise::make(uint64_t seed) {
    GradientNoise g;
    for (int i = 0; i < 256; ++i) g.perm[i] = i;
    uint64_t state = seed;
    // A Fisher-Yates shuffle: j falls in 0...e, so the table stays a permutation of 0...255.
    for (int e = 255; e >= 1; --e) {
        state += golden;
        const uint64_t j = mix(state) % static_cast<uint64_t>(e + 1);
        if (static_cast<int>(j) != e) std::swap(g.perm[e], g.perm[j]);
    }
    // The second copy lets noise() index with sums up to 255 + 255 = 510 without masking.
    for (int i = 0; i < 256; ++i) g.perm[256 + i] = g.perm[i];
    return g;
}

double GradientNoise::noise(double x, double y, double z, int64_t period) const {
    int64_t ix, iy, iz;
    if (!latticeFloor(x, ix) || !latticeFloor(y, iy) || !latticeFloor(z, iz)) return 0;
    const double fx = x - std::floor(x), fy = y - std::floor(y), fz = z - std::floor(z);
    // Unsigned arithmetic: the low 8 bits of c + 1 are right even at the end of the range.
    auto low = [](uint64_t c) { return static_cast<int>(c & 255); };
    int x0, x1, y0, y1;
    if (period >= 1) {
        // With period 4, x = 3.5 lies between corners 3 and 0.
        x0 = low(wrapped(ix, 0, period)), x1 = low(wrapped(ix, 1, period));
        y0 = low(wrapped(iy, 0, period)), y1 = low(wrapped(iy, 1, period));
    } else {
        x0 = low(ix), x1 = low(uint64_t(ix) + 1), y0 = low(iy), y1 = low(uint64_t(iy) + 1);
    }
    const int z0 = low(iz), z1 = low(uint64_t(iz) + 1);
    const int a = perm[x0], b = perm[x1];
    const int aa = perm[a + y0], ab = perm[a + y1], ba = perm[b + y0], bb = perm[b + y1];
    const double u = fade(fx), v = fade(fy), w = fade(fz);
    const double near = lerp(v, lerp(u, grad(perm[aa + z0], fx, fy, fz), grad(perm[ba + z0], fx - 1, fy, fz)),
                             lerp(u, grad(perm[ab + z0], fx, fy - 1, fz), grad(perm[bb + z0], fx - 1, fy - 1, fz)));
    const double far =
        lerp(v, lerp(u, grad(perm[aa + z1], fx, fy, fz - 1), grad(perm[ba + z1], fx - 1, fy, fz - 1)),
             lerp(u, grad(perm[ab + z1], fx, fy - 1, fz - 1), grad(perm[bb + z1], fx - 1, fy - 1, fz - 1)));
    const double n = lerp(w, near, far);
    // The blend of corner values can slightly pass 1 in size, so it is clamped.
    return n < -1 ? -1 : (n > 1 ? 1 : n);
}

CellNoise::Distances CellNoise::distances(TolvaKernel::Vec3 point, int64_t period) const {
    int64_t cx, cy, cz;
    if (!latticeFloor(point.x, cx) || !latticeFloor(point.y, cy) || !latticeFloor(point.z, cz)) return {};
    constexpr double infinity = std::numeric_limits<double>::infinity();
    Distances d{infinity, infinity};
    // Scans the point's own cell and its 26 neighbours, since the nearest feature may lie across a
    // border.
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // Hash coordinates wrap in 64 bits; the unwrapped cell places the point.
                const uint64_t z = uint64_t(cz) + uint64_t(int64_t(dz));
                const uint64_t y =
                    period >= 1 ? uint64_t(wrapped(cy, dy, period)) : uint64_t(cy) + uint64_t(int64_t(dy));
                // With period 4, cx = 3 and dx = 1, the hash uses cell 0 but the feature is placed
                // in cell 4, which makes the pattern repeat.
                const uint64_t x =
                    period >= 1 ? uint64_t(wrapped(cx, dx, period)) : uint64_t(cx) + uint64_t(int64_t(dx));
                const uint64_t h = seed ^ (z * 0xC2B2AE35ULL) ^ (y * 0x85EBCA6BULL) ^ (x * 0x9E3779B9ULL);
                // Separate draw numbers keep the three offsets independent; a jitter of 0 leaves
                // each feature at its cell's centre.
                const TolvaKernel::Vec3 feature{double(cx) + dx + 0.5 + jitter * (uniformDraw(h, 2) - 0.5),
                                                double(cy) + dy + 0.5 + jitter * (uniformDraw(h, 3) - 0.5),
                                                double(cz) + dz + 0.5 + jitter * (uniformDraw(h, 4) - 0.5)};
                const double e = TolvaKernel::length(point - feature);
                if (e < d.nearest) {
                    // The old nearest moves down before it is replaced: distances 5, 3, 4 end as
                    // nearest 3, second 4.
                    d.second = d.nearest;
                    d.nearest = e;
                } else if (e < d.second) {
                    d.second = e;
                }
            }
    return d;
}

} // namespace TolvaCore
