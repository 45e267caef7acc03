/*
 * Turns flat profiles into solids by pushing them along a vector or turning them about an axis.
 * The shape-level functions get profiles from a shape, build one body per profile and combine the
 * bodies, fusing only where their boxes meet. Side walls take one face per source curve, with an
 * exact surface where the sweep yields one and a mesh surface otherwise; end caps come from the
 * profile's triangulation. Caps and walls share points by index, so the triangulation's points
 * have to follow the loops' order. Extruding a shape with a curved face takes a separate way
 * through solidFromSurface.
 */
#include "kernel/modelling/ExtrudeRevolve.h"

#include "kernel/core/Kernel.h"
#include "kernel/core/KernelError.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/ModellingInternal.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/SurfaceSolid.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaKernel {

namespace {

constexpr double wholeTurn = 6.283185306179586; // 2π less 1e-9

/// The first edge of a loop that starts a new source curve (0 when one curve makes the loop).
size_t firstCurveChange(const Loop& loop) {
    const size_t n = loop.info.size();
    // Compares each edge with the one before it, wrapping at the start. For the curves 7, 7, 3, 3,
    // 7 it returns 2, and walking from there gives 3, 3, 7, 7, 7, so curve 7 makes one face
    // instead of two.
    for (size_t k = 0; k < n; ++k)
        if (loop.info[k].curve != loop.info[(k + n - 1) % n].curve) return k;
    return 0;
}

/// Appends the triangle unless two of its corners coincide (an end on the axis).
void addTriangle(Body& body, uint32_t a, uint32_t b, uint32_t c, uint32_t face) {
    // Corners are compared by index, not by position, which works for points on the axis because
    // revolveProfile stores those once.
    if (a == b || b == c || a == c) return;
    body.tris.insert(body.tris.end(), {a, b, c});
    body.triFace.push_back(face);
}

/// Several solids of separate profiles: fused when their boxes overlap, else gathered; `rank`
/// as fuseSolids.
Body combineBodies(std::vector<Body> bodies, ResultRank* rank) {
    if (rank) *rank = ResultRank::sound;
    if (bodies.size() == 1) return std::move(bodies.front());
    // The box test allows 1e-6 of slack, so solids that touch are fused as well. An empty list
    // falls through to an empty body.
    if (boxesOverlap(bodies)) return fuseSolids(bodies, rank);
    Body result;
    for (const Body& body : bodies) result.append(body);
    return result;
}

Vec3 unitOf(const Vec3& v) {
    // Dividing by the largest component first keeps the squares inside the length from overflowing
    // or vanishing, as they would for a component of 1e200 or 1e-200. A zero vector must be ruled
    // out by the caller.
    const double scale = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    return normalize(v / scale);
}

Face plainFace(Surface surface) { return Face{std::move(surface), false, std::nullopt}; }

Body extrudeProfile(const Profile& profile, const Vec3& v) {
    const Plane& plane = profile.plane;
    const Vec3 n = plane.normal;
    // Dividing by the length makes this a test of angle alone, independent of the distance.
    // Written as a negation, it also refuses a result that is not a number.
    if (!(std::fabs(dot(v / length(v), n)) > 1e-6))
        throw KernelError(KernelError::Kind::input, "The extrude direction lies in the profile's plane");
    const ProfileFill fill = fillProfile(profile);
    const uint32_t k = uint32_t(fill.points.size());
    Body body;
    body.points.reserve(2 * size_t(k));
    // The walls below address these points as loop start plus edge number, so the fill has to list
    // the loops' points one loop after another.
    for (const Vec2 p : fill.points) body.points.push_back(plane.point(p));
    // The far copy of point i sits at i + k; walls and the top cap rely on that offset.
    for (uint32_t i = 0; i < k; ++i) body.points.push_back(body.points[i] + v);
    // The signed height over the profile's plane. Its sign decides the order of corners below, so
    // that pushing against the normal does not turn the solid inside out.
    const double e = dot(v, n);
    const bool alongNormal = e > 0;
    // An arc sweeps a round cylinder only when pushed square to its plane; at a slant the section
    // across the direction is an ellipse, so the wall stays a mesh face.
    const bool square = length(cross(v / length(v), n)) < 1e-9;

    uint32_t base = 0;
    for (const Loop& loop : profile.loops) {
        const uint32_t count = uint32_t(loop.points.size());
        const size_t start = firstCurveChange(loop);
        // Starts without a value, so the first edge opens a face whatever its curve number is.
        std::optional<int64_t> current;
        for (uint32_t l = 0; l < count; ++l) {
            const uint32_t m = uint32_t((start + l) % count);
            const EdgeInfo& info = loop.info[m];
            if (info.curve != current) {
                current = info.curve;
                Surface surface = Surface::mesh();
                if (info.tag.is<CurveTag::Line>()) {
                    const Vec3 a = body.points[base + m], b = body.points[base + (m + 1) % count];
                    const Vec3 d = b - a;
                    // The direction leaves the profile's plane, so this product vanishes only for
                    // an edge without length, which has no plane to normalize.
                    if (lengthSquared(cross(d, v)) > 0)
                        surface = Surface::plane(Plane{a, normalize(cross(d, v)), normalize(d)});
                } else if (const auto* arc = std::get_if<CurveTag::Arc>(&info.tag.value); arc && square) {
                    surface = Surface::cylinder(plane.point(arc->center), n, arc->radius);
                }
                body.faces.push_back(plainFace(std::move(surface)));
            }
            const uint32_t face = uint32_t(body.faces.size() - 1);
            const uint32_t r = base + m, s = base + (m + 1) % count;
            if (alongNormal) {
                addTriangle(body, r, s, s + k, face);
                addTriangle(body, r, s + k, r + k, face);
            } else {
                addTriangle(body, r, r + k, s + k, face);
                addTriangle(body, r, s + k, s, face);
            }
        }
        base += count;
    }

    const uint32_t bottom = uint32_t(body.faces.size()), top = bottom + 1;
    body.faces.push_back(plainFace(Surface::plane(plane)));
    // The cap moves by the height, not by the length of the push: a vector of length 10 leaning
    // 60° from the normal puts it 5 away.
    body.faces.push_back(plainFace(Surface::plane(plane.offset(e))));
    for (size_t t = 0; t + 2 < fill.triangles.size(); t += 3) {
        const uint32_t t0 = fill.triangles[t], t1 = fill.triangles[t + 1], t2 = fill.triangles[t + 2];
        if (alongNormal) {
            // The near cap looks back against the push and the far one along it, so the two take
            // their corners in opposite orders.
            addTriangle(body, t0, t2, t1, bottom);
            addTriangle(body, t0 + k, t1 + k, t2 + k, top);
        } else {
            addTriangle(body, t0, t1, t2, bottom);
            addTriangle(body, t0 + k, t2 + k, t1 + k, top);
        }
    }
    body.refitFaces();
    return body;
}

Body revolveProfile(const Profile& profile, const Vec3& o, const Vec3& a, double angle, bool whole,
                    const Tolerance& tolerance) {
    const Plane& plane = profile.plane;
    std::vector<Vec3> points;
    for (const Loop& loop : profile.loops)
        for (const Vec2 p : loop.points) points.push_back(plane.point(p));
    std::vector<double> height(points.size()), radius(points.size());
    std::vector<Vec3> radial(points.size());
    double largest = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // Each point is split into a height along the axis and a vector away from it; only the
        // latter is turned, so heights stay exact in every ring. This needs `a` to be a unit
        // vector.
        height[i] = dot(points[i] - o, a);
        radial[i] = points[i] - o - a * height[i];
        radius[i] = length(radial[i]);
        largest = std::max(largest, radius[i]);
    }
    if (!(largest > 1e-9)) throw KernelError(KernelError::Kind::input, "The profile lies on the revolve axis");
    // Lies in the profile's plane at right angles to the axis, so it measures on which side of the
    // axis a point is. It vanishes when that plane is square to the axis, where there are no two
    // sides to compare.
    const Vec3 q = cross(a, plane.normal);
    if (length(q) > 1e-9) {
        const Vec3 side = normalize(q);
        double lo = 0, hi = 0;
        for (const Vec3& p : points) {
            lo = std::min(lo, dot(side, p - o));
            hi = std::max(hi, dot(side, p - o));
        }
        // Both bounds start at 0, so a profile that touches the axis passes: offsets from 0 to 3
        // are accepted, from -2 to 3 refused.
        if (lo < -1e-7 && hi > 1e-7)
            throw KernelError(KernelError::Kind::input, "The profile crosses the revolve axis");
    }
    const int segments = arcSegmentCount(largest, angle, tolerance.chord, tolerance.angle);
    const uint32_t steps = uint32_t(std::max(segments, whole ? 8 : 1));
    // A whole turn ends on its first ring and needs no copy of it; a partial one needs a last ring
    // of its own. Eight steps make 8 rings or 9.
    const uint32_t rings = whole ? steps : steps + 1;

