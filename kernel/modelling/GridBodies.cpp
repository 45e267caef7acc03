#include "kernel/modelling/GridBodies.h"

#include "kernel/core/Kernel.h"
#include "kernel/core/KernelError.h"
#include "kernel/geo/GeoOwned.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/MeshRepair.h"
#include "kernel/modelling/ModellingInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace TolvaKernel {

namespace {

/// Triangle budget of free-form tessellations.
constexpr std::int64_t tessellationBudget = 2'000'000;
/// The most points a grid from a caller may hold (2048²): its body stays within a few hundred MB.
constexpr std::int64_t maxGridPoints = std::int64_t(1) << 22;
/// Samples closer than this share of the grid's size (at least 1 mm) are welded.
constexpr double weldShare = 1e-9;
/// Share of a relief's extent that bounds the rounding of its samples and the slack of its frame's
/// axes from unit length and right angles.
constexpr double reliefRounding = 1e-9;
/// Ends of a closed surface meet within 5 · tolerance, never less than the smallest gap.
constexpr double closureFactor = 5;
constexpr double smallestClosureGap = 0.001;

const char* const fewPoints = "A surface needs at least 2 × 2 points.";
const char* const fewHeights = "A surface needs at least 2 × 2 heights.";
const char* const notClosed = "The surface does not close on itself, so it has no inside. Use a thickness instead.";

/// Refuses grids whose bodies would not fit in memory, before anything is allocated for them.
void requireGridSize(std::int64_t points) {
    if (points > maxGridPoints)
        throw inputError(
            ("The grid has too many points; at most " + std::to_string(maxGridPoints) + " can be used.").c_str());
}

bool allClosed(const Body& body) {
    const auto closed = Topology::make(body).componentClosed;
    return std::all_of(closed.begin(), closed.end(), [](bool c) { return c; });
}

/// Samples closer than this are welded.
double weldDistance(const std::vector<Vec3>& points) {
    const Box box = bounds(points);
    return std::max(length(box.max - box.min), 1.0) * weldShare;
}

/// True when no two samples of a relief can lie within the weld distance: samples stand apart by
/// at least the smaller spacing across a frame whose axes are unit and at right angles, and that
/// spacing outweighs the weld distance with the rounding of the samples to spare.
bool samplesApart(const std::vector<Vec3>& points, int nx, int ny, const Vec2& origin, const Vec2& spacing,
                  const Plane& frame, double highest) {
    const double slack = std::max({std::fabs(length(frame.normal) - 1), std::fabs(length(frame.xDir) - 1),
                                   std::fabs(dot(frame.normal, frame.xDir))});
    const double extent =
        length(frame.origin) + std::fabs(origin.x) + std::fabs(origin.y) + spacing.x * nx + spacing.y * ny + highest;
    return slack < reliefRounding &&
           std::min(spacing.x, spacing.y) > 2 * weldDistance(points) + reliefRounding * extent;
}

/// The grid tessellated into a one-face body whose face is not yet fitted; its samples are welded
/// unless the caller knows no two lie within the weld distance.
Body gridTriangles(const std::shared_ptr<const GridSurface>& grid, int s, bool weld) {
    const GridSurface& g = *grid;
    const std::int64_t cellsU = g.closedU() ? g.nu() : g.nu() - 1, cellsV = g.closedV() ? g.nv() : g.nv() - 1;
    const std::int64_t nU = s * cellsU + (g.closedU() ? 0 : 1), nV = s * cellsV + (g.closedV() ? 0 : 1);
    if (nU * nV > std::int64_t(UINT32_MAX))
        throw KernelError(KernelError::Kind::kernel, "The surface is too large to tessellate.");
    Body body;
    body.points.reserve(std::size_t(nU * nV));
    for (std::int64_t i = 0; i < nU; ++i)
        for (std::int64_t j = 0; j < nV; ++j)
            body.points.push_back(s == 1 ? g.point(int(i), int(j)) : g.evaluate(double(i) / s, double(j) / s).point);
    body.tris.reserve(std::size_t(6 * s * cellsU * s * cellsV));
    const auto vertex = [&](std::int64_t i, std::int64_t j) { return std::uint32_t(i * nV + j); };
    for (std::int64_t i = 0; i < s * cellsU; ++i)
        for (std::int64_t j = 0; j < s * cellsV; ++j) {
            const std::int64_t i1 = (i + 1) % nU, j1 = (j + 1) % nV;
            body.tris.insert(body.tris.end(), {vertex(i, j), vertex(i1, j), vertex(i1, j1), vertex(i, j),
                                               vertex(i1, j1), vertex(i, j1)});
        }
    body.faces = {Face{Surface::grid(grid), false, std::nullopt}};
    body.triFace.assign(body.tris.size() / 3, 0);
    if (weld) {
        weldPoints(body, weldDistance(body.points));
        body.triFace.assign(body.tris.size() / 3, 0);
    }
    return body;
}

/// One winding for a relief solid whose triangles from `firstWall` on are its walls and bottom.
/// Each side's outline runs against the relief's rim, and the bottom against the sides' lower
/// edges, so the walls wound along their outlines (`againstOutline` says which are not) meet the
/// relief one way. Where that leaves one closed body wound one way across every edge, it is the
/// winding orientTriangles reaches from the relief's first triangle, found without its walk over the
/// whole grid; otherwise orientTriangles winds the triangles as filled.
void windLikeRelief(Body& body, std::size_t firstWall, const std::vector<char>& againstOutline) {
    const std::vector<std::uint32_t> asFilled(body.tris.begin() + std::ptrdiff_t(3 * firstWall), body.tris.end());
    bool distinct = true;
    for (std::size_t w = 0; w < againstOutline.size(); ++w) {
        std::uint32_t* t = &body.tris[3 * (firstWall + w)];
        distinct = distinct && t[0] != t[1] && t[1] != t[2] && t[0] != t[2];
        if (againstOutline[w]) std::swap(t[1], t[2]);
    }
    const Topology topology = Topology::make(body);
    if (firstWall > 0 && distinct && topology.manifold && topology.components.size() == 1 &&
        topology.componentClosed[0]) {
        windOutward(body);
        return;
    }
    std::copy(asFilled.begin(), asFilled.end(), body.tris.begin() + std::ptrdiff_t(3 * firstWall));
    orientTriangles(body);
    if (!allClosed(body)) throw KernelError(KernelError::Kind::kernel, "The relief could not be closed into a solid.");
}

/// The open relief's one-face body, its face not yet fitted: samples through the heights, one
/// sample per cell.
Body reliefBody(const std::vector<double>& heights, int nx, int ny, const Vec2& origin, const Vec2& spacing,
                const Plane& frame) {
    if (nx < 2 || ny < 2 || std::int64_t(heights.size()) < std::int64_t(nx) * ny || !(spacing.x > 0) ||
        !(spacing.y > 0))
        throw inputError(fewHeights);
    requireGridSize(std::int64_t(nx) * ny);
    for (std::int64_t k = 0; k < std::int64_t(nx) * ny; ++k)
        if (!std::isfinite(heights[std::size_t(k)])) throw inputError("Every height must be a finite number.");
    const Vec3 yDir = cross(frame.normal, frame.xDir);
    std::vector<Vec3> points;
    points.reserve(std::size_t(nx) * std::size_t(ny));
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const double x = origin.x + spacing.x * i, y = origin.y + spacing.y * j;
            points.push_back(frame.origin + frame.xDir * x + yDir * y +
                             frame.normal * heights[std::size_t(i) + std::size_t(nx) * std::size_t(j)]);
        }
    if (!std::all_of(points.begin(), points.end(), [](const Vec3& p) { return isFinite(p); }))
        throw inputError("The surface has points that are not numbers");
    double highest = 0;
    for (std::int64_t k = 0; k < std::int64_t(nx) * ny; ++k)
        highest = std::max(highest, std::fabs(heights[std::size_t(k)]));
    const bool weld = !samplesApart(points, nx, ny, origin, spacing, frame, highest);
    return gridTriangles(GridSurface::make(std::move(points), nx, ny, false, false), 1, weld);
}

} // namespace

