// A bed split at its largest grid, 12 × 12 × 12 cells, with pin holes across every cut and a label
// on every piece: 1,728 intersections, 4,752 drillings and as many label attempts in one step.
#include "core/print/BedGrid.h"
#include "kernel/modelling/Primitives.h"

#include <benchmark/benchmark.h>

using namespace TolvaCore;

static void bedSplitLargestGrid(benchmark::State& state) {
    const auto body = TolvaKernel::Kernel::box({1200, 1200, 1200}, TolvaKernel::Plane::xy());
    const BedGrid grid{{100, 100, 100}};
    const auto pins = SplitConnector::make(SplitConnector::Kind::pin);
    BedGrid::Result result;
    for (auto _ : state) {
        result = grid.split(*body, pins, 0.2, 0);
        benchmark::DoNotOptimize(result.pieces.data());
    }
    state.counters["pieces"] = double(result.pieces.size());
    state.counters["connectors"] = double(result.layout.connectors);
}
BENCHMARK(bedSplitLargestGrid)->Iterations(1)->Unit(benchmark::kSecond);
