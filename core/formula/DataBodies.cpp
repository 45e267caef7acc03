/*
 * Turns a table of numbers into a solid in one of three shapes: bars, a surface or round columns.
 * Decoding and building are separate steps: `table` decodes the text and keeps the result, while
 * `build` and `estimate` take a decoded table. The three shapes scale their values through
 * `scaledHeights`, then go their own ways to the kernel. Bars and surfaces put the first table row
 * at the largest y, so the model seen from above reads like the table. A table that cannot be
 * built ends in a `BuildFailure` from `build`, whereas `estimate` just returns numbers.
 */
#include "core/formula/DataBodies.h"

#include "core/exchange/Utf8Internal.h"
#include "core/formula/BarMesh.h"
#include "core/foundation/DecodedFileCache.h"
#include "core/model/BuildFailure.h"
#include "core/surface/HeightField.h"
#include "core/surface/SurfaceBodies.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/MeshSolid.h"
#include "kernel/modelling/Primitives.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TolvaCore::DataBodies {

using namespace TolvaKernel;

namespace {

using Heights = std::vector<std::vector<std::optional<double>>>;

// Keeps the division in `scaledHeights` finite when all values are 0: the span is then 1e-12 and
// the heights are 0.
constexpr double smallestSpan = 1e-12;
constexpr double smallestPitch = 0.1;
constexpr double largestGapShare = 0.9;
constexpr double emptyTop = 1e-9;
constexpr double lowestBar = 1e-6;
constexpr double lowestSurfaceBase = 0.01;
constexpr double plateMargin = 3;
constexpr std::int64_t soupCells = 2500;
// Compared with the length of index lists, three to a triangle, so 60003 stands for 20 001
// triangles.
constexpr size_t soupIndices = 60003;

// Tables kept for their files: a few at a time, as a window shows one table and a project holds
// a few; each at most a million cells of 16 bytes besides its file.
constexpr size_t keptTables = 4;
constexpr size_t keptBytes = size_t(1) << 30;

// Counts capacity rather than size, so that memory the vectors hold in reserve weighs against
// `keptBytes` too.
size_t footprint(const DataTable& table) {
    using Row = std::vector<std::optional<double>>;
    size_t bytes = table.rows.capacity() * sizeof(Row);
    for (const Row& row : table.rows) bytes += row.capacity() * sizeof(std::optional<double>);
    return bytes;
}

std::int64_t cellCount(const DataTable& table) {
    // Both counts are bounded by the text's length, so the product fits in 64 bits.
    return std::int64_t(table.rowCount()) * std::int64_t(table.columnCount());
}

// Scales present cells so that the lowest value (or 0, whichever is lower) lands at 0 and the
// largest at `height`; absent cells follow `missing`.
Heights scaledHeights(const DataBody& body, const std::vector<std::vector<std::optional<double>>>& rows,
                      size_t columns) {
    // On the log scale 0 stays 0 and 99 becomes 2; negative values are raised to 0 first, as the
    // logarithm has no value from -1 down.
    const auto transform = [&](double v) { return body.logScale ? std::log10(std::max(v, 0.0) + 1) : v; };
    std::optional<double> lo, hi;
    for (const auto& row : rows)
        for (const auto& cell : row)
            if (cell) {
                const double v = transform(*cell);
                lo = lo ? std::min(*lo, v) : v;
                hi = hi ? std::max(*hi, v) : v;
            }
    // Only the lower end is pulled to 0: at height 20, values 5 and 10 become 10 and 20, while -5
    // and 5 become 0 and 20. A table without any value spans 0 to 1.
    const double top = hi.value_or(1), bottom = std::min(lo.value_or(0), 0.0);
    const double span = std::max(top - bottom, smallestSpan);
    // A missing cell taken as zero stands where a 0 would on this scale, which is not the bottom
    // when values are negative: from -5 to 5 at height 20 it is 10 high.
    const std::optional<double> absent = body.missing == DataBody::Missing::zero
                                             ? std::optional<double>((0 - bottom) / span * body.height)
                                             : std::nullopt;
    // Filling with the absent height first also covers rows shorter than `columns`.
    Heights out(rows.size(), std::vector<std::optional<double>>(columns, absent));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c]) out[r][c] = body.height * (transform(*rows[r][c]) - bottom) / span;
    return out;
}

