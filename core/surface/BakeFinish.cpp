/*
 * Turns a surface finish, either a texture or waves, into real geometry on chosen faces of a
 * solid. Every face is first planned against the unchanged shape as a flat region or a full
 * cylinder. Each plan is then sampled on a lattice into a closed triangle relief, and the relief
 * is joined to the body left by the previous face: a layer around the face is cut away and the
 * trimmed relief is fused into the gap. The relief's lowest and highest heights link the two
 * steps, since they set how deep its floor lies and how far the cut reaches. Problems that stop
 * the bake are thrown as BuildFailure.
 */
#include "core/surface/BakeFinish.h"

#include "core/model/BuildFailure.h"
#include "core/surface/TextureMapper.h"
#include "kernel/core/Kernel.h"
#include "kernel/core/Mesh.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/FaceMerging.h"
#include "kernel/modelling/MeshSolid.h"
#include "kernel/modelling/Primitives.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace TolvaCore::BakeFinish {

using namespace TolvaKernel;
using std::numbers::pi;

namespace {

/// Every relief is held to this many lattice triangles.
constexpr double reliefTriangleLimit = 16000;
/// The relief's solid reaches this far below its lowest point, and the cut this far above its
/// highest (mm).
constexpr double floorBelow = 0.3, cutAbove = 0.5;
/// A shaft or bore left thinner than this around its axis is not cut as a ring.
constexpr double thinnestCore = 0.05;
/// A round face is full when its area is within this share of the whole cylinder's.
constexpr double fullRoundShare = 0.01;
/// Faces meshed for planning: chord (mm) and angle (radians).
constexpr double planChord = 0.01, planAngle = 0.1;
/// A round face shorter than this along its axis is not baked.
constexpr double shortestRound = 1e-6;
/// Waves are sampled at a tenth of their wavelength, never finer than this (mm).
constexpr double finestWaveStep = 0.1;
/// Waves are sampled at this share of their wavelength, textures at these shares of their scale.
constexpr double waveStepShare = 0.1;
constexpr double textureStepShare = 0.125, alignedStepShare = 0.5;
/// Scales and wavelengths closer to 0 than this act as this.
constexpr double smallestScale = 0.01;
/// How far a drop may lie off a round face and still be measured along it (mm).
constexpr double dropOnSurface = 0.05;
/// The fewest segments around a round relief.
constexpr int64_t fewestSegments = 12;
/// Rotations this close to a quarter turn keep a knurl aligned on a round face (degrees).
constexpr double quarterTurnSlack = 1e-9;
/// Outline segments shorter than this count as points.
constexpr double shortestSegment = 1e-9;
/// Lattice sizes beyond this are coarsened anyway; keeps cell counts exact.
constexpr int64_t largestCount = int64_t(1) << 40;

const std::string coarseNote = "The relief on a large face is coarser than the finish, to stay quick to edit.";

int64_t floorCount(double x) { return boundedInt(x, -largestCount, largestCount, RoundingRule::down); }
int64_t ceilCount(double x) { return boundedInt(x, -largestCount, largestCount, RoundingRule::up); }

/// Cells along one axis from `start`, overhanging lo...hi by at least one cell on each side.
struct Axis {
    double start = 0;
    int64_t cells = 0;
    // Lattice lines lie at whole multiples of the step, so they follow the frame's origin and not
    // the face's edge. For 0.3 to 2.1 with step 0.5, the start is -0.5 and 7 cells reach 3.0.
    static Axis make(double lo, double hi, double step) {
        const int64_t first = floorCount(lo / step) - 1;
        return {double(first) * step, ceilCount(hi / step) + 1 - first};
    }
};

/// The step after coarsening until `cells(step)` × triangles per cell fits the limit.
double fittedStep(const Sampling& sampling, const std::function<double(double)>& cells, bool& coarse) {
    // An aligned cell has four triangles around a centre sample, any other cell two. Doubling an
    // aligned step keeps the remaining flat lattice lines on lines of the finer lattice, which a
    // factor of 1.25 would not.
    const double perCell = sampling.aligned ? 4 : 2, factor = sampling.aligned ? 2 : 1.25;
    double step = sampling.step;
    // Tells the caller that the wanted step did not fit. 100 by 100 plain cells make 20000
    // triangles, over the limit; one step of 1.25 brings that to about 12800.
    coarse = cells(step) * perCell > reliefTriangleLimit;
    while (cells(step) * perCell > reliefTriangleLimit) step *= factor;
    return step;
}

double smoothFade(double distance, double margin) {
    // Written as a negation so that a margin that is not a number also means no fade, like zero or
    // a negative one.
    if (!(margin > 0)) return 1;
    const double f = std::clamp(distance / margin, 0.0, 1.0);
    // Rises from 0 at the border to 1 at the margin with no slope at either end; a quarter of the
    // way in gives about 0.16.
    return f * f * (3 - 2 * f);
}

// The sign of the scale is dropped, and the lower bound keeps the later divisions by it finite.
double textureScale(const SurfaceTexture& texture) { return std::max(std::abs(texture.scale), smallestScale); }

double marginOf(const SurfaceFinish& finish) {
    return finish.is<SurfaceTexture>() ? finish.get<SurfaceTexture>().margin : finish.get<SurfaceWaves>().margin;
}

/// Triangles of a closed relief, each wound to face a given side.
struct Builder {
    Relief& relief;
    uint32_t add(const Vec3& p) {
        relief.vertices.push_back(p);
        return uint32_t(relief.vertices.size() - 1);
    }
    // Swaps two corners when the winding faces away from `facing`. That vector needs no exact
    // direction or length, only to lie on the right side of the triangle.
    void triangle(uint32_t a, uint32_t b, uint32_t c, const Vec3& facing) {
        const auto& v = relief.vertices;
        if (dot(cross(v[b] - v[a], v[c] - v[a]), facing) < 0) std::swap(b, c);
        relief.triangles.insert(relief.triangles.end(), {a, b, c});
    }
    // The corners must go around the quad in order, as it is split along the diagonal from a to c.
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, const Vec3& facing) {
        triangle(a, b, c, facing);
        triangle(a, c, d, facing);
    }
};

