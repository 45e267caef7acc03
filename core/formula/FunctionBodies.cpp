/*
 * Samples typed formulas over their ranges and turns the samples into kernel shapes standing on a
 * plane. The entry point checks the record, parses the formulas and hands them to one of three
 * routes: a height field, a grid of points, or a sampled volume traced to a mesh. The routes rely
 * on those checks for increasing, finite ranges and for the number of formulas. Each route samples
 * in formula units, repairs or replaces values that are not finite, and then scales the result to
 * the requested width. Variable values are passed by position, so the order of names at parsing
 * and of numbers at evaluation must agree.
 */
#include "core/formula/FunctionBodies.h"

#include "core/formula/IsoSurface.h"
#include "core/model/BuildFailure.h"
#include "core/surface/SurfaceBodies.h"
#include "kernel/core/Basics.h"
#include "kernel/core/Kernel.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/GridBodies.h"
#include "kernel/modelling/MeshSolid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TolvaCore::FunctionBodies {

using namespace TolvaKernel;

namespace {

// Caps parametric grids below maxResolution; both directions use the same count, so the limit
// means 160 × 160 points.
constexpr int maxParametricResolution = 160;
// Spans and extents at or below this are nothing to scale.
constexpr double flatSpan = 1e-12;
// Parametric grids hand the kernel a tolerance relative to the body's size, never below a floor.
constexpr double relativeTolerance = 0.0002;
constexpr double smallestTolerance = 0.005;
// An implicit wall must span this many cells to be traced.
constexpr double wallCells = 1.5;
// Floor for the gradient length that shell divides by, so a locally constant field does not divide
// by zero.
constexpr double smallestGradient = 1e-9;
// Keeps a shell closed where it meets the sampled box.
constexpr double closedBoxValue = 1e-9;
// A sample of exactly 0 would put a vertex on a grid point.
constexpr double nudgedZero = 1e-12;
// Pieces smaller than this share of the largest are crumbs of the sampling.
constexpr double crumbShare = 0.001;
// Four triangles: the fewest that close a piece.
constexpr size_t fewestIndices = 12;

// Linear in `steps` − 1 intervals, both ends included.
double sample(const Vec2& range, int k, int steps) {
    // Needs at least 2 steps, which the callers' lower clamp of minResolution guarantees. For a
    // range of -2 to 2 and 9 steps, k = 4 gives 0 and k = 8 gives 2.
    return range.x + (range.y - range.x) * double(k) / double(steps - 1);
}

// Kind variables first, then the parameter values; callers overwrite the first entries.
std::vector<double> valueList(size_t variables, std::span<const double> parameters) {
    // The order must match the name list put together in build, since a parsed variable is only an
    // index into these values.
    std::vector<double> values(variables, 0);
    values.insert(values.end(), parameters.begin(), parameters.end());
    return values;
}

// Moves within the plane by position plus offset, then along the normal by lift. All lengths are
// already in body units.
Vec3 placed(const Plane& plane, const Vec2& position, const Vec2& offset, double lift) {
    return plane.point(position + offset) + plane.normal * lift;
}

// Builds the relief from the height field, then optionally cuts it to the outline of the face.
ShapeRef graph(const FunctionBody& body, const Formula& formula, std::span<const double> parameters, const Plane& plane,
               const ShapeRef& face) {
    // The negated comparison also rejects NaN, here and in the similar checks below.
    if (!(body.height > 0)) throw BuildFailure("The height must be more than 0.");
    if (body.body.is<SurfaceBodyMode::Inside>())
        throw BuildFailure("A graph z = f(x, y) has no inside. Use Solid on base or Thickness.");
    const HeightField heights = field(body, formula, parameters);
    ShapeRef shape = SurfaceBodies::body(heights, body.body, plane, body.position, SurfaceBodies::builderTolerance);
    if (!body.clipToFace || !face) return shape;
    const Shape::Bounds bounds = shape->bounds();
    // The diagonal of the bounds plus 1 is longer than the body in every direction. The face is
    // moved down by this much and extruded by twice as much, so the prism passes through the whole
    // body: a diagonal of 130 gives a prism from -131 to 131.
    const double reach = length(bounds.max - bounds.min) + 1;
    const ShapeRef prism =
        Kernel::extrude(*Kernel::translate(*face, plane.normal * -reach), plane.normal, 2 * reach, false);
    ShapeRef clipped = Kernel::boolean(*shape, *prism, BooleanOp::common);
    // An open surface holds no solid even when the overlap is good, so the solid count decides
    // only for the other modes.
    if (clipped->solidCount() > 0 || body.body.is<SurfaceBodyMode::Surface>()) return clipped;
    throw BuildFailure("The outline does not overlap the body.");
}

// Fills each point without a value from its first finite neighbour: above, below, left, right.
void repair(std::vector<std::vector<Vec3>>& rows) {
    // Works in place and in row order, so a point filled earlier can serve as the neighbour of a
    // later one. A run of gaps in the first row is thus filled from the left, one point after
    // another. A point with no finite neighbour at its turn ends the build.
    const long n = long(rows.size()), m = n > 0 ? long(rows[0].size()) : 0;
    for (long l = 0; l < n; ++l)
        for (long k = 0; k < m; ++k) {
            Vec3& p = rows[size_t(l)][size_t(k)];
            if (isFinite(p)) continue;
            const long around[4][2] = {{l - 1, k}, {l + 1, k}, {l, k - 1}, {l, k + 1}};
            bool found = false;
            for (const auto& [a, b] : around) {
                if (a < 0 || b < 0 || a >= n || b >= m || !isFinite(rows[size_t(a)][size_t(b)])) continue;
                p = rows[size_t(a)][size_t(b)];
                found = true;
                break;
            }
            if (!found) throw BuildFailure("The formulas have no value over much of these ranges.");
        }
}

// Both directions of the grid end where they start.
bool closes(const std::vector<std::vector<Vec3>>& rows, double tolerance) {
    // Compares first and last rows point by point, then the two ends of each row. A torus passes
    // both tests; a tube, closed in one direction only, fails. The rows must not be empty, and the
    // tolerance is in the units of the placed points.
    for (size_t k = 0; k < rows.front().size(); ++k)
        if (!(length(rows.front()[k] - rows.back()[k]) < tolerance)) return false;
    for (const auto& row : rows)
        if (!(length(row.front() - row.back()) < tolerance)) return false;
    return true;
}

// A field of distances to F = 0 less half the wall: negative inside a wall centred on the surface.
std::vector<double> shell(const std::vector<double>& f, const std::array<int, 3>& counts, double cell, double half) {
    // Gradients are read from the untouched f while results go to the copy, so rewritten
    // neighbours do not disturb later points. The outermost layer has no neighbours on one side
    // and keeps its value.
    std::vector<double> out = f;
    const long nx = counts[0], ny = counts[1], nz = counts[2];
    const auto at = [&](long i, long j, long k) { return f[size_t(i + nx * (j + ny * k))]; };
    for (long k = 1; k + 1 < nz; ++k)
        for (long j = 1; j + 1 < ny; ++j)
            for (long i = 1; i + 1 < nx; ++i) {
                const Vec3 gradient{at(i + 1, j, k) - at(i - 1, j, k), at(i, j + 1, k) - at(i, j - 1, k),
                                    at(i, j, k + 1) - at(i, j, k - 1)};
                // Central differences span two cells, hence the division. Value over slope is a
                // first-order distance: for x² + y² + z² - 1 at radius 1.1, 0.21 / 2.2 gives about
                // 0.095, and with half = 0.1 the point lies just inside the wall.
                const double g = std::max(length(gradient / (2 * cell)), smallestGradient);
                double v = std::fabs(at(i, j, k)) / g - half;
                // The first and last layers inside the padding; i + 2 == nx is the last index this
                // loop reaches.
                const bool rim = i == 1 || j == 1 || k == 1 || i + 2 == nx || j + 2 == ny || k + 2 == nz;
                if (rim) v = std::max(v, closedBoxValue);
                out[size_t(i + nx * (j + ny * k))] = v;
            }
    return out;
}

} // namespace

