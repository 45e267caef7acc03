/*
 * Turns chained 2D curves into a 3D path and builds solids by carrying profiles along it. Path
 * edges are flattened into points with an arriving and a leaving tangent, and a rotation is worked
 * out for each point. One ring of profile points is then placed per path point, neighbouring rings
 * are joined by side triangles, and an open path is capped at both ends. Rings lie one after
 * another in the point list, so walls and caps find a point at ring number times ring size plus
 * its offset.
 */
#include "kernel/modelling/Sweeps.h"

#include "kernel/core/Kernel.h"
#include "kernel/core/KernelError.h"
#include "kernel/modelling/ExtrudeRevolve.h"
#include "kernel/modelling/FaceMerging.h"
#include "kernel/modelling/ModellingInternal.h"
#include "kernel/modelling/Offsets.h"
#include "kernel/modelling/PlanarFace.h"
#include "kernel/modelling/SweepInternal.h"

#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

namespace TolvaKernel {
namespace {

// A unit quaternion: vector part v, scalar part w.
struct Quat {
    Vec3 v;
    double w = 1;

    // The product applies the right-hand rotation first, so `frames` multiplies new turns on from
    // the left.
    Quat operator*(const Quat& o) const { return {o.v * w + v * o.w + cross(v, o.v), w * o.w - dot(v, o.v)}; }
    Quat normalized() const {
        const double n = std::sqrt(lengthSquared(v) + w * w);
        if (!(n > 0)) return {};
        return {v / n, w / n};
    }
    // Needs a unit quaternion. For a quarter turn about z, v is (0, 0, 0.707) and w is 0.707, so p
    // = (1, 0, 0) gives t = (0, 1.414, 0) and the result (0, 1, 0).
    Vec3 rotate(const Vec3& p) const {
        const Vec3 t = cross(v, p) * 2;
        return p + t * w + cross(v, t);
    }
    static Quat about(const Vec3& unitAxis, double angle) {
        return {unitAxis * std::sin(angle / 2), std::cos(angle / 2)};
    }
};

// The smallest rotation taking unit vector a to unit vector b.
Quat shortestArc(const Vec3& a, const Vec3& b) {
    const double d = dot(a, b);
    if (d > 0.999999999999999) return {};
    // Opposite vectors leave the axis open and would make the sum below vanish, so a half turn
    // about some perpendicular is used; w = 0 is the cosine of 90°.
    if (d < -0.999999999999) return {perpendicularDirection(a), 0};
    // The cross product and 1 + d are the sine and cosine of the half angle times one common
    // factor, which normalising removes. For a right angle both have size 1, giving w = 0.707 =
    // cos 45°.
    return Quat{cross(a, b), 1 + d}.normalized();
}

// The path as points with an arriving and a leaving tangent each, and the wire edge of every
// segment (segment i runs from point i to point i + 1, the last to point 0 when closed).
struct PathChain {
    std::vector<Vec3> points, arriving, leaving;
    std::vector<std::size_t> segmentEdge;
    bool closed = false;
    std::size_t segmentCount() const { return closed ? points.size() : points.size() - 1; }
};

Vec3 edgeTangent(const Wire::Edge& edge, std::size_t j) {
    const auto& pts = edge.points;
    if (edge.kind.is<Wire::Kind::Arc>()) {
        const auto& arc = edge.kind.get<Wire::Kind::Arc>();
        // Points along the travel only if the axis is turned over for clockwise arcs, as
        // `chainPath` does.
        return normalize(cross(arc.axis, pts[j] - arc.center));
    }
    if (edge.kind.is<Wire::Kind::Line>()) return normalize(pts.back() - pts.front());
    const std::size_t before = j == 0 ? 0 : j - 1, after = std::min(j + 1, pts.size() - 1);
    return normalize(pts[after] - pts[before]);
}

PathChain pathChain(const std::vector<Wire::Edge>& edges) {
    PathChain c;
    for (std::size_t e = 0; e < edges.size(); ++e)
        for (std::size_t j = 0; j < edges[e].points.size(); ++j) {
            const Vec3& p = edges[e].points[j];
            const Vec3 t = edgeTangent(edges[e], j);
            // Consecutive edges repeat their shared point. The repeat is dropped, but as the first
            // point of its edge it sets the leaving tangent, while the arriving tangent stays that
            // of the edge before.
            if (!c.points.empty() && distance(p, c.points.back()) < 1e-9) {
                if (j == 0) c.leaving.back() = t;
                continue;
            }
            if (!c.points.empty()) c.segmentEdge.push_back(e);
            c.points.push_back(p);
            c.arriving.push_back(t);
            c.leaving.push_back(t);
        }
    if (c.points.size() < 2) throw inputError("The path is too short");
    // The last point of a closed chain repeats the first, so its arriving tangent moves to point 0
    // and it is dropped. A square path has 5 points and 4 segment edges here, and ends with 4 of
    // each. With 3 points or fewer the path stays open.
    if (isClosedChain(edges) && c.points.size() > 3) {
        c.closed = true;
        c.arriving[0] = c.arriving.back();
        c.points.pop_back();
        c.arriving.pop_back();
        c.leaving.pop_back();
    }
    return c;
}

// The frame rotation at every point on its arriving side (the leaving side only carries the
// frame on to the next point).
std::vector<Quat> frames(const PathChain& c) {
    const std::size_t n = c.points.size();
    // `rb` is the frame on the leaving side. It is the identity at point 0, since the profile is
    // drawn where the path sets out.
    std::vector<Quat> ra(n), rb(n);
    if (c.closed) ra[0] = shortestArc(c.leaving[0], c.arriving[0]);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        ra[i + 1] = (shortestArc(c.leaving[i], c.arriving[i + 1]) * rb[i]).normalized();
        rb[i + 1] = (shortestArc(c.arriving[i + 1], c.leaving[i + 1]) * ra[i + 1]).normalized();
    }
    if (c.closed && n > 1) {
        // Carries the frame over the last segment and round the corner at point 0. The result maps
        // the leaving tangent there to itself, so what remains is a twist about that tangent.
        const Quat q = (shortestArc(c.arriving[0], c.leaving[0]) *
                        (shortestArc(c.leaving[n - 1], c.arriving[0]) * rb[n - 1]).normalized())
                           .normalized();
        // Twice the arctangent can reach ±360°, so the angle is wrapped to the shorter way round:
        // 300° becomes −60°.
        double theta = 2 * std::atan2(dot(c.leaving[0], q.v), q.w);
        if (theta > std::numbers::pi) theta -= 2 * std::numbers::pi;
        if (theta < -std::numbers::pi) theta += 2 * std::numbers::pi;
        for (std::size_t i = 1; i < n; ++i) {
            // With 4 points and a twist of 40°, points 1 to 3 turn by −10°, −20° and −30°, and the
            // step back to point 0 takes up the remaining 10°.
            const double share = -theta * double(i) / double(n);
            ra[i] = (Quat::about(c.arriving[i], share) * ra[i]).normalized();
        }
    }
    return ra;
}

// The surface one profile edge sweeps along one wire edge, or a mesh surface.
Surface sideSurface(const EdgeInfo& info, const Vec3& start, const Vec3& end, const std::optional<Vec3>& arcCenter,
                    const Vec3& arcAxis, const Wire::Edge& wireEdge) {
    if (wireEdge.kind.is<Wire::Kind::Line>()) {
        const Vec3 u = wireEdge.points.back() - wireEdge.points.front();
        if (info.tag.is<CurveTag::Line>()) {
            const Vec3 e = end - start;
            const Vec3 n = cross(e, u);
            // A profile line parallel to the path edge sweeps no area and has no normal for a
            // plane.
            if (!(length(n) > 0)) return Surface::mesh();
            return Surface::plane(Plane{start, normalize(n), normalize(e)});
        }
        // The cylinder is exact only when the arc's axis runs along the path edge, in either
        // direction; a tilted arc sweeps an elliptic cylinder and falls through to a mesh.
        if (info.tag.is<CurveTag::Arc>() && length(cross(normalize(arcAxis), normalize(u))) < 1e-9)
            return Surface::cylinder(*arcCenter, normalize(u), info.tag.get<CurveTag::Arc>().radius);
        return Surface::mesh();
    }
    if (wireEdge.kind.is<Wire::Kind::Arc>()) {
        const auto& arc = wireEdge.kind.get<Wire::Kind::Arc>();
        return revolvedSurface(info.tag, arcCenter, start, end, arc.center, arc.axis);
    }
    return Surface::mesh();
}

} // namespace