    // Points on the axis once, shared by all rings; the rest once per ring.
    Body body;
    // -1 marks a point as not in that group: a point has either a single index on the axis or a
    // slot within each ring.
    std::vector<int64_t> axisPoint(points.size(), -1), slot(points.size(), -1);
    for (size_t i = 0; i < points.size(); ++i)
        if (radius[i] < 1e-9) {
            axisPoint[i] = int64_t(body.points.size());
            body.points.push_back(o + a * height[i]);
        }
    const uint32_t onAxis = uint32_t(body.points.size());
    uint32_t ringSize = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (axisPoint[i] < 0) slot[i] = ringSize++;
    body.points.reserve(onAxis + size_t(rings) * ringSize);
    for (uint32_t r = 0; r < rings; ++r) {
        const double turn = angle * r / steps;
        for (size_t i = 0; i < points.size(); ++i)
            if (axisPoint[i] < 0) body.points.push_back(o + a * height[i] + rotated(radial[i], a, turn));
    }
    // Axis points come first in the body, then the rings. With points 0 and 1 of four on the axis,
    // onAxis and ringSize are both 2, and point 3 in ring 5 has the index 2 + 5 * 2 + 1 = 13.
    const auto index = [&](size_t i, uint32_t ring) {
        return axisPoint[i] >= 0 ? uint32_t(axisPoint[i]) : onAxis + ring * ringSize + uint32_t(slot[i]);
    };