// Strip boundaries along x and y, and one height per patch between them, row by row from the
// smallest y, in the layout `barMesh` reads.
struct BarGrid {
    std::vector<double> xs, ys, values;
};

// Strips along one axis: with a gap each cell is half a gap, the bar and half a gap.
std::vector<double> breakpoints(size_t cells, double pitch, double gap, std::vector<long>& owner) {
    std::vector<double> at{0};
    for (size_t c = 0; c < cells; ++c) {
        // Pitch 10 and gap 2 put two cells at 0, 1, 9, 10, 11, 19, 20 with owners -1, 0, -1, -1,
        // 1, -1. There is one owner per strip, thus one fewer than boundaries, and -1 marks a
        // strip of gap.
        if (gap > 0) {
            at.push_back(at.back() + gap / 2);
            owner.push_back(-1);
            at.push_back(at.back() + pitch - gap);
            owner.push_back(long(c));
            at.push_back(at.back() + gap / 2);
            owner.push_back(-1);
        } else {
            at.push_back(at.back() + pitch);
            owner.push_back(long(c));
        }
    }
    return at;
}

BarGrid barGrid(const DataBody& body, const Heights& heights, size_t columns) {
    const double pitch = std::max(body.cell, smallestPitch);
    // The cap leaves a tenth of the pitch to the bar: pitch 10 with gap 12 gives a gap of 9 and
    // bars 1 wide.
    const double gap = body.gap > 0 ? std::min(largestGapShare * pitch, body.gap) : 0;
    const double b = std::max(body.base, 0.0);
    const size_t rowCount = heights.size();
    std::vector<long> column, row;
    BarGrid g;
    g.xs = breakpoints(columns, pitch, gap, column);
    g.ys = breakpoints(rowCount, pitch, gap, row);
    g.values.reserve(column.size() * row.size());
    for (const long r : row)
        for (const long c : column) {
            double v = b;
            if (r >= 0 && c >= 0) {
                // Grid rows ascend in y while table rows descend, so the last table row is the
                // first grid row.
                const auto& h = heights[rowCount - 1 - size_t(r)][size_t(c)];
                // With gaps, a bar no higher than `lowestBar` is dropped to the base, which avoids
                // a sliver step around it.
                v = gap > 0 ? (h && *h > lowestBar ? b + *h : b) : b + h.value_or(0);
            }
            // `barMesh` takes every height above 0 as solid, so a negligible one must become
            // exactly 0 to leave the patch empty.
            g.values.push_back(v <= emptyTop ? 0 : v);
        }
    return g;
}

// The body's position shifts x and y within the plane; z runs along its normal.
Vec3 placed(const Plane& plane, const Vec2& position, double x, double y, double z) {
    return plane.point(position + Vec2{x, y}) + plane.normal * z;
}

ShapeRef oneOrCompound(std::vector<ShapeRef> solids) {
    return solids.size() == 1 ? solids.front() : Kernel::compound(solids);
}