ProfilePoints gatherProfilePoints(const std::vector<Profile>& profiles) {
    ProfilePoints out;
    for (const Profile& profile : profiles) {
        out.profileStart.push_back(out.points.size());
        std::vector<std::size_t> loops;
        for (const Loop& loop : profile.loops) {
            // Loop starts count from the beginning of the whole list, not from the profile.
            loops.push_back(out.points.size());
            for (Vec2 p : loop.points) out.points.push_back(profile.plane.point(p));
        }
        out.loopStart.push_back(std::move(loops));
    }
    return out;
}

void addCaps(Body& body, const Profile& profile, std::size_t profileStart, std::size_t ringSize, std::size_t lastRing,
             const Plane& endPlane, bool forward) {
    const ProfileFill fill = fillProfile(profile);
    const std::uint32_t startFace = std::uint32_t(body.faces.size());
    body.faces.push_back(Face{Surface::plane(profile.plane)});
    body.faces.push_back(Face{Surface::plane(endPlane)});
    // Adding `last` shifts an index from ring 0 to the last ring. With 10 points a ring and last
    // ring 3 it is 30, so point 6 becomes 36.
    const std::uint32_t first = std::uint32_t(profileStart), last = std::uint32_t(lastRing * ringSize);
    for (std::size_t t = 0; t + 2 < fill.triangles.size(); t += 3) {
        const std::uint32_t a = first + fill.triangles[t], b = first + fill.triangles[t + 1],
                            c = first + fill.triangles[t + 2];
        // The caps face opposite ways, so one copy of each triangle has its corners reversed. The
        // start triangle goes in before the end triangle, matching the face pair below.
        if (forward)
            body.tris.insert(body.tris.end(), {a, c, b, a + last, b + last, c + last});
        else
            body.tris.insert(body.tris.end(), {a, b, c, a + last, c + last, b + last});
        body.triFace.insert(body.triFace.end(), {startFace, startFace + 1});
    }
}

