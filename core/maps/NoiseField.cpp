/*
 * Samples a noise landscape into row-major heights, on a flat grid or over a sphere. `make` has to
 * run first: it derives the noise sources from the seed, and the samplers then only read them.
 * Each sample point is scaled to feature cells, displaced by the warp noise and passed to
 * `fractal`, which sums noise layers or measures cell distances. Crater landscapes get their bowls
 * added on top, and `finish` turns the raw values into the final heights.
 */
#include "core/maps/NoiseField.h"

#include "kernel/core/Basics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaCore {
namespace {

using TolvaKernel::boundedInt;
using TolvaKernel::RoundingRule;
using TolvaKernel::Vec2;
using Generator = NoiseSettings::Generator;

constexpr int maxOctaves = 10;
constexpr double smallestFeature = 0.01;
constexpr double rangeFloor = 1e-12;
/// Heights of the landscape under craters span 0...this before the craters are added.
constexpr double craterGround = 0.35;
constexpr double craterStrength = 0.6;
constexpr uint64_t warpSeedOffset = 20817, cellSeedOffset = 52753, craterSeedOffset = 50343;
/// Lattice coordinates of craters' windows and of periods stay far inside 64 bits.
constexpr int64_t latticeLimit = int64_t(1) << 40;

/// Bowl of relative depth 0.9 with a rim of 0.25 at d = 1, fading out by d = 2.
double craterProfile(double d) {
    if (d < 1) return (d * d - 1) * 0.9 + std::pow(d, 6) * 0.25;
    if (d < 2) {
        const double b = d - 1;
        return std::exp(-2 * b) * (1 - b) * (1 - b) * 0.25;
    }
    return 0;
}

// `u1` and `u2` stay raw draws because each sampling maps them differently: fractions of the
// extent on a grid, height and longitude on a sphere.
struct Crater {
    double u1, u2, radius;
};

/// The craters' draws in order: three per crater from states advancing by three steps.
std::vector<Crater> craterDraws(const NoiseSettings& s, const Generator::Craters& c) {
    std::vector<Crater> craters;
    if (c.count <= 0) return craters;
    const double lo = std::fmax(c.minRadius, smallestFeature);
    const double hi = std::fmax(c.maxRadius, lo);
    uint64_t state = uint64_t(s.seed) + craterSeedOffset;
    craters.reserve(size_t(c.count));
    for (int k = 0; k < c.count; ++k) {
        const double u3 = uniformDraw(state, 3);
        // The exponent 2.5 favours small craters: with radii from 1 to 10, a draw of 0.5 becomes
        // 0.177 and gives a radius of about 1.5.
        craters.push_back({uniformDraw(state, 1), uniformDraw(state, 2), lo * std::pow(hi / lo, std::pow(u3, 2.5))});
        state += 3 * 0x9E3779B97F4A7C15ULL;
    }
    return craters;
}

// Makes crater height relative to the largest radius: with a maximum of 10, a crater of radius 5
// gets a bowl 0.27 deep and a rim 0.075 high.
double craterScale(const Generator::Craters& c) { return craterStrength / std::fmax(c.maxRadius, 1e-9); }

// Maps the lowest value to 0 and the highest to `top`. A flat field becomes all 0, because the
// range floor replaces the zero divisor. The minimum is copied first, since the loop overwrites
// the element it came from.
void rescale(std::vector<double>& v, double top) {
    if (v.empty()) return;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const double low = *lo, range = std::fmax(*hi - low, rangeFloor);
    for (double& x : v) x = (x - low) / range * top;
}

size_t sampleCount(int nx, int ny) { return nx < 1 || ny < 1 ? 0 : size_t(nx) * size_t(ny); }

} // namespace

NoiseField NoiseField::make(const NoiseSettings& settings) {
    NoiseField f;
    f.settings = settings;
    f.noise = GradientNoise::make(uint64_t(settings.seed));
    f.warpNoise = GradientNoise::make(uint64_t(settings.seed) + warpSeedOffset);
    double jitter = 1;
    if (const auto* c = std::get_if<Generator::Cells>(&settings.generator.value))
        jitter = std::fmax(0.0, std::fmin(1.0, c->jitter));
    f.cells = CellNoise{uint64_t(settings.seed) + cellSeedOffset, jitter};
    return f;
}

