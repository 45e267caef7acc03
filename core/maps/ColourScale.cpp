/*
 * Turns the colours of a map picture into numbers by matching each sampled pixel against a table
 * of colour stops. The table comes either from samples along a legend drawn in the same picture or
 * from a built-in ramp, and its stops are converted to L*a*b* so that plain distance measures
 * colour difference. The grid pass then reads one pixel per cell, takes the nearest stop within
 * the tolerance and scales that stop's position to the value range. Cells whose colour matches
 * nothing are finally filled from their neighbours and smoothed, while transparent cells stay NaN
 * throughout.
 */
#include "core/maps/ColourScale.h"

#include "core/model/BuildFailure.h"
#include "kernel/core/Basics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TolvaCore {
namespace {

using TolvaKernel::boundedInt;
using TolvaKernel::RoundingRule;
using TolvaKernel::Vec3;

constexpr int presetEntries = 128;
/// Legend samples come from the stored legend's length; more than this adds nothing.
constexpr int64_t maxLegendSteps = 65536;
/// Neighbouring legend samples closer than this (ΔE) belong to one stepped band.
constexpr double bandDistance = 2;
constexpr int quantLevels = 31;

BuildFailure needsColour() { return BuildFailure("A colour scale needs a colour image."); }

// Does no bounds check, so callers must clamp x and y to the raster and make sure that it has
// colours.
Vec3 colourAt(const MapRaster& raster, int64_t x, int64_t y) {
    const auto& c = (*raster.colors)[size_t(y) * size_t(raster.width) + size_t(x)];
    return {c.r, c.g, c.b};
}

ColourTable legendTable(const MapImport::ColourScale::Ramp::Legend& legend, bool stepped, const MapRaster& raster) {
    if (!raster.colors) throw needsColour();
    const TolvaKernel::Vec2 span = legend.to - legend.from;
    // About one sample per pixel of legend length: a span of (30, 40) gives n = 50, so 51 samples
    // with t in steps of 0.02. The lower bound of 2 keeps the division by n valid when both ends
    // coincide.
    const int64_t n = boundedInt(length(span), 2, maxLegendSteps, RoundingRule::toNearestOrAwayFromZero);
    ColourTable samples;
    samples.reserve(size_t(n) + 1);
    for (int64_t k = 0; k <= n; ++k) {
        const double t = double(k) / double(n);
        const auto p = legend.from + span * t;
        // Clamping lets a legend end lying on or past the picture's border read the outermost
        // pixel.
        const int64_t x = boundedInt(p.x, 0, raster.width - 1, RoundingRule::towardZero);
        const int64_t y = boundedInt(p.y, 0, raster.height - 1, RoundingRule::towardZero);
        samples.push_back({MapBodies::lab(colourAt(raster, x, y)), t});
    }
    if (!stepped) return samples;
    // Each sample is compared with the one before it, not with the start of its band, so a slow
    // drift of colour stays in one band. A band takes the colour of its middle sample, away from
    // blended edges, and the mean position: samples 0 to 9 give the colour of sample 5 and t = 4.5
    // / n.
    ColourTable bands;
    for (size_t start = 0; start < samples.size();) {
        size_t end = start + 1;
        while (end < samples.size() && distance(samples[end].lab, samples[end - 1].lab) < bandDistance) ++end;
        double sum = 0;
        for (size_t k = start; k < end; ++k) sum += samples[k].t;
        bands.push_back({samples[start + (end - start) / 2].lab, sum / double(end - start)});
        start = end;
    }
    return bands;
}

double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
// The straight piece near zero replaces the cube root, whose slope grows without bound there.
double labF(double u) { return u > 0.008856 ? std::cbrt(u) : 7.787 * u + 16.0 / 116; }

} // namespace