    size_t base = 0;
    for (const Loop& loop : profile.loops) {
        const size_t count = loop.points.size();
        const size_t start = firstCurveChange(loop);
        std::optional<int64_t> current;
        for (size_t l = 0; l < count; ++l) {
            const size_t m = (start + l) % count;
            const size_t s = base + m, u = base + (m + 1) % count;
            // An edge lying along the axis sweeps no area, so it gets neither triangles nor a
            // face.
            if (axisPoint[s] >= 0 && axisPoint[u] >= 0) continue;
            const EdgeInfo& info = loop.info[m];
            if (info.curve != current) {
                current = info.curve;
                std::optional<Vec3> center;
                if (const auto* arc = std::get_if<CurveTag::Arc>(&info.tag.value)) center = plane.point(arc->center);
                // The curve's surface is worked out from the first of its edges that is off the
                // axis and then serves the rest of the run.
                body.faces.push_back(plainFace(revolvedSurface(info.tag, center, points[s], points[u], o, a)));
            }
            const uint32_t face = uint32_t(body.faces.size() - 1);
            for (uint32_t t = 0; t < steps; ++t) {
                // On a whole turn the last step wraps to ring 0. On a partial one t + 1 is at most
                // `steps`, which is below `rings`, so nothing wraps.
                const uint32_t next = (t + 1) % rings;
                // Where one end of the edge is on the axis, one of these two triangles has a
                // repeated index and is dropped, leaving a fan around the axis.
                addTriangle(body, index(s, t), index(u, t), index(u, next), face);
                addTriangle(body, index(s, t), index(u, next), index(s, next), face);
            }
        }
        base += count;
    }