// Needs increasing ranges, which build has checked. Gaps are filled before any lowest or highest
// value is taken, and the log scale comes before the final scaling, so the result spans 0 to
// height in either case.
HeightField field(const FunctionBody& body, const Formula& formula, std::span<const double> parameters) {
    const Vec2 xr = body.ranges[0], yr = body.ranges[1];
    const double a = (yr.y - yr.x) / (xr.y - xr.x);
    const int n = std::clamp(body.resolution, minResolution, maxResolution);
    const auto fewer = [&](double x) {
        return int(boundedInt(x, minResolution, n, RoundingRule::toNearestOrAwayFromZero));
    };
    // The longer side gets n samples and the shorter one a proportional share, but not fewer than
    // minResolution. Ranges of 10 by 5 with n = 100 give 100 by 50 samples, so the spacing stays
    // nearly the same in both directions.
    const int nx = a <= 1 ? n : fewer(n / a), ny = a <= 1 ? fewer(a * n) : n;
    HeightField out{nx, ny, {body.width / (nx - 1), a * body.width / (ny - 1)}, {}};
    out.z.reserve(size_t(nx) * size_t(ny));
    std::vector<double> values = valueList(3, parameters);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            values[0] = sample(xr, i, nx);
            values[1] = sample(yr, j, ny);
            // The third variable is derived from the first two: the distance from the origin.
            values[2] = std::hypot(values[0], values[1]);
            out.z.push_back(formula.evaluate(values));
        }
    out.fillGaps();
    if (body.logScale) {
        const double lowest = out.range().first;
        // Shifting by the lowest value keeps the logarithm's argument at 1 or more. Heights 0, 9
        // and 99 become 0, 2.303 and 4.605, which a height of 10 then turns into 0, 5 and 10.
        for (double& z : out.z) z = std::log(std::max(z - lowest, 0.0) + 1);
    }
    const auto [lo, hi] = out.range();
    // Tested after the log scale because the next line divides by this very difference.
    if (!(hi - lo > flatSpan)) throw BuildFailure("The function is flat over these ranges, so there is no relief.");
    for (double& z : out.z) z = body.height * (z - lo) / (hi - lo);
    return out;
}

