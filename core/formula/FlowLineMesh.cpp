/*
 * Builds a thick body from lines drawn on a surface of revolution, with optional rims at its ends.
 * The work is done on the unrolled surface, whose coordinates are the angle and the arc length
 * along the profile. A grid there receives the signed distance to the nearest line, negative
 * inside; the region below zero is cut out as a flat triangle mesh and, if asked, simplified. That
 * mesh is then laid onto the outer and the inner offset surface, and walls along its outline join
 * the two. The profile checks must come first, since the offsets and the flat ends rely on them.
 */
#include "core/formula/FlowLineMesh.h"

#include "core/formula/FlowLineSimplifierInternal.h"
#include "kernel/core/Basics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace TolvaCore::FlowLineMesh {

using TolvaKernel::boundedInt;
using TolvaKernel::RoundingRule;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;

namespace {

constexpr double twoPi = 2 * std::numbers::pi;
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr int profileSteps = 4000;
// Closer than this to the axis the inner face would fold.
constexpr double axisClearance = 0.5;
// Offsets at or below this are on the profile surface itself.
constexpr double noOffset = 1e-9;
constexpr double shortestSpan = 1e-9;
// An offset may reach this share of the tightest bend on its side.
constexpr double bendShare = 0.95;
// A wall leaning further from upright cannot be cut flat at its end.
constexpr double steepestEnd = 0.35;
constexpr double finestStep = 0.05;
constexpr std::int64_t fewestColumns = 24;
// Counts steps, not rows: `gridFor` adds one, so a grid has at least three rows.
constexpr std::int64_t fewestRows = 2;
// Fields beyond the reach of every line hold this many steps.
constexpr double reachSteps = 2.5;
constexpr double nudgedZero = 1e-12;
// Crossing points keep away from the grid points so no triangle collapses onto one.
constexpr double edgeMargin = 0.001;
// The largest edge after simplifying: the chord whose sagitta is this on the tightest radius.
constexpr double sagitta = 0.05;
constexpr double longestEdge = 4;
constexpr double outlineTolerance = 0.02;
constexpr int endShiftSteps = 8;
constexpr double shortestBlend = 2;
// The blend is at least four times the larger end shift, so each shift changes the slope of the
// mapping in `build` by at most a quarter. Arc lengths therefore keep their order and triangles do
// not fold over.
constexpr double blendSpans = 4;

// The largest double has 309 digits before the point, so the buffer holds any value with the one
// or two decimals asked for here.
std::string fixed(double value, int decimals) {
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
    return {buffer, end};
}

struct Point {
    double r = 0, z = 0;
    Vec2 tangent; // (dr, dz)
};

// The profile sampled evenly in height, with its arc length, tangents and curvatures.
class Profile {
public:
    Profile(const std::function<double(double)>& radius, double height) {
        for (int i = 0; i <= profileSteps; ++i) {
            const double z = height * i / profileSteps, r = radius(z);
            // Refused before it is stored, because one NaN would spread through all later arc
            // lengths.
            if (!std::isfinite(r)) throw Failure("The radius has no value at height " + fixed(z, 1) + " mm.");
            if (!(r > 0))
                throw Failure("The radius must stay above 0 (at height " + fixed(z, 1) + " mm it is " + fixed(r, 1) +
                              " mm).");
            z_.push_back(z);
            r_.push_back(r);
            s_.push_back(i == 0 ? 0
                                : s_.back() + TolvaKernel::length(Vec2{r - r_[size_t(i - 1)], z - z_[size_t(i - 1)]}));
        }
        for (size_t i = 0; i <= profileSteps; ++i) {
            // Central differences inside, one-sided at the two ends, where one neighbour is the
            // point itself.
            const size_t a = i == 0 ? 0 : i - 1, b = i == profileSteps ? i : i + 1;
            tangent_.push_back(normalize(Vec2{r_[b] - r_[a], z_[b] - z_[a]}));
        }
        for (size_t k = 1; k < profileSteps; ++k) {
            const double span = s_[k + 1] - s_[k - 1];
            // The cross product of unit tangents is the sine of the turn between them; divided by
            // the arc it spans, it gives the curvature. It is positive where the profile bulges
            // away from the axis and negative at a waist. Skipped samples leave no gap, so an
            // index here is not a sample number.
            if (span / 2 > shortestSpan) curvature_.push_back(cross(tangent_[k - 1], tangent_[k + 1]) / span);
        }
    }

