// Blend cross-sections, and the check that refuses a size too large for the selected edges.
#include "kernel/modelling/Blends.h"

#include "kernel/core/KernelError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace TolvaKernel::Blends {
namespace {

// Works out where a blend of a given size touches its two faces, and refuses sizes that don't fit.
// section gives the contact points at an edge's start, distance measures from a point to an edge's
// path, and isOnFace tests a point against a face's triangles. checkSize combines them: contacts
// must land on their faces, and a fillet must also keep clear of other edges on the same face.
constexpr double onFace = 1e-6;   // a contact point this close to a face's triangles is on it
constexpr double touching = 1e-7; // edge ends closer than this meet at a corner
constexpr double overlapSlack = 1e-6;

// Distance from q to the segment ab; `floor` keeps a zero-length segment's division finite.
double segmentDistance(const Vec3& q, const Vec3& a, const Vec3& b, double floor) {
    double t = dot(q - a, b - a) / std::max(lengthSquared(b - a), floor);
    // With a floor of 0 a zero-length segment gives 0/0, and clamp would pass the NaN on; t = 0
    // measures to a instead.
    t = std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
    return distance(q, a + (b - a) * t);
}

} // namespace

Section section(const Edge& edge, double size, bool chamfer) {
    if (chamfer) return {edge.start + edge.dA * size, edge.start + edge.dB * size, std::nullopt};
    // The centre must lie `size` from both face planes, and moving by k along nA + nB gains k * (1
    // + cosine). For radius 2 and normals 60 degrees apart, k = 2 / 1.5 = 1.333. Convex edges put
    // the centre inside the material, hence the side of -1.
    const double k = size / (dot(edge.nA, edge.nB) + 1);
    const double side = edge.convex ? -1 : 1;
    const Vec3 center = edge.start + (edge.nA + edge.nB) * (side * k);
    return {center - edge.nA * (side * size), center - edge.nB * (side * size), center};
}

double distance(const Vec3& q, const Edge& edge) {
    if (edge.path.is<Edge::Straight>()) {
        const Edge::Straight& s = edge.path.get<Edge::Straight>();
        return segmentDistance(q, s.start, s.end, 0);
    }
    if (edge.path.is<Edge::Circular>()) {
        const Edge::Circular& c = edge.path.get<Edge::Circular>();
        // Measured to the whole circle, whatever the sweep: with radius 5, a point 8 from the axis
        // and 4 above the circle is hypot(3, 4) = 5 away.
        const double h = dot(c.axis, q - c.origin), h0 = dot(c.axis, edge.start - c.origin);
        const double radius = length(edge.start - c.origin - c.axis * h0);
        const double rho = length(q - c.origin - c.axis * h);
        return std::hypot(rho - radius, h - h0);
    }
    // Stays infinite for fewer than two points.
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j + 1 < edge.points.size(); ++j)
        best = std::min(best, segmentDistance(q, edge.points[j], edge.points[j + 1], 1e-30));
    return best;
}

bool isOnFace(const Vec3& q, int face, const Body& body) {
    if (body.tris.size() < 3) return false;
    for (std::size_t t = 0; t < body.triangleCount(); ++t) {
        if (int(body.triFace[t]) != face) continue;
        const Vec3 c = closestPointOnTriangle(q, body.points[body.tris[3 * t]], body.points[body.tris[3 * t + 1]],
                                              body.points[body.tris[3 * t + 2]]);
        if (distance(c, q) < onFace) return true;
    }
    return false;
}

void checkSize(const std::vector<Edge>& edges, double size, bool chamfer, const Body& body) {
    const KernelError tooLarge(KernelError::Kind::kernel, std::string("The ") + (chamfer ? "distance" : "radius") +
                                                              " is too large for these edges.");
    std::vector<double> setback;
    setback.reserve(edges.size());
    for (const Edge& e : edges) {
        const Section s = section(e, size, chamfer);
        setback.push_back(std::max(distance(s.onA, e.start), distance(s.onB, e.start)));
        // Straight edges are tested at their middle, other paths at their start.
        const Vec3 h = e.path.is<Edge::Straight>() ? (e.end - e.start) / 2 : Vec3{};
        if (!isOnFace(s.onA + h, e.faceA, body) || !isOnFace(s.onB + h, e.faceB, body)) throw tooLarge;
    }
    if (chamfer) return;
    const auto touch = [](const Edge& a, const Edge& b) {
        for (const Vec3& p : {a.start, a.end})
            for (const Vec3& q : {b.start, b.end})
                if (distance(p, q) < touching) return true;
        return false;
    };
    for (std::size_t k = 0; k < edges.size(); ++k) {
        const Edge& ek = edges[k];
        const Section s = section(ek, size, false);
        for (std::size_t l = 0; l < edges.size(); ++l) {
            if (l == k) continue;
            const Edge& el = edges[l];
            // Edges that meet at a corner come arbitrarily close there, so the clearance test
            // would refuse them wrongly.
            if (touch(ek, el)) continue;
            for (const int f : {ek.faceA, ek.faceB}) {
                if (f != el.faceA && f != el.faceB) continue;
                const Vec3 c = f == ek.faceA ? s.onA : s.onB;
                // A straight edge is probed at its start, middle and end, since a neighbour may
                // come close at just one of them. On a face 3 wide between square edges, radius
                // 2.1 leaves the contact 0.9 from the far edge, under half its setback (1.05), and
                // is refused.
                std::vector<Vec3> probes{c};
                if (ek.path.is<Edge::Straight>()) {
                    probes.push_back(c + (ek.end - ek.start) / 2);
                    probes.push_back(c + (ek.end - ek.start));
                }
                for (const Vec3& q : probes)
                    if (distance(q, el) < setback[l] * 0.5 - overlapSlack) throw tooLarge;
            }
        }
    }
}

} // namespace TolvaKernel::Blends
