// The "Lattice Shade" preset at a detail fine enough that the mesher's grid is held to its limit of
// 1,500,000 points: 48 lines of 4000 samples, the field, tracing, simplifying and the solid.
#include "core/formula/FlowLinesBodies.h"

#include <benchmark/benchmark.h>

using namespace TolvaCore;

static void BM_FlowLinesAtTheGridLimit(benchmark::State& state) {
    FlowLines shade = *FlowLines::preset("Lattice Shade");
    shade.detail = 0.1;
    for (auto _ : state) benchmark::DoNotOptimize(FlowLinesBodies::build(shade, TolvaKernel::Plane::xy()));
}
BENCHMARK(BM_FlowLinesAtTheGridLimit)->Unit(benchmark::kMillisecond)->Iterations(1);
