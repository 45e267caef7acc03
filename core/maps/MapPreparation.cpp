/*
 * Turns a map step's settings into heights in mm on a regular grid, with NaN for points without
 * data. `prepare` leads: `sourceGrid` reads the file, noise or contour drawing, `adjust` clamps
 * and smooths, and the range left after that sets the scale to mm. The rows are then put near edge
 * first, and points without data are marked. Several helpers outside the unnamed namespace also
 * serve the globe, which runs its own sequence of similar steps. Checks that fail here throw a
 * `BuildFailure`, while lesser problems are added to the notes.
 */
#include "core/maps/MapPreparation.h"

#include "core/maps/ColourScale.h"
#include "core/maps/MapBodiesInternal.h"
#include "core/maps/MapRasterCache.h"
#include "core/maps/MapRasterInternal.h"
#include "core/maps/NoiseField.h"
#include "core/sketch/SVGDrawing.h"
#include "kernel/core/Basics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace TolvaCore::MapBodies {

using TolvaKernel::boundedInt;
using TolvaKernel::RoundingRule;
using TolvaKernel::Vec2;

namespace {

// Marks a point without data. It is unequal even to itself, so the code tests with `std::isfinite`
// and not by comparison.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
/// Cells narrower than this (in pixels) are interpolated rather than averaged.
constexpr double interpolatedCell = 1.5;
// An absolute tolerance, in the units the values have once they are read.
constexpr double noDataMatch = 1e-9;
constexpr double mostlyOffScale = 0.3;
// Held against the finished heights, unlike `sameValue`, which is held against the values before
// scaling.
constexpr double flatRelief = 1e-9;
// Keeps a drawing without any width from causing a division by zero.
constexpr double leastExtent = 1e-9;
// Smoothing of 0.1 would give a sigma of 0.05 and neighbours practically no weight; with 0.3 a
// direct neighbour still weighs about 0.004.
constexpr double leastSigma = 0.3;

// `to_chars` ignores the locale, so the note shows a decimal point everywhere.
std::string twoDecimals(double v) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 2).ptr;
    return {text, end};
}

/// The values of a map's source before the adjustments, with the size they cover.
struct SourceGrid {
    std::vector<double> values;
    int nx = 0, ny = 0;
    double width = 0, depth = 0;
    std::vector<std::string> notes;
    // Ground size of the kept part in metres; set for georeferenced files only.
    std::optional<Vec2> realSize;
    double unknownShare = 0;
    // Set only together with `realSize`, which `prepare` relies on when it reads that optional
    // unchecked.
    bool realHeights = false;
    /// Row 0 is the far edge (a picture's top row); a generated grid starts at the near edge.
    bool farRowFirst = true;
};

void requireSize(double width, double depth) {
    if (!positive(width) || !positive(depth)) throw sizeFailure();
}

