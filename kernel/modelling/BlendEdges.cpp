// Classifying the edges a blend is asked for, and grouping them into chains.
#include "kernel/core/EdgeMapInternal.h"
#include "kernel/modelling/Blends.h"
#include "kernel/modelling/ModellingInternal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace TolvaKernel::Blends {
namespace {

// Turns a body's topology edges into Edge records that a blend can be built on, then strings those
// records into chains. Lookup::make indexes the body's mesh, and blendEdge uses that index to see
// which way each face leaves the edge. blendEdge picks a circular, straight or polyline path and
// has three outcomes: a record, an empty optional when there is nothing to blend, or a KernelError
// when the edge can't be handled. chains works on finished records, joining those that run on
// smoothly and reversing them where needed.
constexpr double samePoint = 1e-9;            // polyline points that coincide
constexpr double onLine = 1e-7;               // a straight edge's points off its line
constexpr double onPlane = 1e-6;              // a polyline edge's points off its flat face
// A cosine of 0.999999 is an angle of about 0.08 degrees; faces that turn less than that across
// the edge count as smooth.
constexpr double tangentFaces = 0.999999;     // normals' cosine above which faces meet smoothly
constexpr double squareToPlane = 0.999999999; // cylinder axis against the plane's normal
constexpr double oneDegree = std::numbers::pi / 180;
constexpr double chainJoin = 1e-7;        // edge ends that meet
constexpr double chainAngle = 1e-9;       // dihedral cosines that agree
constexpr double chainTangent = 0.999999; // tangents that continue each other

KernelError shapeError() {
    return KernelError(KernelError::Kind::kernel, "This edge can't be rounded yet: one of its faces must be flat, and "
                                                  "the faces must meet at the same angle all along it.");
}

// The unit direction in face `face` at right angles to tangent t, pointing away from the edge as
// the first of `triangles` on that face shows from `from`.
Vec3 inFaceDirection(const Vec3& n, const Vec3& t, int face, const std::vector<std::uint32_t>& triangles,
                     const Vec3& from, const Body& body) {
    // The cross product lies in the face, square to the edge, but its sign is arbitrary until the
    // loop settles it.
    Vec3 d = normalize(cross(n, t));
    for (const std::uint32_t tri : triangles) {
        if (int(body.triFace[tri]) != face) continue;
        const Vec3 centroid = (body.points[body.tris[3 * tri]] + body.points[body.tris[3 * tri + 1]] +
                               body.points[body.tris[3 * tri + 2]]) /
                              3;
        // The centroid lies on the face's side of the edge, so a negative dot means d points off
        // the face. With no triangle on this face the sign stays as the cross product gave it.
        if (dot(centroid - from, d) < 0) d = -d;
        break;
    }
    return d;
}

// A polyline edge between a flat face and any other face that meet at one angle all along it.
std::optional<Edge> polylineEdge(Edge edge, const Body& body, const Lookup& lookup) {
    const std::vector<Vec3>& p = edge.points;
    if (p.size() < 2) return std::nullopt;
    const Surface& a = body.faces[std::size_t(edge.faceA)].surface;
    const Surface& b = body.faces[std::size_t(edge.faceB)].surface;
    if (!a.is<Plane>() && !b.is<Plane>()) throw shapeError();
    const Plane& flat = (a.is<Plane>() ? a : b).get<Plane>();
    // Written as a negated less-than so that a NaN offset is refused too.
    for (const Vec3& q : p)
        if (!(std::fabs(dot(flat.normal, q - flat.origin)) < onPlane)) throw shapeError();

    // A curved face answers with the normal of its mesh triangle beside segment j, not of the
    // exact surface, so the angles carry facet error. No triangle there, or one without area, ends
    // in shapeError.
    const auto normalOf = [&](int face, std::size_t j) {
        const Surface& s = body.faces[std::size_t(face)].surface;
        if (s.is<Plane>()) return s.get<Plane>().normal;
        for (const std::uint32_t tri : segmentTriangles(j, p, lookup)) {
            if (int(body.triFace[tri]) != face) continue;
            const Vec3 n = triangleNormal(tri, body.points, body.tris);
            if (!(length(n) > 0)) break;
            return normalize(n);
        }
        throw shapeError();
    };
    const auto angleAt = [&](std::size_t j) {
        // Rounding can lift the dot of two unit normals just above 1, where acos gives NaN, and a
        // NaN would slip past the greater-than test below.
        return std::acos(std::clamp(dot(normalOf(edge.faceA, j), normalOf(edge.faceB, j)), -1.0, 1.0));
    };
    if (dot(normalOf(edge.faceA, 0), normalOf(edge.faceB, 0)) > tangentFaces) return std::nullopt;
    const double angle0 = angleAt(0);
    // Each segment is held against the first, not its neighbour, so slow drift is caught: at 0.4
    // degrees a segment, the fourth is 1.2 degrees off and is refused.
    for (std::size_t j = 0; j + 1 < p.size(); ++j)
        if (std::fabs(angleAt(j) - angle0) > oneDegree) throw shapeError();

    const std::size_t n = p.size();
    edge.path = Edge::Path{Edge::Polyline{}};
    edge.tStart = normalize(p[1] - p[0]);
    edge.tEnd = normalize(p[n - 1] - p[n - 2]);
    const std::vector<std::uint32_t> first = segmentTriangles(0, p, lookup), last = segmentTriangles(n - 2, p, lookup);
    edge.nA = normalOf(edge.faceA, 0);
    edge.nB = normalOf(edge.faceB, 0);
    edge.dA = inFaceDirection(edge.nA, edge.tStart, edge.faceA, first, p[0], body);
    edge.dB = inFaceDirection(edge.nB, edge.tStart, edge.faceB, first, p[0], body);
    // The faces may turn along the path even while the angle between them holds, so the end gets a
    // frame of its own, which reversed swaps with the start's.
    edge.nAEnd = normalOf(edge.faceA, n - 2);
    edge.nBEnd = normalOf(edge.faceB, n - 2);
    edge.dAEnd = inFaceDirection(edge.nAEnd, edge.tEnd, edge.faceA, last, p[n - 1], body);
    edge.dBEnd = inFaceDirection(edge.nBEnd, edge.tEnd, edge.faceB, last, p[n - 1], body);
    // With normals pointing out of the material, a box edge between top (0,0,1) as A and side
    // (1,0,0) as B has dA = (-1,0,0): the dot is -1, convex. A floor meeting a wall with those
    // same normals has dA = (1,0,0): the dot is 1, concave.
    edge.convex = dot(edge.nB, edge.dA) < 0;
    return edge;
}

// Whether `next` continues `edge` at its end (or, `atStart`, leads into it at its start) with the
// same convexity and dihedral angle on a shared face.
bool continues(const Edge& next, const Edge& edge, bool atStart) {
    if (next.convex != edge.convex) return false;
    if (!(std::fabs(dot(next.nA, next.nB) - dot(edge.nA, edge.nB)) < chainAngle)) return false;
    // The shared face may be side A of one edge and side B of the other.
    if (next.faceA != edge.faceA && next.faceA != edge.faceB && next.faceB != edge.faceA && next.faceB != edge.faceB)
        return false;
    // In the first case next runs the same way as edge; in the second it is stored backwards,
    // hence the opposite tangent sign, and chains reverses it.
    if (atStart)
        return (distance(next.end, edge.start) < chainJoin && dot(edge.tStart, next.tEnd) > chainTangent) ||
               (distance(next.start, edge.start) < chainJoin && dot(edge.tStart, next.tStart) < -chainTangent);
    return (distance(next.start, edge.end) < chainJoin && dot(edge.tEnd, next.tStart) > chainTangent) ||
           (distance(next.end, edge.end) < chainJoin && dot(edge.tEnd, next.tEnd) < -chainTangent);
}

} // namespace

