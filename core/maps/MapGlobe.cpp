/*
 * Turns a map into a closed globe body: `globe` lays the source's values over a sphere as a grid
 * of points, moves each outward by its height, and hands the triangles to the kernel as a solid.
 * `globeGrid` picks the grid first; `globeValues` may then shrink it to the raster's size, so the
 * steps after it use the sizes in its result. A map that covers the world closes around and gets
 * two pole points, while a smaller one gets a cone down to the centre. A fitting wall thickness
 * hollows the body last.
 */
#include "core/maps/MapBodies.h"
#include "core/maps/MapBodiesInternal.h"
#include "core/maps/NoiseField.h"
#include "kernel/core/Basics.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/MeshSolid.h"
#include "kernel/modelling/Primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaCore::MapBodies {

using TolvaKernel::boundedInt;
using TolvaKernel::Plane;
using TolvaKernel::RoundingRule;
using TolvaKernel::Vec3;

namespace {

// In metres, so a globe radius in mm divided by it gives mm of relief per metre of real height.
constexpr double earthRadius = 6378137;
// A tiny radius or a coarse spacing still asks for 16 by 8 points; a small raster can go below
// that in `globeValues`.
constexpr int64_t leastColumns = 16;
constexpr int64_t leastRows = 8;
/// A partial globe's grid runs edge to edge, so it needs two points each way.
constexpr int leastPartialPoints = 2;
// A map up to 0.1° short of the full span still counts as the whole world, so a slightly rounded
// pixel size leaves no slit.
constexpr double wholeLongitudes = 359.9;
constexpr double wholeLatitudes = 179.9;

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

/// The values of the globe's source, row 0 the northernmost, and the part of the world they cover.
struct GlobeValues {
    std::vector<double> values;
    int nx = 0, ny = 0;
    // A picture without a geographic reference keeps these bounds and so counts as the whole
    // world.
    double lonMin = -180, lonMax = 180, latMin = -90, latMax = 90;
    bool realHeights = false;
    /// False for contour ground left before it settled.
    bool settled = true;
};

GlobeValues globeValues(const MapImport& map, const Attachments& attachments, int nx, int ny, double radius) {
    using Source = MapImport::Source;
    GlobeValues g{{}, nx, ny};
    if (const auto* c = std::get_if<Source::Contours>(&map.source.value)) {
        const ContourMap cm = contourMap(c->name, attachments);
        auto field = cm.field(nx, ny, cm.levels(map.contourInterval, map.contourLevels));
        g.settled = field.settled;
        g.values = std::move(field.heights);
    } else if (const auto* generated = std::get_if<Source::Generated>(&map.source.value)) {
        // The noise runs from the south pole up.
        const auto south = NoiseField::make(generated->noise).globe(nx, ny, radius);
        // Rows are taken from last to first, which puts the northernmost in row 0 as `GlobeValues`
        // requires.
        for (int i = ny - 1; i >= 0; --i)
            g.values.insert(g.values.end(), south.begin() + ptrdiff_t(i) * nx, south.begin() + ptrdiff_t(i + 1) * nx);
    } else {
        const auto shared = raster(std::get<Source::File>(map.source.value).name, attachments);
        const MapRaster& r = *shared;
        if (r.georef && r.georef->geographic) {
            const auto [origin, pixel] = std::pair{r.georef->origin, r.georef->pixel};
            // The origin serves as the north-west corner: 3600 columns of 0.1° from -180 end at
            // 180.
            g.lonMin = origin.x, g.lonMax = origin.x + r.width * pixel.x;
            g.latMin = origin.y - r.height * pixel.y, g.latMax = origin.y;
        }
        g.realHeights = r.isData;
        // No finer than the raster, since extra points would add no detail. The whole raster is
        // sampled; the step's crop is not applied here.
        g.nx = std::max(std::min(r.width, nx), leastPartialPoints);
        g.ny = std::max(std::min(r.height, ny), leastPartialPoints);
        g.values = sampleValues(r, map.values, 0, 0, r.width, r.height, g.nx, g.ny, map.noDataValue).values;
    }
    return g;
}

} // namespace