// Expects three parsed formulas, for x, y and z. Rows follow the first range and the points within
// a row follow the second.
ShapeRef parametric(const FunctionBody& body, const std::vector<Formula>& formulas, std::span<const double> parameters,
                    const Plane& plane) {
    const int n = std::clamp(body.resolution, minResolution, maxParametricResolution);
    std::vector<std::vector<Vec3>> rows(size_t(n), std::vector<Vec3>(static_cast<size_t>(n)));
    std::vector<double> values = valueList(2, parameters);
    for (int l = 0; l < n; ++l)
        for (int k = 0; k < n; ++k) {
            values[0] = sample(body.ranges[0], l, n);
            values[1] = sample(body.ranges[1], k, n);
            rows[size_t(l)][size_t(k)] = {formulas[0].evaluate(values), formulas[1].evaluate(values),
                                          formulas[2].evaluate(values)};
        }
    // Must come before the extents are measured, since one point that is not finite would spoil
    // the scale for the whole grid.
    repair(rows);
    Vec3 lo = rows[0][0], hi = lo;
    for (const auto& row : rows)
        for (const Vec3& p : row) {
            lo = min(lo, p);
            hi = max(hi, p);
        }
    const double size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    if (!(size > flatSpan)) throw BuildFailure("The surface is a single point over these ranges.");
    // The width applies to the largest of the three extents, whichever axis that is: extents 2, 2
    // and 6 with width 30 give a scale of 5 and a body of 10 by 10 by 30.
    const double scale = body.width / size;
    const Vec2 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
    // Centres the extents on the position and puts the lowest point on the plane.
    for (auto& row : rows)
        for (Vec3& p : row) p = placed(plane, body.position, (Vec2{p.x, p.y} - centre) * scale, (p.z - lo.z) * scale);
    // A width of 100 gives 0.02; below a width of 25 the floor of 0.005 takes over.
    const double tolerance = std::max(relativeTolerance * body.width, smallestTolerance);
    if (body.body.is<SurfaceBodyMode::Inside>()) {
        if (!closes(rows, tolerance))
            throw BuildFailure("This surface is open at its edges, so it has no inside. Use Thickness.");
        return Kernel::closedSurfaceSolid(rows, tolerance);
    }
    // Any mode other than Inside and Thickness gets the bare surface.
    if (!body.body.is<SurfaceBodyMode::Thickness>()) return Kernel::surface(rows, tolerance);
    const auto [d, side] = body.body.get<SurfaceBodyMode::Thickness>();
    SurfaceBodies::requireThickness(d);
    return SurfaceBodies::slab(*Kernel::surface(rows, tolerance), d, side, plane.normal);
}