    // A whole turn closes on itself, so only a partial one needs caps. The fill's indices are used
    // as positions in `points`, which were gathered loop by loop.
    if (!whole) {
        const ProfileFill fill = fillProfile(profile);
        const uint32_t startCap = uint32_t(body.faces.size()), endCap = startCap + 1;
        const Plane turned{o + rotated(plane.origin - o, a, angle), normalize(rotated(plane.normal, a, angle)),
                           normalize(rotated(plane.xDir, a, angle))};
        body.faces.push_back(plainFace(Surface::plane(plane)));
        body.faces.push_back(plainFace(Surface::plane(turned)));
        for (size_t t = 0; t + 2 < fill.triangles.size(); t += 3) {
            const uint32_t t0 = fill.triangles[t], t1 = fill.triangles[t + 1], t2 = fill.triangles[t + 2];
            addTriangle(body, index(t0, 0), index(t2, 0), index(t1, 0), startCap);
            addTriangle(body, index(t0, steps), index(t1, steps), index(t2, steps), endCap);
        }
    }
    // The corners above are laid in the same order whichever way the angle turns and on whichever
    // side of the axis the profile lies, so the winding is left to be settled here.
    windOutward(body);
    body.refitFaces();
    return body;
}

} // namespace

Body extrudeProfiles(const std::vector<Profile>& profiles, const Vec3& v, ResultRank* rank) {
    if (!(length(v) > 1e-9)) throw KernelError(KernelError::Kind::input, "Extrude distance is zero");
    std::vector<Body> bodies;
    bodies.reserve(profiles.size());
    for (const Profile& profile : profiles) bodies.push_back(extrudeProfile(profile, v));
    return combineBodies(std::move(bodies), rank);
}

Body revolveProfiles(const std::vector<Profile>& profiles, const Vec3& axisOrigin, const Vec3& axisDirection,
                     double angle, const Tolerance& tolerance, ResultRank* rank) {
    if (!isFinite(axisOrigin) || !isFinite(axisDirection))
        throw KernelError(KernelError::Kind::input, "The revolve axis is not finite");
    if (!(length(axisDirection) > 1e-12))
        throw KernelError(KernelError::Kind::input, "The revolve axis has no direction");
    if (!std::isfinite(angle)) throw KernelError(KernelError::Kind::input, "Revolve angle is not a finite number");
    if (!(std::fabs(angle) > 1e-9)) throw KernelError(KernelError::Kind::input, "Revolve angle is zero");
    // The checks above rule out a zero or infinite axis, which unitOf could not scale.
    const Vec3 a = unitOf(axisDirection);
    // The sign is ignored here and put back by copysign, so an angle of -7 becomes one full turn
    // backwards. An angle short of a full turn by rounding alone also closes, instead of leaving
    // two caps almost touching.
    const bool whole = std::fabs(angle) >= wholeTurn;
    // More than a whole turn would wind the rings over themselves; one turn is the solid meant.
    const double turn = whole ? std::copysign(2 * std::numbers::pi, angle) : angle;
    std::vector<Body> bodies;
    bodies.reserve(profiles.size());
    for (const Profile& profile : profiles)
        bodies.push_back(revolveProfile(profile, axisOrigin, a, turn, whole, tolerance));
    return combineBodies(std::move(bodies), rank);
}

bool inMeridianPlane(const Vec3& p, const Vec3& q, const Vec3& axisOrigin, const Vec3& axis) {
    const auto offAxis = [&](const Vec3& x) {
        const Vec3 d = x - axisOrigin;
        return length(d - axis * dot(d, axis));
    };
    // A point on the axis does not fix a plane through it, so the other one is used then.
    const Vec3& reference = offAxis(p) <= 1e-9 ? q : p;
    const Vec3 m = cross(axis, reference - axisOrigin);
    const double lm = length(m);
    // Both points lie on the axis here, and any plane through it holds them.
    if (!(lm > 1e-12)) return true;
    const Vec3 unit = m / lm;
    return std::fabs(dot(p - axisOrigin, unit)) < 1e-7 && std::fabs(dot(q - axisOrigin, unit)) < 1e-7;
}