void spanHeights(Relief& relief, const std::vector<double>& heights) {
    for (double h : heights) {
        relief.lo = std::min(relief.lo, h);
        relief.hi = std::max(relief.hi, h);
    }
}

// Measures to the nearest outline segment, including those around holes. The distance has no sign,
// so lattice points outside the face count by how far off they are too.
double outlineDistance(const Vec2& p, const Plan::Flat& plan) {
    double best = std::numeric_limits<double>::infinity();
    for (const auto& [a, b] : plan.outline) {
        const Vec2 ab = b - a;
        const double len2 = dot(ab, ab);
        // The clamp keeps the nearest point within the segment, and a segment of almost no length
        // is taken as its first point to avoid dividing by about zero.
        const double t = len2 < shortestSegment * shortestSegment ? 0 : std::clamp(dot(p - a, ab) / len2, 0.0, 1.0);
        best = std::min(best, distance(p, a + ab * t));
    }
    return best;
}

std::optional<Plan> flatPlan(const Plane& plane, const Shape::FaceProps& props, const ShapeRef& facet, const Mesh& mesh,
                             const SurfaceTexture* texture) {
    const double r = texture ? texture->rotation * pi / 180 : 0;
    // The frame is turned by minus the texture's rotation, so the lattice and the pattern can both
    // be worked out along its plain x and y. Waves have no rotation here and keep the plane's
    // axes.
    const Vec3 turnedX = plane.xDir * std::cos(r) - plane.yDir() * std::sin(r);
    const Vec3 turnedY = plane.xDir * std::sin(r) + plane.yDir() * std::cos(r);
    Plan::Flat flat{Plane{plane.origin, normalize(props.normal), turnedX}, {}, {}, {}, facet};
    // A face normal opposite to the plane's reverses the frame's y axis; negating x turns y back
    // to the intended direction.
    if (dot(flat.frame.yDir(), turnedY) < 0) flat.frame.xDir = -flat.frame.xDir;
    bool any = false;
    // The bounds start inverted, so the first point sets both.
    Vec2 lo{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}, hi = -lo;
    for (int e = 0; e < mesh.edgeCount(); ++e) {
        const auto points = mesh.edgePolyline(e);
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Vec2 p = flat.frame.local({points[i].x, points[i].y, points[i].z});
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            any = true;
            if (i > 0) {
                const Vec3f q = points[i - 1];
                flat.outline.push_back({flat.frame.local({q.x, q.y, q.z}), p});
            }
        }
    }
    if (!any) return std::nullopt;
    flat.lo = lo;
    flat.hi = hi;
    return Plan{flat};
}