// Touching blocks as one triangle soup: tops, bottoms and the walls above lower neighbours.
ShapeRef blockSoup(const DataBody& body, const Heights& heights, size_t columns, const Plane& plane) {
    const double p = std::max(body.cell, smallestPitch), b = std::max(body.base, 0.0);
    const long rows = long(heights.size()), cols = long(columns);
    const auto top = [&](long t, long i) { return b + heights[size_t(t)][size_t(i)].value_or(0); };
    // Outside the table the height is 0, so the blocks at the rim get walls down to the plane.
    const auto neighbour = [&](long t, long i) {
        if (t < 0 || i < 0 || t >= rows || i >= cols) return 0.0;
        return top(t, i);
    };
    std::vector<float> soup;
    // Splits the quad along a-c into two triangles that keep the order of its corners, which
    // decides the side it faces.
    const auto quad = [&](const Vec3& a, const Vec3& bb, const Vec3& c, const Vec3& d) {
        for (const Vec3* v : {&a, &bb, &c, &a, &c, &d})
            soup.insert(soup.end(), {float(v->x), float(v->y), float(v->z)});
    };
    bool anyAbove = false;
    for (long t = 0; t < rows; ++t)
        for (long i = 0; i < cols; ++i) {
            const double h = top(t, i);
            const auto& cell = heights[size_t(t)][size_t(i)];
            anyAbove = anyAbove || (cell && *cell > 0);
            if (h <= emptyTop) continue;
            // Neighbouring blocks compute their common boundary from the same product, so their
            // corners coincide exactly.
            const double x0 = p * double(i), x1 = p * double(i + 1);
            const double y0 = p * double(rows - t - 1), y1 = p * double(rows - t);
            const auto at = [&](double x, double y, double z) { return placed(plane, body.position, x, y, z); };
            quad(at(x0, y0, h), at(x1, y0, h), at(x1, y1, h), at(x0, y1, h));
            // The corners run the other way round than on top, so that the bottom faces down.
            quad(at(x0, y0, 0), at(x0, y1, 0), at(x1, y1, 0), at(x1, y0, 0));
            // Walls wound outward: −y, +x, +y, −x; the table row before lies at larger y.
            if (const double n = neighbour(t + 1, i); n < h)
                quad(at(x0, y0, n), at(x1, y0, n), at(x1, y0, h), at(x0, y0, h));
            // Only the higher of two blocks makes the wall, from the neighbour's top to its own:
            // heights 8 and 5 give one wall from 5 to 8, equal heights none.
            if (const double n = neighbour(t, i + 1); n < h)
                quad(at(x1, y0, n), at(x1, y1, n), at(x1, y1, h), at(x1, y0, h));
            if (const double n = neighbour(t - 1, i); n < h)
                quad(at(x1, y1, n), at(x0, y1, n), at(x0, y1, h), at(x1, y1, h));
            if (const double n = neighbour(t, i - 1); n < h)
                quad(at(x0, y1, n), at(x0, y0, n), at(x0, y0, h), at(x0, y1, h));
        }
    // With a base, a table of zeros still gives a flat plate; without one nothing would be left to
    // build.
    if (b <= 0 && !anyAbove) throw BuildFailure("Every value is 0 or missing.");
    return Kernel::solid(soup);
}

// The cell limit is checked before the heights are allocated. After that, small tables without
// gaps go through `blockSoup` and the others through `barMesh`.
ShapeRef bars(const DataBody& body, const DataTable& table, const Plane& plane) {
    const std::int64_t cells = cellCount(table);
    if (cells > maxCells)
        throw BuildFailure("That is " + std::to_string(cells) +
                           " cells; 250 000 at most. Use Surface, or a smaller table.");
    const size_t columns = table.columnCount();
    const Heights heights = scaledHeights(body, table.rows, columns);
    if (body.gap <= 0 && cells <= soupCells) return blockSoup(body, heights, columns, plane);
    const BarGrid grid = barGrid(body, heights, columns);
    if (std::none_of(grid.values.begin(), grid.values.end(), [](double v) { return v > 0; }))
        throw BuildFailure("Every value is 0 or missing.");
    Bars built = barMesh(grid.xs, grid.ys, grid.values);
    IsoSurface::Mesh& mesh = built.mesh;
    // Placed only after meshing, as `barMesh` needs ascending axis coordinates. Vertex and
    // triangle order stay the same, so `faceOfTriangle` still fits.
    for (Vec3& v : mesh.vertices) v = placed(plane, body.position, v.x, v.y, v.z);
    // On a base the bars are one piece whose faces are known as it is built.
    if (body.base > 0 && mesh.triangles.size() >= soupIndices)
        return Kernel::solid(std::move(mesh.vertices), std::move(mesh.triangles), built.faceOfTriangle);
    // Without a base the bars may stand apart, so each piece becomes a solid of its own.
    std::vector<IsoSurface::Mesh> pieces;
    if (body.base > 0)
        pieces.push_back(std::move(mesh));
    else
        for (auto& piece : IsoSurface::compacted(mesh)) pieces.push_back(std::move(piece.mesh));
    std::vector<ShapeRef> solids;
    for (const auto& piece : pieces) {
        if (piece.triangles.size() >= soupIndices) {
            solids.push_back(Kernel::solid(piece.vertices, piece.triangles));
            continue;
        }
        // Smaller pieces are passed as loose triangles, each index written out as its vertex's
        // three coordinates.
        std::vector<float> soup;
        soup.reserve(piece.triangles.size() * 3);
        for (const uint32_t k : piece.triangles)
            soup.insert(soup.end(),
                        {float(piece.vertices[k].x), float(piece.vertices[k].y), float(piece.vertices[k].z)});
        solids.push_back(Kernel::solid(soup));
    }
    return oneOrCompound(std::move(solids));
}