double NoiseField::fractal(Vec2 p, double z, int64_t period, double stop) const {
    const auto& g = settings.generator.value;
    if (const auto* c = std::get_if<Generator::Cells>(&g)) {
        const auto d = cells.distances({p.x, p.y, z}, period);
        // Negating the distance puts peaks at the cell points; the difference of the two distances
        // instead falls to 0 on the borders between cells.
        return c->cracks ? d.second - d.nearest : -d.nearest;
    }
    const bool ridged = std::holds_alternative<Generator::Ridged>(g);
    const bool billow = std::holds_alternative<Generator::Billow>(g);
    const double n0 = noise.noise(p.x, p.y, z, period);
    double value = n0, w = 1;
    if (ridged) {
        // Ridges peak where the noise crosses zero. `w` carries this layer's strength into the
        // next, so fine detail gathers on the crests and fades in the valleys.
        value = (1 - std::fabs(n0)) * (1 - std::fabs(n0));
        w = std::clamp(2 * value, 0.0, 1.0);
    } else if (billow) {
        value = 2 * std::fabs(n0) - 1;
    }
    double sum = value, ampSum = 1, amp = settings.roughness, freq = settings.lacunarity;
    const int layers = std::min(std::max(settings.octaves, 1), maxOctaves);
    for (int k = 1; k < layers; ++k) {
        // Layers with cells smaller than two samples would only alias. With a feature size of 10
        // and a spacing of 1, `stop` is 0.2, so at lacunarity 2 the frequencies 1, 2 and 4 are
        // used and 8 (0.125) ends the loop.
        if (1 / freq < stop) break;
        const int64_t layerPeriod =
            period >= 1 ? boundedInt(freq * double(period), 0, latticeLimit, RoundingRule::toNearestOrAwayFromZero) : 0;
        double n = noise.noise(p.x * freq + k * 17.31, p.y * freq + k * 9.73, z * freq, layerPeriod);
        if (ridged) {
            const double t = (1 - std::fabs(n)) * (1 - std::fabs(n)) * w;
            w = std::clamp(2 * t, 0.0, 1.0);
            n = t;
        } else if (billow) {
            n = 2 * std::fabs(n) - 1;
        }
        sum += amp * n;
        ampSum += amp;
        amp *= settings.roughness;
        freq *= settings.lacunarity;
    }
    return sum / std::fmax(ampSum, rangeFloor);
}

double NoiseField::warpedValue(Vec2 p, double z, double warpZ, int64_t period, double stop) const {
    // Two shifted reads of one noise give different x and y displacements. `p` is already in
    // feature cells, so `warp` is too, and passing the period on lets the displacement repeat with
    // the tile.
    if (settings.warp > 0) {
        const double a = warpNoise.noise(p.x, p.y, warpZ + 3.7, period);
        const double b = warpNoise.noise(p.x + 5.2, p.y + 1.3, warpZ, period);
        p += Vec2{a, b} * (2 * settings.warp);
    }
    return fractal(p, z, period, stop);
}

std::vector<double> NoiseField::grid(int nx, int ny, Vec2 size) const {
    std::vector<double> heights(sampleCount(nx, ny));
    if (heights.empty()) return heights;
    double fs = std::fmax(settings.featureSize, smallestFeature);
    int64_t period = 0;
    if (settings.tileable) {
        // The feature size is adjusted so that a whole number of cells spans the width: 100 wide
        // at size 30 gives 3 cells of 33.33.
        period = boundedInt(size.x / fs, 1, latticeLimit, RoundingRule::toNearestOrAwayFromZero);
        fs = size.x / double(period);
    }
    const double spacing = size.x / std::max(nx - 1, 1);
    const double stop = 2 * spacing / fs;
    const double z0 = double(settings.seed % 997) * 0.618;
    for (int i = 0; i < ny; ++i)
        for (int j = 0; j < nx; ++j) {
            const Vec2 p{(settings.offset.x + spacing * j) / fs, (settings.offset.y + spacing * i) / fs};
            heights[size_t(i) * size_t(nx) + size_t(j)] = warpedValue(p, z0, z0, period, stop);
        }
    if (const auto* c = std::get_if<Generator::Craters>(&settings.generator.value)) {
        rescale(heights, craterGround);
        const double scale = craterScale(*c);
        for (const Crater& k : craterDraws(settings, *c)) {
            const double x = size.x * k.u1, y = size.y * k.u2;
            // Only a window of two radii is visited, as the profile is 0 beyond it. The extra 1
            // makes up for truncating the centre to a grid index: radius 3 at spacing 0.5 reaches
            // 12 + 1 samples.
            const int64_t reach = boundedInt(2 * k.radius / spacing, 0, latticeLimit, RoundingRule::up) + 1;
            const int64_t col = boundedInt(x / spacing, -latticeLimit, latticeLimit, RoundingRule::towardZero);
            const int64_t row = boundedInt(y / spacing, -latticeLimit, latticeLimit, RoundingRule::towardZero);
            for (int64_t r = std::max<int64_t>(row - reach, 0); r <= std::min<int64_t>(row + reach, ny - 1); ++r)
                for (int64_t q = std::max<int64_t>(col - reach, 0); q <= std::min<int64_t>(col + reach, nx - 1); ++q) {
                    const double d = std::hypot(spacing * double(q) - x, spacing * double(r) - y) / k.radius;
                    heights[size_t(r) * size_t(nx) + size_t(q)] += k.radius * craterProfile(d) * scale;
                }
        }
    }
    finish(heights, nx, ny);
    return heights;
}