Surface revolvedSurface(const CurveTag& tag, const std::optional<Vec3>& center, const Vec3& from, const Vec3& to,
                        const Vec3& axisOrigin, const Vec3& axis) {
    if (tag.is<CurveTag::Line>()) {
        // A line out of plane with the axis sweeps a hyperboloid, for which there is no exact
        // surface here.
        if (!inMeridianPlane(from, to, axisOrigin, axis)) return Surface::mesh();
        const double h0 = dot(from - axisOrigin, axis), h1 = dot(to - axisOrigin, axis);
        const double r0 = length(from - axisOrigin - axis * h0), r1 = length(to - axisOrigin - axis * h1);
        // Equal radii and equal heights are taken out first, because the cone below divides by
        // both differences.
        if (std::fabs(r1 - r0) < 1e-9) return Surface::cylinder(axisOrigin, axis, r0);
        if (std::fabs(h1 - h0) < 1e-9)
            return Surface::plane(Plane{axisOrigin + axis * h0, axis, perpendicularDirection(axis)});
        // The height at which the line, carried on, reaches the axis. From radius 4 at height 0 to
        // radius 2 at height 2 it gives 0 - 2 * 4 / (-2) = 4, with a half angle of 45°.
        const double g = h0 - (h1 - h0) * r0 / (r1 - r0);
        const double halfAngle = std::atan(std::fabs((r1 - r0) / (h1 - h0)));
        // The cone's axis points from the apex towards the swept piece. In the example above the
        // greater height, 2, is below the apex at 4, so the axis is reversed.
        return Surface::cone(axisOrigin + axis * g, std::max(h0, h1) > g ? axis : -axis, halfAngle);
    }
    const auto* arc = std::get_if<CurveTag::Arc>(&tag.value);
    if (!arc || !center) return Surface::mesh();
    // An arc makes a sphere or torus only if its circle lies in a plane through the axis, so both
    // ends are tested together with the centre.
    if (!inMeridianPlane(from, *center, axisOrigin, axis) || !inMeridianPlane(to, *center, axisOrigin, axis))
        return Surface::mesh();
    const Vec3 foot = axisOrigin + axis * dot(*center - axisOrigin, axis);
    const double offset = length(*center - foot);
    // A centre on the axis turns the arc into part of a sphere. Otherwise the centre runs round a
    // circle of radius `offset`: a centre 5 from the axis and an arc of radius 2 give a torus of
    // radii 5 and 2.
    if (offset < 1e-7) return Surface::sphere(foot, arc->radius);
    return Surface::torus(foot, axis, offset, arc->radius);
}

namespace Kernel {

ShapeRef extrude(const Shape& shape, const Vec3& direction, double distance, bool symmetric) {
    if (!std::isfinite(distance))
        throw KernelError(KernelError::Kind::input, "Extrude distance is not a finite number");
    if (!(std::fabs(distance) > 1e-9)) throw KernelError(KernelError::Kind::input, "Extrude distance is zero");
    if (!isFinite(direction)) throw KernelError(KernelError::Kind::input, "The extrude direction is not finite");
    if (!(length(direction) > 1e-12)) throw KernelError(KernelError::Kind::input, "The extrude direction is missing");
    // A negative distance reverses the direction, so the solid grows to the other side.
    const Vec3 v = unitOf(direction) * distance;
    const Body& body = shape.body();
    // Half the push backwards: a symmetric distance of 10 then reaches 5 to either side of the
    // profile.
    const Affine back = Affine{Mat3::identity(), v * -0.5};
    // One face that is not planar sends the whole shape down the surface path, since profiles are
    // flat.
    const bool curved =
        std::any_of(body.faces.begin(), body.faces.end(), [](const Face& f) { return !f.surface.is<Plane>(); });
    if (curved) {
        Body sheet = symmetric ? body.transformed(back) : body;
        // Only the faces are given thickness, so loose wires are taken out first.
        sheet.wires.clear();
        return Shape::make(solidFromSurface(sheet, v));
    }
    std::vector<Profile> regions = profiles(shape);
    if (symmetric)
        for (Profile& profile : regions) profile = profile.transformed(back);
    ResultRank rank = ResultRank::sound;
    Body solid = extrudeProfiles(regions, v, &rank);
    return Shape::make(std::move(solid), rank);
}

ShapeRef revolve(const Shape& shape, const Vec3& axisOrigin, const Vec3& axisDirection, double angle) {
    const std::vector<Profile> regions = profiles(shape);
    ResultRank rank = ResultRank::sound;
    // The axis and angle are checked inside revolveProfiles, before it builds any body.
    Body solid = revolveProfiles(regions, axisOrigin, axisDirection, angle, Kernel::tolerance(), &rank);
    return Shape::make(std::move(solid), rank);
}

} // namespace Kernel

} // namespace TolvaKernel