ShapeRef surface(const DataBody& body, const DataTable& table, const Plane& plane) {
    const std::int64_t cells = cellCount(table);
    if (table.rowCount() < 2 || table.columnCount() < 2)
        throw BuildFailure("A surface needs at least 2 rows and 2 columns.");
    if (cells > maxSurfaceCells)
        throw BuildFailure("That is " + std::to_string(cells) +
                           " cells; 1 000 000 at most for a surface. Use a smaller table.");
    const size_t columns = table.columnCount();
    const Heights heights = scaledHeights(body, table.rows, columns);
    // One sample per cell of the table, so n columns span n - 1 spacings.
    HeightField field{int(columns), int(table.rowCount()), {body.cell, body.cell}, {}};
    field.z.reserve(size_t(cells));
    // The rows are turned round as in `barGrid`. Missing cells enter as NaN and are filled before
    // the body is made; those taken as zero already have a height.
    for (size_t j = 0; j < table.rowCount(); ++j)
        for (size_t i = 0; i < columns; ++i)
            field.z.push_back(heights[table.rowCount() - 1 - j][i].value_or(std::numeric_limits<double>::quiet_NaN()));
    field.fillGaps();
    // The position is the corner of the first sample, but the builder takes the centre: 11 columns
    // at spacing 2 span 20, so the centre lies 10 further along x.
    const Vec2 centre = body.position + Vec2{field.spacing.x * (field.nx - 1), field.spacing.y * (field.ny - 1)} / 2;
    return SurfaceBodies::body(field, SurfaceBodyMode{SurfaceBodyMode::Solid{std::max(body.base, lowestSurfaceBase)}},
                               plane, centre, SurfaceBodies::builderTolerance);
}

ShapeRef columns(const DataBody& body, const DataTable& table, const Plane& plane) {
    std::vector<Vec3> points;
    // Rows with fewer than three numbers, or with a gap among the first three, are skipped, such
    // as a heading.
    for (const auto& row : table.rows)
        if (row.size() >= 3 && row[0] && row[1] && row[2]) points.push_back({*row[0], *row[1], *row[2]});
    if (points.empty()) throw BuildFailure("Columns need rows of three numbers: x, y, value.");
    std::vector<std::vector<std::optional<double>>> values;
    for (const Vec3& p : points) values.push_back({p.z});
    // The values are scaled as a table of one column, so x and y have no influence on the heights.
    const Heights heights = scaledHeights(body, values, 1);
    const double radius = std::max(body.diameter / 2, smallestPitch);
    std::vector<ShapeRef> cylinders;
    for (size_t k = 0; k < points.size(); ++k) {
        const double h = heights[k][0].value_or(0);
        if (!(h > lowestBar)) continue;
        const Vec3 origin = plane.point(body.position + Vec2{points[k].x, points[k].y} * body.cell);
        // The cylinder starts on the plane and passes through the base, so it overlaps the plate
        // instead of only touching it.
        cylinders.push_back(Kernel::cylinder(radius, h + body.base, Plane::make(origin, plane.normal, plane.xDir)));
    }
    if (cylinders.empty()) throw BuildFailure("Every value is 0 or missing.");
    ShapeRef result = Kernel::fuseAll(cylinders);
    if (body.base > 0) {
        // The plate spans all points, including those whose column was too low to be made.
        // Starting from inverted infinities lets the first point set both corners.
        Vec2 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}, hi = -1 * lo;
        for (const Vec3& p : points) {
            const Vec2 s = Vec2{p.x, p.y} * body.cell;
            lo = {std::min(lo.x, s.x), std::min(lo.y, s.y)};
            hi = {std::max(hi.x, s.x), std::max(hi.y, s.y)};
        }
        // The radius keeps the outermost columns whole on the plate: with diameter 8 the margin is
        // 4 + 3 = 7 on each side.
        const double margin = radius + plateMargin;
        const Vec2 corner = body.position + lo - Vec2{margin, margin};
        const Vec2 size = hi - lo + Vec2{2 * margin, 2 * margin};
        const ShapeRef plate =
            Kernel::box({size.x, size.y, body.base}, Plane::make(plane.point(corner), plane.normal, plane.xDir));
        result = Kernel::boolean(*result, *plate, BooleanOp::fuse);
    }
    return result;
}

} // namespace