Vec3 direction(const Plane& plane, double longitude, double latitude) {
    const double lon = radians(longitude), lat = radians(latitude);
    return plane.normal * std::sin(lat) + plane.xDir * (std::cos(lat) * std::cos(lon)) +
           plane.yDir() * (std::cos(lat) * std::sin(lon));
}

// Averages how far the points of one grid row lie from the centre. `columns` is the divisor and
// must be above 0.
double meanDistance(int row, int columns, const std::vector<Vec3>& points, Vec3 centre) {
    double sum = 0;
    for (int k = 0; k < columns; ++k) sum += length(points[size_t(row) * size_t(columns) + size_t(k)] - centre);
    return sum / columns;
}

// Divides the equator by the spacing and takes half as many rows as columns, since a meridian is
// half as long: radius 50 at spacing 1 gives 314 by 157. A product over the limit shrinks both
// sides by the same factor, which keeps that ratio.
GridSize globeGrid(double radius, double spacing) {
    int64_t nx =
        boundedInt(radius * 2 * std::numbers::pi / spacing, leastColumns, largestGrid, RoundingRule::towardZero);
    int64_t ny = std::max(leastRows, nx / 2);
    GridSize g;
    if (nx * ny > largestGrid) {
        const double v = std::sqrt(double(nx * ny) / double(largestGrid));
        nx = int64_t(double(nx) / v), ny = int64_t(double(ny) / v);
        g.notes.push_back("The grid was reduced to " + std::to_string(nx) + " \u00d7 " + std::to_string(ny) +
                          " points.");
    }
    g.nx = int(nx), g.ny = int(ny);
    return g;
}

