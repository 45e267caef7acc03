// Support shared by the feature builder: revolve axes and their checks, the hole test, hole and
// brim-ear tools, paths and rib chains.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/regen/BuilderInternal.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"
#include "kernel/modelling/Sweeps.h"

namespace TolvaCore {

using namespace TolvaKernel;

namespace {
// An axis this close to the sketch normal points straight out of it.
constexpr double axisOutOfPlane = 0.999999999;
// Below this the axis runs parallel to the sketch plane.
constexpr double axisParallel = 1e-9;
// Side test tolerance, relative to the largest distance when that exceeds 1 mm.
constexpr double sideTolerance = 1e-6;
// The ring around a cylinder that tells a hole from a boss.
constexpr double holeRingWall = 0.05;
// Curve ends of a rib chain this close meet.
constexpr double chainTolerance = 1e-6;
constexpr int ribSegmentsPerCircle = 96;
constexpr double hexagonCornerStep = 60;
// Added to the hole's own radius, this sets the smallest centre-to-corner distance a nut trap may
// have.
constexpr double hexagonMinWall = 0.2;
constexpr double earMinDiameter = 1;
constexpr double earMinThickness = 0.05;

// Expects a unit direction. Once it comes within about 26 degrees of Z (|z| of 0.9 or more), X
// replaces Z as the reference, because the cross product of two nearly parallel vectors is too
// short to normalize reliably.
Plane frameOnAxis(const Vec3& origin, const Vec3& direction) {
    const Vec3 reference = std::abs(direction.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    return Plane::make(origin, direction, normalize(cross(reference, direction)));
}
} // namespace

// Returns a sentence for the user when the axis cannot turn this outline, or nothing when it can.
// The axis is projected into the sketch plane and the outline points are measured as signed
// distances from that line, so the work is done in 2D.
std::optional<std::string> Regenerator::revolveProblem(const Vec3& origin, const Vec3& direction, const Plane& plane,
                                                       const std::vector<Vec2>& outline) {
    const Vec3 u = normalize(direction);
    const Vec3& n = plane.normal;
    const double c = std::abs(dot(u, n));
    if (c > axisOutOfPlane)
        return "The axis points straight out of the sketch, so turning the profile around it makes no solid. Pick an "
               "axis that lies in the sketch's plane: a sketch line, an edge, or another X, Y or Z axis.";
    // Fewer than three points make no triangle, so there is no profile to test and no problem to
    // report.
    if (outline.size() < 3) return std::nullopt;
    // Two points of the axis give its projected line. The check against the normal has to come
    // first: an axis along the normal would project both points onto one spot and leave d without
    // a direction.
    const Vec2 a = plane.local(origin), b = plane.local(origin + u);
    const Vec2 d = normalize(b - a);
    // p is d turned by a quarter, so dot(p, v - a) is the signed distance from the axis. With a at
    // the origin and d = (0, 1), p is (-1, 0) and the point (3, 5) measures -3.
    const Vec2 p{-d.y, d.x};
    double low = INFINITY, high = -INFINITY, largest = 0;
    for (Vec2 v : outline) {
        const double s = dot(p, v - a);
        low = std::min(low, s);
        high = std::max(high, s);
        largest = std::max(largest, std::abs(s));
    }
    // A profile reaching 200 from the axis gets a tolerance of 0.0002, while one reaching 0.5
    // keeps 0.000001.
    const double tol = largest > 1 ? sideTolerance * largest : sideTolerance;
    // Both sides must be exceeded beyond the tolerance. A profile that only touches the axis, with
    // low = 0 and high = 5, is accepted.
    if (!(low < -tol && high > tol)) return std::nullopt;
    // The axis lies in the sketch plane only if it is parallel to it and its origin is on it. An
    // axis that is tilted or lifted off the plane gets the other sentence.
    if (c < axisParallel && std::abs(dot(n, origin - plane.origin)) < sideTolerance)
        return "The axis runs through the profile, so the turned shape would cut through itself. Pick an axis along "
               "the profile's edge or beside it, or split the profile at the axis.";
    return "The profile lies on both sides of the axis (seen along it), so turning it would make the shape pass "
           "through itself. Pick an axis entirely to one side of the profile, ideally one lying in the profile's own "
           "plane, or split the profile.";
}

// Triangle corners are enough for the side test, since the distance from a line is largest and
// smallest at a triangle's corners.
std::optional<std::string> Regenerator::revolveProblem(const Vec3& origin, const Vec3& direction, const Plane& plane,
                                                       const std::vector<SketchRegion>& regions) {
    return revolveProblem(origin, direction, plane, Regen::allTriangles(regions));
}

// Wraps a thin ring around the cylinder's wall and measures how much of it is inside the shape:
// around a hole there is material, around a boss there is air. For radius 2 and length 10 the ring
// holds about 6.36, so more than 3.18 of it must be filled.
bool Regenerator::isHole(const Shape& shape, const Shape::CylinderProps& cylinder) {
    const Plane frame = frameOnAxis(cylinder.origin, normalize(cylinder.direction));
    ShapeRef outer = Kernel::cylinder(cylinder.radius + holeRingWall, cylinder.length, frame);
    ShapeRef inner = Kernel::cylinder(cylinder.radius, cylinder.length, frame);
    ShapeRef ring = Kernel::boolean(*outer, *inner, BooleanOp::cut);
    return Kernel::boolean(shape, *ring, BooleanOp::common)->volume() > ring->volume() / 2;
}

namespace Regen {

// Turns the stored axis choice into a point and a direction in space, or throws a Failure. Only
// the sketch's own X, Y and line choices need the sketch argument; a line of another sketch is
// looked up through sketchAndPlane, which throws if that sketch is gone or not built yet.
Axis revolveAxis(const Revolve::Axis& axis, const std::optional<SketchAndPlane>& sketch, const Project& project,
                 const State& state) {
    auto lineOf = [](const Sketch& s, const Plane& plane, const UUID& id, const char* message) {
        for (const auto& e : s.entities)
            if (e.id == id && e.geometry.is<SketchEntity::Geometry::Line>()) {
                const auto& line = e.geometry.get<SketchEntity::Geometry::Line>();
                // Checked before normalize, which would spread a NaN into the whole direction.
                requireFinite(line.a);
                requireFinite(line.b);
                const Vec3 a = plane.point(line.a);
                return Axis{a, normalize(plane.point(line.b) - a)};
            }
        throw Failure(message);
    };
    constexpr const char* pickAxis = "Pick the X, Y or Z axis or a straight edge.";
    if (axis.is<Revolve::Axis::SketchX>() || axis.is<Revolve::Axis::SketchY>()) {
        if (!sketch) throw Failure(pickAxis);
        return {sketch->plane.origin, axis.is<Revolve::Axis::SketchX>() ? sketch->plane.xDir : sketch->plane.yDir()};
    }
    if (axis.is<Revolve::Axis::Line>()) {
        if (!sketch) throw Failure(pickAxis);
        return lineOf(*sketch->sketch, sketch->plane, axis.get<Revolve::Axis::Line>().line,
                      "The revolve axis line was deleted.");
    }
    if (axis.is<Revolve::Axis::SketchLine>()) {
        const auto& ref = axis.get<Revolve::Axis::SketchLine>();
        auto other = sketchAndPlane(ref.sketch, project, state);
        return lineOf(*other.sketch, other.plane, ref.line, "The axis line was deleted from its sketch.");
    }
    if (axis.is<Revolve::Axis::World>()) {
        // Out-of-range numbers are pulled to the nearest axis: -1 becomes X and 7 becomes Z.
        const int i = std::clamp(axis.get<Revolve::Axis::World>().axis, 0, 2);
        return {Vec3{}, i == 0 ? Vec3{1, 0, 0} : i == 1 ? Vec3{0, 1, 0} : Vec3{0, 0, 1}};
    }
    // Edge is taken without a test as the remaining choice, so a new kind of axis needs its own
    // branch above this line.
    const auto& edge = axis.get<Revolve::Axis::Edge>();
    ShapeRef shape = state.shape(edge.body);
    // A body without a shape and an edge that is not straight both leave line empty and share one
    // message.
    auto line = shape ? shape->line(edge.index) : std::nullopt;
    if (!line)
        throw Failure("The axis edge changed or is no longer straight. Edit the feature and pick the axis again.");
    return {line->origin, line->direction};
}

// The prism runs against direction and is 1 longer than depth, so a depth of 10 gives 11 for a
// unit direction and the prism does not end exactly at the depth.
ShapeRef holeRoof(const Plane& plane, const Hole& hole, double radius, double depth, const Vec3& direction) {
    ShapeRef face = Kernel::face(plane, {hole.roofLoop(radius)});
    return Kernel::extrude(*face, direction * -1.0, depth + 1, false);
}

// radius is measured to the corners, not the flats. It is raised when too small for the hole:
// diameter 5 with radius 2 gives 2.7. The first corner sits at 90 degrees, so one corner points
// along the plane's Y.
std::vector<Segment> nutTrapHexagon(const Hole& hole, double radius) {
    const double r = std::max(radius, hole.diameter * 0.5 + hexagonMinWall);
    std::vector<Vec2> corners;
    for (int k = 0; k < 6; ++k) {
        const double theta = (90 + k * hexagonCornerStep) * std::numbers::pi / 180;
        corners.push_back({r * std::cos(theta), r * std::sin(theta)});
    }
    return polygonSegments(corners);
}

// The modulo joins the last point back to the first, so callers must not repeat the first point at
// the end. No points give an empty loop.
std::vector<Segment> polygonSegments(const std::vector<Vec2>& points) {
    std::vector<Segment> loop;
    for (size_t i = 0; i < points.size(); ++i)
        loop.push_back(Segment{Segment::Line{points[i], points[(i + 1) % points.size()]}});
    return loop;
}

// An empty result means there is no connector, which differs from a connector whose gap is 0.
std::optional<double> connectorGap(const std::optional<SplitConnector>& connector, const Project& project) {
    if (!connector) return std::nullopt;
    return project.fitSettings().gap(connector->fit);
}

ShapeRef curvePath(const CurveRef& path, const Project& project, const State& state) {
    auto sp = sketchAndPlane(path.sketch, project, state);
    std::vector<SketchEntity> picked;
    // Curves are collected in sketch order, not in the order they were picked.
    for (const auto& e : sp.sketch->entities)
        if (std::find(path.curves.begin(), path.curves.end(), e.id) != path.curves.end()) picked.push_back(e);
    // Comparing counts detects a missing curve, which requires path.curves to name each curve
    // once.
    if (picked.size() < path.curves.size())
        throw Failure("A path curve was deleted from its sketch. Edit the feature and pick the path again.");
    const auto curves = segments(picked);
    requireFinite(curves);
    return Kernel::wire(sp.plane, curves);
}

// Starts with the first usable polyline and attaches the others at either end, so that first one
// sets the chain's direction. Lines (0,0)-(1,0) and (2,0)-(1,0) give (0,0), (1,0), (2,0), the
// second being reversed.
std::vector<Vec2> ribChain(const std::vector<SketchEntity>& entities) {
    std::vector<std::vector<Vec2>> pending;
    for (const auto& e : entities) {
        auto line = e.geometry.polyline(ribSegmentsPerCircle);
        // The joins below read both ends and skip one point, so shorter polylines are dropped
        // here.
        if (line.size() >= 2) pending.push_back(std::move(line));
    }
    if (pending.empty()) throw Failure("Select open curves (lines, arcs, splines).");
    std::vector<Vec2> chain = std::move(pending.front());
    pending.erase(pending.begin());
    auto meets = [](Vec2 a, Vec2 b) { return distance(a, b) < chainTolerance; };
    // Each round uses up one pending polyline or throws, so the loop ends.
    while (!pending.empty()) {
        const Vec2 end = chain.back(), start = chain.front();
        // The rules in order of preference; within one, the first pending polyline wins.
        auto take = [&](auto rule) {
            for (size_t i = 0; i < pending.size(); ++i)
                if (rule(pending[i])) {
                    std::vector<Vec2> line = std::move(pending[i]);
                    pending.erase(pending.begin() + std::ptrdiff_t(i));
                    return std::optional(std::move(line));
                }
            return std::optional<std::vector<Vec2>>();
        };
        if (auto l = take([&](const auto& p) { return meets(p.front(), end); })) {
            // Starting at the second point keeps the shared joint from appearing twice; the other
            // three joins do the same.
            chain.insert(chain.end(), l->begin() + 1, l->end());
        } else if (auto l = take([&](const auto& p) { return meets(p.back(), end); })) {
            chain.insert(chain.end(), l->rbegin() + 1, l->rend());
        } else if (auto l = take([&](const auto& p) { return meets(p.back(), start); })) {
            l->insert(l->end(), chain.begin() + 1, chain.end());
            chain = std::move(*l);
        } else if (auto l = take([&](const auto& p) { return meets(p.front(), start); })) {
            std::reverse(l->begin(), l->end());
            l->insert(l->end(), chain.begin() + 1, chain.end());
            chain = std::move(*l);
        } else {
            // Also reached at a fork: once two curves have joined at a point, a third one starting
            // there meets neither end of the chain.
            throw Failure("The curves must join end to end in one chain.");
        }
    }
    return chain;
}

// Sizes are raised to the minimums, so a diameter of 0 still gives a radius of 0.5.
ShapeRef brimEar(Vec2 at, const BrimEars& ears, double height) {
    const Plane frame = Plane::make({at.x, at.y, height}, {0, 0, 1}, {1, 0, 0});
    return Kernel::cylinder(std::max(ears.diameter, earMinDiameter) * 0.5, std::max(ears.thickness, earMinThickness),
                            frame);
}

} // namespace Regen

} // namespace TolvaCore
