/*
 * Sweeps flat profiles along a helix and builds springs and thread tools from that one sweep. The
 * coil and the thread groove each check their numbers, place a section plane beside the axis, make
 * profiles in it and pass them to helixSweep. The sweep lays down one ring of points per step,
 * joins neighbouring rings with triangles and closes both ends with caps. Its axis direction has
 * to be a unit vector, which both callers see to by normalizing the frame's normal.
 */
#include "kernel/modelling/Coils.h"

#include "kernel/core/Kernel.h"
#include "kernel/core/KernelError.h"
#include "kernel/modelling/ModellingInternal.h"
#include "kernel/modelling/SweepInternal.h"
#include "kernel/modelling/Sweeps.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

namespace TolvaKernel {
namespace {

constexpr double twoPi = 2 * std::numbers::pi;

// The range checks alone would let infinities through: an infinite pitch, for instance, satisfies
// a lower limit.
bool allFinite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

} // namespace

Body helixSweep(const std::vector<Profile>& profiles, const Vec3& o, const Vec3& a, double pitch, double angle,
                const Tolerance& tolerance) {
    const ProfilePoints pp = gatherProfilePoints(profiles);
    const std::size_t k = pp.points.size();
    double R = 0;
    for (const Vec3& q : pp.points) {
        const Vec3 d = q - o;
        // Removing the part along the axis leaves the distance from it. The farthest point travels
        // the longest arc, so it decides how many steps the tolerance needs.
        R = std::max(R, length(d - a * dot(d, a)));
    }
    if (pp.points.empty()) R = 1;
    const int steps = std::max(arcSegmentCount(R, angle, tolerance.chord, tolerance.angle), 4);

    Body body;
    body.points.reserve(std::size_t(steps + 1) * k);
    // Ring m starts at index m * k and keeps the profile points in the same order, so a point's
    // copy in the next ring is k further on. There is one ring more than steps, as a helix does
    // not close on itself.
    for (int m = 0; m <= steps; ++m) {
        const double theta = angle * m / steps;
        // The rise follows the angle: with a pitch of 2, half a turn lifts the ring by 1.
        const Vec3 rise = a * (pitch * theta / twoPi);
        for (const Vec3& q : pp.points) body.points.push_back(o + rotated(q - o, a, theta) + rise);
    }

    for (std::size_t p = 0; p < profiles.size(); ++p) {
        const Profile& profile = profiles[p];
        // The cross product plus the rise is the direction in which the profile's origin sets off
        // for a positive angle. Whether the normal points that way or against it decides the order
        // of the triangle corners.
        const bool forward = dot(profile.plane.normal, cross(a, profile.plane.origin - o) + a * (pitch / twoPi)) > 0;
        for (std::size_t l = 0; l < profile.loops.size(); ++l) {
            const Loop& loop = profile.loops[l];
            const std::size_t count = loop.points.size(), base = pp.loopStart[p][l];
            std::map<std::int64_t, std::uint32_t> faceOfCurve;
            for (std::size_t e = 0; e < count; ++e) {
                // The lookup is by curve, so edges of one curve share a face even when the loop
                // starts in the middle of that curve.
                auto [it, added] = faceOfCurve.try_emplace(loop.info[e].curve, std::uint32_t(body.faces.size()));
                if (added) body.faces.push_back(Face{Surface::mesh()});
                const std::uint32_t i = std::uint32_t(base + e), next = std::uint32_t(base + (e + 1) % count);
                for (int m = 0; m < steps; ++m) {
                    const std::uint32_t ring = std::uint32_t(std::size_t(m) * k),
                                        up = std::uint32_t(std::size_t(m + 1) * k);
                    const std::uint32_t A = i + ring, B = next + ring, C = next + up, D = i + up;
                    if (forward)
                        body.tris.insert(body.tris.end(), {A, B, C, A, C, D});
                    else
                        body.tris.insert(body.tris.end(), {A, D, C, A, C, B});
                    body.triFace.insert(body.triFace.end(), {it->second, it->second});
                }
            }
        }
        addCaps(body, profile, pp.profileStart[p], k, std::size_t(steps), profile.plane, forward);
    }
    windOutward(body);
    body.refitFaces();
    seatPlanarFaces(body);
    return body;
}

Body threadGrooveBody(const Plane& frame, double rho, double p, double L, double d, double phi, double w,
                      const Tolerance& tolerance) {
    if (!allFinite({rho, p, L, d, phi, w}) || !(p > 0 && L > 0 && d != 0 && std::fabs(d) < rho))
        throw inputError("The thread needs a pitch, a length and a depth smaller than its radius.");
    // The limit on the flat keeps 0.47 * p - w / 2 above zero, which the depth below is worked out
    // from.
    if (!(phi > 0 && phi < std::numbers::pi / 2 && w >= 0 && w < 0.94 * p))
        throw inputError("The thread's flanks must lean between 0° and 90° and its flat be narrower than the pitch.");
    // Limits the depth so that the flanks of neighbouring turns do not run into each other. With p
    // = 1, w = 0 and flanks of 30°, a depth of 1 is cut back to about 0.614; h then comes to 0.47,
    // and the mouth takes 0.94 of the pitch.
    const double reach = std::min((0.47 * p - w / 2) / std::tan(phi) - 0.2, std::fabs(d));
    const double D = d > 0 ? reach : -reach;
    const double bottom = rho - D;
    // The mouth reaches 0.2 beyond the thread's surface, so the tool passes through that surface
    // instead of ending on it.
    const double outer = D > 0 ? rho + 0.2 : rho - 0.2;
    const double h = w / 2 + std::tan(phi) * (std::fabs(D) + 0.2);
    const Plane section{frame.origin - normalize(frame.normal) * p, normalize(-frame.yDir()), normalize(frame.xDir)};

    std::vector<Vec2> corners;
    // In section coordinates the first number is the distance from the axis and the second the
    // position along it. Inward and outward grooves are mirror images, so their corners are listed
    // in opposite orders to keep the loops turning the same way. Without a flat the two bottom
    // corners would coincide, hence the triangles.
    if (w > 0 && D >= 0)
        corners = {{bottom, -w / 2}, {bottom, w / 2}, {outer, h}, {outer, -h}};
    else if (w > 0)
        corners = {{bottom, w / 2}, {bottom, -w / 2}, {outer, -h}, {outer, h}};
    else if (D >= 0)
        corners = {{bottom, 0}, {outer, h}, {outer, -h}};
    else
        corners = {{bottom, 0}, {outer, -h}, {outer, h}};
    std::vector<Segment> loop;
    for (std::size_t i = 0; i < corners.size(); ++i)
        loop.push_back(Segment::line(corners[i], corners[(i + 1) % corners.size()]));

    const std::vector<Profile> groove = profiles(section, {loop}, tolerance);
    // The section starts one pitch before the frame's origin, so two extra turns carry it one
    // pitch past the length: L = 10 and p = 2 give 7 turns, from -2 to 12.
    return helixSweep(groove, frame.origin, normalize(frame.normal), p, (L / p + 2) * twoPi, tolerance);
}

namespace Kernel {

ShapeRef coil(double R, double p, double turns, double r, const Plane& frame) {
    if (!allFinite({R, p, turns, r}) || !(r < R && r > 0 && turns > 0))
        throw inputError("The coil's diameter must be larger than its section.");
    // Leaves a thousandth of clearance between turns: a section radius of 1 needs a pitch of at
    // least 2.002, in either winding direction.
    if (!(2 * r * 1.001 <= std::fabs(p)))
        throw inputError("The pitch must be larger than the section's diameter, or the turns touch.");
    const Tolerance& tol = tolerance();
    const Vec3 x = normalize(frame.xDir), n = normalize(frame.normal);
    // The normal is the helix's direction at its start, a turn of radius R combined with the rise,
    // so the round section stands square to the wire and not upright in a plane through the axis.
    const Plane section{frame.origin + x * R, normalize(frame.yDir() * R + n * (p / twoPi)), x};
    const std::vector<Profile> disc = profiles(section, {{Segment::circle({0, 0}, r)}}, tol);
    return Shape::make(helixSweep(disc, frame.origin, n, p, turns * twoPi, tol));
}

ShapeRef threadGroove(const Plane& frame, double radius, double pitch, double length, double depth, double flank,
                      double flat) {
    return Shape::make(threadGrooveBody(frame, radius, pitch, length, depth, flank, flat, tolerance()));
}

} // namespace Kernel
} // namespace TolvaKernel