std::optional<Plan> roundPlan(const Shape::CylinderProps& c, const Shape::FaceProps& props, const Mesh& mesh,
                              const SurfaceTexture* texture) {
    // Only a face covering the whole turn passes. With radius 5 and length 10 the full area is
    // about 314; a half cylinder's 157 is off by its whole own area and is refused. The negated
    // test also refuses an area that is not a number.
    if (!(std::abs(props.area - 2 * pi * c.radius * c.length) < fullRoundShare * props.area)) return std::nullopt;
    if (mesh.positions.empty() || mesh.normals.empty()) return std::nullopt;
    const Vec3 a = normalize(c.direction);
    // The helper must not be near parallel to the axis, or the cross product would be too short to
    // give a direction.
    const Vec3 h = std::abs(a.z) >= 0.9 ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
    Plan::Round round{Plane{c.origin, a, normalize(cross(h, a))}, c.radius, 0, 0, true, 1};
    round.from = std::numeric_limits<double>::infinity();
    round.to = -round.from;
    // The ends along the axis come from the face's own mesh points, measured from the cylinder's
    // origin.
    for (const Vec3f& p : mesh.positions) {
        const double along = dot(Vec3{p.x, p.y, p.z} - c.origin, a);
        round.from = std::min(round.from, along);
        round.to = std::max(round.to, along);
    }
    if (!(round.to - round.from > shortestRound)) return std::nullopt;
    const Vec3 first = Vec3{mesh.positions[0].x, mesh.positions[0].y, mesh.positions[0].z} - c.origin;
    const Vec3 radial = first - a * dot(first, a);
    // The surface normal points away from the axis on a shaft and towards it in a bore.
    round.shaft = dot(radial, Vec3{mesh.normals[0].x, mesh.normals[0].y, mesh.normals[0].z}) > 0;
    const double w = texture ? textureScale(*texture) : 1;
    // A whole number of repeats makes the pattern meet itself at the seam. Radius 5 and scale 2
    // give 15.7, so 15, and never fewer than one.
    round.repeats = double(boundedInt(2 * pi * c.radius / w, 1, largestCount, RoundingRule::down));
    return Plan{round};
}

/// The worse of a shape's own rank and `rank`, kept on the shape.
ShapeRef withRank(const ShapeRef& shape, ResultRank rank) {
    return shape->rank() >= rank ? shape : Shape::make(shape->body(), rank);
}

} // namespace

// Gives no plan for an index out of range, a face without properties, or one that is neither a
// plane nor a full cylinder; `bake` decides whether that is an error. The face is meshed alone, so
// the mesh edges are its own.
std::optional<Plan> plan(int64_t face, const Shape& shape, const SurfaceTexture* texture) {
    if (face < 0 || face >= shape.faceCount()) return std::nullopt;
    const auto props = shape.propsOfFace(int(face));
    if (!props) return std::nullopt;
    const ShapeRef facet = shape.faces()[face];
    const Mesh mesh = Kernel::mesh(*facet, planChord, planAngle, false);
    if (auto plane = shape.plane(int(face))) return flatPlan(*plane, *props, facet, mesh, texture);
    if (auto c = shape.cylinder(int(face))) return roundPlan(*c, *props, mesh, texture);
    return std::nullopt;
}

Sampling sampling(const SurfaceFinish& finish, bool round) {
    if (finish.is<SurfaceWaves>())
        return {std::max(finish.get<SurfaceWaves>().wavelength * waveStepShare, finestWaveStep), false};
    const SurfaceTexture& texture = finish.get<SurfaceTexture>();
    const double s = textureScale(texture);
    const bool knurl =
        texture.pattern == TexturePattern::knurlDiamond || texture.pattern == TexturePattern::knurlStraight;
    // A knurl on a flat face is always aligned, since the frame turns with it. The lattice on a
    // round face follows the axis, so there only quarter turns fit: 90 leaves a remainder of 0,
    // while 45 leaves 45. At scale 2 the aligned step is 1, against 0.25 otherwise.
    if (knurl && (!round || std::abs(std::remainder(texture.rotation, 90)) < quarterTurnSlack))
        return {s * alignedStepShare, true};
    return {std::max(s * textureStepShare, finestWaveStep), false};
}

