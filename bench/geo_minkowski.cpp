// Minkowski sums and differences by a convex body, the erosion that hollowing falls back on:
// curved bodies shrunk and grown by a polyhedral ball of 224 triangles (the size hollowing uses).
#include "kernel/geo/GeoOwned.h"
#include "kernel/tests/support/MeshFixtures.h"

#include <benchmark/benchmark.h>

using namespace TolvaKernel;
using namespace TolvaKernel::geo;
using namespace TolvaKernel::geo::fixtures;

namespace {

TaggedMesh bodyOf(int which) {
    switch (which) {
    case 0: return cylinder({0, 0, 0}, 10, 20, 64);
    case 1: return sphere({0, 0, 0}, 10, 48, 32);
    case 2:
        return booleanMeshes(box({-10, -10, 0}, {10, 10, 10}), cylinder({0, 0, -1}, 5, 12, 64, 1),
                             BooleanKind::subtract);
    default: return torus({0, 0, 0}, 10, 4, 48, 24);
    }
}

void minkowskiByBall(benchmark::State& state) {
    const TaggedMesh a = bodyOf(int(state.range(0))), ball = sphere({0, 0, 0}, 1, 16, 8, 1);
    const int sum = int(state.range(1));
    const GeoMeshIn va = view(a), vb = view(ball);
    size_t tris = 0;
    for (auto _ : state) {
        geo::MeshOutPtr out;
        char err[256] = {};
        if (geo_minkowski(&va, &vb, sum, out.receive(), err) != 0) {
            state.SkipWithError(err);
            break;
        }
        tris = out->triCount;
    }
    state.counters["input_triangles"] = double(a.tris.size());
    state.counters["result_triangles"] = double(tris);
}
// Bodies: 0 a 64-sided cylinder, 1 a sphere of 2976 triangles, 2 a box with a 64-sided hole,
// 3 a torus of 2304 triangles; second argument 0 shrinks, 1 grows.
BENCHMARK(minkowskiByBall)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"body", "sum"})
    ->Unit(benchmark::kMillisecond);

} // namespace