// Stops carry no positions of their own; their index sets them, so inserting a stop shifts the
// others along the scale.
const std::vector<ColourRamps::Preset>& ColourRamps::presets() {
    static const std::vector<Preset> ramps{
        {"Viridis",
         {{0.267, 0.005, 0.329},
          {0.283, 0.141, 0.458},
          {0.254, 0.265, 0.53},
          {0.207, 0.372, 0.553},
          {0.164, 0.471, 0.558},
          {0.128, 0.567, 0.551},
          {0.135, 0.659, 0.518},
          {0.267, 0.749, 0.441},
          {0.478, 0.821, 0.318},
          {0.741, 0.873, 0.15},
          {0.993, 0.906, 0.144}}},
        {"Turbo",
         {{0.19, 0.072, 0.232},
          {0.258, 0.375, 0.792},
          {0.155, 0.646, 0.983},
          {0.106, 0.873, 0.749},
          {0.389, 0.99, 0.383},
          {0.718, 0.99, 0.208},
          {0.951, 0.808, 0.227},
          {0.991, 0.524, 0.138},
          {0.875, 0.253, 0.043},
          {0.616, 0.065, 0.009},
          {0.48, 0.016, 0.011}}},
        {"Jet",
         {{0, 0, 0.5},
          {0, 0, 1},
          {0, 0.5, 1},
          {0, 1, 1},
          {0.5, 1, 0.5},
          {1, 1, 0},
          {1, 0.5, 0},
          {1, 0, 0},
          {0.5, 0, 0}}},
        {"Terrain", {{0.2, 0.2, 0.6}, {0, 0.6, 1}, {0, 0.8, 0.4}, {1, 1, 0.6}, {0.5, 0.36, 0.33}, {1, 1, 1}}},
        {"Blue\u2013Red",
         {{0.02, 0.19, 0.38}, {0.26, 0.58, 0.76}, {0.97, 0.97, 0.97}, {0.84, 0.38, 0.3}, {0.4, 0, 0.12}}},
    };
    return ramps;
}

std::optional<ColourTable> ColourRamps::table(std::string_view name) {
    for (const auto& preset : presets()) {
        if (preset.name != name) continue;
        const auto& stops = preset.colors;
        const int c = int(stops.size());
        ColourTable table;
        for (int k = 0; k < presetEntries; ++k) {
            const double t = double(k) / (presetEntries - 1);
            const double a = t * (c - 1);
            // The last entry has a = c - 1, which would start a segment past the end; capping i at
            // c - 2 makes it the end of the last segment with f = 1. This needs at least two stops
            // per preset.
            const int i = std::min(c - 2, int(std::floor(a)));
            const double f = a - i;
            // Blending happens between the sRGB stops, and only the result is converted to L*a*b*.
            table.push_back({MapBodies::lab(stops[size_t(i)] + (stops[size_t(i) + 1] - stops[size_t(i)]) * f), t});
        }
        return table;
    }
    return std::nullopt;
}

Vec3 MapBodies::lab(Vec3 rgb) {
    const double r = linear(rgb.x), g = linear(rgb.y), b = linear(rgb.z);
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    return {116 * labF(y) - 16, 500 * (labF(x) - labF(y)), 200 * (labF(y) - labF(z))};
}

// `stepped` affects legends only; a preset always gives its evenly spaced table.
ColourTable MapBodies::colourTable(const MapImport::ColourScale::Ramp& ramp, bool stepped, const MapRaster& raster) {
    if (const auto* legend = std::get_if<MapImport::ColourScale::Ramp::Legend>(&ramp.value))
        return legendTable(*legend, stepped, raster);
    const auto& name = std::get<MapImport::ColourScale::Ramp::Preset>(ramp.value).name;
    auto table = ColourRamps::table(name);
    if (!table) throw BuildFailure("There is no colour scale \u201c" + name + "\u201d.");
    return *table;
}

std::vector<double> MapBodies::fillOffScale(std::vector<double> values, std::vector<bool> known, int nx, int ny) {
    // `known` changes as filling spreads, so the smoothing below needs this copy to tell original
    // points from filled ones.
    const std::vector<bool> markedOnEntry = known;
    std::vector<size_t> remaining;
    for (size_t i = 0; i < values.size(); ++i)
        if (!known[i] && !std::isfinite(values[i])) remaining.push_back(i);
    std::vector<std::pair<size_t, double>> filled;
    std::vector<size_t> waiting;
    for (int pass = 0; pass < std::max(nx, ny) && !remaining.empty(); ++pass) {
        filled.clear();
        waiting.clear();
        for (size_t i : remaining) {
            const int r = int(i / size_t(nx)), c = int(i % size_t(nx));
            double sum = 0;
            int count = 0;
            auto take = [&](size_t k) {
                // A transparent cell arrives marked known but holds NaN, so the finite check keeps
                // it out of the mean.
                if (known[k] && std::isfinite(values[k])) sum += values[k], ++count;
            };
            if (c > 0) take(i - 1);
            if (c + 1 < nx) take(i + 1);
            if (r > 0) take(i - size_t(nx));
            if (r + 1 < ny) take(i + size_t(nx));
            if (count > 0)
                filled.emplace_back(i, sum / count);
            else
                waiting.push_back(i);
        }
        // Written only after the whole pass, so each pass sees just the previous one's values and
        // the result does not depend on scan order.
        for (const auto& [i, v] : filled) values[i] = v, known[i] = true;
        remaining.swap(waiting);
    }
    // Smoothing reads this unsmoothed copy, so cells already averaged do not feed into later ones.
    const std::vector<double> spread = values;
    for (size_t i = 0; i < values.size(); ++i) {
        // Points known on entry keep their exact values, and unreached ones stay NaN. The point
        // itself is finite here, so count is at least 1.
        if (markedOnEntry[i] || !std::isfinite(spread[i])) continue;
        const int r = int(i / size_t(nx)), c = int(i % size_t(nx));
        double sum = 0;
        int count = 0;
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                const int rr = r + dr, cc = c + dc;
                if (rr < 0 || rr >= ny || cc < 0 || cc >= nx) continue;
                const double v = spread[size_t(rr) * size_t(nx) + size_t(cc)];
                if (std::isfinite(v)) sum += v, ++count;
            }
        values[i] = sum / count;
    }
    return values;
}