// Samples F on a grid of cubic cells, with negative values counting as inside, and traces where
// the sign changes. A wall replaces F by a distance field first, so both modes share the tracing,
// placing and assembly that follow.
ShapeRef implicit(const FunctionBody& body, const Formula& formula, std::span<const double> parameters,
                  const Plane& plane) {
    const Vec3 lo{body.ranges[0].x, body.ranges[1].x, body.ranges[2].x};
    const Vec3 span = Vec3{body.ranges[0].y, body.ranges[1].y, body.ranges[2].y} - lo;
    const double largest = std::max({span.x, span.y, span.z});
    const int n = std::clamp(body.resolution, minResolution, maxImplicitResolution);
    const double c = largest / n;
    // The longest axis gets n cells; rounding must not give it one more.
    const auto cells = [&](double s) { return int(boundedInt(s / c, 1, n, RoundingRule::up)); };
    // One more point than cells, plus a padding layer on each side. Spans of 4, 2 and 2 with n =
    // 40 give c = 0.1 and 43 by 23 by 23 points.
    const std::array<int, 3> counts{cells(span.x) + 3, cells(span.y) + 3, cells(span.z) + 3};
    const long nx = counts[0], ny = counts[1], nz = counts[2];
    // The value 1 means outside. The loops skip the padding layer, so it stays positive and closes
    // a body that would run out of the box.
    std::vector<double> f(size_t(nx * ny * nz), 1);
    std::vector<double> values = valueList(3, parameters);
    for (long k = 1; k + 1 < nz; ++k)
        for (long j = 1; j + 1 < ny; ++j)
            for (long i = 1; i + 1 < nx; ++i) {
                // Index 1 falls on the lower end of the range, because index 0 is padding.
                values[0] = lo.x - c + double(i) * c;
                values[1] = lo.y - c + double(j) * c;
                values[2] = lo.z - c + double(k) * c;
                const double v = formula.evaluate(values);
                // A point without a finite value counts as outside.
                f[size_t(i + nx * (j + ny * k))] = std::isfinite(v) ? v : 1;
            }
    const double scale = body.width / largest;
    if (body.body.is<SurfaceBodyMode::Thickness>()) {
        const double d = body.body.get<SurfaceBodyMode::Thickness>().thickness;
        SurfaceBodies::requireThickness(d);
        // The wall is given in body units but the grid is still in formula units. With width 100
        // over a span of 4 the scale is 25, so a thickness of 2.2 gives half = 0.044.
        const double half = d / 2 / scale;
        if (2 * half < wallCells * c) {
            // Solves the condition above for the cell count: a span of 4 and a wall of 0.088 need
            // 4 / (0.088 / 1.5), about 68.2, so 69 cells.
            const int64_t needed =
                boundedInt(largest / (2 * half / wallCells), 0, std::numeric_limits<int64_t>::max(), RoundingRule::up);
            const std::string start =
                "The wall is thinner than the grid. Make the wall thicker, or set Cells to at least " +
                std::to_string(needed);
            throw BuildFailure(needed <= maxImplicitResolution
                                   ? start + "."
                                   : start + " (more than the " + std::to_string(maxImplicitResolution) +
                                         " allowed: make the body bigger).");
        }
        f = shell(f, counts, c, half);
    }
    // Runs after shell, which can produce zeros of its own. The nudge is upwards, so such points
    // count as outside.
    for (double& v : f)
        if (v == 0) v = nudgedZero;
    if (std::none_of(f.begin(), f.end(), [](double v) { return v < 0; }))
        throw BuildFailure("The surface F = 0 does not pass through these ranges.");
    // The origin lies one cell below the range to match the padding layer at index 0.
    IsoSurface::Mesh mesh = IsoSurface::mesh(f, counts, lo - Vec3{c, c, c}, {c, c, c});
    if (mesh.triangles.size() < fewestIndices) throw BuildFailure("The surface is too small for this resolution.");
    // The mesh stands on its own lowest vertex, but sideways it is centred on the ranges, so an
    // off-centre surface keeps its offset from the position.
    double zmin = std::numeric_limits<double>::infinity();
    for (const Vec3& v : mesh.vertices) zmin = std::min(zmin, v.z);
    const Vec2 centre{lo.x + span.x / 2, lo.y + span.y / 2};
    for (Vec3& v : mesh.vertices)
        v = placed(plane, body.position, (Vec2{v.x, v.y} - centre) * scale, (v.z - zmin) * scale);
    const auto pieces = IsoSurface::compacted(mesh);
    ShapeRef solid;
    std::vector<ShapeRef> cavities;
    for (const auto& piece : pieces) {
        // Measures each piece against the first one: with a first volume of 500, anything of 0.5
        // or less is dropped. The sign is ignored here, so cavities are held to the same limit,
        // and a first volume of 0 drops everything.
        if (!(std::fabs(piece.volume) > crumbShare * std::fabs(pieces.front().volume)) ||
            piece.mesh.triangles.size() < fewestIndices)
            continue;
        if (piece.volume > 0) {
            const ShapeRef next = Kernel::solid(piece.mesh.vertices, piece.mesh.triangles);
            solid = solid ? Kernel::boolean(*solid, *next, BooleanOp::fuse) : next;
            continue;
        }
        // A negative volume marks a cavity, whose triangles face the other way. Swapping two
        // corners turns each one round, so 4, 7, 9 becomes 7, 4, 9 and the cavity can be built as
        // a solid of its own.
        std::vector<uint32_t> inverted = piece.mesh.triangles;
        for (size_t t = 0; t + 2 < inverted.size(); t += 3) std::swap(inverted[t], inverted[t + 1]);
        cavities.push_back(Kernel::solid(piece.mesh.vertices, inverted));
    }
    if (!solid) throw BuildFailure("The surface F = 0 encloses nothing over these ranges.");
    // Cavities wait until here because one may turn up in the loop before there is a solid to cut.
    for (const ShapeRef& cavity : cavities) solid = Kernel::boolean(*solid, *cavity, BooleanOp::cut);
    return solid;
}