std::size_t Lookup::PointHash::operator()(const Vec3& p) const noexcept {
    std::size_t seed = hashDouble(p.x);
    hashCombine(seed, hashDouble(p.y));
    hashCombine(seed, hashDouble(p.z));
    return seed;
}

Lookup Lookup::make(const Body& body) {
    Lookup lookup;
    lookup.pointIndex.reserve(body.points.size());
    // emplace keeps the first index when a point occurs twice.
    for (std::size_t i = 0; i < body.points.size(); ++i) lookup.pointIndex.emplace(body.points[i], std::uint32_t(i));
    if (body.tris.size() >= 3) {
        // A closed mesh has three edges for every two triangles: a box of 12 triangles has 36
        // indices and 18 edges.
        lookup.edgeTriangles.reserve(body.tris.size() / 2);
        // The key ignores direction, so both triangles beside an edge land in one entry. For k = 2
        // the second corner wraps round to 0.
        for (std::size_t t = 0; t < body.triangleCount(); ++t)
            for (int k = 0; k < 3; ++k)
                lookup
                    .edgeTriangles[undirectedEdgeKey(body.tris[3 * t + std::size_t(k)],
                                                     body.tris[3 * t + std::size_t(k + 1) % 3])]
                    .push_back(std::uint32_t(t));
    }
    return lookup;
}

