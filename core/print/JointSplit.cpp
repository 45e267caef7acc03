// The joint split builder: cut edges, material sections and locks turned into cut paths, a
// clearance band along them, and the parts between them.
#include "core/print/JointSplitInternal.h"

#include "core/model/BuildFailure.h"
#include "kernel/core/Kernel.h"
#include "kernel/modelling/Arrangement.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/Offsets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TolvaCore::JointSplit {

using TolvaKernel::BooleanOp;
using TolvaKernel::Plane;
using TolvaKernel::Shape;
using TolvaKernel::ShapeRef;
using TolvaKernel::Vec3;
namespace Kernel = TolvaKernel::Kernel;

namespace {
/// Locks are checked against a nozzle of this diameter, mm.
constexpr double nozzle = 0.4;
/// Steps per full turn when sketch curves become point lists.
constexpr int curveSteps = 144;
/// The cut edges may run this far past the body, and the prisms reach this far past it, mm.
constexpr double outerMargin = 10, prismMargin = 10;
constexpr double noClearance = 1e-6, smallestPart = 1e-6, sameRow = 0.001, stillCentred = 1e-6;
constexpr double overlapSlack = 1e-9;
/// Edges are sampled for material at least every this many mm, and at least 64 times.
constexpr double finestSample = 0.25, edgeSamples = 64;

// Decides only the wording of the failure message in split. The step is the larger of 0.25 mm and
// a 64th of the edge: 10 mm is sampled every 0.25 mm, 100 mm every 1.5625 mm.
bool crossesMaterial(const std::vector<Polyline>& edges, const Sections& sections) {
    for (const auto& edge : edges) {
        const double total = edge.length(), step = std::max(finestSample, total / edgeSamples);
        for (int i = 0;; ++i) {
            const double s = step * i;
            if (!(s <= total)) break;
            if (sections.inside(edge.point(s))) return true;
        }
    }
    return false;
}

/// The edge with its accepted locks spliced in; a lock that overlaps the one before is left out.
std::vector<Segment> cutPath(const Polyline& edge, std::vector<const Placed*> locks) {
    if (locks.empty()) return lineSegments(edge.points);
    std::stable_sort(locks.begin(), locks.end(), [](const Placed* a, const Placed* b) { return a->from < b->from; });
    std::vector<Segment> path;
    const auto append = [&](const std::vector<Segment>& more) { path.insert(path.end(), more.begin(), more.end()); };
    double cur = 0;
    for (const Placed* lock : locks) {
        // cur is the end of the last lock taken, so with cur at 12 a lock from 11.5 is dropped and
        // one from 12 is kept. A dropped lock leaves cur alone and so cannot crowd out the next
        // one. The slack lets locks that just touch survive rounding.
        if (lock->from < cur - overlapSlack) continue;
        append(lineSegments(edge.piece(cur, lock->from)));
        append(lock->segments);
        cur = lock->to;
    }
    append(lineSegments(edge.piece(cur, edge.length())));
    return path;
}

// Middle of the bounding box, not the centre of mass; it sets both the part order and the
// direction parts move apart.
Vec3 centreOf(const Shape& shape) {
    const auto b = shape.bounds();
    return (b.min + b.max) / 2;
}
} // namespace