SourceGrid fileGrid(const MapImport& map, const std::string& name, const Attachments& attachments) {
    const auto shared = raster(name, attachments);
    const MapRaster& r = *shared;
    SourceGrid g;
    if (r.downsampled)
        g.notes.push_back("The file is larger than " + std::to_string(MapRaster::largest) +
                          " pixels across and was read smaller.");
    const auto [from, to] = map.crop ? std::pair{map.crop->from, map.crop->to} : std::pair{Vec2{0, 0}, Vec2{1, 1}};
    // The crop's corners may come in any order. Rounding goes outwards, so a pixel the crop only
    // touches is kept: 0.1004 to 0.5006 of 1000 columns gives 100 to 501.
    const int64_t x0 = boundedInt(std::min(from.x, to.x) * r.width, 0, r.width, RoundingRule::down);
    const int64_t x1 = boundedInt(std::max(from.x, to.x) * r.width, 0, r.width, RoundingRule::up);
    const int64_t y0 = boundedInt(std::min(from.y, to.y) * r.height, 0, r.height, RoundingRule::down);
    const int64_t y1 = boundedInt(std::max(from.y, to.y) * r.height, 0, r.height, RoundingRule::up);
    // At least two each way, so an empty crop can't bring a division by zero through `columns` or
    // `rows`.
    const int columns = int(std::max<int64_t>(2, x1 - x0)), rows = int(std::max<int64_t>(2, y1 - y0));
    g.width = map.width;
    double aspect = double(rows) / columns;
    if (r.georef) {
        Vec2 size = r.georef->size(columns, rows);
        // Without the correction a degree of longitude counts as `metresPerDegree` at every
        // latitude.
        if (r.georef->geographic && !map.longitudeCorrection)
            size.x = std::fabs(r.georef->pixel.x) * columns * metresPerDegree;
        g.realSize = size;
        // Metres times 1000 over N gives mm: 25 km at 1 : 250000 becomes 100 mm, in place of the
        // step's own width.
        if (map.scale && *map.scale > 0) g.width = size.x * 1000 / *map.scale;
        aspect = size.y / size.x;
    }
    g.depth = g.width * aspect;
    requireSize(g.width, g.depth);
    auto grid = gridSize(columns, rows, false, g.width, g.depth, map.spacing);
    g.nx = grid.nx, g.ny = grid.ny;
    g.notes.insert(g.notes.end(), grid.notes.begin(), grid.notes.end());
    auto sampled = sampleValues(r, map.values, int(x0), int(y0), columns, rows, g.nx, g.ny, map.noDataValue);
    g.values = std::move(sampled.values);
    g.unknownShare = sampled.unknownShare;
    if (g.unknownShare > mostlyOffScale)
        g.notes.push_back("Most colours are not on the scale. Check the legend line or pick a preset.");
    // Data values alone are not enough, because exaggeration finds its scale from the relief's
    // width against the ground's.
    g.realHeights = r.isData && g.realSize.has_value();
    if (map.addNoise && map.addNoise->amount > 0) {
        const auto n = NoiseField::make(map.addNoise->noise).grid(g.nx, g.ny, {g.width, g.depth});
        // The noise is centred on 0.5 and scaled by the value range: amount 0.2 on values 0 to 100
        // turns a noise of 0.9 into +8. The fallback range applies when no point is finite, and
        // then none is changed.
        const auto [lo, hi] = finiteRange(g.values).value_or(std::pair{0.0, 1.0});
        for (size_t k = 0; k < g.values.size(); ++k)
            if (std::isfinite(g.values[k])) g.values[k] += map.addNoise->amount * (n[k] - 0.5) * (hi - lo);
    }
    return g;
}

SourceGrid generatedGrid(const MapImport& map, const NoiseSettings& settings) {
    SourceGrid g;
    g.width = map.width;
    g.depth = map.depth.value_or(map.width);
    requireSize(g.width, g.depth);
    // No pixels limit the grid here, so the counts are passed as 0; with `true` they are not used
    // as divisors.
    auto grid = gridSize(0, 0, true, g.width, g.depth, map.spacing);
    g.nx = grid.nx, g.ny = grid.ny, g.notes = std::move(grid.notes);
    g.values = NoiseField::make(settings).grid(g.nx, g.ny, {g.width, g.depth});
    g.farRowFirst = false;
    return g;
}

SourceGrid contourGrid(const MapImport& map, const std::string& name, const Attachments& attachments) {
    const ContourMap cm = contourMap(name, attachments);
    SourceGrid g;
    g.width = map.width;
    // Depth follows the drawing's proportions; the step's own `depth` is not used.
    g.depth =
        map.width * (cm.bounds.max.y - cm.bounds.min.y) / std::max(cm.bounds.max.x - cm.bounds.min.x, leastExtent);
    requireSize(g.width, g.depth);
    auto grid = gridSize(0, 0, true, g.width, g.depth, map.spacing);
    g.nx = grid.nx, g.ny = grid.ny, g.notes = std::move(grid.notes);
    auto field = cm.field(g.nx, g.ny, cm.levels(map.contourInterval, map.contourLevels));
    if (!field.settled) g.notes.push_back(unsettledGround());
    g.values = std::move(field.heights);
    return g;
}

SourceGrid sourceGrid(const MapImport& map, const Attachments& attachments) {
    using Source = MapImport::Source;
    if (const auto* file = std::get_if<Source::File>(&map.source.value)) return fileGrid(map, file->name, attachments);
    if (const auto* generated = std::get_if<Source::Generated>(&map.source.value))
        return generatedGrid(map, generated->noise);
    return contourGrid(map, std::get<Source::Contours>(map.source.value).name, attachments);
}

// One pass of the smoothing along lines of `count` points `step` apart, lines starting `stride`
// apart.
void smoothLines(std::vector<double>& values, int lines, int count, size_t stride, size_t step,
                 const std::vector<double>& weights, int r) {
    // The pass reads from this copy, since reading from `values` would feed points already
    // smoothed into their neighbours.
    std::vector<double> line(static_cast<size_t>(count));
    for (int l = 0; l < lines; ++l) {
        const size_t start = size_t(l) * stride;
        for (int k = 0; k < count; ++k) line[size_t(k)] = values[start + size_t(k) * step];
        for (int k = 0; k < count; ++k) {
            // A gap stays a gap; smoothing never fills it.
            if (!std::isfinite(line[size_t(k)])) continue;
            double sum = 0, total = 0;
            // Cut off at both ends of the line, so the first point with `r` 2 uses offsets 0 to 2.
            for (int d = std::max(-r, -k); d <= std::min(r, count - 1 - k); ++d) {
                const double v = line[size_t(k + d)];
                if (!std::isfinite(v)) continue;
                sum += weights[size_t(d + r)] * v;
                total += weights[size_t(d + r)];
            }
            // Dividing by the weights really used keeps the level beside edges and gaps. `total`
            // can't be 0, because the point itself is finite and weighs 1.
            values[start + size_t(k) * step] = sum / total;
        }
    }
}

} // namespace