std::optional<Vec3> faceNormal(int face, const Vec3& p, const std::vector<Face>& faces) {
    const Face& f = faces[std::size_t(face)];
    // A plane's normal is returned as stored; flipped is applied to the other surfaces only.
    if (f.surface.is<Plane>()) return f.surface.get<Plane>().normal;
    const std::optional<Vec3> n = f.surface.normal(p);
    if (!n) return std::nullopt;
    return f.flipped ? -*n : *n;
}

// Needs j + 1 to be a valid index. The result is empty unless both points are found in the mesh
// and a mesh edge joins them.
std::vector<std::uint32_t> segmentTriangles(std::size_t j, const std::vector<Vec3>& polyline, const Lookup& lookup) {
    const auto a = lookup.pointIndex.find(polyline[j]), b = lookup.pointIndex.find(polyline[j + 1]);
    if (a == lookup.pointIndex.end() || b == lookup.pointIndex.end() || lookup.edgeTriangles.empty()) return {};
    const auto found = lookup.edgeTriangles.find(undirectedEdgeKey(a->second, b->second));
    return found == lookup.edgeTriangles.end() ? std::vector<std::uint32_t>{} : found->second;
}

std::optional<Edge> blendEdge(int e, const Topology& topology, const Body& body, const Lookup& lookup) {
    const TopoEdge& topo = topology.edges[std::size_t(e)];
    if (!topo.faces.second) throw KernelError(KernelError::Kind::input, "Only edges between two faces can be blended");
    const std::vector<Vec3>& p = topo.points;
    if (p.size() < 2) return std::nullopt;
    Edge edge;
    edge.index = e;
    edge.points = p;
    edge.start = p.front();
    edge.end = p.back();
    edge.faceA = topo.faces.first;
    edge.faceB = *topo.faces.second;
    const Surface& a = body.faces[std::size_t(edge.faceA)].surface;
    const Surface& b = body.faces[std::size_t(edge.faceB)].surface;

    if ((a.is<Surface::Cylinder>() && b.is<Plane>()) || (a.is<Plane>() && b.is<Surface::Cylinder>())) {
        const auto& cylinder = (a.is<Plane>() ? b : a).get<Surface::Cylinder>();
        const Vec3 w = (a.is<Plane>() ? a : b).get<Plane>().normal;
        // Only a plane square to the axis cuts the cylinder in a circle; fabs accepts a normal
        // pointing either way along it.
        if (!(std::fabs(dot(cylinder.axis, w)) > squareToPlane)) {
            // A plane running smoothly into a cylinder along it (a fillet's own edges) has nothing to blend.
            const std::optional<Vec3> nA = faceNormal(edge.faceA, p[0], body.faces),
                                      nB = faceNormal(edge.faceB, p[0], body.faces);
            if (nA && nB && dot(*nA, *nB) > tangentFaces) return std::nullopt;
            throw shapeError();
        }
        const Vec3 o = cylinder.origin;
        // Signed steps are summed because a single atan2 between the ends can't express more than
        // half a turn. The sign of the sum is the direction of travel.
        double turn = 0;
        for (std::size_t i = 1; i < p.size(); ++i)
            turn += std::atan2(dot(cylinder.axis, cross(p[i - 1] - o, p[i] - o)), dot(p[i - 1] - o, p[i] - o));
        const bool closed = topo.closed || distance(p.back(), p.front()) < samePoint;
        // Flipping the axis keeps the sweep positive: a quarter turn clockwise about +z gives turn
        // = -pi/2, so axis -z and sweep pi/2. The tangents below then point along the travel.
        const Vec3 axis = turn >= 0 ? cylinder.axis : -cylinder.axis;
        edge.path = Edge::Path{Edge::Circular{o, axis, closed ? 2 * std::numbers::pi : std::fabs(turn), closed}};
        edge.tStart = normalize(cross(axis, p.front() - o));
        edge.tEnd = normalize(cross(axis, p.back() - o));
    } else if (a.is<Plane>() && b.is<Plane>()) {
        // Ends that coincide leave no direction to normalize.
        if (distance(p.back(), p.front()) <= samePoint) throw shapeError();
        const Vec3 u = normalize(p.back() - p.front());
        for (const Vec3& q : p) {
            const Vec3 d = q - p.front();
            // Taking away the part of d along u leaves the point's offset from the line.
            if (length(d - u * dot(d, u)) > onLine) throw shapeError();
        }
        edge.path = Edge::Path{Edge::Straight{p.front(), p.back()}};
        edge.tStart = edge.tEnd = u;
    } else {
        return polylineEdge(std::move(edge), body, lookup);
    }

    const std::optional<Vec3> nA = faceNormal(edge.faceA, p[0], body.faces),
                              nB = faceNormal(edge.faceB, p[0], body.faces);
    if (!nA || !nB) throw shapeError();
    if (dot(*nA, *nB) > tangentFaces) return std::nullopt;
    // Without these mesh points there would be no triangle to settle the signs in inFaceDirection.
    if (!lookup.pointIndex.contains(p[0]) || !lookup.pointIndex.contains(p[1])) throw shapeError();
    const std::vector<std::uint32_t> triangles = segmentTriangles(0, p, lookup);
    edge.nA = *nA;
    edge.nB = *nB;
    // Only the start frame is filled in: it holds all along a straight edge, and reversed rotates
    // it for an arc.
    edge.dA = inFaceDirection(edge.nA, edge.tStart, edge.faceA, triangles, p[0], body);
    edge.dB = inFaceDirection(edge.nB, edge.tStart, edge.faceB, triangles, p[0], body);
    edge.convex = dot(edge.nB, edge.dA) < 0;
    return edge;
}