// Builds a height field over the whole bounding rectangle of the face, then closes it with walls
// and a floor. It reaches past the face on purpose; `join` trims it to the outline.
Relief flatRelief(const Plan::Flat& plan, const SurfaceFinish& finish) {
    const Sampling first = sampling(finish, false);
    Relief relief;
    const double s = fittedStep(
        first,
        [&](double step) {
            return double(Axis::make(plan.lo.x, plan.hi.x, step).cells) *
                   double(Axis::make(plan.lo.y, plan.hi.y, step).cells);
        },
        relief.coarse);
    const Axis ax = Axis::make(plan.lo.x, plan.hi.x, s), ay = Axis::make(plan.lo.y, plan.hi.y, s);
    const int64_t nx = ax.cells, ny = ay.cells;
    const Vec3 n = plan.frame.normal;

    std::optional<PatternSampler> sampler;
    if (finish.is<SurfaceTexture>()) sampler = PatternSampler::make(finish.get<SurfaceTexture>());
    const double margin = marginOf(finish);
    auto heightAt = [&](double x, double y) {
        double h = 0;
        if (sampler) {
            const auto& texture = finish.get<SurfaceTexture>();
            // The sampler is asked in units of the texture's scale, and its answer is multiplied
            // by the depth.
            h = texture.depth * sampler->at(x / textureScale(texture), y / textureScale(texture));
        } else {
            const auto& waves = finish.get<SurfaceWaves>();
            const Vec3 p = plan.frame.point({x, y});
            // Waves from all drops add up, each by its straight distance in space from the
            // unraised surface point.
            for (const Vec3& drop : waves.drops) h += waves.height(distance(p, drop));
        }
        // With a margin, the relief sinks back to the face's own level at its outline.
        return h * smoothFade(outlineDistance({x, y}, plan), margin);
    };

    std::vector<Vec2> at;
    // Nodes go row by row and cell centres follow them all. `grid` and `centres` rely on this
    // order: 7 by 3 cells have 32 nodes, so the first centre is number 32.
    for (int64_t j = 0; j <= ny; ++j)
        for (int64_t k = 0; k <= nx; ++k) at.push_back({ax.start + s * double(k), ay.start + s * double(j)});
    if (first.aligned)
        for (int64_t j = 0; j < ny; ++j)
            for (int64_t k = 0; k < nx; ++k)
                at.push_back({ax.start + s * (double(k) + 0.5), ay.start + s * (double(j) + 0.5)});
    std::vector<double> heights;
    heights.reserve(at.size());
    for (const Vec2& p : at) heights.push_back(heightAt(p.x, p.y));
    spanHeights(relief, heights);

    Builder b{relief};
    // Nothing was added before, so a vertex number is also its index in `at` and `heights`.
    for (std::size_t i = 0; i < at.size(); ++i) b.add(plan.frame.point(at[i]) + n * heights[i]);
    auto grid = [&](int64_t k, int64_t j) { return uint32_t(j * (nx + 1) + k); };
    const uint32_t centres = uint32_t((nx + 1) * (ny + 1));
    for (int64_t j = 0; j < ny; ++j)
        for (int64_t k = 0; k < nx; ++k) {
            const uint32_t p = grid(k, j), q = grid(k + 1, j), r = grid(k + 1, j + 1), t = grid(k, j + 1);
            if (first.aligned) {
                const uint32_t m = centres + uint32_t(j * nx + k);
                // Each side of the cell forms a triangle with the centre sample.
                for (auto [u, v] : {std::pair{p, q}, {q, r}, {r, t}, {t, p}}) b.triangle(u, v, m, n);
            } else if (std::abs(heights[p] - heights[r]) <= std::abs(heights[q] - heights[t])) {
                // The cell is split along the diagonal whose ends differ less in height, so the
                // crease follows a ridge or groove more than it crosses it.
                b.quad(p, q, r, t, n);
            } else {
                b.triangle(p, q, t, n);
                b.triangle(q, r, t, n);
            }
        }

    // The border counter-clockwise, each vertex with a partner on the floor, walls and a fan below.
    std::vector<uint32_t> ring;
    // Each side leaves out its last corner, which the next side starts with, so no vertex appears
    // twice. 7 by 3 cells give 20.
    for (int64_t k = 0; k < nx; ++k) ring.push_back(grid(k, 0));
    for (int64_t j = 0; j < ny; ++j) ring.push_back(grid(nx, j));
    for (int64_t k = nx; k > 0; --k) ring.push_back(grid(k, ny));
    for (int64_t j = ny; j > 0; --j) ring.push_back(grid(0, j));
    // Lies below the lowest sample, so the walls have height everywhere; `join` cuts the body down
    // to the same level.
    const double floor = relief.lo - floorBelow;
    const Vec2 middle{ax.start + s * double(nx) / 2, ay.start + s * double(ny) / 2};
    std::vector<uint32_t> below;
    for (uint32_t v : ring) below.push_back(b.add(plan.frame.point(at[v]) + n * floor));
    const uint32_t centre = b.add(plan.frame.point(middle) + n * floor);
    const Vec3 middle3 = plan.frame.point(middle);
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const std::size_t next = (i + 1) % ring.size();
        // The direction from the middle to a border edge points outward because the border is a
        // rectangle.
        const Vec3 outward = plan.frame.point((at[ring[i]] + at[ring[next]]) * 0.5) - middle3;
        b.quad(ring[i], below[i], below[next], ring[next], outward);
        b.triangle(below[next], below[i], centre, -n);
    }
    return relief;
}