std::shared_ptr<const DataTable> table(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    // Static, so all callers share the kept tables.
    static DecodedFileCache<DataTable> tables(keptTables, keptBytes, footprint);
    return tables.value(file, bytes, [&] {
        // Reading allows the larger of the two limits because the table is kept without regard to
        // the body's kind; `bars` and `surface` then check their own.
        return DataTable::read(Utf8::repaired({reinterpret_cast<const char*>(bytes.data()), bytes.size()}),
                               size_t(std::max(maxCells, maxSurfaceCells)));
    });
}

ShapeRef build(const DataBody& body, const DataTable& table, const Plane& plane) {
    switch (body.kind) {
    case DataBody::Kind::bars: return bars(body, table, plane);
    case DataBody::Kind::surface: return surface(body, table, plane);
    case DataBody::Kind::columns: return columns(body, table, plane);
    }
    // Reached only if `kind` holds a value outside the enumeration.
    return nullptr;
}

// Makes no solid. Surfaces and columns are estimated from the table's size alone, but bars need
// the real grid, as merged runs depend on the values.
Estimate estimate(const DataBody& body, const DataTable& table) {
    const std::int64_t cells = cellCount(table);
    switch (body.kind) {
    case DataBody::Kind::surface: {
        // Two triangles a cell on top, one a sample along each wall, two at the bottom.
        const std::int64_t nx = std::int64_t(table.columnCount()), ny = std::int64_t(table.rowCount());
        // A table of 3 by 3 gives 8 + 12 + 2 = 22; one too small for a surface gives 0.
        const std::int64_t faces = nx < 2 || ny < 2 ? 0 : 2 * (nx - 1) * (ny - 1) + 2 * (nx + ny) + 2;
        return {faces, double(cells) * 8e-6 + 0.2};
    }
    // Three faces a cylinder: its side and two ends.
    case DataBody::Kind::columns: return {std::int64_t(table.rowCount()) * 3, double(table.rowCount()) * 0.004 + 0.1};
    case DataBody::Kind::bars: break;
    }
    if (cells > maxCells) return {0, 0};
    const size_t columns = table.columnCount();
    const BarGrid g = barGrid(body, scaledHeights(body, table.rows, columns), columns);
    const long nx = long(g.xs.size()) - 1, ny = long(g.ys.size()) - 1;
    const auto v = [&](long i, long j) {
        return i < 0 || j < 0 || i >= nx || j >= ny ? 0.0 : g.values[size_t(j * nx + i)];
    };
    // Going one step past the last row and column also counts the walls on the far rim. A single
    // bar without gap has one run and four walls, so `faces` is 4 + 16 = 20.
    std::int64_t runs = 0, walls = 0;
    for (long j = 0; j <= ny; ++j)
        for (long i = 0; i <= nx; ++i) {
            if (i < nx && j < ny && v(i, j) > 0 && (i == 0 || v(i - 1, j) != v(i, j))) ++runs;
            if (j < ny && v(i - 1, j) != v(i, j)) ++walls;
            if (i < nx && v(i, j - 1) != v(i, j)) ++walls;
        }
    const double faces = 4.0 * double(runs) + 4.0 * double(walls);
    return {std::int64_t(faces * 0.17), faces * 3e-6 + 0.1};
}

} // namespace TolvaCore::DataBodies
