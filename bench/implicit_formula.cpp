// The Mandelbulb preset built at the implicit resolution limit of 80 cells: sampling, the
// iso-surface, its pieces and the solid.
#include "core/formula/FunctionBodies.h"

#include <benchmark/benchmark.h>

using namespace TolvaCore;

static void BM_MandelbulbAtResolution80(benchmark::State& state) {
    FunctionBody body = *FunctionBody::preset("Mandelbulb");
    body.resolution = FunctionBodies::maxImplicitResolution;
    for (auto _ : state) benchmark::DoNotOptimize(FunctionBodies::build(body, TolvaKernel::Plane::xy(), nullptr));
}
BENCHMARK(BM_MandelbulbAtResolution80)->Unit(benchmark::kMillisecond)->Iterations(1);