    double length() const { return s_.back(); }
    double smallestRadius() const { return *std::min_element(r_.begin(), r_.end()); }
    double largestRadius() const { return *std::max_element(r_.begin(), r_.end()); }
    Vec2 tangent(size_t i) const { return tangent_[i]; }

    Point at(double s) const {
        const auto found = std::upper_bound(s_.begin(), s_.end(), s);
        // The last sample has no segment after it, so the index stops one short: at the full
        // length the last segment is used with `f` = 1. Arc lengths outside the profile give its
        // end points.
        const size_t i = found == s_.begin() ? 0 : std::min(size_t(found - s_.begin()) - 1, size_t(profileSteps - 1));
        const double span = s_[i + 1] - s_[i];
        const double f = span > 0 ? std::clamp((s - s_[i]) / span, 0.0, 1.0) : 0;
        return {r_[i] + (r_[i + 1] - r_[i]) * f, z_[i] + (z_[i + 1] - z_[i]) * f,
                normalize(tangent_[i] * (1 - f) + tangent_[i + 1] * f)};
    }

    // Beyond its ends the profile runs straight on along its end tangents.
    Point extended(double s) const {
        if (s < 0) return {r_.front() + s * tangent_.front().x, z_.front() + s * tangent_.front().y, tangent_.front()};
        if (s > length()) {
            const double over = s - length();
            return {r_.back() + over * tangent_.back().x, z_.back() + over * tangent_.back().y, tangent_.back()};
        }
        return at(s);
    }

    double arcLength(double height) const {
        // Samples are even in height, so the segment follows by division: half the height gives x
        // = 2000. Heights outside the profile are moved to its ends.
        const double x = std::clamp(height / z_.back() * profileSteps, 0.0, double(profileSteps));
        const size_t i = std::min(size_t(x), size_t(profileSteps - 1));
        return s_[i] + (s_[i + 1] - s_[i]) * (x - double(i));
    }

    // The smallest radius of curvature where the profile bends against `sign`.
    double tightestBend(double sign) const {
        // Stays infinite when nothing bends that way, and then any offset passes the check.
        double tightest = infinity;
        for (const double k : curvature_)
            if (k * sign < 0) tightest = std::min(tightest, 1 / std::fabs(k));
        return tightest;
    }