Built globe(const MapImport& map, const Attachments& attachments, const Plane& plane, double radius, double wall) {
    if (!(std::isfinite(radius) && radius > 0)) throw BuildFailure("The globe's radius must be more than 0.");
    auto [nx, ny, notes] = globeGrid(radius, map.spacing);
    GlobeValues g = globeValues(map, attachments, nx, ny, radius);
    if (!g.settled) notes.push_back(unsettledGround());
    adjust(g.values, map, g.nx, g.ny);
    const auto range = finiteRange(g.values);
    // Guards the division by `hi - lo` below; a map without one finite value ends here as well.
    if (!range || range->second - range->first <= sameValue) throw allValuesEqual();
    const auto [lo, hi] = *range;
    if (map.invert) invert(g.values, *range);
    // `s` is mm per unit of value: 10 mm over values 0 to 200 gives 0.05. With real heights,
    // radius 50 and factor 100 give about 0.00078 mm per metre, or 6.3 mm for 8000 m.
    double s = 0;
    if (const auto* r = std::get_if<MapImport::Height::Range>(&map.height.value))
        s = r->millimetres / (hi - lo);
    else if (g.realHeights)
        s = radius * std::get<MapImport::Height::Exaggeration>(map.height.value).factor / earthRadius;
    else
        throw BuildFailure("Exaggeration needs real heights. Use a height range.");
    const bool full = g.lonMax - g.lonMin >= wholeLongitudes && g.latMax - g.latMin >= wholeLatitudes;
    if (!full)
        notes.push_back("The map does not cover the whole globe (360\u00b0 \u00d7 180\u00b0). Only a part of the globe "
                        "is made.");

    const int cols = g.nx, rows = g.ny;
    const Vec3 centre = plane.point(map.position);
    std::vector<Vec3> vertices;
    vertices.reserve(size_t(cols) * size_t(rows) + 2);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            // On a whole globe the points sit at cell centres, so with 8 rows the first is at
            // 78.75° and no row collapses onto a pole. A partial grid runs from edge to edge,
            // hence the `- 1` in its divisors.
            const double lat = full ? 90 - (i + 0.5) * 180 / rows : g.latMax - (g.latMax - g.latMin) * i / (rows - 1);
            const double lon = full ? g.lonMin + (j + 0.5) * (g.lonMax - g.lonMin) / cols
                                    : g.lonMin + (g.lonMax - g.lonMin) * j / (cols - 1);
            const double v = g.values[size_t(i) * size_t(cols) + size_t(j)];
            vertices.push_back(centre + direction(plane, lon, lat) * (radius + (std::isfinite(v) ? s * (v - lo) : 0)));
        }
    std::vector<uint32_t> triangles;
    const auto triangle = [&](size_t a, size_t b, size_t c) {
        triangles.insert(triangles.end(), {uint32_t(a), uint32_t(b), uint32_t(c)});
    };
    for (int i = 0; i + 1 < rows; ++i)
        for (int j = 0; j < (full ? cols : cols - 1); ++j) {
            // On a whole globe the modulo joins the last column to the first; on a partial one the
            // loop stops a column earlier.
            const size_t a = size_t(i) * size_t(cols), b = a + size_t(cols), j0 = size_t(j),
                         j1 = size_t((j + 1) % cols);
            // Both triangles turn the same way, the first one from north-west to south-west to
            // north-east. The pole fans below must keep that sense, so the southern one swaps its
            // two row points.
            triangle(a + j0, b + j0, a + j1);
            triangle(a + j1, b + j0, b + j1);
        }
    if (full) {
        const size_t north = vertices.size(), south = north + 1, last = size_t(rows - 1) * size_t(cols);
        // Each pole takes the mean distance of its nearest row, so it neither spikes nor dips
        // against the surface around it.
        vertices.push_back(centre + plane.normal * meanDistance(0, cols, vertices, centre));
        vertices.push_back(centre - plane.normal * meanDistance(rows - 1, cols, vertices, centre));
        for (int k = 0; k < cols; ++k) {
            const size_t k0 = size_t(k), k1 = size_t((k + 1) % cols);
            triangle(north, k0, k1);
            triangle(south, last + k1, last + k0);
        }
    } else {
        const size_t apex = vertices.size();
        vertices.push_back(centre);
        const auto at = [&](int i, int j) { return size_t(i) * size_t(cols) + size_t(j); };
        std::vector<size_t> border;
        // Walks the edge as a closed loop with each corner listed a single time: 4 columns and 3
        // rows give 10 points.
        for (int j = 0; j < cols; ++j) border.push_back(at(0, j));
        for (int i = 1; i < rows; ++i) border.push_back(at(i, cols - 1));
        for (int j = cols - 2; j >= 0; --j) border.push_back(at(rows - 1, j));
        for (int i = rows - 2; i >= 1; --i) border.push_back(at(i, 0));
        // The cone turns the way the surface does along the border's first step.
        bool along = false;
        for (size_t t = 0; t < triangles.size() && !along; t += 3)
            for (size_t e = 0; e < 3; ++e)
                along = along || (triangles[t + e] == border[0] && triangles[t + (e + 1) % 3] == border[1]);
        for (size_t k = 0; k < border.size(); ++k) {
            const size_t p = border[k], q = border[(k + 1) % border.size()];
            // Two triangles that share an edge must run along it in opposite directions, or the
            // faces would not agree on which side is outside.
            if (along)
                triangle(apex, q, p);
            else
                triangle(apex, p, q);
        }
    }
    TolvaKernel::ShapeRef body = TolvaKernel::Kernel::solid(vertices, triangles);
    // The cavity is a plain sphere, so `wall` is the thickness under the lowest relief and higher
    // ground is thicker. A wall of 0, or one as large as the radius, leaves the body solid.
    if (wall > 0 && wall < radius) {
        const auto inner = TolvaKernel::Kernel::sphere(radius - wall, Plane{centre, plane.normal, plane.xDir});
        body = TolvaKernel::Kernel::boolean(*body, *inner, TolvaKernel::BooleanOp::cut);
    }
    return {body, notes};
}

} // namespace TolvaCore::MapBodies
