// Twist locks: bosses with lugs on the back piece, sockets with entry slots, grooves and detents in
// the front piece.
#include "core/model/TwistLock.h"

#include "core/model/BuildFailure.h"
#include "core/print/CutFace.h"
#include "kernel/core/Mesh.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/Primitives.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace TolvaCore {

using TolvaKernel::BooleanOp;
using TolvaKernel::Plane;
using TolvaKernel::Shape;
using TolvaKernel::ShapeRef;
using TolvaKernel::Vec2;
using TolvaKernel::Vec3;
namespace Kernel = TolvaKernel::Kernel;

namespace {
// Accepts normals within about 2.5 degrees of straight against the plane normal.
constexpr double facingBack = -0.999;
constexpr double onPlane = 0.0001;
constexpr double sampleDeflection = 0.1, sampleAngle = 0.3;
/// A face longer than this many times its width gets two locks.
constexpr double longFace = 2.2;
constexpr int mostLocks = 6;
constexpr double bandSlack = 1e-9;
/// Wall kept around the socket, mm, and the smallest boss radius tried.
constexpr double socketWall = 1.2, smallestRadius = 2, automaticRadius = 2.5;
// Step by which the boss radius shrinks while the lock does not fit.
constexpr double radiusStep = 0.1;
/// Floor kept under the socket in the front piece, mm.
constexpr double socketFloor = 1.2;
/// The lug overlaps the boss by this much, mm.
constexpr double lugOverlap = 0.5;
/// Angle kept between one lug's groove and the next lug's entry slot, radians.
constexpr double grooveGap = 0.12;
// The detent's centre lies 0.15 mm outside the groove's outer wall, so a 0.55 mm radius leaves a
// bump standing 0.4 mm into the groove.
constexpr double detentRadius = 0.55, detentInset = 0.15;
constexpr double degrees = 180 / std::numbers::pi;

// The lug's reach is 1.2 mm up to a boss radius of 4 and 3 mm from a radius of 10.
double lugLength(double r) { return std::clamp(r * 0.3, 1.2, 3.0); }
double lugHeight(double r) { return std::clamp(r * 0.35, 1.6, 4.0); }

ShapeRef fuse(const ShapeRef& a, const ShapeRef& b) { return Kernel::boolean(*a, *b, BooleanOp::fuse); }
} // namespace