std::vector<Wire::Edge> chainPath(const Plane& plane, const std::vector<Segment>& segments,
                                  const Tolerance& tolerance) {
    if (segments.empty()) throw inputError("Select the curves of the path.");
    const std::optional<SegmentChain> chain = chainSegments(segments, 1e-6);
    if (!chain) throw inputError("The path curves must join end to end in one chain.");
    std::vector<Wire::Edge> edges;
    for (const Segment& s : chain->segments) {
        Wire::Edge edge;
        for (Vec2 p : samplePoints(s, tolerance).points) edge.points.push_back(plane.point(p));
        edge.points.push_back(plane.point(s.end()));
        if (s.is<Segment::Line>()) {
            edge.kind = Wire::Kind::line();
        } else if (s.is<Segment::Arc>()) {
            const auto& a = s.get<Segment::Arc>();
            edge.kind = Wire::Kind::arc(plane.point(a.center), a.ccw ? plane.normal : -plane.normal,
                                        distance(a.from, a.center));
        } else if (s.is<Segment::Circle>()) {
            const auto& c = s.get<Segment::Circle>();
            edge.kind = Wire::Kind::arc(plane.point(c.center), plane.normal, c.radius);
        } else {
            edge.kind = Wire::Kind::free();
        }
        edges.push_back(std::move(edge));
    }
    return edges;
}

