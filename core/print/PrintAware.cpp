// Bed edges, bed fillets and thin strokes.
#include "core/print/PrintAware.h"

#include "core/print/PlanarInternal.h"
#include "kernel/core/Basics.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>

namespace TolvaCore::PrintAware {

using TolvaKernel::boundedInt;
using TolvaKernel::RoundingRule;
using TolvaKernel::Vec2;

namespace {

/// An edge of the shape lies on the bed when every point is this close to its lowest z.
constexpr double bedHeight = 1e-4;
/// Thin-stroke raster: about this many cells along the longer side, never finer than the width
/// over `widthCells`.
constexpr double rasterSide = 600;
constexpr double widthCells = 5;

/// The 4-connected components of the set cells, each as its cell count, scanned in index order.
std::vector<std::int64_t> componentSizes(std::vector<bool> cells, int nx, int ny) {
    std::vector<std::int64_t> sizes;
    std::vector<int> stack;
    for (int start = 0; start < nx * ny; ++start) {
        if (!cells[start]) continue;
        cells[start] = false;
        stack.push_back(start);
        std::int64_t size = 0;
        while (!stack.empty()) {
            const int cell = stack.back();
            stack.pop_back();
            ++size;
            const int i = cell % nx, j = cell / nx;
            const int neighbours[4][2] = {{i + 1, j}, {i - 1, j}, {i, j + 1}, {i, j - 1}};
            for (const auto& [ni, nj] : neighbours) {
                if (ni < 0 || nj < 0 || ni >= nx || nj >= ny || !cells[nj * nx + ni]) continue;
                // Cells are cleared when pushed, not when popped; otherwise two neighbours could
                // push the same cell and it would be counted twice.
                cells[nj * nx + ni] = false;
                stack.push_back(nj * nx + ni);
            }
        }
        sizes.push_back(size);
    }
    return sizes;
}

} // namespace

double BedFillet::overhang(double layer) const {
    // At height layer, a quarter circle tangent to the bed leans asin(1 - layer / radius) from the
    // vertical: layer 1 on radius 2 gives asin(0.5) = 30 degrees, and thinner layers come closer
    // to 90. The negated test also returns 0 for NaN and for a radius of zero or less.
    if (!(layer > 0 && layer < radius)) return 0;
    return std::asin(1 - layer / radius) * 180 / std::numbers::pi;
}

std::vector<int> bedEdges(const TolvaKernel::Mesh& mesh, float tolerance) {
    if (mesh.positions.empty() || mesh.edgeCount() == 0) return {};
    float zmin = std::numeric_limits<float>::infinity();
    for (const auto& p : mesh.positions) zmin = std::min(zmin, p.z);
    std::vector<int> edges;
    for (int e = 0; e < mesh.edgeCount(); ++e) {
        const std::size_t begin = mesh.edgeStart[e],
                          end = std::min<std::size_t>(mesh.edgeStart[e + 1], mesh.edgePoints.size());
        // all_of is true for an empty range, so an edge without points would otherwise count as
        // lying on the bed.
        if (begin >= end) continue;
        if (std::all_of(mesh.edgePoints.begin() + begin, mesh.edgePoints.begin() + end,
                        [&](const TolvaKernel::Vec3f& p) { return std::fabs(p.z - zmin) <= tolerance; }))
            edges.push_back(e);
    }
    return edges;
}

std::optional<BedFillet> bedFillet(const EdgeTreatment& fillet, const TolvaKernel::Shape& shape) {
    const double zmin = shape.bounds().min.z;
    std::vector<int> kept;
    for (const int edge : fillet.edges) {
        const auto points = shape.points(edge);
        if (!points || points->empty()) continue;
        if (std::all_of(points->begin(), points->end(),
                        [&](const TolvaKernel::Vec3& p) { return std::fabs(p.z - zmin) < bedHeight; }))
            kept.push_back(edge);
    }
    if (kept.empty()) return std::nullopt;
    const bool all = kept.size() == fillet.edges.size();
    return BedFillet{fillet.body, std::move(kept), all, fillet.value};
}

// Two linear sweeps: the first builds the envelope, the second reads it off. For f = {0, 9, 9},
// the apex at 2 meets the one at 1 at 1.5, left of that one's border 5, so apex 1 is removed; apex
// 2 meets apex 0 at 3.25, and the result is {0, 1, 4}. Values must be finite, since two infinite
// ones make a crossing NaN.
std::vector<double> distanceTransform(const std::vector<double>& f) {
    const int n = int(f.size());
    std::vector<double> d(n);
    if (n == 0) return d;
    // The lower envelope of the parabolas f(p) + (q − p)²: v holds their apexes, z the borders.
    std::vector<int> v(n);
    std::vector<double> z(n + 1);
    int k = 0;
    z[0] = -std::numeric_limits<double>::infinity();
    z[1] = std::numeric_limits<double>::infinity();
    const auto crossing = [&](int q, int p) {
        return ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * q - 2.0 * p);
    };
    for (int q = 1; q < n; ++q) {
        // A parabola whose whole stretch lies right of the new border is hidden by the new one and
        // popped. z[0] is minus infinity, so the loop stops before k drops below 0.
        double s = crossing(q, v[k]);
        while (s <= z[k]) s = crossing(q, v[--k]);
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = std::numeric_limits<double>::infinity();
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        d[q] = double(q - v[k]) * (q - v[k]) + f[v[k]];
    }
    return d;
}

