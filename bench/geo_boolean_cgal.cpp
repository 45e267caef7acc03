// The packaged corefinement on the sphere union of bench_geo_boolean, as the yardstick the
// engine is measured against.
#include "kernel/tests/support/MeshFixtures.h"

#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

Mesh toSurfaceMesh(const TaggedMesh& m) {
    Mesh s;
    std::vector<Mesh::Vertex_index> v;
    for (const auto& p : m.points) v.push_back(s.add_vertex({p.x, p.y, p.z}));
    for (const auto& t : m.tris) s.add_face(v[t[0]], v[t[1]], v[t[2]]);
    return s;
}

void corefinedSphereUnion(benchmark::State& state) {
    const int slices = int(state.range(0));
    const TaggedMesh a = fixtures::sphere({0, 0, 0}, 1, slices, slices / 2);
    const TaggedMesh b = fixtures::sphere({0.3, 0.2, 0.1}, 1, slices, slices / 2, 1);
    size_t faces = 0;
    for (auto _ : state) {
        Mesh ma = toSurfaceMesh(a), mb = toSurfaceMesh(b), out;
        CGAL::Polygon_mesh_processing::corefine_and_compute_union(ma, mb, out);
        faces = out.number_of_faces();
    }
    state.counters["result_triangles"] = double(faces);
}
BENCHMARK(corefinedSphereUnion)->Arg(256)->Unit(benchmark::kMillisecond);

} // namespace