BuildFailure sizeFailure() { return BuildFailure("The width and the grid spacing must be more than 0."); }
bool positive(double v) { return std::isfinite(v) && v > 0; }
BuildFailure missingFile(const std::string& name) {
    return BuildFailure("The map file \u201c" + name + "\u201d is missing from the project.");
}
BuildFailure noData() { return BuildFailure("The map has no data in this area."); }
BuildFailure allValuesEqual() {
    return BuildFailure("All values are the same, so the relief is flat. Check the value mode or the legend.");
}

std::string unsettledGround() {
    return "The ground between the contour lines was left before it settled, so it may be uneven.";
}

// The floor comes before the top, so the top wins if the two cross: floor 10 and top 5 make every
// finite value 5. Smoothing follows and softens the edges that clamping leaves. `nx * ny` must
// match the number of values, or `smoothed` returns them unchanged.
void adjust(std::vector<double>& values, const MapImport& map, int nx, int ny) {
    for (double& v : values) {
        if (!std::isfinite(v)) continue;
        if (map.floor && v <= *map.floor) v = *map.floor;
        if (map.clampTop && v > *map.clampTop) v = *map.clampTop;
    }
    if (map.smoothing > 0) values = smoothed(std::move(values), nx, ny, map.smoothing);
}

std::optional<std::pair<double, double>> finiteRange(const std::vector<double>& values) {
    std::optional<std::pair<double, double>> range;
    for (double v : values) {
        if (!std::isfinite(v)) continue;
        if (!range)
            range = {v, v};
        else
            range->first = std::min(range->first, v), range->second = std::max(range->second, v);
    }
    return range;
}

// Mirrors the values within their range: in 10 to 50, 20 becomes 40. The two ends swap, so the
// caller's lowest and highest value stay valid.
void invert(std::vector<double>& values, std::pair<double, double> range) {
    for (double& v : values)
        if (std::isfinite(v)) v = range.first + range.second - v;
}

// Callers must hold the returned pointer while they use the raster. A raster failure is passed on
// as a `BuildFailure` with the same text.
std::shared_ptr<const MapRaster> raster(const std::string& name, const Attachments& attachments) {
    const auto data = attachments.find(name);
    if (data == attachments.end()) throw missingFile(name);
    try {
        return MapRasterCache::shared().raster(name, data->second);
    } catch (const MapRaster::Failure& failure) {
        throw BuildFailure(failure.what());
    }
}

// Reads the drawing on each call and returns it by value, unlike `raster`, which goes through the
// cache. Both kinds of failure become a `BuildFailure`.
ContourMap contourMap(const std::string& name, const Attachments& attachments) {
    const auto data = attachments.find(name);
    if (data == attachments.end()) throw missingFile(name);
    try {
        return ContourMap::fromSVG(data->second);
    } catch (const MapRaster::Failure& failure) {
        throw BuildFailure(failure.what());
    } catch (const SVGDrawing::Failure& failure) {
        throw BuildFailure(failure.what());
    }
}

GridSize gridSize(int columns, int rows, bool unlimited, double width, double depth, double spacing) {
    // A step is never smaller than a pixel: 100 mm over 50 columns allows 2 mm at the finest.
    if (!unlimited) spacing = std::max(spacing, std::max(width / columns, depth / rows));
    // Points are one more than steps, so 100 mm at 0.25 gives 401. The counts stay doubles until
    // they are bounded, since a tiny spacing could exceed an integer.
    double a = std::round(width / spacing) + 1, b = std::round(depth / spacing) + 1;
    const auto bounded = [](double v, RoundingRule rule) { return int(boundedInt(v, 2, largestGrid, rule)); };
    if (a * b <= double(largestGrid))
        return {bounded(a, RoundingRule::towardZero), bounded(b, RoundingRule::towardZero), {}};
    a = std::max(a, 2.0), b = std::max(b, 2.0);
    // Dividing both sides by the root of the excess keeps the proportions: were the limit
    // 1,000,000, a grid of 4000 by 1000 would have `m` 2 and become 2000 by 500. The lower bound
    // of 2 keeps `nx - 1` from being 0.
    const double m = std::sqrt(a * b / double(largestGrid));
    GridSize g{bounded(a / m, RoundingRule::down), bounded(b / m, RoundingRule::down), {}};
    g.notes.push_back("The grid was reduced to " + std::to_string(g.nx) + " \u00d7 " + std::to_string(g.ny) +
                      " points (" + twoDecimals(width / (g.nx - 1)) + " mm).");
    return g;
}