    // The arc-length shift that brings the surface offset by `offset` to `height` near `start`.
    double endShift(double offset, double start, double height) const {
        double e = start;
        for (int step = 0; step < endShiftSteps; ++step) {
            const Point p = extended(e);
            // A Newton step that takes the slope of the offset surface as that of the profile;
            // where the wall is curved the repeats make up the difference. For a straight wall
            // with tangent (0.6, 0.8), offset 1 and height 0, the start at 0 is 0.6 too low, and
            // 0.6 / 0.8 = 0.75 is the shift. It needs `tangent.y` well above zero, which
            // `checkOffsets` ensures at the ends.
            e -= (p.z - offset * p.tangent.x - height) / p.tangent.y;
        }
        return e - start;
    }

private:
    std::vector<double> z_, r_, s_, curvature_;
    std::vector<Vec2> tangent_;
};

void checkOffsets(const Profile& profile, double inner, double outer) {
    // Only the inner offset is tested, as it is the lower of the two and so comes nearest to the
    // axis.
    if (inner < 0 && profile.smallestRadius() + inner < axisClearance)
        throw Failure("The body comes too close to the axis: the radius must stay above " +
                      fixed(axisClearance - inner, 1) + " mm for this thickness.");
    for (const double offset : {outer, inner}) {
        if (!(std::fabs(offset) > noOffset)) continue;
        // An offset outward folds where the profile is hollow, one inward where it bulges. A bend
        // of 10 mm allows 9.5 mm.
        const double bend = profile.tightestBend(offset > 0 ? 1 : -1);
        if (bendShare * bend < std::fabs(offset))
            throw Failure("The profile bends tighter (" + fixed(bend, 1) +
                          " mm) than the thickness reaches. Make it smoother or the lines thinner.");
    }
    const char* ends[] = {"bottom", "top"};
    for (const size_t end : {size_t(0), size_t(1)})
        if (profile.tangent(end * profileSteps).y < steepestEnd)
            throw Failure(std::string("At the ") + ends[end] +
                          " the wall leans too far from upright to be cut flat. Make the profile steeper there.");
}

// Values lie row by row, at `row * columns + column`. The last column is followed by the first,
// with no copy at the seam, while the rows include both ends of the profile.
struct Grid {
    double step = 0;
    std::int64_t columns = 0, rows = 0;
    std::vector<double> value;
    double u() const { return twoPi / double(columns); }
};

Grid gridFor(const Input& in, const Profile& profile, std::vector<std::string>& notes) {
    Grid g;
    // At least three steps go into a line's width, so that even a narrow line has grid points
    // inside. Written this way round, the test also turns a NaN cell into the finest step.
    g.step = std::min(in.lineWidth / 3, in.cell >= finestStep ? in.cell : finestStep);
    const std::int64_t most = std::max<std::int64_t>(in.maxGridPoints, 1);
    const auto size = [&] {
        // The widest radius sets the columns, so points lie closer together elsewhere. The cap of
        // `most + 1` keeps the counts small yet still shows that the limit is passed.
        g.columns = boundedInt(twoPi * profile.largestRadius() / g.step, fewestColumns, most + 1, RoundingRule::up);
        g.rows = boundedInt(profile.length() / g.step, fewestRows, most + 1, RoundingRule::up) + 1;
    };
    size();
    // Coarsened until it fits: one rescale can leave it just above the limit after rounding up.
    bool coarsened = false;
    // The products are taken as doubles so they cannot overflow. The second condition ends the
    // loop at the smallest grid, even if that is above the limit.
    while (double(g.columns) * double(g.rows) > double(most) &&
           (g.columns > fewestColumns || g.rows > fewestRows + 1)) {
        // The count falls with the square of the step: four times too many points double it.
        g.step *= std::sqrt(double(g.columns) * double(g.rows) / double(most));
        size();
        coarsened = true;
    }
    if (coarsened)
        notes.push_back("Shown less finely: " + fixed(g.step, 2) +
                        " mm between points (a body this big would need too many triangles).");
    return g;
}

void drawLines(Grid& g, const Input& in, const Profile& profile) {
    // Points farther out than this would get more than `reachSteps` steps, the value `build` has
    // filled in already, so they need no visit.
    const double half = in.lineWidth / 2, reach = half + reachSteps * g.step, S = profile.length();
    const double u = g.u(), lastRow = double(g.rows - 1);
    const auto rowAt = [&](std::int64_t j) { return S * double(j) / lastRow; };
    for (const auto& line : in.lines)
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            if (!isFinite(line[k]) || !isFinite(line[k + 1])) continue;
            // Whole turns do not move a line; starting in [0, 2π) keeps the column numbers small.
            const double turns = twoPi * std::floor(line[k].x / twoPi);
            const Vec2 a{line[k].x - turns, profile.arcLength(line[k].y)};
            // The end takes the turns of the start, not its own: a segment from 6.2 to 6.4 stays
            // short across the seam instead of running back round the body.
            const Vec2 b{line[k + 1].x - turns, profile.arcLength(line[k + 1].y)};
            if (!isFinite(b)) continue;
            const double jlo = std::floor((std::min(a.y, b.y) - reach) / S * lastRow);
            const double jhi = std::ceil((std::max(a.y, b.y) + reach) / S * lastRow);
            // Clamped while still a double, since converting an out-of-range value to an integer
            // is undefined.
            const auto first = std::int64_t(std::clamp(jlo, 0.0, lastRow));
            const auto last = std::int64_t(std::clamp(jhi, 0.0, lastRow));
            for (std::int64_t j = first; j <= last; ++j) {
                // Angles become lengths by the radius of this row, so a line keeps its width in mm
                // where the body is narrow or wide.
                const double s = rowAt(j), rho = profile.at(s).r;
                const auto klo = std::int64_t(std::floor((std::min(a.x, b.x) - reach / rho) / u));
                const auto khi =
                    std::min(std::int64_t(std::ceil((std::max(a.x, b.x) + reach / rho) / u)), klo + g.columns - 1);
                const Vec2 d{(b.x - a.x) * rho, b.y - a.y};
                const double d2 = lengthSquared(d);
                for (std::int64_t c = klo; c <= khi; ++c) {
                    const Vec2 q{(double(c) * u - a.x) * rho, s - a.y};
                    // The nearest point is held within the segment, which rounds the line ends. A
                    // segment of no length acts as a dot.
                    const double t = d2 > 0 ? std::clamp(dot(q, d) / d2, 0.0, 1.0) : 0;
                    // The remainder takes the sign of `c`, hence the added turn: with 24 columns,
                    // -1 becomes 23.
                    const std::int64_t column = (c % g.columns + g.columns) % g.columns;
                    double& v = g.value[size_t(j * g.columns + column)];
                    // The minimum unites overlapping lines.
                    v = std::min(v, length(q - d * t) - half);
                }
            }
        }
    for (std::int64_t j = 0; j < g.rows; ++j) {
        const double s = rowAt(j);
        // Also a signed distance: with a bottom rim of 3, arc length 1 gives -2 and 5 gives 2. A
        // rim of zero is infinitely far away and adds nothing.
        const double rim =
            std::min(in.rimBottom > 0 ? s - in.rimBottom : infinity, in.rimTop > 0 ? S - s - in.rimTop : infinity);
        if (!(rim < reach)) continue;
        for (std::int64_t c = 0; c < g.columns; ++c) {
            double& v = g.value[size_t(j * g.columns + c)];
            v = std::min(v, rim);
        }
    }
}