// Wraps the lattice around the cylinder and closes it with a second ring of vertices, inside the
// material, and a flat band at each end. Heights rise away from the material, so they add to a
// shaft's radius and reduce a bore's.
Relief roundRelief(const Plan::Round& plan, const SurfaceFinish& finish) {
    const Sampling first = sampling(finish, true);
    const double w = finish.is<SurfaceTexture>() ? textureScale(finish.get<SurfaceTexture>()) : 1;
    // The pattern's length for one turn. With 15 repeats of scale 2 it is 30 where the real
    // circumference is 31.4, so the pattern is stretched slightly to close without a seam.
    const double around = plan.repeats * w;
    auto segments = [&](double step) {
        return std::max(fewestSegments,
                        boundedInt(around / step, 0, largestCount, RoundingRule::toNearestOrAwayFromZero));
    };
    Relief relief;
    const double s = fittedStep(
        first, [&](double step) { return double(segments(step)) * double(Axis::make(plan.from, plan.to, step).cells); },
        relief.coarse);
    const int64_t n = segments(s);
    const Axis az = Axis::make(plan.from, plan.to, s);
    const int64_t m = az.cells;
    const Vec3 x = plan.frame.xDir, y = plan.frame.yDir(), a = plan.frame.normal, o = plan.frame.origin;
    auto radial = [&](double theta) { return x * std::cos(theta) + y * std::sin(theta); };

    std::optional<PatternSampler> sampler;
    if (finish.is<SurfaceTexture>()) sampler = PatternSampler::make(finish.get<SurfaceTexture>());
    // Drops on this cylinder are measured along it: (axial position, angle); others straight.
    struct Drop {
        Vec3 position;
        bool onFace = false;
        double along = 0, angle = 0;
    };
    std::vector<Drop> drops;
    if (!sampler)
        for (const Vec3& d : finish.get<SurfaceWaves>().drops) {
            const Vec3 rel = d - o;
            const double along = dot(rel, a);
            const Vec3 off = rel - a * along;
            // The drop must be near the radius and also between the face's ends, with the same
            // slack for both.
            const bool onFace = std::abs(length(off) - plan.radius) <= dropOnSurface &&
                                along > plan.from - dropOnSurface && along < plan.to + dropOnSurface;
            drops.push_back({d, onFace, along, std::atan2(dot(off, y), dot(off, x))});
        }
    const double margin = marginOf(finish);
    auto heightAt = [&](double u, double theta, double z) {
        double h = 0;
        if (sampler) {
            const auto& texture = finish.get<SurfaceTexture>();
            const double rho = texture.rotation * pi / 180, sc = textureScale(texture);
            h = texture.depth *
                sampler->at((u * std::cos(rho) - z * std::sin(rho)) / sc, (u * std::sin(rho) + z * std::cos(rho)) / sc);
        } else {
            const auto& waves = finish.get<SurfaceWaves>();
            for (const Drop& d : drops) {
                // The remainder takes the shorter way round: a drop at 350 degrees is 20 degrees
                // from a point at 10, not 340.
                const double along = d.along - z, arc = plan.radius * std::remainder(d.angle - theta, 2 * pi);
                // Unrolled, the cylinder is flat, so the axial gap and the arc form a right
                // triangle.
                const double r =
                    d.onFace ? std::hypot(along, arc) : distance(d.position, o + a * z + radial(theta) * plan.radius);
                h += waves.height(r);
            }
        }
        // A full round face has only its two ends as borders. Samples beyond them give a negative
        // distance, which fades to zero.
        return h * smoothFade(std::min(z - plan.from, plan.to - z), margin);
    };

    struct Sample {
        double theta, z;
    };
    std::vector<Sample> at;
    std::vector<double> heights;
    auto sample = [&](double i, double j) {
        // The angle covers the full turn while the pattern coordinate covers `around`; both come
        // from the same share i / n.
        const double theta = 2 * pi * i / double(n), z = az.start + s * j;
        at.push_back({theta, z});
        heights.push_back(heightAt(around * i / double(n), theta, z));
    };
    // There is no column at the full turn. `grid` wraps back to column 0, so the seam shares its
    // vertices.
    for (int64_t j = 0; j <= m; ++j)
        for (int64_t i = 0; i < n; ++i) sample(double(i), double(j));
    if (first.aligned)
        for (int64_t j = 0; j < m; ++j)
            for (int64_t i = 0; i < n; ++i) sample(double(i) + 0.5, double(j) + 0.5);
    spanHeights(relief, heights);

    // Outward from the relief's top: away from the axis on a shaft, towards it in a bore.
    const double side = plan.shaft ? 1 : -1;
    Builder b{relief};
    for (std::size_t i = 0; i < at.size(); ++i)
        b.add(o + a * at[i].z + radial(at[i].theta) * (plan.radius + side * heights[i]));
    auto grid = [&](int64_t i, int64_t j) { return uint32_t(j * n + (i % n)); };
    const uint32_t centres = uint32_t((m + 1) * n);
    for (int64_t j = 0; j < m; ++j)
        for (int64_t i = 0; i < n; ++i) {
            const Vec3 facing = radial(2 * pi * (double(i) + 0.5) / double(n)) * side;
            const uint32_t p = grid(i, j), q = grid(i + 1, j), r = grid(i + 1, j + 1), t = grid(i, j + 1);
            if (first.aligned) {
                const uint32_t c = centres + uint32_t(j * n + i);
                for (auto [u, v] : {std::pair{p, q}, {q, r}, {r, t}, {t, p}}) b.triangle(u, v, c, facing);
            } else {
                b.quad(p, q, r, t, facing);
            }
        }

    // The closing ring lies below the relief, inside a shaft or outside a bore. A polygon's sides
    // run nearer the axis than its corners, so a bore's ring is widened to keep even the side
    // middles deep enough: with 12 segments, radius 5 and lowest height 0, corners at 5.49 put the
    // middles at 5.3.
    const double closing = plan.shaft ? plan.radius + relief.lo - floorBelow
                                      : (plan.radius - relief.lo + floorBelow) / std::cos(pi / double(n));
    std::vector<uint32_t> low, high;
    for (int64_t i = 0; i < n; ++i) {
        const Vec3 out = radial(2 * pi * double(i) / double(n)) * closing;
        low.push_back(b.add(o + a * az.start + out));
        high.push_back(b.add(o + a * (az.start + s * double(m)) + out));
    }
    for (int64_t i = 0; i < n; ++i) {
        const int64_t next = (i + 1) % n;
        b.quad(grid(i, 0), grid(next, 0), low[next], low[i], -a);
        b.quad(grid(i, m), grid(next, m), high[next], high[i], a);
        // This wall faces the material, the opposite way from the relief's top.
        b.quad(low[i], low[next], high[next], high[i], radial(2 * pi * (double(i) + 0.5) / double(n)) * -side);
    }
    return relief;
}