Sampled sampleValues(const MapRaster& raster, const MapImport::Values& mode, int x0, int y0, int columns, int rows,
                     int nx, int ny, std::optional<double> noData) {
    Sampled out;
    if (const auto* scale = std::get_if<MapImport::Values::Scale>(&mode.value)) {
        auto read = colourScaleValues(raster, scale->scale, x0, y0, columns, rows, nx, ny);
        out = {std::move(read.values), read.offScale};
    } else {
        out.values.assign(size_t(std::max(nx, 0)) * size_t(std::max(ny, 0)), nan);
        // One cell's size in pixels, usually not whole: 1000 columns on 401 points give about
        // 2.49.
        const double cw = double(columns) / nx, ch = double(rows) / ny;
        const auto* grey = std::get_if<MapImport::Values::Grey>(&mode.value);
        const bool inverted = grey && grey->inverted;
        for (int i = 0; i < ny; ++i)
            for (int j = 0; j < nx; ++j) {
                const double v = rasterValue(raster, x0 + cw * j, y0 + ch * i, cw, ch);
                // Brightness is mirrored, so 0.2 becomes 0.8, while a gap is passed through.
                out.values[size_t(i) * size_t(nx) + size_t(j)] = inverted && std::isfinite(v) ? 1 - v : v;
            }
    }
    // Compared after the mode has been applied, so with grey values the marker is a brightness and
    // not a raw pixel number.
    if (noData)
        for (double& v : out.values)
            if (std::fabs(v - *noData) < noDataMatch) v = nan;
    return out;
}

// Gives the value of one cell whose corner lies at `x`, `y`, all in pixels. Small cells are
// blended from four pixels and larger ones averaged over those they touch, so the result is
// neither stepped nor skips detail.
double rasterValue(const MapRaster& raster, double x, double y, double cellWidth, double cellHeight) {
    const int w = raster.width, h = raster.height;
    if (w < 1 || h < 1) return nan;
    if (cellWidth < interpolatedCell && cellHeight < interpolatedCell) {
        // Pixel-centre coordinates, kept on the raster; a raster one pixel across repeats its pixel.
        const double px = std::fmin(std::fmax(x + cellWidth / 2 - 0.5, 0), w - 1);
        const double py = std::fmin(std::fmax(y + cellHeight / 2 - 0.5, 0), h - 1);
        // Stops one short of the last pixel so that `i + 1` exists: ten columns and `px` 9 give
        // `i` 8 and `fx` 1, which is exactly the last pixel.
        const int i = int(boundedInt(px, 0, std::max(w - 2, 0), RoundingRule::down));
        const int j = int(boundedInt(py, 0, std::max(h - 2, 0), RoundingRule::down));
        const int i1 = std::min(i + 1, w - 1), j1 = std::min(j + 1, h - 1);
        const double fx = px - i, fy = py - j;
        const double a = raster(i, j), b = raster(i1, j), c = raster(i, j1), d = raster(i1, j1);
        if (std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d))
            return (1 - fy) * ((1 - fx) * a + fx * b) + fy * ((1 - fx) * c + fx * d);
        // With a gap among the four, the first finite pixel is used as it is, since NaN would
        // spoil the blend.
        for (double v : {a, b, c, d})
            if (std::isfinite(v)) return v;
        return nan;
    }
    // Takes whole pixels, each with equal weight: a cell from 2.5 with width 2 covers pixels 2, 3
    // and 4.
    const int64_t c0 = boundedInt(x, 0, w, RoundingRule::down), r0 = boundedInt(y, 0, h, RoundingRule::down);
    const int64_t c1 = std::max(c0 + 1, boundedInt(x + cellWidth, 0, w, RoundingRule::up));
    const int64_t r1 = std::max(r0 + 1, boundedInt(y + cellHeight, 0, h, RoundingRule::up));
    double sum = 0;
    int64_t count = 0;
    for (int64_t r = r0; r < std::min<int64_t>(r1, h); ++r)
        for (int64_t c = c0; c < std::min<int64_t>(c1, w); ++c)
            if (const double v = raster(int(c), int(r)); std::isfinite(v)) sum += v, ++count;
    // Gaps don't pull the mean down, and a cell that touches nothing else stays a gap.
    return count > 0 ? sum / double(count) : nan;
}

