// Solids from large triangle soups, and long thread tools.
#include "kernel/modelling/Coils.h"
#include "kernel/modelling/MeshSolid.h"

#include "bench/SphereSoup.h"

#include <benchmark/benchmark.h>

#include <numbers>

using namespace TolvaKernel;
using BenchFixtures::sphereSoup;

namespace {

// The soup is built before the timed loop, so only the solid's construction is measured.
void weldAndRecogniseSoup(benchmark::State& state) {
    const std::vector<float> soup = sphereSoup(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Kernel::solid(soup));
    // Nine floats make a triangle, and the sphere's rounding misses the requested count: 1,000,000
    // gives 707 rings of 707 sectors, hence 2 * 706 * 707 = 998,284 triangles.
    state.counters["triangles"] = double(soup.size() / 9);
}
BENCHMARK(weldAndRecogniseSoup)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void threadGrooveM6(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Kernel::threadGroove(Plane::xy(), 3, 1, 20, 0.6134, std::numbers::pi / 6, 0.125));
}
BENCHMARK(threadGrooveM6)->Unit(benchmark::kMillisecond);

} // namespace