std::shared_ptr<const GridSurface> gridSurface(const std::vector<std::vector<Vec3>>& rows, bool closedU, bool closedV) {
    if (rows.size() < 2 || rows[0].size() < 2) throw inputError(fewPoints);
    for (const auto& row : rows)
        if (row.size() != rows[0].size()) throw inputError(fewPoints);
    requireGridSize(std::int64_t(rows.size()) * std::int64_t(rows[0].size()));
    std::vector<Vec3> points;
    points.reserve(rows.size() * rows[0].size());
    for (const auto& row : rows)
        for (const Vec3& p : row) {
            if (!isFinite(p)) throw inputError("The surface has points that are not numbers");
            points.push_back(p);
        }
    return GridSurface::make(std::move(points), int(rows.size()), int(rows[0].size()), closedU, closedV);
}

Body gridBody(const std::shared_ptr<const GridSurface>& grid, int s) {
    Body body = gridTriangles(grid, s, true);
    body.refitFaces();
    return body;
}

std::vector<std::array<int, 3>> fillSide(const std::vector<double>& polygon) {
    const std::size_t n = polygon.size() / 2;
    std::vector<double> xy(polygon.begin(), polygon.begin() + std::ptrdiff_t(2 * n));
    double area = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t l = (k + 1) % n;
        area += xy[2 * k] * xy[2 * l + 1] - xy[2 * l] * xy[2 * k + 1];
    }
    const bool reversed = area < 0;
    if (reversed)
        for (std::size_t k = 0; k < n / 2; ++k) {
            std::swap(xy[2 * k], xy[2 * (n - 1 - k)]);
            std::swap(xy[2 * k + 1], xy[2 * (n - 1 - k) + 1]);
        }
    const std::uint32_t offsets[2] = {0, std::uint32_t(n)};
    char err[256] = {};
    geo::TrianglesPtr triangles;
    std::uint32_t count = 0;
    if (geo_triangulate(xy.data(), offsets, 1, triangles.receive(), &count, err, -1) != 0)
        throw KernelError(KernelError::Kind::kernel, std::string("A side could not be filled: ") + err);
    std::vector<std::array<int, 3>> result;
    result.reserve(count);
    for (std::uint32_t t = 0; t < count; ++t) {
        std::array<int, 3> corners;
        for (int k = 0; k < 3; ++k) {
            const int c = int(triangles[3 * t + k]);
            corners[std::size_t(k)] = reversed ? int(n) - 1 - c : c;
        }
        result.push_back(corners);
    }
    return result;
}