// The frame must belong to the new start, which is the old end; how it gets there depends on the
// path. The faces, their A and B order and the convexity carry over unchanged.
Edge Edge::reversed() const {
    Edge r = *this;
    std::reverse(r.points.begin(), r.points.end());
    r.start = end;
    r.end = start;
    r.tStart = -tEnd;
    r.tEnd = -tStart;
    if (path.is<Straight>()) {
        r.path = Path{Straight{end, start}};
    } else if (path.is<Circular>()) {
        const Circular& c = path.get<Circular>();
        // Ends that coincide give 0, so a full circle keeps its frame.
        const double theta =
            std::atan2(dot(c.axis, cross(start - c.origin, end - c.origin)), dot(start - c.origin, end - c.origin));
        r.nA = rotated(nA, c.axis, theta);
        r.nB = rotated(nB, c.axis, theta);
        r.dA = rotated(dA, c.axis, theta);
        r.dB = rotated(dB, c.axis, theta);
        r.path = Path{Circular{c.origin, -c.axis, c.sweep, c.closed}};
    } else {
        r.nA = nAEnd;
        r.nB = nBEnd;
        r.dA = dAEnd;
        r.dB = dBEnd;
        r.nAEnd = nA;
        r.nBEnd = nB;
        r.dAEnd = dA;
        r.dBEnd = dB;
    }
    return r;
}

// Each unused edge seeds a chain, which grows at its end until nothing continues it, then at its
// start. An edge lands in exactly one chain, alone if nothing joins it.
std::vector<Chain> chains(const std::vector<Edge>& edges) {
    std::vector<bool> used(edges.size(), false);
    std::vector<Chain> out;
    // The first unused edge that continues `edge` at its end (or start), or -1.
    const auto candidate = [&](const Edge& edge, bool atStart) {
        for (std::size_t j = 0; j < edges.size(); ++j)
            if (!used[j] && continues(edges[j], edge, atStart)) return int(j);
        return -1;
    };
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (used[i]) continue;
        used[i] = true;
        // The members are positions in `edges`, not topology indices, and must stay in step with
        // chain.edges.
        Chain chain{{edges[i]}, {int(i)}, false};
        // Each pass uses up an edge, so the loop ends even on a ring, where the seed is already
        // marked.
        for (int j; (j = candidate(chain.edges.back(), false)) >= 0;) {
            used[std::size_t(j)] = true;
            const Edge& next = edges[std::size_t(j)];
            // An edge met at its far end is reversed so that the chain runs head to tail, which
            // the next search from its last edge relies on.
            const bool along = distance(next.start, chain.edges.back().end) < chainJoin;
            chain.edges.push_back(along ? next : next.reversed());
            chain.members.push_back(j);
        }
        for (int j; (j = candidate(chain.edges.front(), true)) >= 0;) {
            used[std::size_t(j)] = true;
            const Edge& next = edges[std::size_t(j)];
            const bool along = distance(next.end, chain.edges.front().start) < chainJoin;
            chain.edges.insert(chain.edges.begin(), along ? next : next.reversed());
            chain.members.insert(chain.members.begin(), j);
        }
        // The lines and arcs round a rounded rectangle end where they began, so that chain is
        // closed. A lone edge is closed only as a full circle.
        if (chain.edges.size() >= 2)
            chain.closed = distance(chain.edges.front().start, chain.edges.back().end) < chainJoin;
        else
            chain.closed = edges[i].path.is<Edge::Circular>() && edges[i].path.get<Edge::Circular>().closed;
        out.push_back(std::move(chain));
    }
    return out;
}

} // namespace TolvaKernel::Blends
