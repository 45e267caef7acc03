// geo_hull: the convex hull of a point cloud. The only geo_ file that includes CGAL.
#include "kernel/geo/GeoInternal.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/convex_hull_3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = K::Point_3;
using Triangle = std::array<uint32_t, 3>;

/// Whether the points span a volume (exact predicates, so flat clouds are never mistaken).
bool spansVolume(const std::vector<Point>& points) {
    size_t i = 1;
    while (i < points.size() && points[i] == points[0]) ++i;
    size_t j = i + 1;
    while (j < points.size() && CGAL::collinear(points[0], points[i], points[j])) ++j;
    for (size_t k = j + 1; k < points.size(); ++k)
        if (CGAL::orientation(points[0], points[i], points[j], points[k]) != CGAL::COPLANAR) return true;
    return false;
}

/// The hull's triangles by the numbers of the input points at their corners (the first of equal
/// points), counter-clockwise seen from outside.
std::vector<Triangle> hullTriangles(const std::vector<Point>& cloud) {
    CGAL::Surface_mesh<Point> hull;
    CGAL::convex_hull_3(cloud.begin(), cloud.end(), hull);
    std::map<Point, uint32_t> number;
    for (uint32_t i = 0; i < cloud.size(); ++i) number.emplace(cloud[i], i);
    std::vector<Triangle> tris;
    tris.reserve(hull.number_of_faces());
    for (auto face : hull.faces()) {
        Triangle t;
        uint32_t c = 0;
        for (auto vertex : CGAL::vertices_around_face(hull.halfedge(face), hull)) {
            if (c == 3) throw TolvaKernel::geo::GeoFailure(TolvaKernel::geo::GeoStatus::invalidConstruction);
            t[c++] = number.at(hull.point(vertex));
        }
        tris.push_back(t);
    }
    return tris;
}

/// The same hull, cut by the input alone. The hull search keys its horizon by the addresses of its
/// vertices, so the order it meets points in, and with it the order of its triangles and how it
/// cuts a flat side of many corners, changed from run to run. Here each flat side (triangles
/// joined across edges in one plane, decided exactly) is taken as the polygon of its corners, less
/// corners in line with their neighbours (an edge's inner points, which the neighbouring side drops
/// too), and cut as a fan from its lowest-numbered corner; triangles come in order of their
/// corners.
std::vector<Triangle> canonical(const std::vector<Point>& cloud, const std::vector<Triangle>& tris) {
    auto key = [](uint32_t from, uint32_t to) { return uint64_t(from) << 32 | to; };
    std::unordered_map<uint64_t, uint32_t> edgeOf; // directed edge -> its triangle
    for (uint32_t t = 0; t < tris.size(); ++t)
        for (int k = 0; k < 3; ++k) edgeOf.emplace(key(tris[t][k], tris[t][(k + 1) % 3]), t);
    std::vector<uint32_t> side(tris.size());
    std::iota(side.begin(), side.end(), 0u);
    auto find = [&](uint32_t t) {
        while (side[t] != t) t = side[t] = side[side[t]];
        return t;
    };
    for (uint32_t t = 0; t < tris.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const uint32_t u = edgeOf.at(key(tris[t][(k + 1) % 3], tris[t][k]));
            const Triangle& o = tris[u];
            const uint32_t far = o[0] + o[1] + o[2] - tris[t][k] - tris[t][(k + 1) % 3];
            if (CGAL::orientation(cloud[tris[t][0]], cloud[tris[t][1]], cloud[tris[t][2]], cloud[far]) ==
                CGAL::COPLANAR) {
                const uint32_t a = find(t), b = find(u);
                side[std::max(a, b)] = std::min(a, b);
            }
        }
    // Each side's outline: its triangles' edges whose other triangle lies on another side.
    std::map<uint32_t, std::unordered_map<uint32_t, uint32_t>> outline; // side -> corner -> next
    for (uint32_t t = 0; t < tris.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const uint32_t from = tris[t][k], to = tris[t][(k + 1) % 3];
            if (find(edgeOf.at(key(to, from))) != find(t)) outline[find(t)].emplace(from, to);
        }
    std::vector<Triangle> out;
    for (const auto& [s, next] : outline) {
        std::vector<uint32_t> loop{std::min_element(next.begin(), next.end())->first};
        for (uint32_t v = next.at(loop[0]); v != loop[0]; v = next.at(v)) loop.push_back(v);
        std::vector<uint32_t> corners;
        for (size_t i = 0; i < loop.size(); ++i) {
            const uint32_t before = loop[(i + loop.size() - 1) % loop.size()], after = loop[(i + 1) % loop.size()];
            if (!CGAL::collinear(cloud[before], cloud[loop[i]], cloud[after])) corners.push_back(loop[i]);
        }
        std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
        for (size_t i = 1; i + 1 < corners.size(); ++i) out.push_back({corners[0], corners[i], corners[i + 1]});
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

using namespace TolvaKernel::geo;

extern "C" int geo_hull(const double* points, uint32_t pointCount, GeoMeshOut** out, char* err) {
    return guarded(err, [&] {
        if (!out) throw GeoFailure("The geometry kernel failed");
        if (pointCount > 0 && !points) throw GeoFailure("The points have no inside");
        std::vector<Point> cloud;
        cloud.reserve(pointCount);
        for (uint32_t i = 0; i < pointCount; ++i) {
            const double* p = points + 3 * size_t(i);
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                throw GeoFailure(GeoStatus::nonFiniteVertex);
            cloud.emplace_back(p[0], p[1], p[2]);
        }
        if (!spansVolume(cloud)) throw GeoFailure("The points have no inside");

        const std::vector<Triangle> tris = canonical(cloud, hullTriangles(cloud));
        // The corners, numbered in the order of the input points they are.
        std::vector<uint32_t> used;
        for (const Triangle& t : tris) used.insert(used.end(), t.begin(), t.end());
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        MeshOutPtr mesh = newMeshOut(uint32_t(used.size()), uint32_t(tris.size()));
        for (uint32_t v = 0; v < used.size(); ++v)
            std::copy_n(points + 3 * size_t(used[v]), 3, mesh->xyz + 3 * size_t(v));
        for (uint32_t t = 0; t < tris.size(); ++t)
            for (int k = 0; k < 3; ++k)
                mesh->tris[3 * t + k] = uint32_t(std::lower_bound(used.begin(), used.end(), tris[t][k]) - used.begin());
        *out = mesh.release();
    });
}