struct Flat {
    std::vector<Vec2> vertices;
    std::vector<std::uint32_t> triangles;
};

// Marching triangles over the cells that touch the inside; the columns wrap around.
Flat trace(const Grid& g, double S) {
    Flat flat;
    const std::int64_t points = g.columns * g.rows;
    // Corners and edge crossings are made once and shared by the cells around them, so the mesh
    // has no cracks, not even at the seam.
    std::vector<std::int32_t> gridVertex(size_t(points), -1);
    std::unordered_map<std::uint64_t, std::uint32_t> crossing;
    const double u = g.u(), lastRow = double(g.rows - 1);
    const auto inside = [&](std::int64_t k) { return g.value[size_t(k)] < 0; };
    for (std::int64_t j = 0; j + 1 < g.rows; ++j)
        for (std::int64_t k = 0; k < g.columns; ++k) {
            const std::int64_t k1 = (k + 1) % g.columns;
            const std::int64_t index[4] = {j * g.columns + k, j * g.columns + k1, (j + 1) * g.columns + k1,
                                           (j + 1) * g.columns + k};
            if (!std::any_of(std::begin(index), std::end(index), inside)) continue;
            const double s0 = S * double(j) / lastRow, s1 = S * double(j + 1) / lastRow;
            // Angles are not wrapped, unlike the indices: the last cell ends at 2π, so its
            // crossings fall between its own columns and not half a turn away.
            const Vec2 at[4] = {
                {double(k) * u, s0}, {double(k + 1) * u, s0}, {double(k + 1) * u, s1}, {double(k) * u, s1}};
            const auto corner = [&](int c) {
                std::int32_t& v = gridVertex[size_t(index[c])];
                if (v < 0) {
                    v = std::int32_t(flat.vertices.size());
                    flat.vertices.push_back(at[c]);
                }
                return std::uint32_t(v);
            };
            const auto cut = [&](int c, int e) {
                // The lower grid index goes first, so both triangles on an edge find the same key.
                const int p = index[c] < index[e] ? c : e, q = p == c ? e : c;
                const std::uint64_t key = std::uint64_t(index[q]) + std::uint64_t(index[p]) * std::uint64_t(points);
                const auto [it, added] = crossing.try_emplace(key, std::uint32_t(flat.vertices.size()));
                if (added) {
                    const double vp = g.value[size_t(index[p])], vq = g.value[size_t(index[q])];
                    // The zero between two values of opposite sign, by linear interpolation: -0.3
                    // and 0.1 give t = 0.75.
                    const double t = std::clamp(vp / (vp - vq), edgeMargin, 1 - edgeMargin);
                    flat.vertices.push_back(at[p] + (at[q] - at[p]) * t);
                }
                return it->second;
            };
            // Both halves use the diagonal from 0 to 2 and run counter-clockwise, which faces away
            // from the axis once rolled up.
            for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
                // One or three corners inside leave a triangle; two leave two corners and two
                // cuts, the most there can be.
                std::uint32_t polygon[4];
                int count = 0;
                for (int e = 0; e < 3; ++e) {
                    const int c = tri[size_t(e)], d = tri[size_t(e + 1) % 3];
                    if (inside(index[c])) polygon[count++] = corner(c);
                    if (inside(index[c]) != inside(index[d])) polygon[count++] = cut(c, d);
                }
                for (int m = 1; m + 1 < count; ++m)
                    flat.triangles.insert(flat.triangles.end(), {polygon[0], polygon[m], polygon[m + 1]});
            }
        }
    return flat;
}