Body sweepProfiles(const std::vector<Profile>& profiles, const std::vector<Wire::Edge>& edges) {
    const PathChain c = pathChain(edges);
    const std::vector<Quat> ra = frames(c);
    const std::size_t n = c.points.size();
    const ProfilePoints pp = gatherProfilePoints(profiles);
    const std::size_t k = pp.points.size();
    const Vec3 start = c.points[0];

    // Where a profile point lands at path point i, before and after the mitre at corners.
    const auto placed = [&](std::size_t i, const Vec3& q) { return c.points[i] + ra[i].rotate(q - start); };
    // Slides the point along the arriving direction onto the plane that halves the corner. At a
    // right angle from +x to +y, a point on the inside, at (0, 1) from the corner, moves by −1 to
    // (−1, 1); one on the outside moves forward.
    const auto mitred = [&](std::size_t i, Vec3 point) {
        if (dot(c.arriving[i], c.leaving[i]) < 0.999999999999) {
            const Vec3 m = normalize(c.arriving[i] + c.leaving[i]);
            point += c.arriving[i] * (dot(m, c.points[i] - point) / dot(m, c.arriving[i]));
        }
        return point;
    };

    Body body;
    body.points.reserve(n * k);
    // Ring 0 of an open path is the input profile untouched, even if it stands askew to the path.
    for (std::size_t i = 0; i < n; ++i)
        for (const Vec3& q : pp.points) body.points.push_back(c.closed || i > 0 ? mitred(i, placed(i, q)) : q);

    const std::size_t segments = c.segmentCount();
    for (std::size_t i = 0; i < segments; ++i) {
        const std::size_t j = (i + 1) % n;
        const Vec3 along = c.points[j] - c.points[i];
        // Each point must move forward along the chord between rings, or the walls would fold
        // through each other. On a bend of radius 2, a profile reaching 3 inwards has points
        // beyond the bend's centre, which move backwards. `pipeBody` recognises this error by its
        // kind.
        for (std::size_t q = 0; q < k; ++q)
            if (dot(body.points[j * k + q] - body.points[i * k + q], along) <= 0)
                throw KernelError(KernelError::Kind::kernel,
                                  "The profile cannot follow this path (too tight a bend?).");
    }
    for (const Profile& profile : profiles)
        if (!(std::fabs(dot(profile.plane.normal, c.leaving[0])) > 1e-6))
            throw inputError("The profile lies along the path; it must cross it");

    const bool forward = dot(profiles.at(0).plane.normal, c.leaving[0]) > 0;
    // Keyed by profile, profile curve and path edge, so the short strips of one curve along one
    // edge share a face. A circle swept along a line and then an arc gives two side faces here.
    std::map<std::tuple<std::size_t, std::int64_t, std::size_t>, std::uint32_t> faceOf;
    for (std::size_t p = 0; p < profiles.size(); ++p) {
        const Profile& profile = profiles[p];
        for (std::size_t l = 0; l < profile.loops.size(); ++l) {
            const Loop& loop = profile.loops[l];
            const std::size_t m = loop.points.size(), base = pp.loopStart[p][l];
            for (std::size_t i = 0; i < segments; ++i) {
                const std::size_t j = (i + 1) % n;
                const std::size_t wireEdge = c.segmentEdge[i];
                for (std::size_t e = 0; e < m; ++e) {
                    const EdgeInfo& info = loop.info[e];
                    const auto key = std::make_tuple(p, info.curve, wireEdge);
                    auto found = faceOf.find(key);
                    if (found == faceOf.end()) {
                        // The segment's own end ring carries the frame that leaves a corner at its
                        // start; the start ring there still faces the way the path arrived.
                        std::optional<Vec3> center;
                        if (info.tag.is<CurveTag::Arc>())
                            center = placed(j, profile.plane.point(info.tag.get<CurveTag::Arc>().center));
                        const Surface surface =
                            sideSurface(info, placed(j, pp.points[base + e]), placed(j, pp.points[base + (e + 1) % m]),
                                        center, ra[j].rotate(profile.plane.normal), edges[wireEdge]);
                        found = faceOf.emplace(key, std::uint32_t(body.faces.size())).first;
                        body.faces.push_back(Face{surface});
                    }
                    const std::uint32_t a = std::uint32_t(base + e), b = std::uint32_t(base + (e + 1) % m);
                    // L and N are the ends of the profile edge on ring i, R and S the same ends on
                    // ring j; both triangles share the diagonal L–S. On the last segment of a
                    // closed path j is 0, which joins the walls to the first ring.
                    const std::uint32_t L = a + std::uint32_t(i * k), N = b + std::uint32_t(i * k);
                    const std::uint32_t R = a + std::uint32_t(j * k), S = b + std::uint32_t(j * k);
                    if (forward)
                        body.tris.insert(body.tris.end(), {L, N, S, L, S, R});
                    else
                        body.tris.insert(body.tris.end(), {L, R, S, L, S, N});
                    body.triFace.insert(body.triFace.end(), {found->second, found->second});
                }
            }
        }
    }

    if (!c.closed) {
        for (std::size_t p = 0; p < profiles.size(); ++p) {
            const Plane& plane = profiles[p].plane;
            const Plane end{mitred(n - 1, placed(n - 1, plane.origin)), ra[n - 1].rotate(plane.normal),
                            ra[n - 1].rotate(plane.xDir)};
            addCaps(body, profiles[p], pp.profileStart[p], k, n - 1, end, forward);
        }
    }
    windOutward(body);
    body.refitFaces();
    unifyFaces(body);
    return body;
}