// Cuts a layer from the body with `cutter`, trims the overhanging relief to `keep`, and fuses the
// two. The layer and the trimmed relief share their outer limits and their depth, so the relief
// fills what was cut.
ShapeRef join(const Relief& relief, const Plan& plan, const Shape& body) {
    // Checked before the relief becomes a solid: a closing ring this close to the axis crosses it.
    const auto* round = std::get_if<Plan::Round>(&plan.value);
    const double shaftCore = round ? round->radius + relief.lo - floorBelow : 0;
    if (round && round->shaft && shaftCore <= thinnestCore) throw BuildFailure("The shaft is too thin for this depth.");
    const ShapeRef solid = Kernel::unify(*Kernel::solid(relief.vertices, relief.triangles));
    ResultRank worst = ResultRank::sound;
    auto boolean = [&](const Shape& x, const Shape& y, BooleanOp op) {
        ShapeRef r = Kernel::boolean(x, y, op);
        // The last boolean's rank may hide a worse one from an earlier step, so the worst is
        // carried along.
        worst = std::max(worst, r->rank());
        return r;
    };
    ShapeRef cutter, keep;
    if (const auto* flat = std::get_if<Plan::Flat>(&plan.value)) {
        const Vec3 n = flat->frame.normal;
        // The face itself is moved down to the relief's floor and extruded, which gives the cut
        // its exact outline, holes included. With heights from -0.2 to 0.5 it runs from -0.5 to
        // 1.0, a height of 1.5.
        const ShapeRef base = Kernel::translate(*flat->facet, n * (relief.lo - floorBelow));
        cutter = Kernel::extrude(*base, n, relief.hi + cutAbove - (relief.lo - floorBelow), false);
        keep = cutter;
    } else {
        // Both cylinders start and end with the face, which trims the lattice cells overhanging
        // its ends.
        const Plane base{round->frame.origin + round->frame.normal * round->from, round->frame.normal,
                         round->frame.xDir};
        const double height = round->to - round->from;
        if (round->shaft) {
            keep = Kernel::cylinder(round->radius + relief.hi + cutAbove, height, base);
            // Only a tube is removed, so the shaft's core stays for the relief to sit on. Radius 5
            // with heights 0 to 0.5 gives a tube from 4.7 to 6.
            cutter = boolean(*keep, *Kernel::cylinder(shaftCore, height, base), BooleanOp::cut);
        } else {
            keep = Kernel::cylinder(round->radius - relief.lo + floorBelow, height, base);
            const double core = round->radius - relief.hi - cutAbove;
            // A bore of radius 5 with the same heights is cut from 4 out to 5.3. When the inner
            // radius would be almost nothing, the full cylinder is cut instead.
            cutter = core > thinnestCore ? boolean(*keep, *Kernel::cylinder(core, height, base), BooleanOp::cut) : keep;
        }
    }
    const ShapeRef rest = boolean(body, *cutter, BooleanOp::cut);
    const ShapeRef trimmed = boolean(*solid, *keep, BooleanOp::common);
    // The fuse comes last, as the cutter covers the same space as the relief and would remove it.
    return withRank(boolean(*rest, *trimmed, BooleanOp::fuse), worst);
}