MapBodies::ScaleValues MapBodies::colourScaleValues(const MapRaster& raster, const MapImport::ColourScale& scale,
                                                    int x0, int y0, int columns, int rows, int nx, int ny) {
    if (!raster.colors) throw needsColour();
    const ColourTable table = colourTable(scale.ramp, scale.stepped, raster);
    const size_t cells = size_t(std::max(nx, 0)) * size_t(std::max(ny, 0));
    std::vector<double> values(cells, std::numeric_limits<double>::quiet_NaN());
    // Starts all true so that transparent cells, skipped below, are neither filled nor counted as
    // off the scale.
    std::vector<bool> known(cells, true);
    // One lookup per 5-bit colour: -1 off the scale, -2 not looked up yet.
    constexpr double unseen = -2;
    std::vector<double> positions((quantLevels + 1) * (quantLevels + 1) * (quantLevels + 1), unseen);
    size_t off = 0;
    const double cw = double(columns) / nx, ch = double(rows) / ny;
    for (int i = 0; i < ny; ++i)
        for (int j = 0; j < nx; ++j) {
            // With 100 columns over 40 cells, cw is 2.5 and cell 0 reads pixel x0 + 1.
            const int64_t px = std::clamp<int64_t>(x0 + boundedInt(cw * (j + 0.5), 0, raster.width, RoundingRule::down),
                                                   0, raster.width - 1);
            const int64_t py = std::clamp<int64_t>(
                y0 + boundedInt(ch * (i + 0.5), 0, raster.height, RoundingRule::down), 0, raster.height - 1);
            const auto& c = (*raster.colors)[size_t(py) * size_t(raster.width) + size_t(px)];
            if (c.a < 0.5f) continue;
            auto level = [](float v) {
                return boundedInt(quantLevels * double(v), 0, quantLevels, RoundingRule::down);
            };
            // Five bits per channel; the largest key is 31 * 1024 + 31 * 32 + 31 = 32767, the last
            // slot of `positions`.
            const size_t key = size_t(level(c.r) * 1024 + level(c.g) * 32 + level(c.b));
            double& t = positions[key];
            if (t == unseen) {
                // The first colour met for a key is matched at full precision, and its result
                // serves later colours sharing that key.
                const Vec3 target = lab({c.r, c.g, c.b});
                double best = std::numeric_limits<double>::infinity();
                const ColourStop* nearest = nullptr;
                for (const auto& stop : table)
                    if (const double d = distance(stop.lab, target); d < best) best = d, nearest = &stop;
                t = nearest && best <= scale.tolerance ? nearest->t : -1;
            }
            const size_t k = size_t(i) * size_t(nx) + size_t(j);
            if (t < 0) {
                ++off;
                known[k] = false;
            } else {
                // Low may exceed high: the scale then simply runs downwards. With low 10, high 30
                // and t = 0.25 the value is 15.
                values[k] = scale.low + (scale.high - scale.low) * t;
            }
        }
    // The share is taken over all cells, transparent ones included, and the floor of 1 avoids
    // dividing by zero on an empty grid.
    return {fillOffScale(std::move(values), std::move(known), nx, ny),
            double(off) / double(std::max<size_t>(1, cells))};
}

} // namespace TolvaCore