// Checks run before any sampling, so the three routes can index formulas and ranges and divide by
// spans without testing again.
ShapeRef build(const FunctionBody& body, const Plane& plane, const ShapeRef& face) {
    if (!(body.width > 0)) throw BuildFailure("The width must be more than 0.");
    const auto kindNames = variables(body.kind);
    // Kind variables come first and parameters after them, the same order valueList uses for the
    // numbers.
    std::vector<std::string> names(kindNames.begin(), kindNames.end());
    std::vector<double> parameters;
    for (const auto& p : body.parameters) {
        names.push_back(p.name);
        parameters.push_back(p.value);
    }
    const auto formulaNamesOfKind = formulaNames(body.kind);
    const auto rangeNamesOfKind = rangeNames(body.kind);
    // The loops below index the name lists by k, and the routes read fixed positions, so the
    // counts must match exactly.
    if (body.formulas.size() != formulaNamesOfKind.size() || body.ranges.size() != rangeNamesOfKind.size())
        throw BuildFailure("The function is missing a formula or a range.");
    std::vector<Formula> formulas;
    for (size_t k = 0; k < body.formulas.size(); ++k) {
        try {
            formulas.push_back(Formula::parse(body.formulas[k], names));
        } catch (const Formula::Failure& failure) {
            throw BuildFailure(std::string(formulaNamesOfKind[k]) + " = " + body.formulas[k] + ": " +
                               failure.message());
        }
    }
    for (size_t k = 0; k < body.ranges.size(); ++k)
        if (!(body.ranges[k].y > body.ranges[k].x))
            throw BuildFailure("The range of " + std::string(rangeNamesOfKind[k]) +
                               " must go from a smaller number to a larger one.");
    // Two finite ends can still have an infinite difference, such as -1e308 and 1e308, and the
    // sampling steps are computed from that difference.
    for (size_t k = 0; k < body.ranges.size(); ++k)
        if (!std::isfinite(body.ranges[k].y - body.ranges[k].x))
            throw BuildFailure("The range of " + std::string(rangeNamesOfKind[k]) + " is too wide.");
    switch (body.kind) {
    case FunctionBody::Kind::graph: return graph(body, formulas[0], parameters, plane, face);
    case FunctionBody::Kind::parametric: return parametric(body, formulas, parameters, plane);
    case FunctionBody::Kind::implicit: return implicit(body, formulas[0], parameters, plane);
    }
    // Reached only if kind holds a value outside the three cases.
    return nullptr;
}

} // namespace TolvaCore::FunctionBodies
