// The packaged corefinement on the sphere unions of bench_geo_boolean, as the yardstick the
// engine is measured against; run beside it on one machine, it also tells how that machine
// compares with another where figures were taken.
#include "bench/SurfaceMesh.h"
#include "kernel/tests/support/MeshFixtures.h"

#include <benchmark/benchmark.h>

#include <CGAL/Polygon_mesh_processing/corefinement.h>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;

namespace {

using BenchFixtures::surfaceMesh;
using Mesh = BenchFixtures::SurfaceMesh;

void corefinedSphereUnion(benchmark::State& state) {
    const int slices = int(state.range(0));
    const TaggedMesh a = fixtures::sphere({0, 0, 0}, 1, slices, slices / 2);
    const TaggedMesh b = fixtures::sphere({0.3, 0.2, 0.1}, 1, slices, slices / 2, 1);
    size_t faces = 0;
    for (auto _ : state) {
        Mesh ma = surfaceMesh(a), mb = surfaceMesh(b), out;
        CGAL::Polygon_mesh_processing::corefine_and_compute_union(ma, mb, out);
        faces = out.number_of_faces();
    }
    state.counters["result_triangles"] = double(faces);
}
BENCHMARK(corefinedSphereUnion)->Arg(256)->Arg(512)->Arg(720)->Unit(benchmark::kMillisecond);

} // namespace