std::vector<double> NoiseField::globe(int nx, int ny, double radius) const {
    std::vector<double> heights(sampleCount(nx, ny));
    if (heights.empty()) return heights;
    constexpr double pi = std::numbers::pi;
    const double fs = std::fmax(settings.featureSize, smallestFeature);
    const double stop = 2 * (2 * pi * radius / std::max(nx - 1, 1)) / fs;
    auto direction = [&](int i, int j) {
        const double phi = i * pi / std::max(ny - 1, 1) - pi / 2;
        const double lambda = j * 2 * pi / std::max(nx - 1, 1) - pi;
        return TolvaKernel::Vec3{std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
    };
    for (int i = 0; i < ny; ++i)
        for (int j = 0; j < nx; ++j) {
            // Reading the noise at 3D points on the sphere avoids a seam at ±180° and pinching at
            // the poles.
            const auto u = direction(i, j);
            const Vec2 p{(settings.offset.x + radius * u.x) / fs, (settings.offset.y + radius * u.y) / fs};
            const double z = radius * u.z / fs;
            heights[size_t(i) * size_t(nx) + size_t(j)] = warpedValue(p, z, z, 0, stop);
        }
    if (const auto* c = std::get_if<Generator::Craters>(&settings.generator.value)) {
        const double scale = craterScale(*c);
        for (const Crater& k : craterDraws(settings, *c)) {
            // A uniform height spreads the centres evenly over the sphere's area; a uniform
            // latitude would crowd the poles.
            const double h = 2 * k.u1 - 1, theta = 2 * pi * k.u2;
            const double ring = std::sqrt(1 - h * h);
            const TolvaKernel::Vec3 centre{ring * std::cos(theta), ring * std::sin(theta), h};
            for (int i = 0; i < ny; ++i)
                for (int j = 0; j < nx; ++j) {
                    // Rounding can push the dot product just past 1, where `acos` would return
                    // NaN.
                    const double cosine = std::clamp(dot(direction(i, j), centre), -1.0, 1.0);
                    const double d = radius * std::acos(cosine) / k.radius;
                    heights[size_t(i) * size_t(nx) + size_t(j)] += k.radius * craterProfile(d) * scale;
                }
        }
    }
    finish(heights, nx, ny);
    return heights;
}

void NoiseField::finish(std::vector<double>& heights, int nx, int ny) const {
    rescale(heights, 1);
    if (settings.edgeFalloff > 0) {
        const double f = settings.edgeFalloff;
        for (int i = 0; i < ny; ++i)
            for (int j = 0; j < nx; ++j) {
                // `e` is 0 in the middle and 1 on the border. With a falloff of 0.25 the fade
                // starts at 0.75; at 0.875 `t` is 0.5 and the height is halved.
                const double e = std::max(std::fabs(2.0 * i / std::max(ny - 1, 1) - 1),
                                          std::fabs(2.0 * j / std::max(nx - 1, 1) - 1));
                const double t = std::clamp((f - 1 + e) / std::fmax(f, 1e-9), 0.0, 1.0);
                heights[size_t(i) * size_t(nx) + size_t(j)] *= 1 - t * t * (3 - 2 * t);
            }
        rescale(heights, 1);
    }
    if (settings.terraces > 0) {
        const double n = settings.terraces;
        for (double& v : heights) {
            // Each terrace is flat for 85% of its span and then ramps smoothly to the next: with 4
            // terraces, 0.6 gives `s` = 2.4 and lands on 0.5.
            const double s = v * n, step = std::floor(s);
            const double l = std::clamp((s - step - 0.85) / 0.15, 0.0, 1.0);
            v = (step + l * l * (3 - 2 * l)) / n;
        }
    }
}

} // namespace TolvaCore