Body heightSolidBody(const std::vector<double>& heights, int nx, int ny, const Vec2& origin, const Vec2& spacing,
                     const Plane& frame) {
    const std::size_t used =
        std::min<std::size_t>(heights.size(), std::size_t(std::max(nx, 0)) * std::size_t(std::max(ny, 0)));
    for (std::size_t k = 0; k < used; ++k)
        if (!(heights[k] > 0)) throw inputError("Every height must be above the base.");
    Body body = reliefBody(heights, nx, ny, origin, spacing, frame);
    const std::uint32_t m = std::uint32_t(body.points.size());
    const Vec3 yDir = cross(frame.normal, frame.xDir);
    const Vec2 corners[4] = {{0, 0}, {double(nx - 1), 0}, {double(nx - 1), double(ny - 1)}, {0, double(ny - 1)}};
    for (const Vec2& c : corners) {
        const Vec2 at{origin.x + spacing.x * c.x, origin.y + spacing.y * c.y};
        body.points.push_back(frame.origin + frame.xDir * at.x + yDir * at.y);
    }
    const std::uint32_t unx = std::uint32_t(nx), uny = std::uint32_t(ny);
    const std::size_t firstWall = body.triangleCount();
    std::vector<char> againstOutline; // per wall triangle: wound against its side's outline
    for (std::uint32_t k = 0; k < 4; ++k) {
        // The side's top samples from above base corner k to above corner k + 1.
        std::vector<std::uint32_t> chain;
        if (k == 0)
            for (std::uint32_t i = 0; i < unx; ++i) chain.push_back(uny * i);
        else if (k == 1)
            for (std::uint32_t j = 0; j < uny; ++j) chain.push_back((unx - 1) * uny + j);
        else if (k == 2)
            for (std::uint32_t i = unx; i-- > 0;) chain.push_back(uny * i + uny - 1);
        else
            for (std::uint32_t j = uny; j-- > 0;) chain.push_back(j);
        std::vector<std::uint32_t> polygon = {m + k, m + (k + 1) % 4};
        polygon.insert(polygon.end(), chain.rbegin(), chain.rend());
        const Vec3 start = body.points[m + k];
        const Vec3 xDir = normalize(body.points[m + (k + 1) % 4] - start);
        const Vec3 normal = normalize(cross(xDir, frame.normal));
        const Vec3 up = cross(normal, xDir);
        const std::uint32_t face = std::uint32_t(body.faces.size());
        body.faces.push_back(Face{Surface::plane(Plane{start, normal, xDir}), false, std::nullopt});
        std::vector<double> flat;
        flat.reserve(2 * polygon.size());
        for (const std::uint32_t v : polygon)
            flat.insert(flat.end(), {dot(body.points[v] - start, xDir), dot(body.points[v] - start, up)});
        const auto turn = [&](int a, int b, int c) {
            const double* p = flat.data();
            return (p[2 * b] - p[2 * a]) * (p[2 * c + 1] - p[2 * a + 1]) -
                   (p[2 * c] - p[2 * a]) * (p[2 * b + 1] - p[2 * a + 1]);
        };
        double outline = 0;
        for (std::size_t v = 0; v < polygon.size(); ++v) outline += turn(0, int(v), int((v + 1) % polygon.size()));
        for (const auto& t : fillSide(flat)) {
            for (const int c : t) body.tris.push_back(polygon[std::size_t(c)]);
            body.triFace.push_back(face);
            againstOutline.push_back(turn(t[0], t[1], t[2]) * outline < 0);
        }
    }
    const std::uint32_t bottom = std::uint32_t(body.faces.size());
    body.faces.push_back(Face{Surface::plane(Plane{frame.origin, normalize(-frame.normal), normalize(frame.xDir)}),
                              false, std::nullopt});
    body.tris.insert(body.tris.end(), {m, m + 2, m + 1, m, m + 3, m + 2});
    body.triFace.insert(body.triFace.end(), {bottom, bottom});
    windLikeRelief(body, firstWall, againstOutline);
    body.refitFaces();
    return body;
}

