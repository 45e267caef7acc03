// A graph sampled 300 × 300, the graph resolution limit, made a relief on its base.
#include "core/formula/FunctionBodies.h"

#include <benchmark/benchmark.h>

using namespace TolvaCore;

static void BM_GraphAtResolution300(benchmark::State& state) {
    FunctionBody body = *FunctionBody::preset("Peaks");
    body.resolution = FunctionBodies::maxResolution;
    for (auto _ : state) benchmark::DoNotOptimize(FunctionBodies::build(body, TolvaKernel::Plane::xy(), nullptr));
}
BENCHMARK(BM_GraphAtResolution300)->Unit(benchmark::kMillisecond)->Iterations(1);