std::vector<double> squaredDistances(const std::vector<bool>& grid, int width, int height) {
    assert(grid.size() == std::size_t(width) * std::size_t(height));
    // Larger than any real squared distance in the grid: 5 by 3 gives 35, against at most 16 + 4 =
    // 20. It stays finite because distanceTransform subtracts its inputs.
    const double far = double(width) * width + double(height) * height + 1;
    std::vector<double> d(grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i) d[i] = grid[i] ? 0 : far;
    std::vector<double> line(width);
    for (int j = 0; j < height; ++j) {
        std::copy_n(d.begin() + std::size_t(j) * width, width, line.begin());
        const auto row = distanceTransform(line);
        std::copy(row.begin(), row.end(), d.begin() + std::size_t(j) * width);
    }
    line.resize(height);
    // The row results feed the column pass, which adds the vertical part; squared distances split
    // by axis, so the two passes together are exact.
    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < height; ++j) line[j] = d[std::size_t(j) * width + i];
        const auto column = distanceTransform(line);
        for (int j = 0; j < height; ++j) d[std::size_t(j) * width + i] = column[j];
    }
    return d;
}

// Works like rolling a disc of the stroke's width inside the shape on a raster: cells no fitting
// disc covers are thin. The regions share one raster, so a border between two of them is not an
// outline. Each region must hold whole triangles, or the grouping by three shifts for those after
// it.
std::pair<int, double> thinStrokes(const std::vector<std::vector<Vec2>>& regions, double width) {
    std::vector<Vec2> points;
    for (const auto& region : regions) points.insert(points.end(), region.begin(), region.end());
    if (!(width > 0) || !std::isfinite(width) || points.size() < 3) return {0, 0};

    Vec2 lo = points.front(), hi = points.front();
    for (const Vec2 p : points) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
    }
    const Vec2 origin = lo - Vec2{width, width};
    const double ex = (hi.x - lo.x) + 2 * width, ey = (hi.y - lo.y) + 2 * width;
    // A 100 mm side with width 0.4 gives 100.8 / 600 = 0.168 mm cells; a 20 mm side gives 0.035,
    // so the floor of 0.4 / 5 = 0.08 applies.
    const double c = std::max(std::max(ex, ey) / rasterSide, width / widthCells);
    // The cell size keeps both sides within the raster's cells; bounded against rounding and NaN.
    const auto side = [&](double extent) {
        return int(boundedInt(extent / c, 0, rasterSide + 1, RoundingRule::up)) + 1;
    };
    const int nx = side(ex), ny = side(ey);
    const auto centre = [&](int i, int j) { return origin + Vec2{i + 0.5, j + 0.5} * c; };

    std::vector<bool> inside(std::size_t(nx) * ny, false);
    for (std::size_t t = 0; t + 2 < points.size(); t += 3) {
        const Vec2 a = points[t], b = points[t + 1], d = points[t + 2];
        const double minX = std::fmin(a.x, std::fmin(b.x, d.x)), maxX = std::fmax(a.x, std::fmax(b.x, d.x));
        const double minY = std::fmin(a.y, std::fmin(b.y, d.y)), maxY = std::fmax(a.y, std::fmax(b.y, d.y));
        const auto i0 = boundedInt((minX - origin.x) / c, 0, nx - 1, RoundingRule::down);
        const auto i1 = boundedInt((maxX - origin.x) / c, -1, nx - 1, RoundingRule::up);
        const auto j0 = boundedInt((minY - origin.y) / c, 0, ny - 1, RoundingRule::down);
        const auto j1 = boundedInt((maxY - origin.y) / c, -1, ny - 1, RoundingRule::up);
        for (auto j = j0; j <= j1; ++j)
            for (auto i = i0; i <= i1; ++i)
                // Either winding: the edge functions only must not disagree.
                if (insideOrOn(centre(int(i), int(j)), a, b, d)) inside[j * nx + i] = true;
    }

    std::vector<bool> outside(inside.size());
    for (std::size_t k = 0; k < inside.size(); ++k) outside[k] = !inside[k];
    const auto toOutside = squaredDistances(outside, nx, ny);
    const double r = (width / 2) / c;
    // Core: centres of the discs of the stroke's width that fit; thin: what no such disc covers.
    std::vector<bool> core(inside.size());
    // Distances run between cell centres, while the shape ends about half a cell before the
    // outside centre, hence the 0.5. With r = 2.5 a cell needs its nearest outside centre at least
    // 3 cells away.
    for (std::size_t k = 0; k < inside.size(); ++k) core[k] = inside[k] && std::sqrt(toOutside[k]) - 0.5 >= r;
    const auto toCore = squaredDistances(core, nx, ny);
    std::vector<bool> thin(inside.size());
    // Without a single core cell, toCore is larger than any distance in the grid and the whole
    // shape comes out thin.
    for (std::size_t k = 0; k < inside.size(); ++k) thin[k] = inside[k] && std::sqrt(toCore[k]) > r + 0.5;

    int count = 0;
    double area = 0;
    for (const std::int64_t size : componentSizes(std::move(thin), nx, ny)) {
        const double partArea = double(size) * c * c;
        // A round disc never fills a sharp corner, so small leftovers are ignored: at width 0.4
        // the limit is 0.08 mm², so with 0.08 mm cells a group of 12 is dropped and one of 13
        // counts.
        if (partArea <= width * width / 2) continue;
        ++count;
        area += partArea;
    }
    return {count, area};
}

} // namespace TolvaCore::PrintAware