Body closedSurfaceBody(const std::vector<std::vector<Vec3>>& rows, double tolerance, double chord) {
    if (rows.size() < 4 || rows[0].size() < 4) throw inputError("A closed surface needs at least 4 × 4 points.");
    if (!std::isfinite(tolerance)) throw inputError("The tolerance must be a finite number.");
    const double gap = std::max(closureFactor * tolerance, smallestClosureGap);
    const std::vector<Vec3>&first = rows.front(), &last = rows.back();
    bool closes = true;
    for (std::size_t k = 0; k < std::min(first.size(), last.size()); ++k)
        closes = closes && distance(first[k], last[k]) < gap;
    const std::size_t width = first.size();
    for (const auto& row : rows) {
        if (row.size() < width) throw inputError(fewPoints);
        closes = closes && distance(row[0], row[width - 1]) < gap;
    }
    if (!closes) throw inputError(notClosed);
    std::vector<std::vector<Vec3>> kept(rows.begin(), rows.end() - 1);
    for (auto& row : kept) row.pop_back();
    const auto grid = gridSurface(kept, true, true);
    Body body = gridBody(grid, grid->subdivision(tessellationBudget, chord));
    orientTriangles(body);
    if (body.tris.empty() || !allClosed(body)) throw inputError(notClosed);
    body.refitFaces();
    return body;
}

namespace Kernel {

ShapeRef surface(const std::vector<std::vector<Vec3>>& rows, double) {
    const auto grid = gridSurface(rows, false, false);
    return Shape::make(gridBody(grid, grid->subdivision(tessellationBudget, tolerance().chord)));
}

ShapeRef heightSurface(const std::vector<double>& heights, int nx, int ny, const Vec2& origin, const Vec2& spacing,
                       const Plane& frame, double) {
    Body body = reliefBody(heights, nx, ny, origin, spacing, frame);
    body.refitFaces();
    return Shape::make(std::move(body));
}

ShapeRef heightSolid(const std::vector<double>& heights, int nx, int ny, const Vec2& origin, const Vec2& spacing,
                     const Plane& frame, double) {
    return Shape::make(heightSolidBody(heights, nx, ny, origin, spacing, frame));
}

ShapeRef closedSurfaceSolid(const std::vector<std::vector<Vec3>>& rows, double tolerance) {
    return Shape::make(closedSurfaceBody(rows, tolerance, Kernel::tolerance().chord));
}

} // namespace Kernel

} // namespace TolvaKernel