Body pipeBody(const std::vector<Wire::Edge>& edges, double r, double r0, const Tolerance& tolerance) {
    // The negated test also turns away NaN; an inner radius of zero or below means a solid rod.
    if (!(r > 0 && r0 < r) || !std::isfinite(r) || !std::isfinite(r0))
        throw inputError("The pipe needs a size, and its wall must be thicker than 0.");
    // The disc stands across the path's exact start tangent (not its first chord), so that a
    // pipe along an arc keeps toroidal faces.
    const PathChain path = pathChain(edges);
    const Vec3 t = path.leaving[0];
    // Picks a helper axis well away from the tangent, so that the cross product cannot come close
    // to zero.
    const Vec3 e = std::fabs(t.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const Plane plane{path.points[0], t, normalize(cross(t, e))};
    std::vector<std::vector<Segment>> loops{{Segment::circle({0, 0}, r)}};
    if (r0 > 0) loops.push_back({Segment::circle({0, 0}, r0)});
    const std::vector<Profile> disc = profiles(plane, loops, tolerance);
    try {
        return sweepProfiles(disc, edges);
    } catch (const KernelError& error) {
        if (error.kind != KernelError::Kind::kernel) throw;
        throw KernelError(KernelError::Kind::kernel,
                          "The pipe cannot follow this path (bends tighter than its size?).");
    }
}

void seatPlanarFaces(Body& body) {
    std::vector<bool> seen(body.faces.size(), false);
    for (std::size_t t = 0; t < body.triangleCount(); ++t) {
        const std::uint32_t f = body.triFace[t];
        if (seen[f]) continue;
        // Only the first triangle of a face is looked at; if it has no area, the face keeps its
        // plane.
        seen[f] = true;
        Surface& surface = body.faces[f].surface;
        if (!surface.is<Plane>()) continue;
        const Vec3 p0 = body.points[body.tris[3 * t]];
        const Vec3 n = triangleNormal(t, body.points, body.tris);
        if (!(length(n) > 0)) continue;
        const Vec3 unit = normalize(n);
        const Plane& plane = surface.get<Plane>();
        const double off = std::fabs(dot(plane.normal, p0 - plane.origin));
        // A reversed normal counts as drift too, since its dot product is negative. The limit of
        // 0.999999999 lets through a tilt of about 0.0026°.
        if (off > 1e-7 || dot(normalize(plane.normal), unit) < 0.999999999) {
            const Vec3 e = std::fabs(unit.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
            surface = Surface::plane(Plane{p0, unit, normalize(cross(unit, e))});
        }
    }
    body.refitFaces();
}

namespace Kernel {

ShapeRef wire(const Plane& plane, const std::vector<Segment>& segments) {
    Body body;
    // Sampling happens here, so a sweep along this wire works from these points and takes no
    // tolerance of its own for the path.
    body.wires.push_back(Wire{chainPath(plane, segments, tolerance())});
    return Shape::make(std::move(body));
}

ShapeRef sweep(const Shape& profile, const Shape& path) {
    const std::vector<Profile> sections = profiles(profile);
    if (path.body().wires.empty()) throw inputError("Select a path (connected curves)");
    return Shape::make(sweepProfiles(sections, path.body().wires[0].edges));
}

ShapeRef pipe(const Shape& path, double radius, double innerRadius) {
    if (path.body().wires.empty()) throw inputError("Select a path (connected curves)");
    return Shape::make(pipeBody(path.body().wires[0].edges, radius, innerRadius, tolerance()));
}

} // namespace Kernel
} // namespace TolvaKernel