Flat simplified(const Flat& flat, const Profile& profile, double step) {
    std::vector<double> radii;
    radii.reserve(flat.vertices.size());
    for (const Vec2& p : flat.vertices) radii.push_back(profile.at(p.y).r);
    const double tightest = std::min({profile.smallestRadius(), profile.tightestBend(1), profile.tightestBend(-1)});
    // A chord of length c on radius r has a sagitta of about c² / 8r: a radius of 10 gives sqrt(8
    // * 0.05 * 10) = 2 mm. Edges of two grid steps stay allowed on tighter radii.
    const double edge = std::min(std::max(std::sqrt(8 * sagitta * tightest), 2 * step), longestEdge);
    Simplifier simplifier(flat.vertices, flat.triangles, radii, edge, outlineTolerance);
    simplifier.run();
    auto out = simplifier.mesh();
    return {std::move(out.vertices), std::move(out.triangles)};
}

} // namespace

Result build(const Input& in) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(in.height > 0) || !std::isfinite(in.height)) throw Failure("The height must be more than 0.");
    if (!(in.lineWidth > 0) || !std::isfinite(in.lineWidth)) throw Failure("The line width must be more than 0.");
    if (!(in.inner < in.outer) || !std::isfinite(in.outer - in.inner))
        throw Failure("The thickness must be more than 0.");
    const Profile profile(in.radius, in.height);
    checkOffsets(profile, in.inner, in.outer);
    Result result;
    Grid grid = gridFor(in, profile, result.notes);
    // Must be filled before drawing, which only lowers values; what no line reaches stays positive
    // and so outside.
    grid.value.assign(size_t(grid.columns * grid.rows), reachSteps * grid.step);
    drawLines(grid, in, profile);
    for (double& v : grid.value)
        if (v == 0) v = nudgedZero;
    if (std::none_of(grid.value.begin(), grid.value.end(), [](double v) { return v < 0; }))
        throw Failure("There are no lines on the surface.");
    const double S = profile.length();
    Flat flat = trace(grid, S);
    if (in.simplify) flat = simplified(flat, profile, grid.step);

    const size_t n = flat.vertices.size();
    result.vertices.reserve(2 * n);
    // Outer vertices come first and inner ones follow in the same order, so vertex i has its
    // partner at i + n.
    for (const double o : {in.outer, in.inner}) {
        const double bottom = profile.endShift(o, 0, 0), top = profile.endShift(o, S, in.height);
        const double blend = std::max(blendSpans * std::max(std::fabs(bottom), std::fabs(top)), shortestBlend);
        for (const Vec2& p : flat.vertices) {
            // The shifts put both ends at their exact heights and fade out linearly: a shift of
            // 0.75 with a blend of 3 is 0.375 at arc length 1.5.
            const double s = p.y + bottom * std::max(0.0, 1 - p.y / blend) + top * std::max(0.0, 1 - (S - p.y) / blend);
            const Point q = profile.extended(s);
            // The offset goes along the normal (dz, -dr), which points away from the axis for a
            // positive offset.
            const double r = q.r + o * q.tangent.y;
            result.vertices.push_back({r * std::cos(p.x), r * std::sin(p.x), q.z - o * q.tangent.x});
        }
    }
    const auto m = std::uint32_t(n);
    for (size_t t = 0; t < flat.triangles.size(); t += 3) {
        const std::uint32_t a = flat.triangles[t], b = flat.triangles[t + 1], c = flat.triangles[t + 2];
        // The inner copy swaps two corners so that it faces the other way, out of the material.
        result.triangles.insert(result.triangles.end(), {a, b, c, a + m, c + m, b + m});
    }
    for (const auto& [p, q] : outlineEdges(flat.triangles))
        result.triangles.insert(result.triangles.end(), {p, p + m, q + m, p, q + m, q});
    // These describe the sampling grid, also when the mesh was simplified.
    result.columns = grid.columns;
    result.rows = grid.rows;
    return result;
}

} // namespace TolvaCore::FlowLineMesh