Result bake(const Shape& shape, const std::vector<int64_t>& faces, const SurfaceFinish& finish) {
    if (!finish.isFinite()) throw BuildFailure("The finish has a setting that is not a number.");
    const SurfaceTexture* texture = finish.is<SurfaceTexture>() ? &finish.get<SurfaceTexture>() : nullptr;
    // A face listed twice is baked once.
    std::vector<int64_t> order = faces;
    // Sorting puts equal numbers side by side, which unique needs.
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    std::vector<Plan> plans;
    // All plans are made before the first join, because the face numbers belong to the original
    // shape and a join produces a new one.
    for (int64_t face : order) {
        if (auto p = plan(face, shape, texture)) {
            plans.push_back(std::move(*p));
        } else if (texture || order.size() == 1) {
            // A texture must fit every face listed, and so must a lone face. Waves over several
            // faces pass over the ones that do not fit. The message counts faces from 1.
            throw BuildFailure("Face " + std::to_string(face + 1) +
                               " is neither flat nor a full round face: real geometry works on those for now.");
        }
    }
    // Also catches an empty list of faces.
    if (plans.empty()) throw BuildFailure("None of these faces is flat or fully round.");

    std::vector<std::string> notes;
    ShapeRef body;
    ResultRank worst = ResultRank::sound;
    for (const Plan& p : plans) {
        const Relief relief = std::holds_alternative<Plan::Flat>(p.value)
                                  ? flatRelief(std::get<Plan::Flat>(p.value), finish)
                                  : roundRelief(std::get<Plan::Round>(p.value), finish);
        if (relief.coarse) notes.push_back(coarseNote);
        // Each relief goes onto the result of the one before, the first onto the original shape.
        // There is at least one plan, so `body` is set after the loop.
        body = join(relief, p, body ? *body : shape);
        worst = std::max(worst, body->rank());
    }
    if (body->solidCount() != 1) throw BuildFailure("The relief broke the body apart; try a smaller depth.");
    // Several coarse faces add the same note, and the user needs it only once.
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    return {withRank(body, worst), std::move(notes)};
}

} // namespace TolvaCore::BakeFinish
