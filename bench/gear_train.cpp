// Solving a gear train at the search's bounds: three outputs, four layers, a wide tooth range.
#include "core/gears/GearBodies.h"
#include "core/gears/GearTrain.h"

#include <benchmark/benchmark.h>

using namespace TolvaCore;

namespace {

GearSystem wideSystem() {
    GearSystem system;
    system.module = 1;
    system.axle = {GearSystem::Axle::Filament175{}};
    system.layers = 4;
    // One pair of gears within 8 to 120 teeth changes speed by at most 120 / 8 = 15, so the 1:100
    // and 1:37 outputs below need at least two pairs in a row, while 3:1 is within reach of one.
    system.teeth = {8, 120};
    system.outputs = {{{1, 100}, GearSystem::Direction::opposite, std::nullopt, std::nullopt},
                      {{1, 37}, GearSystem::Direction::same, std::nullopt, std::nullopt},
                      {{3, 1}, GearSystem::Direction::opposite, std::nullopt, std::nullopt}};
    return system;
}

void BM_SolveThreeOutputs(benchmark::State& state) {
    const GearSystem system = wideSystem();
    for (auto _ : state) benchmark::DoNotOptimize(GearTrain::solve(system));
}
BENCHMARK(BM_SolveThreeOutputs)->Unit(benchmark::kMillisecond);

void BM_BuildDefaultBodies(benchmark::State& state) {
    const GearSystem system;
    // The train is solved once before the loop, so only the building of the bodies is timed. The
    // layout belongs to this system and is passed along with it.
    const GearLayout layout = GearTrain::solve(system);
    for (auto _ : state) benchmark::DoNotOptimize(GearBodies::build(system, layout, TolvaKernel::Plane::xy(), {}));
}
BENCHMARK(BM_BuildDefaultBodies)->Unit(benchmark::kMillisecond);

} // namespace
