// geo_hull: the convex hull of a point cloud. The only geo_ file that includes CGAL.
#include "kernel/geo/GeoInternal.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/convex_hull_3.h>

#include <cmath>
#include <vector>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = K::Point_3;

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

        CGAL::Surface_mesh<Point> hull;
        CGAL::convex_hull_3(cloud.begin(), cloud.end(), hull);
        // The hull's faces are triangles wound counter-clockwise seen from outside.
        MeshOutPtr mesh = newMeshOut(uint32_t(hull.number_of_vertices()), uint32_t(hull.number_of_faces()));
        uint32_t v = 0;
        for (auto vertex : hull.vertices()) {
            const Point& p = hull.point(vertex);
            mesh->xyz[3 * v] = p.x();
            mesh->xyz[3 * v + 1] = p.y();
            mesh->xyz[3 * v + 2] = p.z();
            ++v;
        }
        uint32_t t = 0;
        for (auto face : hull.faces()) {
            uint32_t c = 0;
            for (auto vertex : CGAL::vertices_around_face(hull.halfedge(face), hull)) {
                if (c == 3) throw GeoFailure(GeoStatus::invalidConstruction);
                mesh->tris[3 * t + c++] = uint32_t(vertex.idx());
            }
            ++t;
        }
        *out = mesh.release();
    });
}