// Measures the body in plane coordinates, turns sketch curves into edges, splices accepted locks
// into them, cuts the clearance bands from the body and intersects what is left with a prism over
// every region the paths enclose. Sorting and moving apart come last, while the layout keeps the
// unmoved positions of edges and locks.
Output split(const Shape& body, const JointSplitSettings& settings, const Sketch& sketch, const Plane& plane) {
    const auto checked = check(settings, nozzle);
    if (checked.error) throw BuildFailure(*checked.error);
    Output out;
    out.warnings = checked.warnings;

    const auto bounds = body.bounds();
    constexpr double inf = std::numeric_limits<double>::infinity();
    Rect rect{{inf, inf}, {-inf, -inf}};
    double low = inf, high = -inf;
    // The bits of corner pick min or max per axis: 5 is binary 101, so max x, min y, max z.
    // Projecting the eight box corners bounds the body even when the plane is tilted against the
    // axes.
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p{corner & 1 ? bounds.max.x : bounds.min.x, corner & 2 ? bounds.max.y : bounds.min.y,
                     corner & 4 ? bounds.max.z : bounds.min.z};
        const Vec2 q = plane.local(p);
        rect = {{std::min(rect.min.x, q.x), std::min(rect.min.y, q.y)},
                {std::max(rect.max.x, q.x), std::max(rect.max.y, q.y)}};
        const double h = dot(p - plane.origin, plane.normal);
        low = std::min(low, h), high = std::max(high, h);
    }
    const Vec2 margin{outerMargin, outerMargin};
    const Rect outer{rect.min - margin, rect.max + margin};

    std::vector<Curve> curves;
    const bool listed = settings.curves && !settings.curves->curves.empty();
    for (std::size_t i = 0; i < sketch.entities.size(); ++i) {
        const auto& entity = sketch.entities[i];
        if (entity.construction) continue;
        if (listed && std::find(settings.curves->curves.begin(), settings.curves->curves.end(), entity.id) ==
                          settings.curves->curves.end())
            continue;
        for (auto& points : entity.geometry.polylines(curveSteps))
            if (points.size() >= 2) curves.push_back({std::move(points), int(i) + 1});
    }
    if (curves.empty()) throw BuildFailure("Click a sketch curve to split along (Shift-click for more).");

    const auto edges = prepareEdges(std::move(curves), settings.extendOpenEnds, rect, outer);
    const auto sections = materialSections(body, plane, rect, low, high);
    LockList locks;
    if (settings.lock != Lock::none) locks = lockList(settings, edges, sections);
    out.warnings.insert(out.warnings.end(), locks.warnings.begin(), locks.warnings.end());

    std::vector<std::vector<Segment>> paths;
    for (std::size_t e = 0; e < edges.size(); ++e) {
        std::vector<const Placed*> onEdge;
        // Refused locks stay out of the path but remain in locks.locks, which the layout reports
        // in full. The pointers hold because that list is not changed while the paths are built.
        for (const auto& lock : locks.locks)
            if (lock.spot.edge == int(e) && !lock.problem) onEdge.push_back(&lock);
        paths.push_back(cutPath(edges[e], onEdge));
    }

    // Sized by the body's end farthest from the plane: heights from -5 to 30 give 2 * 30 + 10 =
    // 70. Bands and region prisms share this length.
    const double reach = 2 * std::max(std::fabs(low), std::fabs(high)) + prismMargin;
    ShapeRef cleared; // the body less the bands cut so far
    if (settings.clearance > noClearance) {
        std::vector<std::vector<Segment>> clear;
        if (settings.clearanceOnLocksOnly) {
            for (const auto& lock : locks.locks)
                if (!lock.problem) clear.push_back(lock.segments);
        } else {
            clear = paths;
        }
        for (const auto& curve : clear) {
            if (curve.empty()) continue;
            const auto band = Kernel::offset(plane, curve, settings.clearance, true);
            const auto tool = Kernel::extrude(*band, plane.normal, reach, true);
            // The first band is cut from the body itself and later ones from the previous result,
            // so the gaps add up.
            cleared = Kernel::boolean(cleared ? *cleared : body, *tool, BooleanOp::cut);
        }
    }
    const Shape& cut = cleared ? *cleared : body;

    std::vector<Segment> all;
    for (const auto& path : paths) all.insert(all.end(), path.begin(), path.end());
    // The outer rectangle closes the regions: a cut running from one side to the other bounds no
    // area by itself. It lies 10 mm outside the body's projected box, so its sides never cut
    // material.
    const Vec2 c0 = outer.min, c2 = outer.max, c1{c2.x, c0.y}, c3{c0.x, c2.y};
    for (const auto& [a, b] : {std::pair{c0, c1}, std::pair{c1, c2}, std::pair{c2, c3}, std::pair{c3, c0}})
        all.push_back(Segment::line(a, b));
    for (const auto& region : Kernel::regions(plane, all)) {
        const auto prism = Kernel::extrude(*region, plane.normal, reach, true);
        const auto piece = Kernel::boolean(cut, *prism, BooleanOp::common);
        // A region can yield several separate solids, and each becomes its own part. Slivers up to
        // smallestPart are dropped so that they don't count towards the two parts needed below.
        for (auto& solid : piece->solids())
            if (solid->volume() > smallestPart) out.parts.push_back(std::move(solid));
    }

    if (out.parts.size() < 2)
        throw BuildFailure(!locks.locks.empty() || crossesMaterial(edges, sections)
                               ? "The curves do not divide the body into parts. Check that every curve runs from edge "
                                 "to edge."
                               : "The curves do not cross this body.");

    // Top row first (larger plane y), then left to right.
    std::vector<std::pair<Vec2, ShapeRef>> ordered;
    // std::move is only a cast here, so centreOf reads the part before the pair takes it over.
    for (auto& part : out.parts) ordered.emplace_back(plane.local(centreOf(*part)), std::move(part));
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (std::fabs(a.first.y - b.first.y) > sameRow) return a.first.y > b.first.y;
        return a.first.x < b.first.x;
    });
    out.parts.clear();
    const Vec3 middle = centreOf(body);
    for (auto& [centre, part] : ordered) {
        if (settings.apart > 0) {
            // Only the in-plane direction counts, and its length is normalised away: with normal
            // z, apart = 10 and d = (3, 4, 7), the part moves by (6, 8, 0). Every moved part thus
            // travels the same distance, and the threshold avoids dividing by a length near zero.
            Vec3 d = centreOf(*part) - middle;
            d = d - plane.normal * dot(d, plane.normal);
            if (length(d) > stillCentred) part = Kernel::translate(*part, d * (settings.apart / length(d)));
        }
        out.parts.push_back(std::move(part));
    }

    out.layout.plane = plane;
    for (const auto& edge : edges) {
        auto& points = out.layout.edges.emplace_back();
        for (const Vec2& p : edge.points) points.push_back(plane.point(p));
    }
    const double tab = depth(settings.lock, settings.size);
    for (std::size_t i = 0; i < locks.locks.size(); ++i) {
        const Placed& lock = locks.locks[i];
        const double edgeLength = edges[std::size_t(lock.spot.edge)].length();
        SplitLock shown;
        shown.number = int(i) + 1;
        shown.edge = lock.spot.edge;
        shown.at = edgeLength > 0 ? lock.spot.s / edgeLength : 0;
        shown.centre = plane.point(lock.origin);
        // plane.point adds the origin, so subtracting it again turns the 2D axes into 3D
        // directions rather than positions.
        shown.along = plane.point(lock.x) - plane.origin;
        shown.into = plane.point(lock.y) - plane.origin;
        shown.head = plane.point(lock.origin + lock.y * tab);
        shown.tabLeft = lock.spot.tabLeft;
        shown.problem = lock.problem;
        for (const Vec2& p : lock.points) shown.outline.push_back(plane.point(p));
        out.layout.locks.push_back(std::move(shown));
    }
    return out;
}

} // namespace TolvaCore::JointSplit
