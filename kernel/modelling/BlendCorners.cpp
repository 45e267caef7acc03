// Rounded corners where three filleted straight edges meet: a block around the corner less a ball.
#include "kernel/geo/GeoOwned.h"
#include "kernel/modelling/Blends.h"
#include "kernel/modelling/Booleans.h"
#include "kernel/modelling/FaceRecognition.h"
#include "kernel/modelling/Primitives.h"

#include <cmath>
#include <numbers>
#include <string>

namespace TolvaKernel::Blends {
namespace {

constexpr double sameNormal = 0.999999999;
constexpr double flatCorner = 1e-9;      // |det| of the three normals at or below: no corner
constexpr double parallelPlanes = 1e-12; // |det| of three half-space normals at or below: no vertex
constexpr double insideSlack = 1e-9;
constexpr double cornerPoint = 1e-7;
constexpr double keyScale = 1e6;
constexpr double blockCrease = std::numbers::pi / 6; // the hull's triangles regroup into faces at creases this sharp
constexpr double squareAxes = 1e-6; // a face normal this close to square to the ball's poles places its seam

// The edges' face normals without repeats, in the order the edges bring them.
std::vector<Vec3> distinctNormals(const std::vector<int>& positions, const std::vector<Edge>& edges) {
    std::vector<Vec3> kept;
    for (const int k : positions)
        for (const Vec3& n : {edges[std::size_t(k)].nA, edges[std::size_t(k)].nB}) {
            bool repeat = false;
            for (const Vec3& m : kept) repeat = repeat || dot(m, n) > sameNormal;
            if (!repeat) kept.push_back(n);
        }
    return kept;
}

// A half-space u · x ≤ d.
struct HalfSpace {
    Vec3 u;
    double d = 0;
};

} // namespace

std::array<std::int64_t, 3> cornerKey(const Vec3& center) {
    return {std::llround(center.x * keyScale), std::llround(center.y * keyScale), std::llround(center.z * keyScale)};
}

std::optional<Vec3> cornerCenter(const Vec3& p, double size, const std::vector<int>& positions,
                                 const std::vector<Edge>& edges) {
    const std::vector<Vec3> n = distinctNormals(positions, edges);
    if (n.size() != 3) return std::nullopt;
    const Mat3 m = Mat3::fromRows(n[0], n[1], n[2]);
    if (!(std::fabs(m.determinant()) > flatCorner)) return std::nullopt;
    return p - m.inverse() * Vec3{size, size, size};
}

Body cornerTool(const Vec3& p, const Vec3& center, double size, double margin, const Tolerance& tolerance,
                const std::vector<int>& positions, const std::vector<Edge>& edges, ResultRank* rank) {
    std::vector<HalfSpace> halves;
    for (const Vec3& n : distinctNormals(positions, edges)) halves.push_back({n, dot(n, p) + margin});
    const std::size_t distinct = halves.size();
    for (const int k : positions) {
        const Edge& e = edges[std::size_t(k)];
        const Vec3 u = distance(e.start, p) < cornerPoint ? e.tStart : -e.tEnd;
        halves.push_back({u, dot(u, center)});
    }
    std::vector<double> points;
    for (std::size_t i = 0; i < halves.size(); ++i)
        for (std::size_t j = i + 1; j < halves.size(); ++j)
            for (std::size_t k = j + 1; k < halves.size(); ++k) {
                const Mat3 m = Mat3::fromRows(halves[i].u, halves[j].u, halves[k].u);
                if (!(std::fabs(m.determinant()) > parallelPlanes)) continue;
                const Vec3 x = m.inverse() * Vec3{halves[i].d, halves[j].d, halves[k].d};
                bool inside = true;
                for (const HalfSpace& h : halves) inside = inside && dot(h.u, x) <= h.d + insideSlack;
                if (inside) points.insert(points.end(), {x.x, x.y, x.z});
            }

    char err[256] = {};
    geo::MeshOutPtr hull;
    const int status = geo_hull(points.data(), std::uint32_t(points.size() / 3), hull.receive(), err);
    if (status != 0 || !hull || hull->triCount == 0)
        throw KernelError(KernelError::Kind::kernel, std::string("The corner could not be rounded: ") + err);
    Body source;
    source.faces.push_back(Face{Surface::mesh(), false, std::nullopt});
    Body block = bodyFromGeoMesh(*hull, {&source});
    recogniseFaces(block, blockCrease);

    // The ball's poles run along the first edge and its seam lies in a face normal's plane, so that at
    // a square corner its facet rings meet the facets of the three edge tools' arcs.
    const Vec3 pole = halves[distinct].u;
    Vec3 seam = perpendicularDirection(pole);
    for (std::size_t k = 0; k < distinct; ++k)
        if (std::fabs(dot(halves[k].u, pole)) < squareAxes) {
            seam = normalize(halves[k].u - pole * dot(halves[k].u, pole));
            break;
        }
    const Body ball = sphereBody(size, Plane{center, pole, seam}, tolerance);
    // Neither can pass through itself: the boolean need not search them, a third of its time here.
    rememberUncrossed(block);
    rememberUncrossed(ball);
    return booleanBodies(block, ball, BooleanOp::cut, rank);
}

} // namespace TolvaKernel::Blends
