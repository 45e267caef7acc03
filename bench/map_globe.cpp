// A generated globe of about a million points, from the noise to the closed solid.
#include "core/maps/MapBodies.h"

#include <benchmark/benchmark.h>

using namespace TolvaCore;

static void BM_GlobeOfAMillionPoints(benchmark::State& state) {
    auto map = MapImport::generated(11, 100);
    map.spacing = 0.1;
    map.body = {SurfaceBodyMode::Globe{5000, 0}};
    for (auto _ : state) benchmark::DoNotOptimize(MapBodies::build(map, {}, TolvaKernel::Plane::xy(), nullptr));
}
BENCHMARK(BM_GlobeOfAMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(3);
