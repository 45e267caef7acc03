// Topology build and render mesh of large bodies: both must stay linear in the triangle count.
#include "kernel/core/Mesh.h"
#include "kernel/core/Shape.h"

#include "BodyFixture.h"

#include <benchmark/benchmark.h>

using namespace TolvaKernel;

// The Shape is made anew in every pass because a shape builds its topology once; with a shared
// one, later passes would time a mere lookup. Constructing the Shape is therefore part of the
// measured time.
static void topologyBuild(benchmark::State& state) {
    const Body body = BenchFixtures::torus(state.range(0));
    for (auto _ : state) {
        const Shape shape(body);
        benchmark::DoNotOptimize(shape.topology().edges.size());
    }
    // N is the count the body really has, not the requested argument, so the linear fit rests on
    // true sizes.
    state.SetComplexityN(std::int64_t(body.triangleCount()));
    state.counters["triangles"] = double(body.triangleCount());
}
BENCHMARK(topologyBuild)
    ->RangeMultiplier(4)
    ->Range(1 << 16, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

static void renderMesh(benchmark::State& state) {
    const Shape shape(BenchFixtures::torus(state.range(0)));
    (void)shape.topology(); // built once per shape; measured above
    for (auto _ : state) benchmark::DoNotOptimize(Kernel::mesh(shape, 0.05, 0.25, false).indices.size());
    state.SetComplexityN(std::int64_t(shape.body().triangleCount()));
}
// The factor of 4 gives three sizes: 65,536, 262,144 and 1,048,576.
BENCHMARK(renderMesh)
    ->RangeMultiplier(4)
    ->Range(1 << 16, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