std::vector<double> smoothed(std::vector<double> values, int nx, int ny, double smoothing) {
    if (nx < 1 || ny < 1 || values.size() != size_t(nx) * size_t(ny)) return values;
    // Wider than the grid reaches nothing more.
    const int r = int(boundedInt(smoothing, 0, std::max(nx, ny), RoundingRule::up));
    // The smoothing counts grid points, not mm, so on a finer grid the same setting acts over a
    // shorter distance. A setting of 2 reaches 2 points with sigma 1 and weights 0.14, 0.61, 1,
    // 0.61, 0.14.
    const double sigma = std::max(leastSigma, smoothing / 2);
    std::vector<double> weights(size_t(2 * r + 1));
    for (int d = -r; d <= r; ++d) weights[size_t(d + r)] = std::exp(-double(d) * d / (2 * sigma * sigma));
    // A Gaussian splits into a pass along the rows and one along the columns, far cheaper than
    // weighing the full square of neighbours. The weights need no sum of 1, as `smoothLines`
    // divides by their total.
    smoothLines(values, ny, nx, size_t(nx), 1, weights, r);
    smoothLines(values, nx, ny, 1, size_t(nx), weights, r);
    return values;
}

Prepared prepare(const MapImport& map, const Attachments& attachments) {
    if (!positive(map.width) || !positive(map.spacing)) throw sizeFailure();
    SourceGrid g = sourceGrid(map, attachments);
    const int nx = g.nx, ny = g.ny;
    std::vector<bool> marked;
    // Marked before `adjust`, because the floor and the smoothing change the values, after which
    // these points could not be recognised. The flags keep the source's row order.
    if (map.shape.is<MapImport::Outline::Data>() && map.floor) {
        marked.resize(g.values.size());
        for (size_t k = 0; k < g.values.size(); ++k)
            marked[k] = std::isfinite(g.values[k]) && g.values[k] <= *map.floor;
    }
    adjust(g.values, map, nx, ny);
    // Measured after floor, top and smoothing, so the requested mm span what is left of the
    // values.
    const auto range = finiteRange(g.values);
    if (!range) throw noData();
    const auto [lo, hi] = *range;
    if (map.invert) invert(g.values, *range);
    if (hi - lo <= sameValue) throw allValuesEqual();
    double s = 0;
    if (const auto* r = std::get_if<MapImport::Height::Range>(&map.height.value)) {
        s = r->millimetres / (hi - lo);
    } else {
        if (!g.realHeights)
            throw BuildFailure(
                "Exaggeration needs real heights and a real size (GeoTIFF, HGT or ASC). Use a height range.");
        // In mm of relief per metre of ground: 100 mm across 25000 m is 0.004, so with factor 2 a
        // height of 1000 m becomes 8 mm.
        s = g.width * std::get<MapImport::Height::Exaggeration>(map.height.value).factor / g.realSize->x;
    }
    HeightField field{nx, ny, {g.width / (nx - 1), g.depth / (ny - 1)}, std::vector<double>(g.values.size())};
    std::vector<bool> known(g.values.size(), true);
    bool gaps = false;
    for (int j = 0; j < ny; ++j) {
        // Rows that start at the far edge are turned over: with 3 rows, row 0 of the field reads
        // source row 2.
        const size_t from = size_t(g.farRowFirst ? ny - 1 - j : j) * size_t(nx), to = size_t(j) * size_t(nx);
        for (int i = 0; i < nx; ++i) {
            const double v = g.values[from + size_t(i)];
            field.z[to + size_t(i)] = std::isfinite(v) ? s * (v - lo) : nan;
            // `marked` is indexed in source order and `known` in field order. A marked point keeps
            // its height and is only reported as unknown.
            known[to + size_t(i)] = std::isfinite(v) && (marked.empty() || !marked[from + size_t(i)]);
            gaps = gaps || !known[to + size_t(i)];
        }
    }
    // A range of 0 mm ends here. The negated comparison refuses a NaN as well.
    if (!(field.range().second > flatRelief))
        throw BuildFailure("The relief comes out flat at this height. Make it higher.");
    Prepared out{std::move(field), std::nullopt, g.unknownShare, std::move(g.notes), g.realSize, {lo, hi}};
    // Left unset when every point is known, so a missing `known` means there are no gaps.
    if (gaps) out.known = std::move(known);
    return out;
}

} // namespace TolvaCore::MapBodies