// Picks the cut face, places the lock centres, fits one boss size to the tightest of them, settles
// the angles, then builds the solids. The front piece lies on the side the plane normal points to.
// Failures throw BuildFailure; adjustments that still allow a lock only add warnings.
TwistLock::Built TwistLock::build(const ShapeRef& front, const ShapeRef& back, const Plane& plane) const {
    const Vec3 n = plane.normal;
    // Files can hold any number: a size that is not finite is no size, such a clearance none.
    const bool sized = size && std::isfinite(*size);
    const double c = std::isfinite(clearance) ? std::max(clearance, 0.0) : 0.0;

    std::optional<int> faceIndex;
    double bestArea = -1;
    // The front piece's cut face looks against the normal and lies in the plane. Several faces can
    // qualify when the cut leaves islands; the largest wins and gets all the locks.
    for (int i = 0; i < front->faceCount(); ++i) {
        const auto props = front->propsOfFace(i);
        if (props && dot(props->normal, n) < facingBack && std::fabs(dot(props->centre - plane.origin, n)) < onPlane &&
            props->area > bestArea)
            faceIndex = i, bestArea = props->area;
    }
    if (!faceIndex) throw BuildFailure("The cut leaves no flat face for a twist lock.");

    const auto mesh = Kernel::mesh(*front->faces()[std::size_t(*faceIndex)], sampleDeflection, sampleAngle, false);
    if (mesh.positions.empty()) throw BuildFailure("The cut face could not be measured.");
    const auto local = [&](const TolvaKernel::Vec3f& p) { return plane.local(Vec3{p.x, p.y, p.z}); };
    std::vector<Vec2> points;
    for (const auto& p : mesh.positions) points.push_back(local(p));
    // Reads the first point, so it relies on the empty mesh check above. The order is min x, max
    // x, min y, max y.
    std::array<double, 4> box{points[0].x, points[0].x, points[0].y, points[0].y};
    for (const auto& p : points)
        box = {std::min(box[0], p.x), std::max(box[1], p.x), std::min(box[2], p.y), std::max(box[3], p.y)};
    // Boundary pieces of the chosen face in plane coordinates. The edges of holes in the face are
    // among them, so a centre keeps its distance from holes too.
    std::vector<std::pair<Vec2, Vec2>> outline;
    for (int e = 0; e < mesh.edgeCount(); ++e) {
        const auto polyline = mesh.edgePolyline(e);
        for (std::size_t k = 1; k < polyline.size(); ++k)
            outline.emplace_back(local(polyline[k - 1]), local(polyline[k]));
    }
    const auto samples = faceTriangleSamples(mesh.indices, points, box);

    double frontDepth = -std::numeric_limits<double>::infinity();
    const auto bounds = front->bounds();
    // The three bits of the counter choose min or max per axis. The furthest box corner along the
    // normal gives the front piece's depth, which can exceed the real thickness under the lock if
    // the piece is slanted or stepped.
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 p{corner & 1 ? bounds.max.x : bounds.min.x, corner & 2 ? bounds.max.y : bounds.min.y,
                     corner & 4 ? bounds.max.z : bounds.min.z};
        frontDepth = std::max(frontDepth, dot(p - plane.origin, n));
    }

    const double width = box[1] - box[0], height = box[3] - box[2];
    // Without a count, a 50 by 20 face gets two locks because 50 exceeds 2.2 times 20, which is
    // 44; a 40 by 20 face gets one.
    const int locks = count ? std::clamp(*count, 1, mostLocks)
                            : (std::max(width, height) > longFace * std::min(width, height) ? 2 : 1);
    const bool alongX = width >= height;
    // The floor on the extent keeps the division below from dividing by zero.
    const double start = alongX ? box[0] : box[2], extent = std::max(alongX ? width : height, 1e-9);
    std::vector<Vec3> centres;
    double available = std::numeric_limits<double>::infinity();
    // Splits the long side into equal bands and takes the sample furthest from the outline in
    // each. A band without samples gives no lock, so fewer locks than asked for can result.
    for (int m = 0; m < locks; ++m) {
        std::optional<Vec2> best;
        double bestDistance = -1;
        for (const auto& p : samples) {
            const double t = ((alongX ? p.x : p.y) - start) / extent;
            if (t < double(m) / locks - bandSlack || t > double(m + 1) / locks + bandSlack) continue;
            if (const double d = outlineDistance(outline, p); d > bestDistance) best = p, bestDistance = d;
        }
        if (!best) continue;
        centres.push_back(plane.point(*best));
        // All locks share one size, so the smallest clearance to the outline decides it.
        available = std::min(available, bestDistance);
    }

    Built built{front, back, {}};
    // The size is a diameter. Without one the boss takes 0.8 of the free distance as its diameter,
    // but its radius starts no lower than 2.5 mm.
    const double r0 = std::max((sized ? *size : 0.8 * available) / 2, automaticRadius);
    double r = available - c - 2.4 + 100 < r0 ? std::max(available - c - 2.4, smallestRadius) : r0;
    // Space needed from the centre to the outline: boss, lug, clearance and wall. A 2.8 mm radius
    // with 0.2 clearance needs 2.8 + 1.2 + 0.2 + 1.2 = 5.4 mm.
    const auto needed = [&] { return r + lugLength(r) + c + socketWall; };
    while (r > smallestRadius && available < needed()) r -= radiusStep;
    if (centres.empty() || needed() > available + 1e-9)
        throw BuildFailure("The cut face is too small for a twist lock here. Cut where the part is wider.");
    // Only a requested size earns this warning; an automatic size shrinks silently.
    if (sized && r < r0 - 0.05) built.warnings.push_back("The twist lock was made smaller to fit the cut face.");

    const double s = lugLength(r), u = lugHeight(r);
    // Boss height, cut short where needed to leave the floor under the socket. A radius of 5 gives
    // a 1.75 mm lug and a 6.5 mm boss.
    const double v = std::min(std::max(1.3 * r, u + 3), frontDepth - socketFloor);
    if (v < u + 2)
        throw BuildFailure("The front part is too thin for a twist lock (it needs about " +
                           std::to_string(int(std::ceil(u + 3.2))) + " mm).");

    const int k = std::clamp(lugs, 2, 4);
    const double pitch = 2 * std::numbers::pi / k;
    // Shifts the second lug out of even spacing, so the lugs match their slots in one position
    // only.
    const double key = keyed ? std::min(0.15 * pitch, 0.3) : 0;
    // Angular width of a lug, in radians; a 5 mm boss with two lugs gets 0.69.
    double y = std::min(0.45 * pitch, 2.2 / r + 0.25);
    // Angle that spans 0.8 mm of arc at the lug's tip, used to set the detent beside the lug.
    const double g = 0.8 / (r + s);
    // A turn that is not a number gets the least turn.
    double t = (std::isnan(turn) ? 20 : std::clamp(turn, 20.0, 120.0)) / degrees;
    // Narrows the lug so the turned lug clears its entry slot with room for the detent between
    // them.
    if (detent) y = std::max(std::min(y, t - 2 * g), 0.12);
    // The shifted lug has the least room before its neighbour, hence the key is subtracted. Four
    // keyed lugs on a 5 mm boss leave 1.571 - 0.236 - 0.69 - 0.12 = 0.525 radians, about 30
    // degrees.
    const double limit = pitch - key - y - grooveGap;
    if (t > limit) {
        built.warnings.push_back("The turn was limited to " + std::to_string(std::lround(limit * degrees)) +
                                 "° so the lugs' grooves stay apart.");
        t = limit;
        if (detent && t - y < 2 * g) y = std::max(t - 2 * g, 0.08);
    }

    const Vec3 xAxis = plane.xDir, yAxis = plane.yDir();
    const auto radial = [&](double angle) { return xAxis * std::cos(angle) + yAxis * std::sin(angle); };
    // Straight width of the lug box, matching its angular width at the boss surface.
    const double chord = 2 * r * std::sin(y / 2);
    for (const auto& centre : centres) {
        const auto frame = [&](const Vec3& origin, const Vec3& x) { return Plane::make(origin, n, x); };
        auto boss = Kernel::cylinder(r, v, frame(centre, xAxis));
        auto socket = Kernel::cylinder(r + c, v + c, frame(centre, xAxis));
        std::vector<ShapeRef> detents;
        for (int i = 0; i < k; ++i) {
            const double theta = i * pitch + (i == 1 ? key : 0);
            const Vec3 ui = radial(theta), wi = cross(n, ui);
            // The lug sits at the top of the boss and starts inside it, so the two solids share
            // volume when fused.
            boss = fuse(boss, Kernel::box({s + lugOverlap, chord, u},
                                          frame(centre + ui * (r - lugOverlap) - wi * (chord / 2) + n * (v - u), ui)));
            // The entry slot runs the full socket depth so the lug can slide in, and starts 0.01
            // mm before the cut plane so that it opens through the face.
            socket =
                fuse(socket, Kernel::box({s + c + lugOverlap, chord + 2 * c, v + c + 0.01},
                                         frame(centre + ui * (r - lugOverlap) - wi * (chord / 2 + c) - n * 0.01, ui)));
            // The groove begins at the slot's near side, one clearance early, and sweeps the lug
            // width plus the turn with clearance at both ends.
            const Vec3 grooveX = radial(theta - y / 2 - c / r);
            const Plane section = Plane::make(centre, cross(grooveX, n), grooveX);
            // The section's first axis is radial and its second runs along the normal; the pocket
            // is the lug's height plus clearance above and below.
            const std::vector<Vec2> corners{
                {r - lugOverlap, v - u - c}, {r + s + c, v - u - c}, {r + s + c, v + c}, {r - lugOverlap, v + c}};
            std::vector<TolvaKernel::Segment> loop;
            for (std::size_t q = 0; q < corners.size(); ++q)
                loop.push_back(TolvaKernel::Segment::line(corners[q], corners[(q + 1) % corners.size()]));
            const auto profile = Kernel::face(section, {loop});
            socket = fuse(socket, Kernel::revolve(*profile, centre, n, y + t + 2 * c / r));
            if (detent) {
                // Lies just behind the trailing side of the lug in its final position, so turning
                // back means passing the bump.
                const Vec3 d = radial(theta + t - y / 2 - g);
                detents.push_back(Kernel::cylinder(detentRadius, u + 2 * c,
                                                   frame(centre + d * (r + s + c + detentInset) + n * (v - u - c), d)));
            }
        }
        built.back = fuse(built.back, boss);
        built.front = Kernel::boolean(*built.front, *socket, BooleanOp::cut);
        // Detents go in after the cut, since the socket would otherwise remove the part that
        // stands in the groove.
        for (const auto& pin : detents) built.front = fuse(built.front, pin);
    }
    if (built.front->solidCount() < 1 || built.back->solidCount() < 1)
        throw BuildFailure("The twist lock could not be built here.");
    return built;
}

} // namespace TolvaCore
